"""Getting the hub's certificate signed and installed over HTTP."""

import contextlib
import socket
import ssl

import pytest

from bacnet_client import Client
from hub_process import TIMEOUT, wait_until
from pki import Authority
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


def test_a_refused_install_changes_nothing(hub, authority):
    response = cari_response(hub, authority)
    cases = [
        (response, {}, 403, "didn't come from the hub's web page"),
        (response, FROM_PAGE | {"X-Forwarded-For": "10.0.0.9"}, 403, "not allowed from this computer"),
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
