"""Getting the hub's certificate signed and installed over HTTP."""

import concurrent.futures
import contextlib
import socket
import ssl
import subprocess
import time

import pytest
import websockets

from bacnet_client import Client
from hub_process import TIMEOUT, wait_until
from pki import Authority
from sc_device import Device, Network
from web_client import FROM_PAGE, cari_response, checklist, get, post, signing_request

TOKEN = "a-token-of-some-length"


@pytest.fixture
def hub(run_hub, start_hub):
    """A hub that has a key and a request, and no certificate yet."""
    assert run_hub("--generate-csr").returncode == 0
    return start_hub(config=f"http-upload-token = {TOKEN}\n")


def served_certificate(hub, authority):
    """What the BACnet/SC listener presents; None while it is down."""
    tls = authority.issue("device").tls_context()
    with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", hub.sc_port), TIMEOUT) as plain:
        with tls.wrap_socket(plain) as connection:
            return connection.getpeercert(binary_form=True)


def test_a_signed_response_is_installed_and_its_issuer_offered_to_devices(hub, authority, tmp_path):
    info = get(hub, "/api/setup/info").json
    assert (info["hubRequest"]["present"], info["hubCertificate"]["present"]) == (True, False)
    assert get(hub, "/api/setup/issuer/iss-1.pem").json["error"] == "iss-1.pem is not there"

    installed = post(hub, "/api/hub/import", cari_response(hub, authority), FROM_PAGE).json
    assert (installed["message"], installed["issuers"]) == ("installed; reloading BACnet/SC TLS", 1)
    hub.wait_for("web page: installed the hub's certificate from a CARI response: .*Test CA")
    assert checklist(hub)["chain"]["status"] == "pass"

    info = get(hub, "/api/setup/info").json
    assert info["hubCertificate"]["present"] and info["issuers"][0]["slot"] == 1
    assert get(hub, "/api/setup/issuer/iss-1.pem").body == authority.certificate_pem
    der = get(hub, "/api/setup/issuer/iss-1.cer")
    assert der.body == ssl.PEM_cert_to_DER_cert(authority.certificate_pem.decode())
    assert der.headers["content-disposition"] == 'attachment; filename="iss-1.cer"'
    assert get(hub, "/api/setup/issuer/iss-2.cer").status == 404

    # One issuer fills both slots; slot 2 says that it is no second CA until it holds another.
    assert [issuer.get("sameAsSlot1") for issuer in info["issuers"]] == [None, True]
    assert "--- Issuer slot 2 (the same certificate as slot 1) ---" in get(hub, "/api/report").text
    other = Authority(tmp_path / "other", name="Other CA")
    assert post(hub, "/certs/issuer2", other.certificate_pem, {"Authorization": f"Bearer {TOKEN}"}).status == 200
    assert get(hub, "/api/setup/info").json["issuers"][1]["sameAsSlot1"] is False
    assert "--- Issuer slot 2 ---" in get(hub, "/api/report").text


def test_an_install_lets_devices_in_and_waits_for_a_change_staged_over_bacnet(hub, authority, open_device):
    response = cari_response(hub, authority)
    assert post(hub, "/api/hub/import", response, FROM_PAGE).status == 200
    wait_until(lambda: get(hub, "/health").status == 200)
    client = Client(open_device(hub).join())
    assert [device["accepted"] for device in get(hub, "/api/status").json["devices"]] == [True]
    assert get(hub, "/api/diagnostics").json["events"][-1]["kind"] == "accepted"

    client.replace_file(4, authority.certificate_pem)
    assert post(hub, "/api/hub/import", response, FROM_PAGE).status == 409


# Copied by hand, the hub's file lost the issuing CA that came after the hub's certificate, or holds it before, or
# lost the CA above the issuing CA of three levels.
@pytest.mark.parametrize("copied", ["without the issuing CA", "the issuing CA first", "without the policy CA"])
def test_a_folder_that_lacks_the_issuing_ca_is_told_to_add_it_not_to_ask_the_ca_again(start_hub, tmp_path, copied):
    root = Authority(tmp_path / "root", name="Site Root CA")
    policy = Authority(tmp_path / "policy", name="Site Policy CA", parent=root)
    issuing = Authority(tmp_path / "issuing", name="Site Issuing CA", parent=policy if "policy" in copied else root)
    hub_identity = issuing.issue("hub")
    hub_identity.install_as_hub(tmp_path / "certs", trusting=root)
    (tmp_path / "certs/operational-certificate.pem").write_bytes({
        "without the issuing CA": hub_identity.certificate_pem,
        "the issuing CA first": issuing.certificate_pem + hub_identity.certificate_pem,
        "without the policy CA": hub_identity.certificate_pem + issuing.certificate_pem,
    }[copied])
    hub = start_hub()
    chain = checklist(hub)["chain"]
    assert chain["status"] == "fail" and "can stay as" in chain["fix"]
    assert "your CA issued" not in chain["fix"] and "CA sign" not in chain["fix"]
    if copied == "without the policy CA":
        hub.wait_for(r'\[WARNING\] cert diagnostics: .* the last CA certificate after it, "CN=Site Issuing CA", issued '
                     r'by "CN=Site Policy CA"\) - devices refuse it')
        assert ('the last CA certificate after it, "CN=Site Issuing CA", was issued by "CN=Site Policy CA", and the '
                'issuer certificates are "CN=Site Root CA"') in chain["detail"]
        assert chain["fix"].startswith("Put the certificate of the CA that signed the last CA certificate after")
        return
    if copied == "without the issuing CA":
        hub.wait_for(r"\[WARNING\] cert diagnostics: the hub's certificate .* does not verify against the CA")
        assert 'it was issued by "CN=Site Issuing CA"' in chain["detail"]
        assert "Put the certificate of the CA that signed the hub's certificate (\"CN=Site Issuing CA\")" in chain["fix"]
        return
    hub.wait_for(r'\[ERROR\] cert diagnostics: .* as certificate 2 of the file, after "CN=Site Issuing CA", and TLS')
    assert 'as certificate 2 of the file, after "CN=Site Issuing CA"' in chain["detail"]
    assert chain["fix"].startswith("Put the hub's certificate first in ")
    assert get(hub, "/api/setup/info").json["certificateForOtherKey"] == "out of order"
    # The names that devices check are the hub's, not the CA's before it.
    assert "Site Issuing CA" not in checklist(hub).get("dialled-address", {}).get("detail", "")


def test_an_issuer_file_in_der_is_told_to_keep_every_device_out(start_hub, tmp_path):
    authority = Authority(tmp_path / "ca")
    authority.issue("hub").install_as_hub(tmp_path / "certs")
    # Copied by hand as the CA handed it over, in DER: TLS sets up without any CA to trust.
    der = ssl.PEM_cert_to_DER_cert(authority.certificate_pem.decode())
    (tmp_path / "certs/issuer-certificate.pem").write_bytes(der)
    hub = start_hub("--sc-hub-uri", "wss://127.0.0.1:9/")
    hub.wait_for(r'\[WARNING\] cert diagnostics: could not parse ".*issuer-certificate\.pem" as a PEM X\.509 '
                 r"certificate - skipping self-diagnosis\. TLS trusts no CA from it, so every device is refused")
    assert checklist(hub)["listening"]["status"] == "fail" and get(hub, "/health").status == 503
    # The library's own words for the same file, on the listener and the dial to another hub, add nothing to those.
    hub.wait_for(r'Connect\("wss://127\.0\.0\.1:9/"\) failed')
    assert "load_verify_locations" not in hub.output and "Unable to load SSL Client certs" not in hub.output


# Copied by hand as openssl takes a CA's certificates out of its bundle, with a subject and an issuer line before each:
# TLS reads past them, and so do the checks.
def test_an_issuer_file_that_openssl_took_out_of_a_bundle_is_judged_as_tls_reads_it(start_hub, tmp_path):
    authority = Authority(tmp_path / "ca")
    authority.issue("hub").install_as_hub(tmp_path / "certs")
    (tmp_path / "ca.pem").write_bytes(authority.certificate_pem)
    bundle = subprocess.run(["openssl", "crl2pkcs7", "-nocrl", "-certfile", tmp_path / "ca.pem"], capture_output=True,
                            check=True).stdout
    printed = subprocess.run(["openssl", "pkcs7", "-print_certs"], input=bundle, capture_output=True, check=True).stdout
    assert printed.startswith(b"subject=")
    (tmp_path / "certs/issuer-certificate.pem").write_bytes(printed)
    hub = start_hub()
    assert checklist(hub)["chain"]["status"] == "pass" and get(hub, "/health").status == 200


@pytest.mark.parametrize("root_is_issuer", [False, True], ids=["issuing CA as issuer", "root as issuer"])
def test_a_two_level_ca_goes_into_service_packed_either_way(hub, tmp_path, root_is_issuer):
    root = Authority(tmp_path / "root", name="Site Root CA")
    issuing = Authority(tmp_path / "issuing", name="Site Issuing CA", parent=root)
    response = cari_response(hub, issuing, issuers=[root] if root_is_issuer else None, chained=root_is_issuer)
    assert post(hub, "/api/hub/import", response, FROM_PAGE).status == 200
    wait_until(lambda: get(hub, "/health").status == 200)
    assert checklist(hub)["chain"]["status"] == "pass"

    # Add a device names the root, which the hub holds only when it is the issuer.
    trust = get(hub, "/api/setup/info").json["deviceTrust"]
    held = ["CN=Site Issuing CA"] + (["CN=Site Root CA"] if root_is_issuer else [])
    assert [level["subject"] for level in trust["levels"]] == held
    assert (trust["reachesRoot"], trust["missingRoot"]) == (root_is_issuer, "" if root_is_issuer else "CN=Site Root CA")
    assert (get(hub, "/api/setup/issuer/ca-root.pem").body == root.certificate_pem) == root_is_issuer

    # The hub sends the issuing CA, so a device that trusts only the root verifies it; the device may send its
    # certificate alone, as the hub holds the issuing CA in either packing.
    network = Network()
    try:
        for send_chain in (False, True):
            tls = issuing.issue("device").tls_context(trusting=root, send_chain=send_chain)
            Device(network, hub.sc_port, tls).join()
        stranger = Authority(tmp_path / "stranger", name="Site Issuing CA", parent=Authority(tmp_path / "other"))
        with pytest.raises((OSError, EOFError, websockets.WebSocketException)):
            Device(network, hub.sc_port, stranger.issue("device").tls_context(trusting=root, send_chain=True)).join()
    finally:
        network.close()

    # Each CA of a device's chain, up to the one that the hub trusts, publishes a list that the CAs and devices below it
    # are checked against: the issuing CA's alone serves where it is the issuer.
    lists = hub.folder / "certs/issuer-crl.pem"
    lists.write_bytes(issuing.revocation_list())
    row = wait_until(lambda: checklist(hub).get("revocation"))
    assert row["status"] == ("fail" if root_is_issuer else "pass")
    if root_is_issuer:
        assert row["detail"].startswith('There is no revocation list from "CN=Site Root CA" in issuer-crl.pem')
        lists.write_bytes(root.revocation_list() + issuing.revocation_list())
        wait_until(lambda: checklist(hub)["revocation"]["status"] == "pass")


def test_a_refused_install_changes_nothing(hub, authority):
    response = cari_response(hub, authority)
    cases = [
        (response, {}, 403, "didn't come from the hub's web page"),
        (response, FROM_PAGE | {"X-Forwarded-For": "10.0.0.9"}, 403, "not allowed through a proxy"),
        (b"", FROM_PAGE, 400, "no file was sent"),
        (get(hub, "/api/hub/request").body, FROM_PAGE, 400, "it is a CARI request, which goes to a Certificate Authority"),
    ]
    for body, headers, status, words in cases:
        answer = post(hub, "/api/hub/import", body, headers)
        assert answer.status == status and words in answer.json["error"], answer
    assert not get(hub, "/api/setup/info").json["hubCertificate"]["present"]


def test_an_install_that_cannot_be_written_is_not_reported_as_done(hub, authority):
    (hub.folder / "certs" / get(hub, "/api/setup/info").json["hubCertificate"]["path"] / "in the way").mkdir(parents=True)
    answer = post(hub, "/api/hub/import", cari_response(hub, authority), FROM_PAGE)
    assert answer.status == 500 and answer.json["fix"].startswith("Check that the hub can write"), answer
    hub.wait_for(r"FAILED install the hub's certificate \(CARI response\) \(HTTP 500\)")


def test_a_script_with_the_token_renews_the_certificate(hub, authority):
    assert post(hub, "/api/hub/import", cari_response(hub, authority), FROM_PAGE).status == 200
    bearer = {"Authorization": f"Bearer {TOKEN}"}
    assert post(hub, "/certs/operational", authority.issue("Other key").certificate_pem, bearer).status == 400

    renewed = authority.sign_request(signing_request(hub)[1], days=100.5)
    answer = post(hub, "/certs/operational", renewed, bearer)
    assert answer.json == {"status": "ok", "slot": "operational", "bytes": len(renewed)}
    assert "(in 100 days)" in checklist(hub)["expiry"]["detail"]
    wait_until(lambda: served_certificate(hub, authority) == ssl.PEM_cert_to_DER_cert(renewed.decode()))


def test_a_hub_without_a_request_says_how_to_make_one(start_hub):
    hub = start_hub()
    answer = get(hub, "/api/hub/request")
    assert answer.status == 404 and "--generate-csr" in answer.json["detail"]
    report = get(hub, "/api/report").text
    hint = f"run the hub with --sc-cert-dir {hub.folder}/certs --generate-csr"
    assert f"Hub certificate request (CSR): none ({hint})\n" in report


def test_a_page_of_the_hub_may_inspect_twenty_files_a_minute(start_hub, authority):
    hub = start_hub()
    for _ in range(25):  # A page of another site, which cannot send the header, spends none of them.
        assert post(hub, "/api/inspect", authority.certificate_pem).status == 403
    assert "Test CA" in post(hub, "/api/inspect?name=ca.pem", authority.certificate_pem, FROM_PAGE).text
    assert {post(hub, "/api/inspect", headers=FROM_PAGE).json["detected"] for _ in range(19)} == {"nothing"}
    assert post(hub, "/api/inspect", headers=FROM_PAGE).status == 429


# A file is read away from the loop, one at a time: one sent meanwhile is told to come again, and is not counted.
def test_a_file_sent_while_another_is_read_is_told_to_come_again(start_hub, authority):
    hub = start_hub()
    large = authority.issue("device").certificate_pem * 6000  # some 4 MB, which take a good part of a second to read

    def inspect_large():
        # Should it come while one of those below is read, it too is told to come again.
        for _ in range(10):
            if (answer := post(hub, "/api/inspect?name=large.pem", large, FROM_PAGE)).status != 503:
                break
            time.sleep(0.05)
        return answer

    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        first = pool.submit(inspect_large)
        time.sleep(0.15)  # for it to come first, as a rule
        # Asked a few times while it is read, and never so often that the web server's own limit of 60 POSTs a minute
        # is reached. One asked before the large file has come, or after it was read, is inspected at once.
        meanwhile = []
        while not first.done() and [answer.status for answer in meanwhile].count(503) < 3:
            meanwhile.append(post(hub, "/api/inspect", headers=FROM_PAGE))
            assert [answer.status for answer in meanwhile].count(200) < 19, "the large file was never seen being read"
            time.sleep(0.05)
        assert first.result().status == 200
    assert {answer.status for answer in meanwhile} <= {200, 503}
    busy = [answer for answer in meanwhile if answer.status == 503]
    assert busy, "every file was read at once"
    assert busy[0].headers["retry-after"] == "2"
    assert busy[0].json["error"] == "the hub is reading another file; try again in a moment"
    inspected = 1 + len(meanwhile) - len(busy)
    assert {post(hub, "/api/inspect", headers=FROM_PAGE).status for _ in range(20 - inspected)} <= {200}
    refused = post(hub, "/api/inspect", headers=FROM_PAGE)
    assert (refused.status, refused.json["error"]) == (429, "too many files inspected; wait a minute")


def test_certificates_reached_through_links_are_shown_as_the_hub_uses_them(start_hub, hub_identity, authority, tmp_path):
    kept = tmp_path / "kept elsewhere"
    kept.mkdir()
    for name in ["operational-certificate.pem", "issuer-certificate.pem"]:
        (tmp_path / "certs" / name).rename(kept / name)
        (tmp_path / "certs" / name).symlink_to(kept / name)
    hub = start_hub()
    hub.wait_for(r"\[OK\] BACnet/SC: listening")
    assert served_certificate(hub, authority) == ssl.PEM_cert_to_DER_cert(hub_identity.certificate_pem.decode())
    info = get(hub, "/api/setup/info").json
    assert (info["hubCertificate"]["present"], info["issuers"][0]["present"]) == (True, True)
    assert get(hub, "/api/setup/issuer/iss-1.pem").body == authority.certificate_pem
