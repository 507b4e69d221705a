"""The Hub certificate, Add a device and Inspect areas, and what the connection log says, in a browser."""

from hub_process import wait_until
from web_client import cari_response, get


def test_the_guide_takes_a_new_hub_to_an_installed_certificate(page, run_hub, start_hub, authority):
    assert run_hub("--generate-csr").returncode == 0
    hub = start_hub()
    page.open(hub, "/#devices")
    page.click("[data-name='iss-1.pem']")
    page.wait_for("#issmsg", "iss-1.pem is not there")
    page.click("#certfirst a")
    page.wait_for("#hubstate", "This hub has no signed certificate yet.")
    assert not page.is_shown("#pwcard")
    page.click("#reqdl")

    page.choose_file("#file", "request.zip", page.downloaded("hub-cari-request.zip"))
    page.click("#install")
    page.wait_for("#result", "is it a CARI response, not the request?")
    assert page.find("#install").is_enabled()

    page.choose_file("#file", "ca.pem", authority.certificate_pem)
    page.wait_for("#respcheck", "That's not a CARI zip.")
    assert not page.find("#install").is_enabled() and page.text("#result") == ""

    page.choose_file("#file", "a+b & c.zip", cari_response(hub, authority))
    page.click("#install")
    page.wait_for("#result", "Installed. The hub is now using its new certificate.")
    page.wait_for("#hubstate", "Test CA")

    page.click("#result a")
    page.wait_for("#i-ca", "Test CA")
    wait_until(lambda: not page.is_shown("#certfirst"))
    page.click("[data-name='iss-1.pem']")
    assert page.downloaded("iss-1.pem") == authority.certificate_pem
    page.click("#uris button")
    wait_until(lambda: page.clipboard == get(hub, "/api/status").json["hubUri"])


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
        ("tcp", "", ["The TLS handshake with A0 failed", "A connection arrived from A1."]),
        ("rate-limited", "too many", ["The TLS handshake with A1 failed", "A2 is reconnecting too fast"]),
        ("tls-refused", "self-signed certificate", ["wasn't signed by this hub's CA. (CN \"S\")"]),
        ("tls-refused", "CRL has expired", ["The revocation list (issuer-crl.pem) is out of date."]),
        ("tls-refused", "certificate has expired", ["The device's certificate has expired."]),
        ("tls-refused", "unable to get certificate CRL", ["no CRL from this device's CA"]),
        ("tls-refused", "unsuitable certificate purpose", ["isn't allowed for TLS clients"]),
        ("tls-refused", "odd", ['(CN "S", issued by "I").']),
        ("refused", "Duplicate VMAC", ["Give each device its own VMAC"]),
        ("refused", "no Hello option", ["--sc-accept-device-without-hello on"]),
        ("busy", "", ["Infobusy"]),
    ]
    common = {"time": "T", "subject": "S", "issuer": "I"}
    events = [
        common | {"sequence": n + 1, "kind": kind, "address": f"A{n}", "detail": detail}
        for n, (kind, detail, _) in enumerate(cases)
    ]
    page.open(start_hub())
    page.answer("/api/diagnostics", {"events": events})
    page.wait_for_poll("/api/diagnostics")

    rows = page.run("return [...document.getElementById('events').children].map((row) => row.textContent)")
    for row, words in zip(rows, [words for _, _, entries in cases for words in entries], strict=True):
        assert words in row
