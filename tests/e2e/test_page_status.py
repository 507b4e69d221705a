"""The Status area in a browser, kept current without reloading."""

import zipfile

import pytest
import websockets

from hub_process import LISTENING, wait_until
from pki import Authority
from web_client import get

STATUS = "/api/status"
UPDATE = {"state": "available", "current": "1.0", "latest": "2.0", "url": "https://vornholt.example/2.0"}
# Less the duration, which runs on.
DEVICE_LIST_MARKUP = "return document.getElementById('devicelist').innerHTML.replace(/duration.>[^<]*/, '')"
# Notes which parts of the Status area lose an element once the page has loaded.
WATCH_REPLACEMENTS = """
window.replaced = [];
addEventListener("DOMContentLoaded", () => new MutationObserver((changes) => {
  const removals = changes.filter((change) => [...change.removedNodes].some((node) => node instanceof Element));
  replaced.push(...removals.map((change) => change.target.outerHTML));
}).observe(document.querySelector("[data-area=status]"), { childList: true, subtree: true }));
"""


def device(address, **changes):
    fields = {"subject": "CN=<x>", "vmac": "", "uuid": "", "accepted": False, "since": "noon", "duration": "1s"}
    return {"address": address} | fields | changes


def test_an_answer_changes_only_what_differs(page, start_hub):
    hub = start_hub()
    page.open(hub)
    status = get(hub, STATUS).json
    status["devices"] = [device("a"), device("b"), device("c")]
    page.answer(STATUS, status)
    page.wait_for("[data-peer=c]", "CN=<x>")
    kept = page.find("[data-peer=a]")
    page.run("document.querySelector('[data-check=certificates] a').focus()")

    slow = {"broadcastsDropped": 5, "unicastsDropped": 1}
    status["devices"] = [device("d"), device("a", duration="9s"), device("c", accepted=True, vmac="02:00", **slow)]
    del status["checks"][1]
    status["checks"][1] |= {"status": "pass", "word": "Pass", "detail": "Mended."}
    status["summary"] = {"pass": 0, "warn": 1, "fail": 0}
    status["system"].append({"key": "new", "label": "New", "value": "Odd", "pill": "warn", "note": "Look."})
    status["tiles"][-1] |= {"value": "7", "pill": "warn"}
    status["areaState"]["status"] = {"tone": "ok", "text": "Listening"}
    page.answer(STATUS, status)
    page.wait_for("#area-state[data-tone=ok]", "Listening")

    assert page.run("return [...document.querySelectorAll('[data-peer]')].map((row) => row.dataset.peer)") == list("dac")
    assert "9s" in kept.text and "02:00" in page.text("[data-peer=c]")
    assert "left out: 5 broadcasts, 1 unicast" in page.text("[data-peer=c]")
    assert page.run("return document.activeElement.className") == "vq-kv__fix"
    assert page.count("[data-check=chain]") == 0 and "Mended." in page.text("[data-check=expiry][data-status=pass]")
    assert page.find("#summary").get_property("textContent") == "0 passed1 warning"
    assert page.count("[data-row=new] .vq-status--warning") == 1
    assert page.text(".vq-stattile--warning .vq-stattile__value") == "7"


@pytest.mark.parametrize("expired", [False, True])
def test_the_checklist_headline_counts_one_cause_once(page, start_hub, tmp_path, authority, expired):
    if expired:
        authority.issue("hub", days=-1).install_as_hub(tmp_path / "certs")
    hub = start_hub()
    page.open(hub)
    page.wait_for_poll(STATUS)
    rows = page.run(
        "return [...document.querySelectorAll('#checks [data-check]')].map((row) => "
        "[row.dataset.check, row.dataset.status, row.querySelector('.vq-kv__check-cause')?.textContent ?? ''])"
    )
    follows = {check: cause for check, status, cause in rows if cause}
    failed = [check for check, status, cause in rows if status == "fail" and not cause]
    assert failed == (["expiry"] if expired else ["certificates"])
    # The rows that the counts leave out are accounted for, as the hub wrote them and as the script draws them.
    # Devices refuse an expired hub certificate, so the listener's row follows from the expiry.
    following = (
        '1 more row follows from "Certificates not expiring soon"'
        if expired
        else '3 more rows follow from "Certificates installed"'
    )
    # The test CA's certificate names no address, so the one that devices are told to dial is not among them.
    warnings = "2 warnings" if expired else "1 warning"
    assert page.find("#summary").get_property("textContent").endswith(warnings + "1 failed" + following)
    page.run("document.getElementById('summary').replaceChildren()")
    page.wait_for_poll(STATUS)
    assert page.find("#summary").get_property("textContent").endswith(warnings + "1 failed" + following)
    if expired:
        host = get(hub, STATUS).json["hubUri"].split("/")[2].rsplit(":", 1)[0]
        unnamed = page.text("[data-check=dialled-address][data-status=warn]")
        assert f"the hub's certificate does not name {host}, so a device that checks" in unnamed
        assert 'The certificate names only its common name "hub" (it has no subjectAltName).' in unnamed
    if not expired:
        cause = 'Follows from "Certificates installed".'
        assert follows == {"chain": cause, "expiry": cause, "listening": cause}
        assert "Not checked: the certificates are not installed." in page.text("[data-check=chain][data-status=fail]")


@pytest.mark.parametrize(
    "config, why",
    [("", "no password was given for it"), ("sc-key-password = wrong\n", "sc-key-password in the config file is not")],
)
def test_a_locked_key_asks_for_its_password_on_every_area(page, start_hub, authority, tmp_path, config, why):
    authority.issue("hub").install_as_hub(tmp_path / "certs", password="sesame")
    hub = start_hub(config=config)
    hub.wait_for("BACnet/SC is NOT listening")
    assert why in hub.output and "could not parse" not in hub.output
    health = get(hub, "/health")
    assert health.status == 503 and why in health.json["problem"]

    page.open(hub)
    page.wait_for("[data-check=chain][data-status=fail]", "is encrypted, and " + why)
    assert "Set sc-key-password in the hub's config file" in page.text("[data-check=chain]")
    assert "Install a certificate" not in page.text("#checks")
    page.open(hub, "/#certificate/hub")
    page.wait_for("#hubstate", "This hub's private key is encrypted, and no password that unlocks it was given.")
    assert "set sc-key-password" in page.text("#hubstate") and "Nothing to do here" not in page.text("#hubstate")
    # Step 4 does not say that the key has no password, nor offer an install that the locked key would refuse.
    if not config:
        page.wait_for("#gatebanner", "The hub's private key is encrypted, and no password that unlocks it was given")
        assert "has no password" not in page.text("#gatebanner")


@pytest.mark.parametrize("key_log", [False, True])
def test_a_newer_version_gets_the_banner_unless_the_key_log_has_it(page, start_hub, key_log):
    hub = start_hub(*(["--sc-keylog-file", "keys.log"] if key_log else []))
    page.open(hub)
    status = get(hub, STATUS).json
    for update in [UPDATE, UPDATE | {"url": "javascript:alert(1)"}]:
        page.answer(STATUS, status | {"update": update})
        page.wait_for_poll(STATUS)
        assert page.count(".vq-ctxbanner") == 1
        assert key_log or page.find("#update-available a").get_attribute("href") == UPDATE["url"]
    assert ("TLS key log is on" if key_log else "Version 2.0 is available") in page.text("#banners")

    page.answer(STATUS, status)
    wait_until(lambda: page.count("#update-available") == 0)


def test_a_hub_that_stops_is_reported_until_it_is_back(page, start_hub):
    hub = start_hub()
    page.open(hub)
    assert hub.stop() == 0
    page.wait_for("#offline", "The hub is not responding.")
    assert page.times_asked(STATUS) >= 2
    assert page.text(".is-stale [data-stale]").startswith("As of ")
    # The connection log's own poll says so, in its own time.
    page.wait_for("#livedot", "Offline")
    assert page.count("#livedot .vq-status--error") == 1

    start_hub("--http-port", hub.http_port)
    page.wait_for("#livedot", "Live")
    wait_until(lambda: not page.is_shown("#offline") and page.count(".is-stale") == 0)


def test_devices_come_and_go_without_a_reload(page, start_hub, hub_identity, authority, open_device, tmp_path):
    hub = start_hub()
    page.open(hub)
    page.click("#log-toggle")
    newcomer = open_device(hub, authority.issue("<x>"))
    page.wait_for("[data-peer]", "TLS only")
    newcomer.join()
    page.wait_for("[data-peer]", "Connected")
    page.wait_for("#events", "is on the hub.")
    assert "<x" in page.text("[data-peer]") and page.count("x") == 0
    page.resize(340, 700)
    table = page.find("#devicelist .vq-table__scroll")
    assert table.get_property("scrollWidth") <= table.get_property("clientWidth"), "a phone must not scroll a device"
    page.resize(1280, 900)

    # The hub and the script write the same markup, so a poll replaces nothing that came with the page.
    drawn = page.run(DEVICE_LIST_MARKUP)
    for _ in range(2):
        page.open(hub, first=WATCH_REPLACEMENTS)
        page.wait_for_poll(STATUS)
        replaced = page.run("return replaced")
        # The clock check shows the minute, so a minute that turns between the page and its poll redraws the
        # checklist once; it cannot turn twice in a row.
        if not any('id="checks"' in markup for markup in replaced):
            break
    assert page.run(DEVICE_LIST_MARKUP) == drawn
    assert replaced == []

    page.click("#log-toggle")
    with pytest.raises((OSError, websockets.WebSocketException)):
        open_device(hub, Authority(tmp_path / "other", "Other CA").issue("stranger"))
    page.wait_for("#events", 'The device\'s certificate was issued by CN="Other CA", a CA that this hub does not hold')
    newcomer.leave()
    page.wait_for("#devicelist", "None. Devices dial wss://")


def test_a_new_key_that_waits_for_its_certificate_is_a_warning_while_the_hub_serves(
    page, run_hub, start_hub, authority, tmp_path
):
    port = tmp_path / "certs/cert1/device-389022/port-2"
    assert run_hub("--generate-csr").returncode == 0
    certificate = authority.sign_request((port / "csr-hub.pem").read_bytes())
    with zipfile.ZipFile(tmp_path / "response.zip", "w") as response:
        response.writestr("cert1/device-389022/port-2/opr-hub.pem", certificate)
        response.writestr("cert1/issuer/iss-1.pem", authority.certificate_pem)
    assert run_hub("--import-cari", "response.zip").returncode == 0
    hub = start_hub()
    hub.wait_for(LISTENING)

    # The manual's steps to a request with other names, on the running hub.
    for name in ("key-hub.pem", "csr-hub.pem"):
        (port / name).rename(port / f"{name}.old")
    assert run_hub("--generate-csr", "--cert-hub-uri", "wss://hub7.example.com:4443/").returncode == 0
    page.open(hub)
    page.wait_for("[data-check=chain][data-status=warn]", "A new key and its request wait for signing")
    text = page.text("[data-check=chain]")
    assert "cert1/device-389022/port-2/csr-hub.pem and hub-cari-request.zip are for the new key" in text
    assert "The running hub keeps using that certificate until the CA's response is installed." in text
    assert "a restart leaves BACnet/SC off" in text and "(moving the two .old files back undoes this)" in text
    assert "Certificate Signing Request File" not in text and get(hub, "/health").status == 200
    # The Hub certificate page, where its fix leads, says the same.
    page.open(hub, "/#certificate/hub")
    page.wait_for("#hubstate", "A new key and its request wait for signing")
    assert "Nothing to do here" not in page.text("#hubstate")
    page.run("document.querySelector('[data-check=chain]').scrollIntoView()")
    page.driver.save_screenshot(str(tmp_path / "new-key-waits.png"))
