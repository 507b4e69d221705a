"""The Hub certificate, Add a device and Inspect areas, and what the connection log says, in a browser."""

import io
import os
import socket
import subprocess
import ssl
import threading
import types
import zipfile

import pytest
import websockets
from cryptography import x509
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

from hub_process import LISTENING, wait_until
from pki import Authority, Identity
from sc_device import Device, Network
from web_client import cari_response, get, signing_request


def test_the_guide_takes_a_new_hub_to_an_installed_certificate(page, run_hub, start_hub, authority):
    assert run_hub("--generate-csr").returncode == 0
    hub = start_hub()
    page.open(hub, "/#devices")
    # Only what is there is offered, and nothing is said of a key that the hub does not have yet.
    page.wait_for("#issmsg", "The hub has no issuer certificate yet.")
    assert not page.is_shown("[data-name='iss-1.pem']") and not page.is_shown("[data-name='iss-1.cer']")
    page.click("#certfirst a")
    page.wait_for("#hubstate", "This hub has no signed certificate yet.")
    assert not page.is_shown("#pwcard")
    page.click("#reqdl")

    # The preview runs the install's own checks, so the hub's own request is refused before Install is offered.
    page.choose_file("#file", "request.zip", page.downloaded("hub-cari-request.zip"))
    page.wait_for("#respcheck", "This is the hub's own CARI request (hub-cari-request.zip), not the CA's response.")
    assert "It goes to your Certificate Authority (Hub certificate, step 2)" in page.text("#respcheck .vq-alert")
    assert "it is a CARI request, which goes to a Certificate Authority to be signed" in page.text("#respcheck")
    assert "All checks passed" not in page.text("#respcheck") and not page.is_shown("#installrow")
    # Any other file that the hub knows says what it is and where it goes.
    page.choose_file("#file", "device.pem", authority.issue("device").certificate_pem)
    page.wait_for("#respcheck", "This is a certificate for another key than the hub's, a device's most likely")
    assert "goes on the device" in page.text("#respcheck .vq-alert") and "not a CARI zip" not in page.text("#respcheck")
    # Its own checks say what it is, but pass nothing on this step.
    assert page.count("#respcheck .vq-alert--success") == 0 and "This is a certificate." in page.text("#respcheck")

    page.choose_file("#file", "notes.txt", b"not a certificate")
    page.wait_for("#respcheck", "That's not a CARI zip.")
    assert not page.find("#install").is_enabled() and page.text("#result") == ""

    page.choose_file("#file", "a+b & c.zip", cari_response(hub, authority))
    page.click("#install")
    page.wait_for("#result", "Installed. The hub is now using its new certificate.")
    page.wait_for("#hubstate", "Test CA")

    page.click("#result a")
    page.wait_for("#i-ca", "Test CA")
    wait_until(lambda: not page.is_shown("#certfirst"))
    # The response held one issuer, which fills both slots: slot 2 is no second CA, and says so.
    assert "(the same as iss-1.pem)" in page.text("[data-name='iss-2.pem']")
    assert "/iss-2.pem): the same as slot 1, so it adds no CA to those that the hub trusts" in page.text("#issuercerts")
    page.click("[data-name='iss-1.pem']")
    assert page.downloaded("iss-1.pem") == authority.certificate_pem
    page.click("#uris button")
    wait_until(lambda: page.clipboard == get(hub, "/api/status").json["hubUri"])


def make_zip_as_told(page, folder, files):
    """Runs the commands that the page gives in a new folder that holds `files`, and gives the zip they make."""
    folder.mkdir()
    for name, content in files.items():
        (folder / name).write_bytes(content)
    commands = page.text("#respcheck pre")
    subprocess.run(["sh", "-e", "-c", commands], cwd=folder, check=True, env={"PATH": "/usr/bin:/bin"})
    return (folder / "response.zip").read_bytes()


def test_a_bare_hub_certificate_is_recognised_and_the_zip_it_needs_can_be_made_as_told(
    page, run_hub, start_hub, authority, tmp_path
):
    assert run_hub("--generate-csr").returncode == 0
    hub = start_hub()
    page.open(hub, "/#certificate/import")
    page.wait_for("#hubstate", "This hub has no signed certificate yet.")
    port = get(hub, "/api/setup/info").json["hubPortFolder"]

    # As a CA run with openssl may hand them back: the certificates alone, the hub's in DER.
    der = ssl.PEM_cert_to_DER_cert(authority.sign_request(signing_request(hub)[1]).decode())
    page.choose_file("#file", "CA cert.pem", authority.certificate_pem)
    page.wait_for("#respcheck", "This is a CA's certificate, not a CARI zip.")
    advice = page.text("#respcheck .vq-alert")
    assert "It goes into the zip that this step takes, as cert1/issuer/iss-1.pem beside the hub's certificate" in advice
    for entry in [f"{port}/opr-hub.pem: the hub's certificate", "cert1/issuer/iss-1.pem: this certificate"]:
        assert entry in advice
    assert "That's not a CARI zip" not in page.text("#respcheck") and not page.is_shown("#installrow")
    files = {"hub.pem": der, "CA cert.pem": authority.certificate_pem}
    page.choose_file("#file", "response.zip", make_zip_as_told(page, tmp_path / "from the CA's", files))
    page.wait_for("#respcheck", "the install's own checks pass")
    page.choose_file("#file", "hub's cert.cer", der)
    page.wait_for("#respcheck", "This is the hub's own certificate, not a CARI zip.")
    advice = page.text("#respcheck .vq-alert")
    assert "It holds the hub's own public key." in advice and "That's not a CARI zip" not in page.text("#respcheck")
    for entry in [f"{port}/opr-hub.pem: this certificate", "cert1/issuer/iss-1.pem: the CA's certificate"]:
        assert entry in advice
    assert 'the manual, "A CA of your own, made with openssl" (in section 3).' in advice and not page.is_shown("#installrow")
    for width in (1366, 390):
        page.resize(width, 900)
        page.run("document.querySelector('#respcheck').scrollIntoView()")
        page.driver.save_screenshot(str(tmp_path / f"bare-certificate-{width}.png"))
    page.resize(1280, 900)

    # The commands that the page gives make a zip that installs.
    files = {"hub's cert.cer": der, "ca.pem": authority.certificate_pem}
    page.choose_file("#file", "response.zip", make_zip_as_told(page, tmp_path / "from the hub's", files))
    page.wait_for("#respcheck", "the install's own checks pass")
    page.click("#install")
    page.wait_for("#result", "Installed.")


def test_the_keys_password_is_sent_as_utf8(page, start_hub, authority, tmp_path):
    authority.issue("hub").install_as_hub(tmp_path / "certs", password="pässwört€")
    page.open(start_hub(config="sc-key-password = pässwört€\n"), "/setup")
    for typed, verdict in [("", "password is needed"), ("pässwört", "wrong password"), ("€", "Correct")]:
        page.click("#pw")
        page.find("#pw").send_keys(typed)
        page.click("#pwcheck")
        page.wait_for("#pwstate", verdict)
    assert page.count("#pwstate .vq-status--success") == 1


def test_the_inspector_shows_a_certificate_as_text(page, start_hub, hub_identity, authority):
    page.open(start_hub(), "/#inspect")
    page.click("[aria-controls=ipastebox]")
    pem = authority.issue("<img src=x>", days=-1).certificate_pem.decode()
    page.run("document.getElementById('ipaste').value = arguments[0]", pem)
    page.click("#ipasteuse")
    page.wait_for("#iresult .hub-item__title", "Fail")
    assert page.text("#iresult .vq-alert--error").startswith("This is ") and "What to do: " in page.text("#iresult")
    page.click("#iresult .vq-disclosure__header")
    assert "img src=x" in page.text("#iresult .vq-disclosure__panel") and page.count("img") == 0


def test_connection_events_are_explained_once_each(page, start_hub):
    cases = [
        ("tcp", "", ["A connection arrived from A0."]),
        ("tcp", "", ["A connection arrived from A1."]),
        ("rate-limited", "too many", ["A2 is reconnecting too fast"]),
        # The hub's words for what ended the handshake, not a reading of OpenSSL's.
        ("tls-failed", "peer did not return a certificate", ["Cause 3. (device at A3)Fix 3."]),
        ("tls-failed", "tlsv1 alert unknown ca", ["Cause 4. (device at A4)Fix 4."]),
        ("tls-failed", "unsupported protocol", ["Cause 5. (device at A5)"]),
        ("tls-failed", "odd", ["The TLS handshake with A6 failed before the hub saw a certificate."]),
        # The hub's own words for the cause and what to do, with the device's certificate named.
        ("tls-refused", "unable to get local issuer certificate (OpenSSL verify error 20)",
         ['Cause words. (device "S" at A7, issued by "I")Fix words.  [unable to get local issuer certificate']),
        ("tls-refused", "odd", ['device at A8 (CN "S", issued by "I").']),
        # The hub's next step where it knows one, else what it told the device.
        ("refused", "Duplicate VMAC", ["Connect-Request.Fix words."]),
        ("refused", "no Hello option", ["Connect-Request.no Hello option"]),
        ("busy", "the hub already has 9 open BACnet/SC sockets", ["open BACnet/SC sockets, the most it keeps."]),
        ("head-refused", "bad request: a header line has no colon (RFC 9112).", ["request of the device at A12."]),
        # A device that went as it meant to is no cause for a warning; one that the hub ended, or that was lost, is.
        ("disconnected", "the device asked to disconnect (Disconnect-Request, acknowledged)", ['Info"S" disconnected']),
        ("disconnected", "the device ended it: close code 1000", ['Info"S" disconnected']),
        ("disconnected", "the device ended it: a close frame without a code", ['Info"S" disconnected']),
        ("disconnected", "the device ended it: close code 1011", ['Warning"S" disconnected']),
        ("disconnected", "the hub ended it: close code 1002 (unmasked frame)", ['Warning"S" disconnected']),
        ("disconnected", "lost: it ended without a close frame", ['Warning"S" disconnected']),
    ]
    common = {"time": "T", "subject": "S", "issuer": "I"}
    events = [
        common | {"sequence": n + 1, "kind": kind, "address": f"A{n}", "detail": detail}
        for n, (kind, detail, _) in enumerate(cases)
    ]
    for n in (3, 4, 5):
        events[n] |= {"cause": f"Cause {n}", "fix": f"Fix {n}."}
    events[7] |= {"cause": "Cause words", "fix": "Fix words."}
    events[9] |= {"fix": "Fix words."}
    page.open(start_hub())
    page.answer("/api/diagnostics", {"events": events})
    page.wait_for_poll("/api/diagnostics")

    rows = page.run("return [...document.getElementById('events').children].map((row) => row.textContent)")
    for row, words in zip(rows, [words for _, _, entries in cases for words in entries], strict=True):
        assert words in row
    assert not any("does not name" in row for row in rows)


def refuse_the_hubs_name(raw, context, host):
    """A TLS handshake over the socket that checks the name `host`, until it fails; the alert is sent."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_hostname=host)
    with pytest.raises(ssl.SSLCertVerificationError):
        while True:
            try:
                tls.do_handshake()
                return
            except ssl.SSLWantReadError:
                raw.sendall(outgoing.read())
                incoming.write(raw.recv(65536))
            finally:
                raw.sendall(outgoing.read())


def test_a_failed_handshake_names_the_address_that_the_hubs_certificate_lacks(page, start_hub, hub_identity, authority):
    hub = start_hub()
    host = get(hub, "/api/status").json["hubUri"].split("/")[2].rsplit(":", 1)[0]
    page.open(hub, "/#devices")
    hub.wait_for(LISTENING)
    # A device that checks the hub's name, as it should: the test CA's certificate for the hub names no address. It
    # keeps its end open until the hub has read its alert.
    with socket.create_connection(("127.0.0.1", hub.sc_port)) as raw:
        refuse_the_hubs_name(raw, ssl.create_default_context(cadata=authority.certificate_pem.decode()), host)
        wait_until(lambda: "The device did not accept the hub's certificate. (device at 127.0.0.1)" in log_text(page))
    # What the hub knows to be wrong leads the causes that it can only guess at.
    assert f"The hub's certificate does not name {host}, the address devices are told to dial" in log_text(page)
    assert log_text(page).index("does not name") < log_text(page).index("Otherwise: install the CA certificate")
    # The console and the log file say what to do in the page's words.
    advice = (
        f"The hub's certificate does not name {host}, the address devices are told to dial, so a device that checks "
        f'the hub\'s name refuses it (Status: "Certificate names the address devices dial"). Otherwise: install the CA '
        "certificate that Add a device names (step 3: iss-1.pem, or the root above an issuing CA) on the device as the "
        "issuer it trusts, and check the device's clock."
    )
    assert f" - the device did not accept the hub's certificate. {advice}" in hub.output and advice in log_text(page)
    page.click("[data-open-log]")
    for width in (1366, 390):
        page.resize(width, 900)
        page.driver.save_screenshot(str(page.downloads.with_name(f"unnamed-address-{width}.png")))


def test_a_refused_device_of_a_sites_pki_is_named_with_its_ca_and_what_to_do(page, start_hub, tmp_path):
    """A root, a policy CA and issuing CAs below it; the hub is of one of them and trusts the root."""
    root = Authority(tmp_path / "root", "Site Root")
    policy = Authority(tmp_path / "policy", "Site Policy CA", parent=root)
    building_a = Authority(tmp_path / "a", "Building A CA", parent=policy)
    building_b = Authority(tmp_path / "b", "Building B CA", parent=policy)
    building_a.issue("hub").install_as_hub(tmp_path / "certs", trusting=root)
    site_c = Authority(tmp_path / "c", "Site C Issuing CA", parent=Authority(
        tmp_path / "c-policy", "Site C Policy CA", parent=Authority(tmp_path / "c-root", "Site C Root")))
    hub = start_hub("--log-file", "hub.log")
    page.open(hub, "/#devices")
    hub.wait_for(LISTENING)
    network = Network()
    try:
        # The hub holds its own issuing CA, not its sibling's: a device of that one must send its chain.
        for device, send_chain in [(building_b.issue("b-7"), False), (site_c.issue("c-9"), True)]:
            with pytest.raises((OSError, EOFError, websockets.WebSocketException)):
                Device(network, hub.sc_port, device.tls_context(trusting=root, send_chain=send_chain)).join()
        Device(network, hub.sc_port, building_b.issue("b-8").tls_context(trusting=root, send_chain=True)).join()
    finally:
        network.close()
    alone = ('The device\'s certificate was issued by CN="Building B CA", a CA that this hub does not hold, and the '
             "device sent it alone, without the CA certificates that lead to one that the hub trusts")
    send = 'If CN="Building B CA" is below a CA that the hub trusts, have the device send its chain'
    wait_until(lambda: alone in log_text(page) and "Site C Policy CA" in log_text(page))
    entries = page.run("return [...document.getElementById('events').children].map((row) => row.textContent)")
    (entry,) = [entry for entry in entries if alone in entry]
    assert 'device "b-7" at 127.0.0.1, issued by "Building B CA"' in entry and send in entry
    page.click("[data-open-log]")
    page.resize(1366, 900)
    page.run("[...document.getElementById('events').children].find((row) => row.textContent.includes(arguments[0]))"
             ".scrollIntoView()", alone)
    page.driver.save_screenshot(str(page.downloads.with_name("refused-sibling-1366.png")))
    assert hub.stop() == 0

    # The log file tells the operator as much as the page: the device's certificate, its CA and where the chain
    # stopped, the cause and what to do.
    log = (tmp_path / "hub.log").read_text()
    assert f"failed verification: {alone}" in log and send in log
    assert ('The chain that the device sent ends at CN="Site C Policy CA", issued by CN="Site C Root", which is not a '
            'CA that this hub trusts') in log
    assert ('(certificate CN="c-9" issued by CN="Site C Issuing CA"; verification stopped at CN="Site C Policy CA" '
            'issued by CN="Site C Root", sent with its chain; OpenSSL: "unable to get local issuer certificate"') in log
    assert 'CN="b-8"' not in log and "SC audit: device at 127.0.0.1:" in log


def test_the_log_shows_the_handshakes_that_failed_and_no_others(page, start_hub, hub_identity, open_device, authority):
    hub = start_hub()
    page.open(hub, "/#devices")
    # Two devices at once, as after a restart: their "tcp" events come back to back.
    start = threading.Barrier(2)
    devices = []

    def join():
        start.wait()
        devices.append(open_device(hub))
        devices[-1].join()

    joiners = [threading.Thread(target=join) for _ in range(2)]
    for each in joiners:
        each.start()
    for each in joiners:
        each.join()
    assert len(devices) == 2

    # One that sends no certificate, and one that speaks TLS 1.2 only.
    for version in (ssl.TLSVersion.TLSv1_3, ssl.TLSVersion.TLSv1_2):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname, context.verify_mode = False, ssl.CERT_NONE
        context.minimum_version = context.maximum_version = version
        try:
            with socket.create_connection(("127.0.0.1", hub.sc_port)) as raw, context.wrap_socket(raw) as tls:
                tls.recv(1)
        except OSError:  # What the hub answers depends on the version.
            pass

    wait_until(lambda: "does not speak TLS 1.3" in log_text(page))
    log = log_text(page)
    assert log.count("Connected. ") == 2 and log.count("The device sent no certificate. (device at 127.0.0.1)") == 1
    assert "failed before the hub saw a certificate" not in log
    page.driver.save_screenshot(str(page.downloads.with_name("connection-log.png")))


def response_for_another_key(hub, authority):
    """A response of the hub's own CA, for a key that is not the hub's."""
    name, request = signing_request(hub)
    content = io.BytesIO()
    with zipfile.ZipFile(content, "w") as response:
        response.writestr(name, request)
        response.writestr(name.replace("/csr-", "/opr-"), authority.issue("another hub").certificate_pem)
        response.writestr("cert1/issuer/iss-1.pem", authority.certificate_pem)
    return content.getvalue()


def made_on_a_mac(zip_bytes):
    """The zip as a Mac's Finder packs the same folder: with AppleDouble files under __MACOSX/ and Finder's settings."""
    source = zipfile.ZipFile(io.BytesIO(zip_bytes))
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w") as archive:
        for name in source.namelist():
            archive.writestr(name, source.read(name))
            archive.writestr(f"__MACOSX/{os.path.dirname(name)}/._{os.path.basename(name)}", b"\x00\x05\x16\x07")
        archive.writestr("cert1/.DS_Store", b"\x00\x00\x00\x01Bud1")
        archive.writestr("__MACOSX/cert1/._.DS_Store", b"\x00\x05\x16\x07")
    return packed.getvalue()


def test_a_response_is_offered_for_install_only_as_the_install_would_take_it(
    page, run_hub, start_hub, authority, open_device, tmp_path
):
    assert run_hub("--generate-csr").returncode == 0
    hub = start_hub()
    page.open(hub, "/#certificate/import")
    page.choose_file("#file", "other.zip", response_for_another_key(hub, authority))
    page.wait_for("#respcheck", "This zip can't be installed on this hub.")
    assert "All checks passed" not in page.text("#respcheck") and not page.is_shown("#installrow")

    # A CA may leave the request out of its response, as the install allows; one who zips it on a Mac adds the Mac's
    # own files, which the check leaves alone as the install does.
    page.choose_file("#file", "mine.zip", made_on_a_mac(cari_response(hub, authority, with_request=False)))
    page.wait_for("#respcheck", "the install's own checks pass")
    assert "All checks passed." in page.text("#respcheck") and page.count("#respcheck .vq-status.fail") == 0
    assert "The Mac's own files __MACOSX/cert1/._.DS_Store, " in page.text("#respcheck")
    page.click("#install")
    page.wait_for("#result", "Installed.")
    devices = [open_device(hub), open_device(hub)]
    for device in devices:
        device.join()

    # Another CA's response can be installed, but it drops the devices' CA: the page says so and asks first.
    other = Authority(tmp_path / "other", name="Other CA")
    page.choose_file("#file", "other-ca.zip", cari_response(hub, other))
    page.wait_for("#respcheck", "Looks usable, with 1 warning.")
    assert page.count("#respcheck .vq-status.fail") == 0
    consequence = '2 of the 2 connected devices hold certificates from "CN = Test CA" and will be refused'
    assert consequence in page.text("#respcheck")
    assert 'replaces the trusted issuer "CN = Test CA" with "CN = Other CA"' in page.text("#respcheck")
    page.click("#install")
    page.wait_for("#result", "Install this certificate?")
    assert consequence in page.text("#result") and page.focused == "installconfirm"
    page.click("#installcancel")
    assert page.text("#result") == "" and page.find("#install").is_enabled()

    page.click("#install")
    page.click("#installconfirm")
    page.wait_for("#result", "Installed.")
    hub.wait_for(r"\[WARNING\] web page: the hub's new certificate came with new issuers: .*2 of the 2 connected devices")
    wait_until(lambda: "no longer trusts the CA of some devices" in log_text(page))
    page.driver.save_screenshot(str(tmp_path / "issuer-change.png"))


@pytest.mark.parametrize(
    "packing",
    [
        "issuing CA as issuer",
        "root as issuer",
        "both in iss-1.pem",
        "three levels",
        "three levels, issuing CA",
        "three levels, issuing CA and root",
    ],
)
def test_add_a_device_names_the_root_of_a_two_level_ca_as_what_a_device_trusts(
    page, run_hub, start_hub, tmp_path, packing
):
    assert run_hub("--generate-csr").returncode == 0
    hub = start_hub()
    root = Authority(tmp_path / "root", name="Site Root CA")
    middle = Authority(tmp_path / "policy", name="Site Policy CA", parent=root) if "three" in packing else root
    issuing = Authority(tmp_path / "issuing", name="Site Issuing CA", parent=middle)
    issuers = {
        "issuing CA as issuer": None,
        "root as issuer": [root],
        "both in iss-1.pem": [types.SimpleNamespace(certificate_pem=issuing.certificate_pem + root.certificate_pem)],
        "three levels": [root],
        "three levels, issuing CA": None,
        "three levels, issuing CA and root": [issuing, root],
    }[packing]
    page.open(hub, "/#certificate/import")
    page.choose_file("#file", "response.zip", cari_response(hub, issuing, issuers=issuers,
                                                            chained=packing in ("root as issuer", "three levels")))
    page.wait_for("#respcheck", "the install's own checks pass")
    page.click("#install")
    page.wait_for("#result", "Installed.")

    page.open(hub, "/#devices")
    if packing == "three levels, issuing CA and root":
        # The hub holds the root but not the CA between it and the issuing CA, which must be sent.
        page.wait_for("#i-trustrow", "Your CA's root certificate, most likely CN=Site Root CA")
        assert "does not hold the certificate of CN=Site Policy CA, which signed CN=Site Issuing CA" in page.text(
            "#trustmsg"
        )
        assert "most likely a CA between that root and CN=Site Issuing CA" in page.text("#trustmsg")
        assert "put it after CN=Site Issuing CA in iss-1.pem" in page.text("#trustmsg")
        assert "most often the root" not in page.text("#trustmsg") and "iss-2.pem below" in page.text("#trustmsg")
        assert page.text("#i-trustfrom") == "Your CA, or the download below"
    elif issuers is None:
        # The buttons below hold the issuing CA: the root comes from the CA alone. The hub knows only the name of the
        # CA above it, which is not always the root.
        above = "CN=Site Policy CA" if "three" in packing else "CN=Site Root CA"
        page.wait_for("#i-trustrow", f"Your CA's root certificate (most often that of {above})")
        assert f"This hub does not hold the certificate of {above}" in page.text("#trustmsg")
        assert f"if {above} is not your root but a CA below it, the hub must send it too" in page.text("#trustmsg")
        assert page.text("#i-trustfrom") == "Your CA"
    else:
        page.wait_for("#i-trustrow", "Your CA's root certificate, CN=Site Root CA")
        # The root alone is offered: iss-1.pem where it holds nothing else, else the hub's copy of it.
        download = "ca-root.pem" if packing == "both in iss-1.pem" else "iss-1.pem"
        assert f"{download} below" in page.text("#trustmsg")
        # Each CA is named by the one that signed it, from the root down.
        assert {
            "three levels": "Your CA has 3 levels: CN=Site Root CA signed CN=Site Policy CA, which signed CN=Site Issuing "
            "CA, which signed this hub's certificate.",
        }.get(packing, "Your CA has 2 levels: CN=Site Root CA signed CN=Site Issuing CA, which signed this hub's "
              "certificate.") in page.text("#trustmsg")
        assert page.text("#i-trustfrom") == "Your CA, or the download below"
    assert page.is_shown("#rootbtn") == (packing == "both in iss-1.pem")
    # Trusting a CA above the issuing CA lets in the devices of every CA below it, which step 2 says, with how to
    # narrow it.
    if packing in ("root as issuer", "both in iss-1.pem", "three levels"):
        assert page.text("#i-scope").startswith("The hub lets in a device that any CA below CN=Site Root CA signed, "
                                                "not only CN=Site Issuing CA.")
        assert "as cert1/issuer/iss-1.pem, CN=Site Issuing CA alone" in page.text("#i-scope")
        # With three levels the hub must go on sending the CA between, or a device that trusts the root cannot verify it.
        between = "three" in packing
        assert ("hub's certificate, followed in opr-hub.pem by CN=Site Policy CA, and, as" in page.text("#i-scope")) == between
    else:
        assert page.text("#i-scope") == ""
    page.driver.save_screenshot(str(tmp_path / "add-a-device.png"))


# A response that OpenSSL's security level holds too weak, as one signed with SHA-1, is refused before anything is
# installed: the certificate at fault is named, and what the CA must do.
@pytest.mark.filterwarnings("ignore:SHA1 signatures are deprecated")
def test_a_response_that_tls_would_refuse_is_refused_before_it_installs(page, run_hub, start_hub, tmp_path):
    assert run_hub("--generate-csr").returncode == 0
    hub = start_hub()
    page.open(hub, "/#certificate/import")
    weak = Authority(tmp_path / "weak", name="Weak CA", digest=hashes.SHA1)
    page.choose_file("#file", "response.zip", cari_response(hub, weak))
    page.wait_for("#respcheck", "TLS refuses the certificate")
    told = page.text("#respcheck")
    assert "it is signed with SHA1" in told and 'Have "CN=Weak CA" sign it again with SHA-256' in told
    assert "the install's own checks pass" not in told and not page.is_shown("#installrow")
    page.run("document.querySelector('#respcheck .vq-alert').scrollIntoView({block: 'center'})")
    page.driver.save_screenshot(str(tmp_path / "refused-as-too-weak.png"))


def test_add_a_device_offers_the_issuer_that_slot_2_holds_alone(page, start_hub, authority, tmp_path):
    certs = tmp_path / "certs"
    authority.issue("Hub").install_as_hub(certs)
    (certs / "issuer-certificate.pem").rename(certs / "issuer-certificate-2.pem")
    hub = start_hub()
    page.open(hub, "/#devices")
    # The page holds the trust row's text before it has heard from the hub: its download buttons say when it has.
    wait_until(lambda: page.is_shown("#iss2btn"))
    assert page.text("#i-trustrow") == "The CA's certificate" and not page.is_shown("#iss1btn")
    assert "no issuer certificate" not in page.text("#issmsg")


def test_files_replaced_by_hand_are_told_apart_from_those_that_the_hub_serves(
    page, run_hub, start_hub, tmp_path, authority
):
    assert run_hub("--generate-csr").returncode == 0
    hub = start_hub()
    page.open(hub, "/#certificate/import")
    page.choose_file("#file", "response.zip", cari_response(hub, authority))
    page.click("#install")
    page.wait_for("#result", "Installed.")
    hub.wait_for(LISTENING)  # TLS is set up from the installed files before they are replaced
    other = Authority(tmp_path / "other", name="Other CA")
    for slot in (1, 2):
        (tmp_path / f"certs/cert1/issuer/iss-{slot}.pem").write_bytes(other.certificate_pem)

    page.open(hub, "/#certificate")
    page.reload()  # for what the hub tells now: the page asks once it has loaded, and after an install
    page.wait_for("#hubstate", "The hub serves other certificate files than the folder holds now.")
    assert "reads the new files at its next start" in page.text("#hubstate")
    page.open(hub, "/#devices")
    page.wait_for("#trustmsg", "These are the folder's files, not yet those in use.")
    # The certificate in use still lets devices in.
    assert not page.is_shown("#certfirst")
    page.driver.save_screenshot(str(tmp_path / "replaced-by-hand.png"))


def log_text(page):
    return page.run("return document.getElementById('events').textContent")


def shell_words(text):
    """The words that a shell makes of a command's arguments, once it has expanded and unquoted them."""
    return subprocess.run(["sh", "-c", "printf '%s\\n' " + text], capture_output=True, text=True).stdout.splitlines()


@pytest.mark.parametrize("config", [None, "device-id = 7\n"])
def test_a_hub_without_a_key_claims_no_password_for_it(page, start_hub, tmp_path, config):
    # A folder whose name a shell would split and expand, unless the hints quote it.
    folder = tmp_path / "a b $HOME `id` 'q' \\x"
    folder.mkdir()
    hub = start_hub(config=config, folder=folder)
    page.open(hub, "/#certificate/import")
    page.wait_for("#gatebanner", "The hub has no private key yet")
    assert "has no password" not in page.text("#gatebanner") and page.count("#gatebanner .vq-alert--success") == 0
    assert "Hub key password-protected: no key yet" in get(hub, "/api/report").body.decode()

    # Every hint that makes the key names the configuration and the folder the hub runs with, so the request is for
    # this hub and lands in its folder, in words that a shell takes as they stand.
    # From any folder: the certificate folder is named as well, absolutely.
    expected = ["--config", str(folder / "hub.conf")] if config else []
    expected += ["--sc-cert-dir", str(folder / "certs"), "--generate-csr"]
    banner = page.text("#gatebanner")
    assert shell_words(banner[banner.index("run the hub once with ") + 22 : banner.index(").")]) == expected
    page.open(hub, "/#certificate/request")
    page.wait_for("#reqstate", "On the hub's computer, run Vornholt-BACnet-SC-Hub ")
    request = page.text("#reqstate")
    assert shell_words(request[request.index("Vornholt-BACnet-SC-Hub ") + 23 : request.index(" once")]) == expected
    def words_between(text, start, end):
        text = text[text.index(start) + len(start) :]
        return shell_words(text[: text.index(end)])

    # The checklist's remedy and the line of the listener's first try name both ways to install the response.
    fix = next(check["fix"] for check in get(hub, "/api/status").json["checks"] if check["id"] == "certificates")
    hub.wait_for(r"certificate: run Vornholt-BACnet-SC-Hub .* <response\.zip> and then restart the hub")
    for hint, start in [(fix, "Run Vornholt-BACnet-SC-Hub "), (hub.output, "certificate: run Vornholt-BACnet-SC-Hub ")]:
        assert words_between(hint, start, ", have") == expected
        assert words_between(hint, "or with Vornholt-BACnet-SC-Hub ", " <response.zip> and then restart the hub") == (
            expected[:-1] + ["--import-cari"]
        )

def test_add_a_device_says_that_only_this_computer_can_dial_a_loopback_address(page, start_hub):
    page.open(start_hub("--ip-address", "127.0.0.1"), "/#devices")
    page.wait_for("#uris", "only this computer can dial it: set ip-address in the hub's configuration file")
    assert page.run("return document.querySelectorAll('#uris li').length") == 1
    assert "LAN)" not in page.text("#uris")
    assert page.text("#adaptermsg") == ""


@pytest.mark.parametrize(
    "arguments, config, setting",
    [
        ((), "ip-address = eth9\n", 'ip-address = eth9 in the configuration file "{folder}/hub.conf"'),
        (("--ip-address", "192.0.2.7"), "ip-address = lo\n", "--ip-address 192.0.2.7 on the command line"),
    ],
    ids=["config file", "command line"],
)
def test_add_a_device_says_that_the_hub_passed_over_an_ip_address_that_no_adapter_has(
    page, start_hub, tmp_path, arguments, config, setting
):
    """The hub names its URI as if the setting were not there, and the page must not ask for what was set."""
    page.open(start_hub(*arguments, config=config), "/#devices")
    page.wait_for("#adaptermsg", "The hub passed over " + setting.format(folder=tmp_path) + ".")
    alert = page.text("#adaptermsg")
    assert "No network adapter on this computer has the address or name" in alert
    assert "127.0.0.1/255.0.0.0" in alert  # the adapters that it could name
    assert "set ip-address in the hub's configuration file" not in page.text("#uris")


def test_a_device_refused_for_its_key_usage_is_told_which_usage_it_lacks(
    page, start_hub, hub_identity, authority, open_device
):
    hub = start_hub()
    page.open(hub, "/#devices")
    key = ec.generate_private_key(ec.SECP256R1())
    usages = [
        x509.BasicConstraints(ca=False, path_length=None),
        x509.KeyUsage(False, False, True, False, False, False, False, False, False),
        x509.ExtendedKeyUsage([ExtendedKeyUsageOID.CLIENT_AUTH]),
    ]
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "enciphers only")])
    device = Identity(authority._certify(name, key.public_key(), 30, usages), key, authority)
    with pytest.raises(Exception):
        open_device(hub, device).join()
    # OpenSSL's one error for both usages; the device has clientAuth, and lacks digitalSignature.
    wait_until(lambda: "isn't allowed for TLS clients: its Key Usage has no digitalSignature" in log_text(page))
    assert "Ask your CA for a new one with digitalSignature in its key usage." in log_text(page)
    assert "no clientAuth" not in log_text(page)
