"""Installing, running and removing the service, with a stand-in for systemd."""

import shutil
import socket
import subprocess

import pytest

from hub_process import TIMEOUT, hub_program, stand_in_program


def service_manager(folder, failing_verb="none"):
    """The environment in which units go to `folder` and the calls of systemctl to `folder`/calls."""
    script = f'echo "$@" >> "{folder}/calls"; [ "$1" != {failing_verb} ]'
    return {"PATH": stand_in_program(folder, "systemctl", script), "SYSTEMD_UNIT_PATH": folder}


def test_install_and_uninstall(run_hub, tmp_path):
    env = service_manager(tmp_path)
    unit = tmp_path / "BACnetSCHub.service"

    assert run_hub("--install-service", "--config", 'my "100%" $hub.conf', env=env).returncode == 0
    command = f'ExecStart="{hub_program()}" "--service" "--config" "{tmp_path}/my \\"100%%\\" $$hub.conf"\n'
    assert command in unit.read_text()
    if shutil.which("systemd-analyze"):
        verdict = subprocess.run(["systemd-analyze", "verify", unit], capture_output=True, text=True)
        assert verdict.returncode == 0 and unit.name not in verdict.stderr, verdict.stderr

    again = run_hub("--install-service", env=env)
    assert again.returncode == 1
    assert "no --config given" in again.stderr and "it is already installed" in again.stderr
    assert command in unit.read_text()

    assert run_hub("--uninstall-service", env=env).stdout == 'Removed the "BACnetSCHub" service.\n'
    assert not unit.exists()
    verbs = [call.split()[0] for call in (tmp_path / "calls").read_text().splitlines()]
    assert [verb for verb in verbs if verb != "show"] == ["daemon-reload", "enable", "stop", "disable", "daemon-reload"]

    again = run_hub("--uninstall-service", env=env)
    assert again.returncode == 1 and "is not installed" in again.stderr


@pytest.mark.parametrize(
    "failing_verb, config, message",
    [
        ("show", "hub.conf", "could not open the Service Control Manager"),
        ("enable", "hub.conf", "could not create the service"),
        ("none", "hub.conf\nExecStartPre=/bin/true", "could not create the service"),
    ],
)
def test_failed_install_leaves_no_unit(run_hub, tmp_path, failing_verb, config, message):
    result = run_hub("--install-service", "--config", config, env=service_manager(tmp_path, failing_verb))
    assert result.returncode == 1 and message in result.stderr
    assert not (tmp_path / "BACnetSCHub.service").exists()


def test_service_works_beside_its_configuration_file_and_reports_its_state(start_hub, tmp_path):
    (tmp_path / "etc").mkdir()
    (tmp_path / "etc/hub.conf").write_text("log-file = hub.log\n")
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as manager:
        manager.bind("")
        manager.settimeout(TIMEOUT)
        address = manager.getsockname().replace(b"\0", b"@").decode()

        hub = start_hub("--service", "--config", "etc/hub.conf", env={"NOTIFY_SOCKET": address})
        assert manager.recv(64) == b"READY=1"
        assert hub.stop() == 0
        assert manager.recv(64) == b"STOPPING=1"
    assert (tmp_path / "etc/hub.log").read_text().endswith("FYI: stopped.\n")
