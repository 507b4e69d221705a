"""The hub on a terminal: keys, colours, and the log file beside them."""

import contextlib
import os
import re
import signal
import subprocess
import termios
import threading

import pytest

from hub_process import LISTENING, LOG_STAMP, wait_until
from sc_device import Function, Message
from web_client import get


def edits_lines(hub):
    wanted = termios.ICANON | termios.ECHO
    return termios.tcgetattr(hub.console)[3] & wanted == wanted


@pytest.fixture
def start_on_terminal(start_hub):
    def start(*arguments, **options):
        hub = start_hub(*arguments, terminal=True, **options)
        wait_until(lambda: not edits_lines(hub))
        return hub

    return start


def test_keys(start_on_terminal):
    hub = start_on_terminal()
    f2 = "\033OQ"
    hub.type(f"\033[A{f2}\033OA\033[BH")
    hub.wait_for(r"(?s)\(Bronze\) = 22\.6 C\n.*= 23\.7 C\n.*= 22\.6 C\n.*Commands:\n")

    hub.type("q")
    assert hub.wait_for_exit() == 0
    assert hub.output.endswith("FYI: stopped.\n")
    assert edits_lines(hub)


def test_the_snapshot_counts_connections_as_the_web_page_does(start_on_terminal, hub_identity, open_device):
    hub = start_on_terminal("--sc-max-hub-connections", 7)
    open_device(hub)
    open_device(hub).join()
    hub.type("m")
    hub.wait_for(r"hub connections: 2 / 7 (?s:.*)RX: 1 message")
    assert get(hub, "/metrics").json["sc_hub_connections_current"] == 2


def test_keys_and_the_web_server_are_served_while_a_device_floods(start_on_terminal, hub_identity, open_device):
    hub = start_on_terminal()
    sender, receiver = open_device(hub).join(), open_device(hub).join()
    burst = [Message(Function.ENCAPSULATED_NPDU, n, bytes.fromhex("01 00 20 01 0F"), destination=receiver.vmac).encode()
             for n in range(3000)]
    done, failures, relayed = threading.Event(), [], [0]

    def flood():
        try:
            while not done.is_set():
                sender.send_raw(*burst)
                for number in range(len(burst)):
                    assert receiver.receive_npdu().message_id == number
                    relayed[0] += 1
        except Exception as failure:
            failures.append(failure)

    thread = threading.Thread(target=flood)
    thread.start()
    try:
        wait_until(lambda: relayed[0] > len(burst))
        hub.type("m")
        hub.wait_for(r"Health/metrics snapshot")
        assert get(hub, "/health").status == 200
    finally:
        done.set()
        thread.join()
    assert failures == []


def test_the_status_page_is_opened_in_the_browser(start_on_terminal, tmp_path):
    hub = start_on_terminal()
    opened = tmp_path / "opened-in-browser"
    assert wait_until(lambda: opened.exists() and opened.read_text()) == f"http://127.0.0.1:{hub.http_port}/\n"


def test_terminal_is_restored_when_a_signal_kills_the_hub(start_on_terminal):
    hub = start_on_terminal()
    assert hub.stop(signal.SIGQUIT) == -signal.SIGQUIT
    assert edits_lines(hub)


@pytest.mark.parametrize(
    "env, coloured",
    [({}, True), ({"NO_COLOR": ""}, True), ({"NO_COLOR": "1"}, False), ({"TERM": "dumb"}, False)],
)
def test_warnings_are_yellow_unless_colour_is_declined(start_on_terminal, env, coloured):
    line = start_on_terminal(env=env).wait_for(r".*\[WARNING\] security.*").group()
    assert (line.startswith("\033[33m") and line.endswith("\033[0m")) == coloured


def test_log_file_holds_the_console_output_without_colours(start_on_terminal, tmp_path):
    hub = start_on_terminal("--log-file", "hub.log")
    hub.type("q")
    assert hub.wait_for_exit() == 0

    assert "\033[33m" in hub.output
    plain = hub.output
    for code in ["0", "31", "32", "33"]:
        plain = plain.replace(f"\033[{code}m", "")
    # Each line that the console shows without its time and level has them in the file.
    shown = [line for line in plain.splitlines() if line]
    kept = (tmp_path / "hub.log").read_text().splitlines()
    assert len(kept) == len(shown)
    for console, file in zip(shown, kept):
        assert file == console or re.fullmatch(LOG_STAMP + re.escape(console), file), (console, file)
    assert any(file != console for console, file in zip(shown, kept))


def test_a_terminal_that_closes_stops_the_hub_cleanly(start_on_terminal, hub_identity, open_device, tmp_path):
    """The system sends SIGHUP, and what the hub writes to the terminal on its way out goes nowhere."""
    hub = start_on_terminal("--log-file", "hub.log")
    device = open_device(hub).join()
    hub.hang_up()
    assert device.wait_closed() == (1001, "hub shutting down")
    assert hub.wait_for_exit() == 0
    assert (tmp_path / "hub.log").read_text().endswith("FYI: stopped.\n")


@pytest.mark.parametrize("renamed", [False, True], ids=["removed", "renamed"])
def test_a_log_file_removed_or_renamed_under_the_hub_is_made_anew(start_hub, hub_identity, tmp_path, renamed):
    """As logrotate leaves it, or an operator who frees a disk: the hub must not go on writing into a file that is
    gone, whose space it would hold."""
    hub = start_hub("--log-file", "hub.log")
    hub.wait_for(LISTENING)  # from here on it has nothing to say
    log, old = tmp_path / "hub.log", tmp_path / "hub.log.old"
    log.rename(old) if renamed else log.unlink()

    hub.wait_for(r'\[log-file\] "hub.log" was removed or renamed; writing to it anew')
    assert log.exists()  # while the hub is quiet
    assert hub.stop() == 0
    assert re.fullmatch(LOG_STAMP + r"FYI: stopped\.\n", log.read_text())
    assert not renamed or "update check: off" in old.read_text()


@pytest.fixture
def small_disk(tmp_path):
    """A folder on a file system of 64 KiB of its own, which a test can fill."""
    folder = tmp_path / "disk"
    folder.mkdir()
    if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder]).returncode:
        pytest.skip("only root can mount a file system to fill")
    yield folder
    subprocess.run(["umount", "--lazy", folder], check=True)


def fill(folder):
    with contextlib.suppress(OSError), open(folder / "filler", "wb") as filler:
        while True:
            filler.write(bytes(4096))
            filler.flush()


def test_a_full_disk_says_so_once_and_the_log_counts_what_it_lost(start_on_terminal, hub_identity, small_disk):
    hub = start_on_terminal("--log-file", small_disk / "hub.log")
    hub.wait_for(LISTENING)  # from here on it says only what the test asks for
    fill(small_disk)
    snapshots = 0

    def snapshot():
        nonlocal snapshots
        snapshots += 1
        hub.type("m")
        hub.wait_for(rf"(?s)(Health/metrics snapshot.*){{{snapshots}}}")

    while "could not write" not in hub.output:  # the last page of the file may still have room
        assert snapshots < 20
        snapshot()
    snapshot()
    assert hub.output.count("could not write") == 1
    assert re.search(r'\[log-file\] could not write to "[^"]*hub.log" \(No space left on device\); what is logged is '
                     r"missing from it until it can be written again", hub.output)

    # The operator frees the disk by removing the log file, which only gives its space back once the hub lets go of it.
    (small_disk / "hub.log").unlink()
    since = len(hub.output)
    hub.wait_for(r"was removed or renamed; writing to it anew", since)
    snapshot()
    missing = hub.wait_for(r"writing to .* again; (\d+) line\(s\) could not be written to it", since).group(1)
    hub.type("q")
    assert hub.wait_for_exit() == 0

    text = (small_disk / "hub.log").read_text()
    assert re.match(rf".* \[WARNING\] log file: {missing} line\(s\) are missing here; they could not be written \(No "
                    r"space left on device\)\n" + LOG_STAMP + "--- Health/metrics snapshot", text)
    assert int(missing) >= 10 and text.endswith("FYI: stopped.\n")
