"""Floods a running hub with one kind of request, from one sender or several, and counts the lines it writes.

Run on its own, it measures every kind on the program that $HUB_PROGRAM names:

    HUB_PROGRAM=build/release/Vornholt-BACnet-SC-Hub python3 tests/e2e/log_flood.py [requests] [kind ...]
"""

import concurrent.futures
import os
import re
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

from sc_device import Function, Message

TOKEN = "a-token-of-some-length"
PASSWORD = "Open-Sesame"


def confirmed(apdu):
    """An NPDU that asks the hub's own device; `apdu` follows the header 00 05 ii."""
    return bytes.fromhex("01 04 00 05 00") + bytes.fromhex(apdu)


def _password(number, text):
    """A CharacterString of up to 252 characters under context tag `number`."""
    return bytes([number << 4 | 0x0D, len(text) + 1, 0]) + text.encode()


@dataclass
class DeviceKind:
    """A request that a device sends to the hub's own device, to the hub's VMAC or to all."""

    name: str
    npdu: bytes  # or a tuple of NPDUs, sent in turn
    config: str = ""
    broadcast: bool = False

    def frames(self, destination, count):
        npdus = self.npdu if isinstance(self.npdu, tuple) else (self.npdu,)
        frames = [Message(Function.ENCAPSULATED_NPDU, 1, npdu, destination=destination).encode() for npdu in npdus]
        return [frames[n % len(frames)] for n in range(count)]


@dataclass
class WebKind:
    """An HTTP request to the hub's web port."""

    name: str
    request: str
    config: str = ""
    status: int = 0
    arguments: tuple = field(default_factory=tuple)
    # The hub reads a sent file one at a time, and answers 503 to one sent while another is read, with no line of the
    # kind: such requests go one after another.
    one_at_a_time: bool = False


DEVICE_KINDS = [
    DeviceKind("who-is", bytes.fromhex("01 20 FF FF 00 FF 10 08"), broadcast=True),
    DeviceKind("who-has by name", bytes.fromhex("01 20 FF FF 00 FF 10 07 3D 07 00") + b"Bronze", broadcast=True),
    DeviceKind("read-property", confirmed("0C 0C 02 05 EF 9E 19 4B")),
    DeviceKind("read-property of no object", confirmed("0C 0C 00 00 00 09 19 4D")),
    DeviceKind("read-property malformed", confirmed("0C 0C 00 00 00 01 19 4D 01")),
    DeviceKind("read-property-multiple", confirmed("0E 0C 02 05 EF 9E 1E 09 4B 09 4D 1F")),
    DeviceKind("read-property-multiple malformed", confirmed("0E 0C 02 05 EF 9E 1E 09 4B")),
    DeviceKind("write-property read-only", confirmed("0F 0C 02 05 EF 9E 19 4D 3E 75 03 00 61 62 3F")),
    DeviceKind("write-property wrong datatype", confirmed("0F 0C 0E 00 00 02 1B 40 00 15 3E 21 05 3F")),
    DeviceKind("write-property File_Size", confirmed("0F 0C 02 80 00 01 19 2A 3E 21 00 3F")),
    DeviceKind("write-property File_Size too large", confirmed("0F 0C 02 80 00 01 19 2A 3E 23 01 00 01 3F")),
    DeviceKind("discard-changes", confirmed("0F 0C 0E 00 00 02 1A 01 A1 3E 91 01 3F")),
    DeviceKind("port command not supported", confirmed("0F 0C 0E 00 00 02 1A 01 A1 3E 91 0A 3F")),
    DeviceKind("generate-csr-file", confirmed("0F 0C 0E 00 00 02 1A 01 A1 3E 91 09 3F")),
    DeviceKind("atomic-read-file", confirmed("06 C4 02 80 00 01 0E 31 00 21 10 0F")),
    DeviceKind("atomic-read-file past the end", confirmed("06 C4 02 80 00 01 0E 32 7F FF 21 10 0F")),
    DeviceKind("atomic-write-file 3 octets", confirmed("07 C4 02 80 00 01 0E 31 00 65 03 61 62 63 0F")),
    DeviceKind("atomic-write-file past the end", confirmed("07 C4 02 80 00 01 0E 32 7F FF 65 03 61 62 63 0F")),
    DeviceKind("atomic-write-file read-only", confirmed("07 C4 02 80 00 02 0E 31 00 61 00 0F")),
    DeviceKind("reinitialize wrong password", confirmed("14 09 01") + _password(1, "wrong"), f"dcc-password = {PASSWORD}"),
    DeviceKind("reinitialize unsupported state", confirmed("14 09 00")),
    DeviceKind("reinitialize nothing staged", confirmed("14 09 07")),
    DeviceKind("dcc wrong password", confirmed("11 19 02") + _password(2, "wrong"), f"dcc-password = {PASSWORD}"),
    DeviceKind("dcc disable-initiation", confirmed("11 19 02")),
    DeviceKind(
        "hub URI written and activated",
        (
            confirmed("0F 0C 0E 00 00 02 1B 40 00 15 3E 75 13 00") + b"wss://127.0.0.1:1/" + b"\x3f",
            confirmed("14 09 07"),
        ),
    ),
    DeviceKind("service not offered", confirmed("05 09 01 1C 00 00 00 01 29 01 39 0A")),
    DeviceKind("unknown service", confirmed("7F")),
    DeviceKind("unconfirmed unknown service", bytes.fromhex("01 04 10 7F")),
    DeviceKind("bad npdu", bytes.fromhex("02 00 10 08")),
]

_UPLOAD = "POST /certs/operational HTTP/1.1\r\nHost: {host}\r\n{headers}Content-Length: 0\r\n\r\n"
_TOKENED = f"http-upload-token = {TOKEN}"
WEB_KINDS = [
    WebKind("GET /", "GET / HTTP/1.1\r\nHost: {host}\r\n\r\n", status=200),
    WebKind("GET /api/status", "GET /api/status HTTP/1.1\r\nHost: {host}\r\n\r\n", status=200),
    WebKind("GET /health", "GET /health HTTP/1.1\r\nHost: {host}\r\n\r\n", status=200),
    WebKind("GET of no page", "GET /nothing-here HTTP/1.1\r\nHost: {host}\r\n\r\n", status=404),
    WebKind("foreign Host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", status=403),
    WebKind("malformed head", "GET / HTTP/1.1\r\n\r\n", status=400),
    WebKind("upload, uploads off", _UPLOAD.replace("{headers}", ""), status=503),
    WebKind("upload, no token", _UPLOAD.replace("{headers}", ""), _TOKENED, status=401),
    WebKind("upload, wrong token", _UPLOAD.replace("{headers}", "Authorization: Bearer wrong\r\n"), _TOKENED, 401),
    WebKind(
        "upload, unknown slot",
        _UPLOAD.replace("operational", "nothing").replace("{headers}", f"Authorization: Bearer {TOKEN}\r\n"),
        _TOKENED,
        404,
    ),
    WebKind(
        "import without HubKey",
        "POST /api/hub/import HTTP/1.1\r\nHost: {host}\r\nContent-Length: 0\r\n\r\n",
        status=403,
    ),
    WebKind(
        "damaged import with HubKey",
        "POST /api/hub/import HTTP/1.1\r\nHost: {host}\r\nAuthorization: HubKey -\r\nContent-Length: 3\r\n\r\nabc",
        status=400,
        one_at_a_time=True,
    ),
    WebKind(
        "inspect without HubKey",
        "POST /api/inspect HTTP/1.1\r\nHost: {host}\r\nContent-Length: 0\r\n\r\n",
        status=403,
    ),
    WebKind(
        "feedback without HubKey",
        "POST /api/feedback HTTP/1.1\r\nHost: {host}\r\nContent-Length: 2\r\n\r\n{{}}",
        status=403,
    ),
]

@dataclass
class AdmissionKind:
    """A connection to the hub's BACnet/SC port that the hub refuses, or lets go at once."""

    name: str
    certificate: bool
    upgrade: str = ""  # the HTTP upgrade request, after the TLS handshake
    arguments: tuple = ("--sc-rate-limit", "0", "--sc-rate-limit-total", "0")


_UPGRADE = (
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: {}\r\n\r\n"
)
ADMISSION_KINDS = [
    AdmissionKind("TLS without a certificate", certificate=False),
    AdmissionKind("TLS without a certificate, default rate limits", certificate=False, arguments=()),
    AdmissionKind("WebSocket of another subprotocol", certificate=True, upgrade=_UPGRADE.format("chat")),
    AdmissionKind(
        "WebSocket of another subprotocol, default rate limits", True, _UPGRADE.format("chat"), arguments=()
    ),
    AdmissionKind("WebSocket, then gone", certificate=True, upgrade=_UPGRADE.format("hub.bsc.bacnet.org")),
    AdmissionKind(
        "WebSocket, then gone, default rate limits", True, _UPGRADE.format("hub.bsc.bacnet.org"), arguments=()
    ),
]

KINDS = {kind.name: kind for kind in [*DEVICE_KINDS, *WEB_KINDS, *ADMISSION_KINDS]}


def settled_output(hub, quiet=0.5):
    """The hub's output once nothing more has come for `quiet` seconds."""
    size = -1
    while size != len(hub.output):
        size = len(hub.output)
        time.sleep(quiet)
    return hub.output


def awaited_output(hub, mark, awaited):
    """The output since `mark`, once it holds each text of `awaited` and then nothing more has come for a while."""
    for text in awaited:
        hub.wait_for(re.escape(text), mark)
    return settled_output(hub)[mark:]


def flood_devices(hub, devices, kind, requests, awaited=()):
    """Sends `requests` of the kind, shared among the devices, and gives the output that they added, once it holds
    each text of `awaited`."""
    mark = len(settled_output(hub))
    for device in devices:
        frames = kind.frames(b"\xff" * 6 if kind.broadcast else device.hub_vmac, requests // len(devices))
        for start in range(0, len(frames), 1000):
            device.send_raw(*frames[start : start + 1000])
    for device in devices:
        device.heartbeat()
    return awaited_output(hub, mark, awaited)


# Senders on the web port are told apart by address: loopback has a whole network of them.
WEB_SENDERS = [f"127.0.0.{n}" for n in range(2, 14)]


def ask_raw(hub, sender, request):
    """Sends one request on a connection of its own, and gives the status of the answer."""
    with socket.create_connection(("127.0.0.1", hub.http_port), timeout=30, source_address=(sender, 0)) as client:
        client.sendall(request.encode())
        head = b""
        while b"\r\n" not in head and (piece := client.recv(4096)):
            head += piece
    return int(head.split(b" ", 2)[1]) if head.startswith(b"HTTP/") else 0


def flood_web(hub, senders, kind, requests, awaited=()):
    """Sends `requests` of the kind from `senders` addresses, and gives the output added, once it holds each text of
    `awaited`, and the answers' statuses."""
    mark = len(settled_output(hub))
    request = kind.request.format(host=f"127.0.0.1:{hub.http_port}")
    statuses = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=1 if kind.one_at_a_time else max(4, senders)) as pool:
        each = [WEB_SENDERS[n % senders] for n in range(requests)]
        for status in pool.map(lambda sender: ask_raw(hub, sender, request), each, chunksize=50):
            statuses[status] = statuses.get(status, 0) + 1
    return awaited_output(hub, mark, awaited), statuses


class ClockAhead:
    """Moves the monotonic clocks of the hubs started with `env` ahead, as if the time had passed."""

    def __init__(self, folder):
        library = folder / "clock_ahead.so"
        source = Path(__file__).parent / "clock_ahead.c"
        subprocess.run(["cc", "-shared", "-fPIC", "-o", library, source, "-ldl"], check=True)
        self._file = folder / "clock-ahead"
        self._file.write_bytes(struct.pack("=q", 0))
        self.env = {"LD_PRELOAD": str(library), "CLOCK_AHEAD_FILE": str(self._file)}
        # A sanitizer build wants its runtime first among the libraries; the stand-in only wraps the clock functions.
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))

    def advance(self, seconds):
        ahead = struct.unpack("=q", self._file.read_bytes())[0]
        with open(self._file, "r+b") as file:
            file.write(struct.pack("=q", ahead + seconds))


def connect_once(hub, sender, tls, upgrade):
    """Opens a TLS connection from `sender`, sends the upgrade request if any, and reads until the hub closes."""
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=30, source_address=(sender, 0)) as raw:
        try:
            with tls.wrap_socket(raw) as connection:
                if upgrade:
                    connection.sendall(upgrade.encode())
                connection.recv(4096)
        except (OSError, ssl.SSLError):
            pass


def flood_admission(hub, senders, kind, connections, authority):
    """Opens `connections` of the kind from `senders` addresses, and gives the output that they added."""
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    tls.check_hostname, tls.verify_mode = False, ssl.CERT_NONE
    if kind.certificate:
        tls = authority.issue("device").tls_context(trusting=authority)
    mark = len(settled_output(hub))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(4, senders)) as pool:
        each = [WEB_SENDERS[n % senders] for n in range(connections)]
        list(pool.map(lambda sender: connect_once(hub, sender, tls, kind.upgrade), each, chunksize=50))
    return settled_output(hub, quiet=1)[mark:]


def line_count(text):
    return text.count("\n")


def _measure(kind, requests, senders):
    """Starts a hub of its own for the flood, and gives the number of lines that the flood wrote."""
    from hub_process import Hub
    from pki import Authority
    from sc_device import Device, Network

    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        authority = Authority(folder / "authority")
        authority.issue("hub").install_as_hub(folder / "certs")
        arguments = ["--sc-rate-limit", "0", "--sc-rate-limit-total", "0", "--sc-max-hub-connections", "20"]
        arguments += ["--http-rate-limit", "0", "--http-rate-limit-total", "0"]
        if isinstance(kind, AdmissionKind):
            arguments = [*kind.arguments, "--sc-max-hub-connections", "20"]
        hub = Hub(arguments, folder, config=f"{getattr(kind, 'config', '')}\n")
        try:
            hub.wait_until_started()
            if isinstance(kind, AdmissionKind):
                hub.wait_for("listening for WebSocket/TLS connections")
                return line_count(flood_admission(hub, senders, kind, requests, authority)), {}
            if isinstance(kind, WebKind):
                added, statuses = flood_web(hub, senders, kind, requests)
                return line_count(added), statuses
            network = Network()
            try:
                hub.wait_for("listening for WebSocket/TLS connections")
                devices = []
                for n in range(senders):
                    tls = authority.issue(f"device {n + 1}").tls_context(trusting=authority)
                    devices.append(Device(network, hub.sc_port, tls).join())
                return line_count(flood_devices(hub, devices, kind, requests)), {}
            finally:
                network.close()
        finally:
            hub.close()


def main(arguments):
    requests = int(arguments[0]) if arguments and arguments[0].isdigit() else 10000
    names = [name for name in arguments if not name.isdigit()] or list(KINDS)
    print(f"{'kind':40} {'1 sender':>9} {'5 senders':>9}  answers", flush=True)
    for name in names:
        one, statuses = _measure(KINDS[name], requests, 1)
        five, _ = _measure(KINDS[name], requests, 5)
        answers = " ".join(f"{status}x{count}" for status, count in sorted(statuses.items()))
        print(f"{name:40} {one:9} {five:9}  {answers}", flush=True)


if __name__ == "__main__":
    sys.path.insert(0, str(Path(__file__).parent))
    main(sys.argv[1:])
