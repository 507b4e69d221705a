"""Devices reaching each other through the real program."""

import os
import re
import signal
import subprocess
import time
from pathlib import Path

import pytest
import websockets

from hub_process import wait_until
from sc_device import BROADCAST, Function, Message
from web_client import get

UNLIMITED = ("--sc-rate-limit", "0", "--sc-rate-limit-total", "0")

# A Simple-ACK that nobody waits for: the hub's own device has nothing to say to it.
NPDU = bytes.fromhex("01 00 20 01 0F")


def numbered(number):
    return NPDU + bytes(number % 50)


def try_to_join(open_device, hub, identity):
    try:
        return open_device(hub, identity).join()
    except (OSError, EOFError, websockets.WebSocketException):
        return None


def test_a_burst_arrives_whole_and_in_order(start_hub, hub_identity, open_device):
    hub = start_hub()
    sender, receiver = open_device(hub).join(), open_device(hub).join()
    frames = [Message(Function.ENCAPSULATED_NPDU, n, numbered(n), destination=receiver.vmac) for n in range(2000)]
    sender.send_raw(*(frame.encode() for frame in frames))
    for frame in frames:
        relayed = receiver.receive_npdu()
        assert (relayed.message_id, relayed.payload, relayed.origin) == (frame.message_id, frame.payload, sender.vmac)
    assert get(hub, "/health").status == 200


def test_simultaneous_broadcasts_reach_everyone_else(start_hub, authority, hub_identity, open_device):
    hub = start_hub("--sc-max-hub-connections", "100", *UNLIMITED)
    identity = authority.issue("device")
    devices = [open_device(hub, identity).join() for _ in range(80)]
    for device in devices:
        device.send_npdu(BROADCAST, NPDU)
    for device in devices:
        others = {other.vmac for other in devices if other is not device}
        assert {device.receive_npdu().origin for _ in others} == others


def test_a_frame_too_long_for_either_side_costs_only_itself(start_hub, hub_identity, open_device):
    hub = start_hub()
    sender, receiver = open_device(hub).join(), open_device(hub).join(max_bvlc_length=1513)
    sender.send_raw(bytes(6145))
    sender.send(Function.PROPRIETARY_MESSAGE, bytes(1600), destination=receiver.vmac)
    sender.send_npdu(receiver.vmac, NPDU)
    assert receiver.receive().payload == NPDU


def test_a_full_hub_refuses_one_more_and_says_goodbye_to_the_rest(start_hub, hub_identity, open_device):
    hub = start_hub("--sc-max-hub-connections", "1")
    member = open_device(hub).join()
    one_more = open_device(hub)
    assert one_more.request_connection().error
    refusal = 'Connect-Request refused: "Hub function peer table full", error class 3 code 19'
    assert one_more.wait_closed() == (1000, refusal)
    assert hub.stop(signal.SIGTERM) == 0
    assert member.wait_closed() == (1001, "hub shutting down")


def test_the_hello_option_is_waived_only_as_the_switches_say(start_hub, hub_identity, open_device):
    strict = start_hub("--sc-accept-hub-without-hello")
    refused = open_device(strict)
    assert refused.request_connection(hello=False).error
    # Closed as soon as the NAK has left, not when its connect wait runs out.
    reason = 'Connect-Request refused: "Connect messages require the Hello destination option", error class 7 code 7'
    started = time.monotonic()
    assert refused.wait_closed() == (1000, reason)
    assert time.monotonic() - started < 5
    strict.wait_for(r"WARNING\].*Connect-Request refused by the hub: \"Connect messages require the Hello destination "
                    r"option\", error class 7 code 7 - to admit a device that leaves the Hello option out, set "
                    r"sc-accept-device-without-hello = true in the hub's configuration file \(or start it with "
                    r"--sc-accept-device-without-hello on\) and restart the hub")
    assert open_device(strict).request_connection().destination_options
    assert strict.stop() == 0  # two hubs never share a certificate folder

    lenient = start_hub("--sc-accept-device-without-hello", "--log-messages", config="sc-send-without-hello = on")
    answer = open_device(lenient).request_connection(hello=False)
    assert answer.function == Function.CONNECT_ACCEPT and not answer.destination_options
    lenient.wait_for(r"RX 30 bytes from SC peer (?s:.*)TX 30 bytes to SC peer")


def test_a_revoked_device_stays_out_after_the_reload(start_hub, authority, hub_identity, open_device, tmp_path):
    hub = start_hub(*UNLIMITED)
    stolen, honest = authority.issue("stolen"), authority.issue("honest")
    thief = open_device(hub, stolen).join()
    (tmp_path / "certs" / "issuer-crl.pem").write_bytes(authority.revocation_list(stolen))
    thief.wait_closed()
    wait_until(lambda: try_to_join(open_device, hub, honest))
    assert not try_to_join(open_device, hub, stolen)
    hub.wait_for("SC TLS handshake REJECTED")


@pytest.mark.parametrize("role", ["--sc-hub-uri", "--sc-failover-uri"])
def test_a_hub_joins_another(start_hub, authority, hub_identity, open_device, tmp_path, role):
    first = start_hub()
    device = open_device(first).join()
    authority.issue("second hub").install_as_hub(tmp_path / "second" / "certs")
    uris = {"--sc-hub-uri": "wss://127.0.0.1:1/", role: f"wss://127.0.0.1:{first.sc_port}/"}
    second = start_hub("--deviceID", "7", *(word for pair in uris.items() for word in pair), folder=tmp_path / "second")
    second.wait_for(r"state machine 1: 0 -> [12]")

    device.send_npdu(BROADCAST, bytes.fromhex("01 00 10 08"))
    announced = {device.receive_npdu().payload.split(b"\x10\x00\xc4")[1][:4].hex() for _ in range(2)}
    assert announced == {"0205ef9e", "02000007"}


def test_devices_relay_while_a_dial_waits_for_a_name_server(start_hub, authority, hub_identity, open_device, tmp_path):
    """The hub's own name and the name in its hub URI are looked up by a name server that answers only when told."""
    resolver = tmp_path / "unanswered.so"
    source = Path(__file__).parent / "unanswered_name_server.c"
    subprocess.run(["cc", "-shared", "-fPIC", "-o", resolver, source, "-ldl"], check=True)
    release = tmp_path / "answer now"
    full_name = "computer.unanswered.test"  # what the name server will say is the hub's own full name

    first = start_hub()
    uri = f"wss://hub.unanswered.test:{first.sc_port}/"
    env = {"LD_PRELOAD": str(resolver), "NAME_SERVER_RELEASE": str(release), "NAME_SERVER_FULL_NAME": full_name}
    # A sanitizer build wants its runtime first among the libraries; the stand-in only wraps the look-up functions.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    second, third = (
        authority.issue(name).install_as_hub(tmp_path / name / "certs")
        or start_hub("--deviceID", "7", "--sc-hub-uri", uri, folder=tmp_path / name, env=env)
        for name in ["second", "third"]
    )
    second.wait_for(f"dialing out to {uri}")

    sender, receiver = open_device(second).join(), open_device(second).join()
    for number in range(100):
        sender.send_npdu(receiver.vmac, numbered(number))
        receiver.send_npdu(sender.vmac, numbered(number + 1))
        assert (receiver.receive_npdu().payload, sender.receive_npdu().payload) == (numbered(number), numbered(number + 1))
    assert get(second, "/health").status == 200
    assert get(second, "/health", {"Host": full_name}).status == 403
    assert "connected to hub" not in second.output

    # Nothing waits for a lookup that has not ended.
    third.wait_for(f"dialing out to {uri}")
    assert third.stop(signal.SIGTERM) == 0

    # New certificates end the waiting dial as a failed one, and the stack dials again.
    (tmp_path / "second" / "certs" / "issuer-crl.pem").write_bytes(authority.revocation_list(authority.issue("gone")))
    second.wait_for("closed before an address of the hub was dialled")

    release.touch()
    second.wait_for(f'SC audit: connected to hub "{uri}"')
    wait_until(lambda: get(second, "/health", {"Host": full_name}).status != 403)


# An NPDU of version 2, which no hub can read: each one is answered with nothing and logged as a failure.
BAD_NPDU = bytes.fromhex("02 00 10 08")


def lines_after(hub, mark, *devices, awaited=None):
    """The hub's output since `mark`, once it has handled all that the devices sent and has written `awaited`."""
    for device in devices:
        device.heartbeat()
    if awaited:
        hub.wait_for(re.escape(awaited), mark)
    time.sleep(0.5)  # for the output to come through the log file's reader
    return hub.output[mark:]


@pytest.mark.parametrize("senders", [1, 5])
def test_bad_messages_by_the_thousand_leave_the_log_readable(start_hub, hub_identity, open_device, tmp_path, senders):
    hub = start_hub("--log-file", "hub.log", "--log-max-size-mb", "1", "--sc-max-hub-connections", "8", *UNLIMITED)
    devices = [open_device(hub).join() for _ in range(senders)]
    receiver = open_device(hub).join()
    mark = len(lines_after(hub, 0, *devices))
    for device in devices:
        device.send_raw(*(Message(Function.ENCAPSULATED_NPDU, n, BAD_NPDU, destination=BROADCAST).encode()
                          for n in range(10000 // senders)))
    added = lines_after(hub, mark, *devices, awaited="Error: ")

    # The first of each kind in full, and no more of any until their minute is over.
    assert "Error: " in added
    assert added.count("\n") < 30, added[-3000:]
    assert not (tmp_path / "hub.log.1").exists()
    # Nothing else changes: good messages are still relayed, and the hub still answers.
    devices[0].send_npdu(BROADCAST, NPDU)
    assert receiver.receive_npdu().payload == NPDU
    assert get(hub, "/health").status == 200


def test_a_device_that_stopped_reading_loses_broadcasts_without_a_line_for_each_frame(start_hub, hub_identity,
                                                                                     open_device):
    hub = start_hub()
    sender, stuck = open_device(hub).join(), open_device(hub).join()
    stuck.stop_reading()
    mark = len(lines_after(hub, 0, sender))
    frame = Message(Function.ENCAPSULATED_NPDU, 1, NPDU + bytes(1400), destination=BROADCAST).encode()
    for _ in range(20):
        sender.send_raw(*[frame] * 1000)
    added = lines_after(hub, mark, sender, awaited="reads more slowly than it is sent")

    # It keeps its connection until it has taken nothing for a minute.
    assert "broadcasts for it were left out, the last from" in added
    assert "disconnected" not in added and "TX 0 bytes" not in added, added[-3000:]
    assert added.count("\n") < 30, added[-3000:]
    assert get(hub, "/metrics").json["sc_tx_broadcasts_dropped"] > 0
