"""The lines that devices and web clients drive: the first of each kind in full, then a count once a minute that says
which text it counts and who sent the lines."""

import contextlib
import re
import socket

import pytest

from hub_process import LISTENING, LOG_STAMP
from log_flood import KINDS, DeviceKind, confirmed, flood_devices, flood_web
from pki import Authority

# Who sent a password that fails: the device in full in the line, and in its count.
FIRST_DEVICE = 'device VMAC {vmac}, certificate CN "device 1", 127.0.0.1:{port}'

# Kinds of request, and the line that the first of each writes.
DEVICE_LINES = [
    ("dcc wrong password", "[WARNING] DeviceCommunicationControl: REJECTED (password failure) from " + FIRST_DEVICE),
    ("reinitialize wrong password", "[WARNING] ReinitializeDevice: REJECTED (password failure) from " + FIRST_DEVICE),
    ("dcc disable-initiation", "[INFO] DeviceCommunicationControl: disable-initiation (keep responding) (indefinitely)"),
    ("reinitialize unsupported state",
     "[WARNING] ReinitializeDevice: state 0 not supported (only WARMSTART and ACTIVATE_CHANGES)"),
    ("reinitialize nothing staged", "[INFO] ReinitializeDevice ACTIVATE_CHANGES: no staged certificate changes"),
    ("atomic-write-file 3 octets",
     "[INFO] AtomicWriteFile File 1: 3 octets staged at 0 - applied on ReinitializeDevice ACTIVATE_CHANGES"),
    ("atomic-write-file past the end", "[WARNING] AtomicWriteFile File 1 at 32767 (3 octets): REJECTED (error code 11)"),
    ("write-property File_Size",
     "[INFO] WriteProperty File 1 File_Size = 0: staged - applied on ReinitializeDevice ACTIVATE_CHANGES"),
    ("write-property File_Size too large", "[WARNING] WriteProperty File 1 File_Size = 65537: REJECTED (error code 37)"),
    ("discard-changes", "[INFO] Network Port 2 Command DISCARD_CHANGES"),
]


def count_line(first, count, senders, texts=0):
    """The count of the lines like `first`, at its level, from these senders in the order that they were held back, of
    as many different texts as senders when `texts`."""
    level, text = first[1:].split("] ", 1)
    who = ", ".join(senders[:-1]) + " and " + senders[-1] if len(senders) > 1 else senders[0]
    of = f" ({len(senders)} different texts)" if texts else ""
    return f"[{level}] {count} more like \"{text}\"{of} in the last minute, not written one by one, from {who}\n"


@pytest.mark.parametrize("name, first", DEVICE_LINES, ids=[name for name, _ in DEVICE_LINES])
def test_a_kind_of_request_is_written_once_then_counted_with_its_devices(
    start_hub, authority, hub_identity, open_device, clock, name, first
):
    kind = KINDS[name]
    hub = start_hub("--sc-rate-limit", "0", config=kind.config + "\n", env=clock.env)
    names = ["device 1", "device 2", "device 3 of the plant room, north wing"]
    devices = [open_device(hub, authority.issue(name)).join() for name in names]
    senders = [device.vmac.hex(":") for device in devices]
    # Joins are the connection log's audit trail: each is written, however many come in a minute.
    for vmac in senders:
        hub.wait_for(f"is BACnet/SC device VMAC {vmac}, UUID ")
    in_full = [first]
    if "password" in kind.name:  # The count names each guesser by VMAC, address and certificate, cut to its room.
        # The line names its sender, so each device's first is a text of its own, written in full.
        in_full = [first.format(vmac=vmac, port=device.local_port()).replace('"device 1"', f'"{name}"')
                   for vmac, device, name in zip(senders, devices, names)]
        first = in_full[0]
        names[2] = "device 3 of the plant ro..."
        senders = [f'{vmac} 127.0.0.1:{device.local_port()} "{name}"' for vmac, device, name in
                   zip(senders, devices, names)]

    # One device, then two more, each once the hub has handled all that the one before sent, so that they are held back
    # in that order: the first line of each text in full, and no more within the minute.
    added = "".join(flood_devices(hub, [device], kind, 50, in_full[n : n + 1]) for n, device in enumerate(devices))
    assert [line.split(" ", 2)[2] for line in added.splitlines() if first.split("] ")[1][:30] in line] == in_full

    clock.advance(61)
    hub.wait_for(re.escape(count_line(first, 150 - len(in_full), senders, len(in_full) > 1)))


def test_each_minute_of_a_flood_writes_its_first_line_in_full(start_hub, authority, hub_identity, open_device, clock):
    kind = KINDS["atomic-write-file past the end"]
    hub = start_hub("--sc-rate-limit", "0", config=kind.config + "\n", env=clock.env)
    devices = [open_device(hub, authority.issue(f"device {n}")).join() for n in (1, 2)]
    first = dict(DEVICE_LINES)[kind.name]
    # The flood goes on from another device in its second minute: that minute's count names it alone.
    for device, requests in zip(devices, (30, 40)):
        mark = len(hub.output)
        added = flood_devices(hub, [device], kind, requests, [first])
        assert [line.split(" ", 2)[2] for line in added.splitlines() if first[10:50] in line] == [first]
        clock.advance(61)
        hub.wait_for(re.escape(count_line(first, requests - 1, [device.vmac.hex(":")])), since=mark)


def test_a_refusal_of_another_error_is_not_counted_with_a_flood_of_one(start_hub, authority, hub_identity, open_device):
    hub = start_hub("--sc-rate-limit", "0")
    device = open_device(hub, authority.issue("device 1")).join()
    flood_devices(hub, [device], KINDS["atomic-write-file past the end"], 20)
    # The file at its largest, then 3 octets at its last: the file is full.
    full = DeviceKind("file full", (confirmed("0F 0C 02 80 00 01 19 2A 3E 23 01 00 00 3F"),
                                    confirmed("07 C4 02 80 00 01 0E 33 00 FF FF 65 03 61 62 63 0F")))
    refusal = "AtomicWriteFile File 1 at 65535 (3 octets): REJECTED (error code 128)"
    assert refusal in flood_devices(hub, [device], full, 2, [refusal])


# Each refusal of the web port and its line; the upload rate limit's answer comes after 5 in a minute from one client.
UPLOAD = '[WARNING] cert upload {} from {{}}: slot="operational" - '
NO_HUBKEY = "no Authorization: HubKey header (not from the hub's web page)"
WEB_LINES = [
    ("upload, uploads off", 503,
     UPLOAD.format("REJECTED") + "upload endpoint is disabled (http-upload-token is not configured)."),
    ("upload, no token", 401, UPLOAD.format("REJECTED") + "missing/invalid bearer token."),
    ("upload, no token", 429,
     UPLOAD.format("REFUSED") + "per-client limit reached (5 attempts a minute per client, 30 in total)"),
    ("import without HubKey", 403,
     f"[INFO] web page: REFUSED install the hub's certificate (CARI response) - {NO_HUBKEY} (from {{}})"),
    ("damaged import with HubKey", 400,
     "[INFO] web page: REFUSED install the hub's certificate (CARI response) - not a zip file (a CARI file is a .zip "
     "with a cert1/ folder in it) (from {})"),
    ("inspect without HubKey", 403,
     f"[INFO] web page: REFUSED inspect a file - {NO_HUBKEY} (from {{}})"),
    ("feedback without HubKey", 403, "[INFO] about: REFUSED send feedback - no Authorization: HubKey header (from {})"),
]


@pytest.mark.parametrize("name, status, first", WEB_LINES, ids=[f"{name} {status}" for name, status, _ in WEB_LINES])
def test_a_kind_of_web_refusal_is_written_once_then_counted_with_its_clients(start_hub, clock, name, status, first):
    kind = KINDS[name]
    hub = start_hub(config=kind.config + "\n", env=clock.env)
    # The line names its client, so each client's first is a text of its own, written in full.
    in_full = [first.format(client) for client in ("127.0.0.2", "127.0.0.3")]
    added, statuses = flood_web(hub, 1, kind, 6, in_full[:1])
    more, more_statuses = flood_web(hub, 2, kind, 20, in_full[1:])
    before_client = first.split("{}")[0].split("] ", 1)[1]
    assert [line.split(" ", 2)[2] for line in (added + more).splitlines() if before_client in line] == in_full

    clock.advance(61)
    count = statuses[status] + more_statuses.get(status, 0) - 2
    hub.wait_for(re.escape(count_line(in_full[0], count, ["127.0.0.2", "127.0.0.3"], texts=True)))


# How a plain line tells the log file its level, on its way there.
LEVEL_MARK = "\x1e"


def test_every_line_of_the_log_file_is_dated_and_levelled(start_hub, authority, hub_identity, open_device, tmp_path):
    """A week later the file is all there is: each line says when it was written and how much it matters, and which
    peer drove it, whoever wrote it: the hub, the stack, the TLS library or a plain print."""
    strangers = Authority(tmp_path / "stranger")
    # A hub of another CA that this one dials, whose certificate it refuses.
    other_hub = socket.create_server(("127.0.0.1", 0))
    hub = start_hub(
        "--log-file", "hub.log", "--log-messages", "on", "--sc-hub-uri", f"wss://127.0.0.1:{other_hub.getsockname()[1]}/"
    )
    other_hub.settimeout(10)
    with other_hub, other_hub.accept()[0] as raw, contextlib.suppress(OSError):
        strangers.issue("other hub").tls_context(server=True).wrap_socket(raw, server_side=True).recv(1)
    hub.wait_for("the hub that it dialled failed verification")
    device = open_device(hub).join()
    device.send_raw(b"\x01\x0c\x00\x01\x02")  # An Encapsulated-NPDU cut short in its addresses, which the stack logs.
    device.leave()
    hub.wait_for("the device asked to disconnect")
    # A device whose certificate is of another CA, from an address of its own.
    stranger = strangers.issue("stranger").tls_context(trusting=authority)
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10, source_address=("127.0.0.7", 0)) as raw:
        with contextlib.suppress(OSError), stranger.wrap_socket(raw) as device:
            device.recv(1)
    hub.wait_for("SC TLS handshake REJECTED")
    (tmp_path / "certs" / "issuer-crl.pem").write_bytes(authority.revocation_list(days=0.5))
    hub.wait_for("reloading certificates - restarting the listener")
    hub.wait_for(LISTENING, since=hub.output.index("reloading certificates"))
    assert hub.stop() == 0

    lines = (tmp_path / "hub.log").read_text().splitlines()
    assert [line for line in lines if not re.match(LOG_STAMP + r"\S", line)] == []
    text = "\n".join(lines)
    for seen in ["Vornholt BACnet SC Hub v", "] BACnet/SC: accepted WebSocket connection", "] FYI: stopped.",
                 "] BACnet/SC: reloading certificates - restarting the listener"]:
        assert seen in text
    assert re.search(r"\[ERROR\] ::\w+::\S+\(\) in file: \S+\(\d+\) - Error: ", text)
    assert re.search(r"\[WARNING\] SC TLS handshake REJECTED - the certificate of the device at 127\.0\.0\.7 failed "
                     r"verification: .* \(certificate CN=\"stranger\" issued by CN=\"Test CA\", sent alone; OpenSSL: ", text)
    assert re.search(r"\[WARNING\] BACnet/SC: Connect\(\"wss://127\.0\.0\.1:\d+/\"\) failed \(peer 127\.0\.0\.1:\d+\): TLS "
                     r"handshake REJECTED - the certificate of the hub that it dialled failed verification: .* "
                     r"\(certificate CN=\"other hub\" issued by CN=\"Test CA\"", text)
    assert re.search(r"\[WARNING\] SC revocation \(listener\): CRL from \"Test CA\", .* 0 day\(s\) from now - DUE", text)
    # The library's notes on its own working tell an operator nothing.
    assert "lws:" not in text
    # The console shows the plain lines as they were written.
    assert "\nBACnet/SC: accepted WebSocket connection - " in hub.output
    assert hub.output.endswith("\nFYI: stopped.\n")
    assert LEVEL_MARK not in hub.output
