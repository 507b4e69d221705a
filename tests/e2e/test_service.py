"""Installing, running and removing the service, with a stand-in for systemd."""

import contextlib
import pwd
import os
import re
import shutil
import socket
import stat
import subprocess
import tempfile
from pathlib import Path

import pytest

from hub_process import TIMEOUT, hub_environment, hub_program, stand_in_program


ADMINISTRATION = ["systemctl", "useradd", "chown", "chgrp", "chmod"]


def service_manager(folder, failing_verb="none"):
    """The environment in which units go to `folder`, and systemd and the user administration are stand-ins that write
    their calls to `folder`/calls."""
    for program in ADMINISTRATION:
        script = f'echo {program} "$@" >> "{folder}/calls"; [ "$1" != {failing_verb} ]'
        path = stand_in_program(folder, program, script)
    return {"PATH": path, "SYSTEMD_UNIT_PATH": folder}


def user_exists(name="bacnet-sc-hub"):
    """Whether this machine already has the service user, which an install then takes as it is."""
    try:
        pwd.getpwnam(name)
        return True
    except KeyError:
        return False


def calls(folder):
    path = folder / "calls"
    return path.read_text().splitlines() if path.exists() else []


# The service does not see these as its installer does, or the system empties them: an install refuses files there.
TEMPORARY_FOLDERS = [Path("/tmp"), Path("/var/tmp"), Path("/dev"), Path("/run")]


def closed_folders(path):
    """The folders down to `path`, and `path`, that other users may not pass through or run, as a home folder of mode
    700."""
    return [str(folder) for folder in [*reversed(path.parents), path] if not folder.stat().st_mode & stat.S_IXOTH]


def obstacles(path):
    """Why an install would refuse to let the service run the program at `path`. Only root's install asks what the
    service's user may reach."""
    found = [f"it lies in {folder}" for folder in TEMPORARY_FOLDERS if path.is_relative_to(folder)]
    if os.geteuid() == 0 and (closed := closed_folders(path)):
        found.append(f"chmod o+x {' '.join(closed)} would let the service's user reach it")
    return found


@pytest.fixture(scope="session")
def service_place():
    """A folder that lasts, as a service's files must, and that the service's user may enter, with the program in it.
    A checkout that other users may not enter, or one in /tmp, gets a folder of the tests' own, with a copy of the
    program."""
    program = Path(hub_program()).resolve()  # as the install finds itself
    if not (found := obstacles(program)):
        yield program.parent
        return
    lasting = Path("/var/lib") if os.geteuid() == 0 else Path.home()
    place = None
    if lasting.is_dir() and not obstacles(lasting):
        with contextlib.suppress(OSError):
            place = Path(tempfile.mkdtemp(prefix="BACnetSCHub-tests-", dir=lasting))
    if place is None:
        pytest.skip(f"an install would refuse {program} ({'; '.join(found)}), and these tests could make no folder "
                    f"for it in {lasting}")
    try:
        place.chmod(0o755)
        copy = Path(shutil.copy2(program, place))
        copy.chmod(0o755)  # a program built under umask 077 is the builder's alone
        yield place
    finally:
        shutil.rmtree(place)


@pytest.fixture
def site(service_place):
    folder = Path(tempfile.mkdtemp(prefix="service-", dir=service_place))
    folder.chmod(0o755)  # the service's user must pass through it
    (folder / "units").mkdir()
    umask = os.umask(0o022)  # and through the folders that a test makes in it
    yield folder
    os.umask(umask)
    shutil.rmtree(folder)


def service_program(site):
    """The program that the site's service runs."""
    return site.parent / Path(hub_program()).resolve().name


def install(site, *arguments, env=None, config=None, program=None):
    if config is not None:
        (site / "hub.conf").write_text(config)
        arguments = ("--config", "hub.conf", *arguments)
    return subprocess.run(
        [program or service_program(site), "--install-service", *arguments],
        cwd=site,
        env=hub_environment(env or service_manager(site / "units")),
        capture_output=True,
        text=True,
        timeout=TIMEOUT,
    )


def exposure(unit):
    """The figure that systemd-analyze gives the unit's sandbox: below 5.0 is its "OK" band."""
    verdict = subprocess.run(["systemd-analyze", "security", "--offline=true", unit], capture_output=True, text=True)
    return float(re.search(r"Overall exposure level for \S+: (\d+\.\d+)", verdict.stdout).group(1))


def test_install_and_uninstall(site):
    units = site / "units"
    unit = units / "BACnetSCHub.service"
    config = site / 'my "100%" $hub.conf'
    config.write_text("device-id = 5\n")
    config.chmod(0o600)

    result = install(site, "--config", config.name)
    assert result.returncode == 0, result.stderr
    assert f'It runs as the user "bacnet-sc-hub", who may write only to {site}/certs.' in result.stdout
    command = f'ExecStart="{service_program(site)}" "--service" "--config" "{site}/my \\"100%%\\" $$hub.conf"\n'
    text = unit.read_text()
    assert command in text
    for line in ["User=bacnet-sc-hub", f'ReadWritePaths="{site}/certs"', "CapabilityBoundingSet=", "NoNewPrivileges=yes"]:
        assert line + "\n" in text
    verdict = subprocess.run(["systemd-analyze", "verify", unit], capture_output=True, text=True)
    assert verdict.returncode == 0 and unit.name not in verdict.stderr, verdict.stderr
    assert exposure(unit) < 5.0
    assert (site / "certs").is_dir()
    creation = [] if user_exists() else [
        "useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --comment "
        "Vornholt BACnet SC Hub -- bacnet-sc-hub"
    ]
    assert [call for call in calls(units) if not call.startswith("systemctl")] == creation + [
        f"chown --recursive --no-dereference -- bacnet-sc-hub: {site}/certs",
        f"chgrp -- bacnet-sc-hub {config}",
        f"chmod g+r,g-w -- {config}",
    ]

    again = install(site)
    assert again.returncode == 1
    assert "no --config given" in again.stderr and "it is already installed" in again.stderr
    assert command in unit.read_text()

    env = service_manager(units)
    uninstalled = subprocess.run([hub_program(), "--uninstall-service"], env=hub_environment(env), capture_output=True)
    assert uninstalled.stdout == b'Removed the "BACnetSCHub" service.\n'
    assert not unit.exists()
    verbs = [call.split()[1] for call in calls(units) if call.startswith("systemctl")]
    assert [verb for verb in verbs if verb != "show"] == ["daemon-reload", "enable", "stop", "disable", "daemon-reload"]

    again = subprocess.run([hub_program(), "--uninstall-service"], env=hub_environment(env), capture_output=True)
    assert again.returncode == 1 and b"is not installed" in again.stderr


def test_the_sandbox_lets_the_hub_write_its_own_folders_read_its_files_and_bind_a_low_port(site):
    (site / "logs").mkdir()
    (site / "logs/hub.log.1").write_text("")
    config = "sc-port = 443\nlog-file = logs/hub.log\nsc-cert-dir = logs/../hub-certs\nhttp-tls-key = /root/key.pem\n"
    result = install(site, config=config)
    assert result.returncode == 0, result.stderr

    unit = site / "units/BACnetSCHub.service"
    text = unit.read_text()
    assert f'ReadWritePaths="{site}/hub-certs" "{site}/logs"\n' in text
    assert "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\nAmbientCapabilities=CAP_NET_BIND_SERVICE\n" in text
    assert "ProtectHome=read-only\n" in text  # so that the key in /root stays readable
    assert exposure(unit) < 5.0
    assert f"chown --recursive --no-dereference -- bacnet-sc-hub: {site}/logs" in calls(site / "units")


def test_relative_folders_are_found_from_the_folder_that_names_the_configuration_file(site):
    """The service works there, also when the name is a link to a file elsewhere."""
    (site / "etc").mkdir()
    (site / "elsewhere").mkdir()
    (site / "elsewhere/hub.conf").write_text("log-file = logs/hub.log\n")
    (site / "etc/hub.conf").symlink_to("../elsewhere/hub.conf")
    result = install(site, "--config", "etc/hub.conf")
    assert result.returncode == 0, result.stderr
    assert f'ReadWritePaths="{site}/etc/certs" "{site}/etc/logs"\n' in (site / "units/BACnetSCHub.service").read_text()


@pytest.mark.parametrize(
    "config, stray, message",
    [
        ("log-file = /var/log/hub.log", None, "the log folder /var/log, which is a folder of the system's"),
        ("log-file = hub.log", None, "the log folder {site}, which holds the configuration file"),
        ("sc-cert-dir = .", None, "the certificate folder {site}, which holds the configuration file"),
        ("sc-cert-dir = keys", "keys/notes.txt", 'the certificate folder {site}/keys, which holds files that are not'),
        ("log-file = logs/hub.log", "logs/other.log", 'the log folder {site}/logs, which holds files that are not'),
        ("sc-cert-dir = /tmp/hub", None, "the certificate folder /tmp/hub lies in /tmp, which the service does not see"),
        ("log-file = /run/hub/hub.log", None, "the log file /run/hub/hub.log lies in /run, which the system empties"),
        ("sc-port = 8080", None, "the web server (http-port) and BACnet/SC (sc-port) are both set to port 8080"),
    ],
)
def test_a_folder_shared_with_other_files_is_refused_before_anything_changes(site, config, stray, message):
    if stray:
        (site / stray).parent.mkdir()
        (site / stray).write_text("")
    result = install(site, config=config + "\n")
    assert result.returncode == 1
    assert result.stderr.startswith("Error: ") and message.format(site=site) in result.stderr
    if "/var/log" in config:
        assert "e.g. log-file = /var/log/BACnetSCHub/hub.log in" in result.stderr
    assert [call for call in calls(site / "units") if not call.startswith("systemctl show")] == []
    assert not (site / "units/BACnetSCHub.service").exists()


@pytest.mark.skipif(os.geteuid() != 0, reason="only root can find out what another user may reach")
@pytest.mark.parametrize(
    "config_path, config, message",
    [
        ("closed/hub.conf", "", "could not reach {site}/closed, which other users may not"),
        ("hub.conf", "sc-cert-dir = closed/new/certs", "could not reach {site}/closed, which other users may not"),
        ("hub.conf", "http-tls-key = closed/key.pem", 'could not read {site}/closed/key.pem, which other users may not'),
        ("hub.conf", "", "could not run {site}/closed/{program}, which other users may not"),
    ],
)
def test_a_file_that_the_service_user_could_not_reach_is_refused_before_anything_changes(
    site, config_path, config, message
):
    """A home folder of mode 700 is one such place: the service would fail at every start."""
    (site / "closed").mkdir(mode=0o700)
    (site / "closed/key.pem").write_text("")
    (site / config_path).write_text(config + "\n")
    program = service_program(site)
    if "could not run" in message:
        program = Path(shutil.copy2(program, site / "closed"))
    result = install(site, "--config", config_path, program=program)
    assert result.returncode == 1
    expected = message.format(site=site, program=program.name)
    assert result.stderr.startswith("Error: the user \"bacnet-sc-hub\" ") and expected in result.stderr
    assert [call for call in calls(site / "units") if not call.startswith("systemctl show")] == []
    assert not (site / "closed/new").exists()


@pytest.mark.parametrize(
    "failing_verb, config, message",
    [
        ("show", "hub.conf", "this computer's services are not run by systemd"),
        ("enable", "hub.conf", "could not create the service"),
        ("--system", "hub.conf", 'could not create the system user "bacnet-sc-hub"'),
        ("none", "hub.conf\nExecStartPre=true", "could not create the service"),
    ],
)
def test_failed_install_leaves_no_unit(site, failing_verb, config, message):
    if failing_verb == "--system" and user_exists():
        pytest.skip("this machine has the service user already, so the install creates none")
    (site / config).write_text("")
    result = install(site, "--config", config, env=service_manager(site / "units", failing_verb))
    assert result.returncode == 1 and message in result.stderr
    assert not (site / "units/BACnetSCHub.service").exists()


def test_install_without_systemd_says_so(run_hub, tmp_path):
    """This machine's own systemctl, where PID 1 is not systemd, or no systemctl at all."""
    result = run_hub("--install-service", env={"PATH": "/nonexistent", "SYSTEMD_UNIT_PATH": tmp_path})
    assert result.returncode == 1
    assert "Error: this computer's services are not run by systemd" in result.stderr
    assert "Service Control Manager" not in result.stderr and not (tmp_path / "BACnetSCHub.service").exists()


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
