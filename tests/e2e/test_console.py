"""The hub on a terminal: keys, colours, and the log file beside them."""

import signal
import termios
import threading

import pytest

from hub_process import wait_until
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
    assert (tmp_path / "hub.log").read_text() == plain
