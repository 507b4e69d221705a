"""The update check, against a service on loopback."""

import platform
import re
import socket
import ssl
import subprocess

import pytest

from hub_process import TIMEOUT
from web_client import FROM_PAGE, get, post

# This build's own, never the Windows build's "win32/x64".
PLATFORM = "linux/" + {"x86_64": "x64", "aarch64": "arm64"}.get(platform.machine(), platform.machine())
FOLDER = "/vornholt-bacnet-sc-hub/" + PLATFORM


def test_a_newer_version_is_announced_without_its_foreign_address(start_hub, start_service):
    base, requests = start_service('{"version":"v99.0","url":"https://evil.example/x"}')
    hub = start_hub(env={"VORNHOLT_UPDATE_BASE_URL": base + "/"})
    hub.wait_for(
        r"\[WARNING\] UPDATE AVAILABLE: Vornholt BACnet SC Hub v99\.0 \(this hub runs [\d.]+\)\. "
        rf"Download: {base}{FOLDER}/latest - the hub never installs updates itself\."
    )
    assert hub.stop() == 0
    assert hub.output.count("UPDATE AVAILABLE") == 1
    (request,) = requests
    assert re.fullmatch(FOLDER + r"/version\.json\?_cb=\d{13}-\d{1,6}", request.path)
    assert re.fullmatch(rf"Vornholt-BACnet-SC-Hub/[\d.]+ \({PLATFORM}\)", request.headers["User-Agent"])
    assert (request.headers["Accept"], request.headers["Cache-Control"]) == ("application/json", "no-cache")


@pytest.mark.parametrize(
    "size, line", [(16384, r"update check: [\d.]+ is the latest version"), (16385, "the answer is larger than 16384 bytes")]
)
def test_the_answer_is_capped(start_hub, start_service, size, line):
    base, _ = start_service('{"version":"1.0"}'.ljust(size))
    start_hub(env={"VORNHOLT_UPDATE_BASE_URL": base}).wait_for(line)


def test_a_self_signed_service_is_not_believed(start_hub, start_service, tmp_path):
    command = "openssl req -x509 -newkey ed25519 -noenc -subj /CN=127.0.0.1 -keyout service.key -out service.pem"
    subprocess.run(command.split(), cwd=tmp_path, check=True, capture_output=True)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(tmp_path / "service.pem", tmp_path / "service.key")
    base, requests = start_service('{"version":"99"}', tls)
    start_hub(env={"VORNHOLT_UPDATE_BASE_URL": base}).wait_for(
        r"could not check for a newer version \(the server's certificate is not from a trusted authority\)"
    )
    assert not requests


def test_a_hanging_service_does_not_keep_the_hub_from_stopping(start_hub):
    with socket.create_server(("127.0.0.1", 0)) as silent:
        silent.settimeout(TIMEOUT)
        hub = start_hub(env={"VORNHOLT_UPDATE_BASE_URL": f"http://127.0.0.1:{silent.getsockname()[1]}"})
        with silent.accept()[0]:
            assert hub.stop() == 0
    assert "FYI: stopped." in hub.output
    assert "could not check" not in hub.output


def test_feedback_from_the_about_page_reaches_the_service_with_its_diagnostics(start_hub, start_service):
    base, requests = start_service("{}")
    hub = start_hub(env={"VORNHOLT_UPDATE_BASE_URL": base}, config=f"feedback-signing-key = {'k' * 64}\n")
    headers = FROM_PAGE | {"Content-Type": "application/json"}
    assert post(hub, "/api/feedback", b'{"rating":"up","diagnostics":true}', headers).json == {"ok": True, "id": 1}
    hub.wait_for("feedback: message 1 from 127.0.0.1 sent to Vornholt")
    # An id is read after any white space, which a "+" also is.
    for id in ["1", "%201", "+1"]:
        assert get(hub, f"/api/feedback/status?id={id}").json["state"] == "sent"
    (sent,) = [request for request in requests if request.command == "POST"]
    assert b"Health checklist: certificates=fail" in sent.body
