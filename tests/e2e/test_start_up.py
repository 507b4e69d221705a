"""Options, the configuration file and stopping."""

import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
from pathlib import Path

import pytest

from hub_process import LISTENING, TIMEOUT, hub_program
from pki import Authority
from web_client import checklist, get

VERSION_LINES = (
    "Vornholt BACnet SC Hub v1.2.1\nQVR BACnet Stack version: 6.1.1.0\nCommon helper (common/) version: 3.1.0\n"
)


def test_version_and_help_come_before_the_configuration_file(run_hub):
    assert run_hub("--version").stdout == VERSION_LINES

    result = run_hub("--version", "--config", "missing", "/?")
    assert result.returncode == 0
    assert result.stdout.startswith(VERSION_LINES + "\nUsage: Vornholt-BACnet-SC-Hub [options]\n")
    assert "at once, 1 to 65535.\n                      Default 4.\n" in result.stdout


def test_help_describes_every_option_of_this_build(run_hub):
    options = """--deviceID --sc-port --sc-cert-dir --sc-hub-uri --sc-failover-uri --http-port --http-bind --http-tls-cert
        --http-tls-key --http-rate-limit --http-rate-limit-total --sc-max-hub-connections --sc-rate-limit
        --sc-rate-limit-total --device-name --sc-network-number
        --log-file --log-max-size-mb --log-max-files --config --cert-hub-uri --import-cari --sc-keylog-file --inspect
        --stage-timeout --ip-address --http-tls --sc-accept-hub-without-hello --sc-accept-device-without-hello
        --sc-send-without-hello --log-messages --generate-csr --migrate-certs --service --install-service
        --uninstall-service --help -h /? --version --no-update-check""".split()
    help_text = run_hub("--help").stdout
    described = {word.rstrip(",") for line in help_text.splitlines() if line.startswith("  -") for word in line.split()}
    assert [option for option in options if option not in described] == []
    assert "Windows" not in help_text and "Tasks" not in help_text

    # The update check is described as this build, or the environment, has it.
    cache = Path(hub_program()).parent / "CMakeCache.txt"
    if cache.exists() and "HUB_UPDATE_BASE_URL:STRING=\n" in cache.read_text():
        assert "never asks" in help_text and "every 24 hours" not in help_text
    with_service = run_hub("--help", env={"VORNHOLT_UPDATE_BASE_URL": "https://127.0.0.1:9"}).stdout
    assert "asks at start-up and every 24 hours" in with_service and "never asks" not in with_service


@pytest.mark.parametrize(
    "arguments, message",
    [
        (["-x"], 'unknown option "-x" - see --help.'),
        (["--http-tls", "maybe"], 'unknown argument "maybe" - see --help.'),
        (["--dcc-password", "x"], "--dcc-password is not accepted on the command line"),
        (["--device-name", "--help"], "--device-name needs a value."),
        (["--device-name", "n" * 129], "the device name must be 1 to 128 bytes of UTF-8 text (got 129 bytes)."),
        (["--device-name", "B\udcfcro"], "the device name must be 1 to 128 bytes of UTF-8 text (got 4 bytes, not"),
        (["--config", "."], '--config file "." is not a regular file'),
        (["--inspect", "."], '"." is a folder; give a file.'),
        (["--sc-cert-dir", ""], "the certificate folder (--sc-cert-dir / sc-cert-dir) is empty."),
        (["--generate-csr", "--migrate-certs"], "use only one of --generate-csr, --import-cari and --migrate-certs."),
        (["--stage-timeout", "3601"], '--stage-timeout expects 1 to 3600 seconds, got "3601".'),
        (["--stage-timeout", "+7"], '--stage-timeout expects 1 to 3600 seconds, got "+7".'),
        (["--service"], "--service is only for the systemd unit that --install-service writes"),
        (["--http-port", "4443"], "the web server (--http-port / http-port) and BACnet/SC (--sc-port / sc-port) are"),
    ],
)
def test_bad_command_line_is_refused(run_hub, arguments, message):
    result = run_hub(*arguments)
    assert result.returncode == 1
    assert "Error: " + message in result.stdout + result.stderr


def test_the_adapter_named_may_be_the_loopback_one_and_one_that_is_not_there_is_passed_over(run_hub, start_hub, tmp_path):
    # The request tool too takes the loopback adapter's address.
    (tmp_path / "hub.conf").write_text("ip-address = 127.0.0.1\n")
    made = run_hub("--config", "hub.conf", "--generate-csr")
    assert made.returncode == 0, made
    assert re.search(r"network adapter: \S+ 127\.0\.0\.1/255\.0\.0\.0 - only this computer can dial it\n", made.stdout)

    not_there = ' - no network adapter on this computer has the address or name "nowhere". This computer\'s IPv4 adapters:'
    for arguments, config, ignored in [
        ([], "ip-address = nowhere", f'config file {tmp_path / "hub.conf"}:1: ignoring "ip-address = nowhere"'),
        (["--ip-address", "nowhere"], "ip-address = 127.0.0.1", 'ignoring "--ip-address nowhere"'),
    ]:
        hub = start_hub(*arguments, config=config)
        assert f"WARNING] {ignored}, as if it were not set{not_there}\n    " in hub.output
        assert " 127.0.0.1/255.0.0.0\n" in hub.output
        assert "network adapter:" not in hub.output
        assert hub.stop() == 0


def test_the_start_line_points_to_the_manual_only_while_the_hub_has_no_certificate(
    start_hub, run_hub, authority, tmp_path
):
    configured = "FYI: BACnet/SC hub function is CONFIGURED on Network Port 2 (BACnet SC), accept URI wss://0.0.0.0:"
    hint = 'The hub has no certificate yet: see the manual, section 3 "Getting the hub\'s certificate".\n'
    without = start_hub()
    assert f"{configured}{without.sc_port}/. Certificates: ./certs. {hint}" in without.output

    authority.issue("hub").install_as_hub(tmp_path / "served" / "certs")
    served = start_hub(folder=tmp_path / "served")
    assert f"{configured}{served.sc_port}/. Certificates: ./certs.\n" in served.output

    # Before the first request no folder is as it should be, and the line gives the command that makes one. Neither
    # then nor while the CA has the request is the missing certificate an error, and each line names the next step.
    (tmp_path / "new").mkdir()
    new = start_hub("--log-file", "hub.log", folder=tmp_path / "new", config="")
    new.wait_for(
        r'\[INFO\] certificates: the certificate folder "\./certs" does not exist yet, as before the hub\'s first '
        rf"request\. Next: Vornholt-BACnet-SC-Hub --config {tmp_path}/new/hub\.conf --sc-cert-dir {tmp_path}/new/certs "
        rf"--generate-csr --cert-hub-uri wss://[0-9.]+:{new.sc_port}/, with the address"
    )
    new.wait_for("BACnet/SC: cannot start listening")
    assert "[WARNING] certificates:" not in new.output and "layout in" not in new.output
    assert new.stop() == 0
    log = (tmp_path / "new" / "hub.log").read_text()
    assert "[WARNING] BACnet/SC: cannot start listening" in log and "[ERROR]" not in log
    made = run_hub("--config", "new/hub.conf", "--sc-cert-dir", "new/certs", "--generate-csr")
    assert made.returncode == 0, made
    waiting = start_hub("--log-file", "hub.log", folder=tmp_path / "new", config="")
    waiting.wait_for(r"cannot start listening on .*: certificate file\(s\) missing/unreadable: cert=\S+, ca=\S+\. The "
                     r"hub's request is made \(--generate-csr wrote hub-cari-request\.zip; .*\): have your "
                     r"Certificate Authority sign it, then install its response on the hub's web page")
    assert "--generate-csr" not in waiting.output.split("cannot start listening")[1].split("\n")[0].replace(
        "--generate-csr wrote", "")
    waiting.wait_for(r"BACnet/SC is NOT listening: the hub has no certificate yet - .* Take the step that the message "
                     r"above names")
    assert waiting.stop() == 0
    assert "[ERROR]" not in (tmp_path / "new" / "hub.log").read_text() and "Fix the certificates" not in waiting.output


def test_failed_start_reaches_the_log_file(run_hub, tmp_path):
    assert run_hub("--log-file", "hub.log", "--stage-timeout", "0").returncode == 1
    assert (tmp_path / "hub.log").read_text().endswith('seconds, got "0".\n')


def test_log_file_is_written_without_a_console(tmp_path):
    command = [hub_program(), "--log-file", "hub.log", "--stage-timeout", "0"]
    subprocess.run(command, cwd=tmp_path, preexec_fn=lambda: os.closerange(0, 3), timeout=TIMEOUT)
    assert (tmp_path / "hub.log").read_text().count("[ERROR] --stage-timeout") == 1


def test_unusable_log_file_does_not_stop_the_hub(start_hub, tmp_path):
    os.mkfifo(tmp_path / "fifo")
    for path, message in [
        (".", 'could not open --log-file "." for appending (Is a directory)'),
        ("logs/hub.log", 'could not open --log-file "logs/hub.log" for appending: its folder "logs" does not exist.'),
        *((path, f'--log-file "{path}" is not a regular file') for path in ["fifo", "/dev/stdout", "/dev/null"]),
    ]:
        hub = start_hub("--log-file", path)
        assert "Error: " + message in hub.output
        assert hub.stop(signal.SIGTERM) == 0


def test_only_a_regular_file_of_at_most_a_mebibyte_is_read_as_configuration(run_hub, start_hub, tmp_path):
    os.mkfifo(tmp_path / "fifo")
    (tmp_path / "huge.conf").write_text("#" * (1 << 20) + "\n")
    for path, message in [
        ("fifo", '--config file "fifo" is not a regular file'),
        ("/dev/zero", '--config file "/dev/zero" is not a regular file'),
        ("huge.conf", '--config file "huge.conf" is larger than 1 MiB'),
    ]:
        result = run_hub("--config", path)
        assert result.returncode == 1 and "Error: " + message in result.stderr, result

    # Saved by an editor that marks UTF-8, reached through a link, and as large as may be.
    (tmp_path / "hub.conf").write_bytes(b"\xef\xbb\xbfdevice-id = 77\n" + b"#" * ((1 << 20) - 19) + b"\n")
    (tmp_path / "linked.conf").symlink_to("hub.conf")
    output = start_hub("--config", "linked.conf").output
    assert 'Device 77 ("Vornholt BACnet SC Hub") ready' in output and "unrecognised" not in output


@pytest.mark.parametrize(
    "signal_number, launcher",
    [
        (signal.SIGINT, ()),
        (signal.SIGTERM, ()),
        (signal.SIGHUP, ()),
        # A script that starts the hub in the background leaves it with SIGINT ignored; it still asks for a stop.
        (signal.SIGINT, ("env", "--ignore-signal=INT")),
    ],
    ids=["SIGINT", "SIGTERM", "SIGHUP", "SIGINT inherited ignored"],
)
def test_signal_stops_the_hub_cleanly(start_hub, hub_identity, open_device, signal_number, launcher):
    """SIGHUP is what a hub gets when the terminal or the SSH session that it runs in closes."""
    hub = start_hub(launcher=launcher)
    device = open_device(hub).join()
    assert hub.stop(signal_number) == 0
    assert device.wait_closed() == (1001, "hub shutting down")
    assert hub.output.endswith("FYI: stopped.\n")
    assert "\033" not in hub.output


@pytest.mark.parametrize(
    "arguments, launcher, signals",
    [
        ((), (), [signal.SIGUSR1, signal.SIGUSR2]),
        (("--service", "--config", "hub.conf"), (), [signal.SIGHUP, signal.SIGUSR1, signal.SIGUSR2]),
        ((), ("nohup",), [signal.SIGHUP]),
        # As a shell without job control starts a background job; SIGQUIT would otherwise end the hub at once.
        ((), ("env", "--ignore-signal=QUIT"), [signal.SIGQUIT]),
    ],
    ids=["console", "service", "nohup", "background job"],
)
def test_signals_that_ask_for_no_stop_leave_the_hub_and_its_devices_alone(
    start_hub, hub_identity, open_device, tmp_path, arguments, launcher, signals
):
    """A service restarts only when it fails, so a hang-up that stopped it would leave the site without a hub."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as manager:
        manager.bind("")
        manager.settimeout(TIMEOUT)
        address = manager.getsockname().replace(b"\0", b"@").decode()
        (tmp_path / "hub.conf").write_text("")
        hub = start_hub(*arguments, env={"NOTIFY_SOCKET": address}, launcher=launcher)

        device = open_device(hub).join()
        for signal_number in signals:
            hub.process.send_signal(signal_number)
        device.heartbeat()
        assert hub.process.poll() is None
        assert hub.stop(signal.SIGTERM) == 0
        assert device.wait_closed() == (1001, "hub shutting down")


def test_limit_on_open_files_is_raised(start_hub):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (256, hard))
    try:
        hub = start_hub()
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    assert resource.prlimit(hub.process.pid, resource.RLIMIT_NOFILE) == (hard, hard)


def test_example_configuration_is_valid_with_every_line_in_use(start_hub, request):
    lines = (request.path.parents[2] / "example.conf").read_text().splitlines()
    settings = [line[1:] for line in lines if line[1:2].isalpha()]
    assert len(settings) == 30
    assert "ignoring" not in start_hub(config="\n".join(settings)).output


def reporter_of(signature):
    """The qualified method that a log line made in this function names, as the stack's log works it out."""
    start, depth = 0, 0
    for index, character in enumerate(signature):
        depth += {"<": 1, ">": -1}.get(character, 0)
        if depth > 0:
            continue
        if character == " ":
            start = index + 1
        elif character == "(":
            return signature[start:index]
    return signature[start:]


def test_every_log_line_names_a_method_a_reader_can_find():
    """A helper in a file-local namespace reports as the method it works for, not as "{anonymous}"."""
    with open(hub_program(), "rb") as program:
        # A name in a file-local namespace; the log itself holds the bare word to recognise such names.
        texts = re.findall(rb"[\x20-\x7e]*\{anonymous\}::[\x20-\x7e]*", program.read())
    reporters = {reporter_of(text.decode()) for text in texts}
    assert [reporter for reporter in reporters if "{anonymous}" in reporter] == []


@pytest.fixture
def as_nobody(tmp_path_factory):
    """A folder that the user nobody can reach and own, and the launcher that runs the hub as that user."""
    if os.geteuid() != 0:
        pytest.skip("only root can run the hub as another user, and give it a file that it may not read")
    launcher = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
    if subprocess.run([*launcher, "test", "-x", hub_program()]).returncode:
        pytest.skip(f"the user nobody may not run {hub_program()} (chmod o+x the folders above it)")
    folder = Path(tempfile.mkdtemp(dir="/var/tmp"))
    folder.chmod(0o755)
    yield folder, launcher
    shutil.rmtree(folder)


def test_an_issuer_file_that_the_hub_may_not_read_leaves_it_the_other_and_a_warning(start_hub, authority, as_nobody):
    folder, launcher = as_nobody
    hub_identity = authority.issue("hub")
    port, issuers = folder / "certs/cert1/device-389022/port-2", folder / "certs/cert1/issuer"
    (port / "hub").mkdir(parents=True)
    issuers.mkdir()
    (port / "opr-hub.pem").write_bytes(hub_identity.certificate_pem)
    (port / "key-hub.pem").write_bytes(hub_identity.key_pem())
    for slot in (1, 2):
        (issuers / f"iss-{slot}.pem").write_bytes(authority.certificate_pem)
    subprocess.run(["chown", "-R", "nobody:nogroup", folder / "certs"], check=True)
    shutil.chown(issuers / "iss-1.pem", "root", "root")
    (issuers / "iss-1.pem").chmod(0o600)

    # The hub serves with slot 2 alone, and the checklist says so, rather than that it cannot serve.
    hub = start_hub(folder=folder, launcher=launcher)
    hub.wait_for(LISTENING)
    unread = r'the issuer certificate "\./certs/cert1/issuer/iss-1\.pem" can\'t be read: the hub runs as nobody, .*'
    hub.wait_for(r"\[WARNING\] certificates: " + unread + r'so the hub trusts the CAs in ".*iss-2\.pem" alone')
    items = checklist(hub)
    assert [items[name]["status"] for name in ("certificates", "chain", "listening")] == ["warn", "pass", "pass"]
    assert "sudo chown nobody: " in items["certificates"]["fix"] and get(hub, "/health").status == 200
    assert hub.stop() == 0


def test_a_user_is_told_how_to_read_its_key_and_to_get_a_port_below_1024(start_hub, authority, as_nobody):
    folder, launcher = as_nobody
    authority.issue("hub").install_as_hub(folder / "certs")
    key = folder / "certs" / "private-key.pem"
    shutil.chown(folder / "certs", "nobody", "nogroup")
    key.chmod(0o600)  # root's, as a key restored as root is

    # The key is sound, and kept: only who may read it is wrong.
    hub = start_hub(folder=folder, launcher=launcher)
    hub.wait_for(
        r'cannot start listening on .*: the hub\'s private key "\./certs/private-key\.pem" can\'t be read: the hub '
        r"runs as nobody, and the file belongs to root:root with mode 600 \(permission denied\)\. Keep this key: .* "
        rf"sudo chown nobody: {key} && sudo chmod 600 {key}"
    )
    assert "--generate-csr" not in hub.output[hub.output.index("cannot start listening") :]
    # Nor can the Hub certificate page tell whether the key has a password.
    gate = get(hub, "/api/setup/info").json["gate"]
    assert gate["keyDenied"] and "may not read its private key" in gate["explanation"]
    assert "no password" not in gate["explanation"]
    assert hub.stop() == 0

    # The hub's user owns the key: it needs no sudo, and no chown, to read it again.
    shutil.chown(key, "nobody", "nogroup")
    key.chmod(0)
    own = start_hub(folder=folder, launcher=launcher)
    own.wait_for(
        r"the hub runs as nobody, who owns the file, but its mode is 000 \(permission denied\)\. Keep this key: .* "
        rf"Let its owner read it: chmod 600 {key} \(the hub retries"
    )
    assert own.stop() == 0

    key.chmod(0o600)
    low = start_hub("--sc-port", "443", folder=folder, launcher=launcher)
    low.wait_for(
        r"\[WARNING\] BACnet/SC is NOT listening: this program has no permission to listen on port 443 \(a port below "
        r"1024 needs root or the capability CAP_NET_BIND_SERVICE\) - .* give the program the capability with sudo "
        r"setcap cap_net_bind_service=\+ep .*, or set sc-port to 1024 or above \(in the hub's config file, or "
        r"--sc-port on its command line, whichever gives it now\)"
    )
    assert low.stop() == 0


def test_a_hub_certificate_that_the_hub_may_not_read_leaves_the_lists_judged_by_their_dates(
    start_hub, tmp_path, as_nobody
):
    folder, launcher = as_nobody
    root = Authority(tmp_path / "root", "Site Root CA")
    issuing = Authority(tmp_path / "issuing", "Site Issuing CA", parent=root)
    issuing.issue("hub").install_as_hub(folder / "certs", trusting=root)
    (folder / "certs" / "issuer-crl.pem").write_bytes(issuing.revocation_list())
    subprocess.run(["chown", "-R", "nobody:nogroup", folder / "certs"], check=True)
    hub_file = folder / "certs" / "operational-certificate.pem"
    shutil.chown(hub_file, "root", "root")
    hub_file.chmod(0o600)

    # Which CA signs the devices below the root is in that file: the root needs no list of its own.
    hub = start_hub(folder=folder, launcher=launcher)
    hub.wait_for(r"the hub's certificate \".*operational-certificate\.pem\" can't be read")
    items = checklist(hub)
    assert items["certificates"]["status"] == "fail"
    assert (items["revocation"]["status"], "Root" in items["revocation"]["detail"]) == ("pass", False), items
    assert hub.stop() == 0


def test_a_revocation_list_under_another_name_is_named_once_the_hub_may_read_it(start_hub, authority, as_nobody):
    folder, launcher = as_nobody
    authority.issue("hub").install_as_hub(folder / "certs")
    unread = folder / "certs" / "ca-crl.pem"
    unread.write_bytes(authority.revocation_list())
    subprocess.run(["chown", "-R", "nobody:nogroup", folder / "certs"], check=True)
    shutil.chown(unread, "root", "root")
    unread.chmod(0o600)
    hub = start_hub(folder=folder, launcher=launcher)
    hub.wait_for(LISTENING)
    # Its owner changes, its stamp does not.
    shutil.chown(unread, "nobody", "nogroup")
    hub.wait_for(r"\[WARNING\] SC revocation: .*ca-crl\.pem holds a revocation list from \"CN=Test CA\"")
    assert hub.stop() == 0
