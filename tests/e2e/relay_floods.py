"""Measures what a flood costs another device: a joined device times its heartbeats alone, then while the flood runs.

    HUB_PROGRAM=build/release/Vornholt-BACnet-SC-Hub python3 tests/e2e/relay_floods.py [--count N] [flood ...]

For each flood it starts a hub of its own and joins a device that only sends Heartbeat-Requests and times each
Heartbeat-ACK, on its own connection and in a process of its own (so that the flood's Python does not hold it up). It
times `--samples` heartbeats on the idle hub, then times them for as long as the flood runs, and prints the median,
99th percentile and maximum of both, in milliseconds. `--list` names the floods.

To add a flood, write a function `flood(setting, count)` that does `count` of its work against `setting.hub` and
returns once the hub has dealt with all of it, and add a row to FLOODS:

    Flood("name", flood, config="hub.conf text", arguments=("--option", "value"), prepare=function_of_setting)

`prepare(setting)` runs before the idle heartbeats, for a state that the flood needs. `Setting` gives the hub, the
authority that issued every certificate, the hub's folder, and `device()`, which joins another device. For a
device's request to the hub's own device, `requests(apdu, ...)` makes the flood: the APDUs, after their header
00 05 ii, are sent in turn, pipelined, `count` in all.
"""

import argparse
import contextlib
import math
import multiprocessing
import os
import resource
import socket
import ssl
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from bacnet_client import Client  # noqa: E402
from hub_process import LISTENING, Hub  # noqa: E402
from log_flood import KINDS, PASSWORD, _password, confirmed  # noqa: E402
from pki import PEM, Authority  # noqa: E402
from sc_device import Device, Function, Message, Network  # noqa: E402

# The hub's own device, its BACnet/SC Network Port and its Files.
GENERATE_CSR_FILE = "0F 0C 0E 00 00 02 1A 01 A1 3E 91 09 3F"
DISCARD_CHANGES = "0F 0C 0E 00 00 02 1A 01 A1 3E 91 01 3F"
ACTIVATE_CHANGES = "14 09 07"


def read_file(instance):
    return f"06 C4 02 80 00 {instance:02X} 0E 31 00 22 04 00 0F"


def read_file_size(instance):
    return f"0C 0C 02 80 00 {instance:02X} 19 2A"


# The measuring device counts its VMACs apart from the others, in a process of its own.
MEASURING_VMAC = bytes.fromhex("02 FF FF FF FF FE")

WRITE_FILE_1 = "07 C4 02 80 00 01 0E 31 00 65 03 61 62 63 0F"


@dataclass
class Setting:
    hub: Hub
    authority: Authority
    folder: Path
    network: Network

    def device(self):
        tls = self.authority.issue("flooding device").tls_context(trusting=self.authority)
        return Device(self.network, self.hub.sc_port, tls).join()


def requests(*apdus):
    """A flood of confirmed requests to the hub's own device from one device, pipelined; each answer is read."""
    npdus = [apdu if isinstance(apdu, bytes) else confirmed(apdu) for apdu in apdus]

    def flood(setting, count):
        device = setting.device()
        frames = [Message(Function.ENCAPSULATED_NPDU, 1, npdu, destination=device.hub_vmac).encode() for npdu in npdus]
        frames = [frames[n % len(frames)] for n in range(count)]
        for start in range(0, len(frames), 1000):
            device.send_raw(*frames[start : start + 1000])
        device.heartbeat()  # after every answer

    return flood


def look_alike_issuers(authority, curve, size=60000):
    """PEM CA certificates, `size` octets of them, with the authority's name and key identifier but keys of their own
    on `curve`: the costliest issuers to check a certificate against, as each signature must be tried."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import ec

    identifier = x509.SubjectKeyIdentifier.from_public_key(authority.key.public_key())
    pems = b""
    while True:
        key = ec.generate_private_key(getattr(ec, curve)())
        builder = x509.CertificateBuilder(
            issuer_name=authority.name,
            subject_name=authority.name,
            public_key=key.public_key(),
            serial_number=x509.random_serial_number(),
            not_valid_before=authority.certificate.not_valid_before,
            not_valid_after=authority.certificate.not_valid_after,
        )
        builder = builder.add_extension(x509.BasicConstraints(ca=True, path_length=None), True)
        builder = builder.add_extension(identifier, False)
        pem = builder.sign(key, hashes.SHA256()).public_bytes(PEM)
        if len(pems) + len(pem) > size:
            return pems
        pems += pem


def stage_look_alikes(curve):
    """Stages the hub's own certificate, which its key matches, with issuer Files that it verifies against none of."""

    def prepare(setting):
        client = Client(setting.device())
        client.replace_file(1, (setting.folder / "certs" / "operational-certificate.pem").read_bytes())
        for instance in (3, 4):
            client.replace_file(instance, look_alike_issuers(setting.authority, curve))

    return prepare


def stage_long_chain(links=90, curve="SECT571R1"):
    """Stages the hub's certificate through a chain of `links` authorities with keys on `curve`: a check that went to
    its end would try every one of their signatures, and then refuse the certificate, as it lacks clientAuth."""

    def prepare(setting):
        from cryptography import x509
        from cryptography.hazmat.primitives import hashes, serialization
        from cryptography.hazmat.primitives.asymmetric import ec
        from cryptography.x509.oid import ExtendedKeyUsageOID

        hub_key = serialization.load_pem_private_key((setting.folder / "certs" / "private-key.pem").read_bytes(), None)
        issuer_name, issuer_key = setting.authority.name, setting.authority.key
        chain = []

        def certify(name, public_key, extensions):
            builder = x509.CertificateBuilder(
                issuer_name=issuer_name,
                subject_name=name,
                public_key=public_key,
                serial_number=x509.random_serial_number(),
                not_valid_before=setting.authority.certificate.not_valid_before,
                not_valid_after=setting.authority.certificate.not_valid_after,
            )
            for extension, critical in extensions:
                builder = builder.add_extension(extension, critical)
            return builder.sign(issuer_key, hashes.SHA256()).public_bytes(PEM)

        for number in range(links):
            key = ec.generate_private_key(getattr(ec, curve)())
            name = x509.Name([x509.NameAttribute(x509.NameOID.COMMON_NAME, f"Link {number}")])
            chain.insert(0, certify(name, key.public_key(), [(x509.BasicConstraints(ca=True, path_length=None), True)]))
            issuer_name, issuer_key = name, key
        server_only = x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH])
        leaf = certify(x509.Name([x509.NameAttribute(x509.NameOID.COMMON_NAME, "hub")]), hub_key.public_key(),
                       [(x509.BasicConstraints(ca=False, path_length=None), True), (server_only, False)])
        Client(setting.device()).replace_file(1, leaf + b"".join(chain))

    return prepare


def ask(*apdus):
    """A preparation that sends confirmed requests to the hub's own device, one at a time."""

    def prepare(setting):
        device = setting.device()
        for apdu in apdus:
            device.ask_hub(bytes.fromhex("00 05 01") + bytes.fromhex(apdu))

    return prepare


def web_clients(setting, count, first):
    """Connections to the web port that have each sent `first`."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, count + 256)), hard))
    clients = []
    for _ in range(count):
        client = socket.create_connection(("127.0.0.1", setting.hub.http_port))
        client.sendall(first)
        client.setblocking(False)
        clients.append(client)
    return clients


def refused_heads_then_data(setting, count):
    """Connections to the web port that each send a head that the hub refuses, and then data for as long as the hub
    reads it: until it closes them."""
    clients = web_clients(setting, count, b"POST / HTTP/2.0\r\n\r\n")
    data = bytes(65536)
    deadline = time.monotonic() + 60
    while clients and time.monotonic() < deadline:
        for client in list(clients):
            try:
                client.send(data)
            except BlockingIOError:
                pass
            except OSError:  # closed by the hub
                client.close()
                clients.remove(client)
    for client in clients:
        client.close()


def _client_tls(chain):
    """A client that trusts any hub, and shows a device's certificate when `chain` names one."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname, context.verify_mode = False, ssl.CERT_NONE
    if chain:
        context.load_cert_chain(chain)
    return context


def _handshakes(port, chain, head, count, made, go):
    """One local client, in a process of its own: once `go` is set, a TLS handshake, `head` if any, and a close at
    once, again and again, until the clients together have made `count.value` connections."""
    context = _client_tls(chain)
    go.wait()
    while True:
        with made.get_lock():
            if made.value >= count.value:
                return
            made.value += 1
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=30) as raw, context.wrap_socket(raw) as tls:
                if head:
                    tls.sendall(head)
        except (OSError, ssl.SSLError):
            pass


def _chain(setting, name):
    identity = setting.authority.issue(name)
    identity.tls_context(trusting=setting.authority)  # writes the file of its chain
    return str(setting.authority.folder / f"{identity.certificate.serial_number:x}.pem")


class _Clients:
    """Local clients that make TLS connections and leave them at once, on the web port ("http") or, with a device's
    certificate, on the BACnet/SC port ("sc"). They start before the idle heartbeats, and begin when the flood does."""

    def __init__(self, port, head, clients):
        self.port, self.head, self.clients = port, head, clients

    def prepare(self, setting):
        chain = _chain(setting, "leaving client") if self.port == "sc" else None
        number = setting.hub.sc_port if self.port == "sc" else setting.hub.http_port
        spawn = multiprocessing.get_context("spawn")
        self.count, self.made, self.go = spawn.Value("i", 0), spawn.Value("i", 0), spawn.Event()
        arguments = (number, chain, self.head, self.count, self.made, self.go)
        self.processes = [spawn.Process(target=_handshakes, args=arguments) for _ in range(self.clients)]
        for process in self.processes:
            process.start()

    def flood(self, setting, count):
        self.count.value = count
        self.go.set()
        for process in self.processes:
            process.join()


def handshakes(port, head=b"", clients=6):
    """The flood and its preparation: `clients` clients that make TLS connections and leave them at once."""
    clients = _Clients(port, head, clients)
    return {"run": clients.flood, "prepare": clients.prepare}


def resident_mb(hub):
    with open(f"/proc/{hub.process.pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:")) / 1024


def held_heads(port, heads=3000):
    """`heads` TLS connections that each send the start of a request head and never end it, all held at once; then
    all closed. Prints the hub's resident memory before, while they are held, and once they have gone."""

    def flood(setting, count):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, heads + 1024)), hard))
        context = _client_tls(_chain(setting, "holding client") if port == "sc" else None)
        number = setting.hub.sc_port if port == "sc" else setting.hub.http_port
        before = resident_mb(setting.hub)
        held = []
        try:
            for _ in range(heads):
                tls = context.wrap_socket(socket.create_connection(("127.0.0.1", number), timeout=30))
                tls.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Never: ")
                held.append(tls)
            time.sleep(1)
            during = resident_mb(setting.hub)
        finally:
            for tls in held:
                tls.close()
        time.sleep(12)  # for the hub to see every close, and to look at its memory
        after = resident_mb(setting.hub)
        print(f"  resident memory of the hub: {before:.1f} MB before, {during:.1f} MB with {len(held)} heads held, "
              f"{after:.1f} MB 12 s after they closed", flush=True)

    return flood


def heads_an_octet_at_a_time(setting, count):
    """Connections to the web port whose heads grow by an octet each round, for 8 s, within the time that a head
    may take."""
    clients = web_clients(setting, count, b"GET / HTTP/1.1\r\nX-A: ")
    deadline = time.monotonic() + 8
    while time.monotonic() < deadline:
        for client in clients:
            with contextlib.suppress(BlockingIOError):
                client.send(b"a")
        time.sleep(0.001)
    for client in clients:
        client.close()


@dataclass
class Flood:
    name: str
    run: object  # flood(setting, count)
    config: str = ""
    arguments: tuple = ()
    prepare: object = None  # prepare(setting)


_WITH_PASSWORD = f"dcc-password = {PASSWORD}\n"
_WEB_UNLIMITED = ("--http-rate-limit", "0", "--http-rate-limit-total", "0")
_HTTPS = ("--http-tls", *_WEB_UNLIMITED)
_SC_DEFAULT_LIMITS = ("--sc-rate-limit", "10", "--sc-rate-limit-total", "50")
_BAD_HEAD = b"GET / HTTP/1.1\r\n\r\n"  # no Host: 400
_HEALTH = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
FLOODS = [
    Flood("generate-csr-file", requests(GENERATE_CSR_FILE)),
    Flood("atomic-write-file", requests(WRITE_FILE_1)),
    Flood("read File_Size of File 1", requests(read_file_size(1))),
    Flood("read File_Size of File 2", requests(read_file_size(2)), prepare=ask(GENERATE_CSR_FILE)),
    Flood("activate-changes, nothing staged", requests(ACTIVATE_CHANGES)),
    Flood(
        "activate-changes with the password",
        requests(confirmed(ACTIVATE_CHANGES) + _password(1, PASSWORD)),
        config=_WITH_PASSWORD,
    ),
    Flood(
        "activate-changes, wrong password",
        requests(confirmed(ACTIVATE_CHANGES) + _password(1, "wrong")),
        config=_WITH_PASSWORD,
    ),
    Flood("write, then activate-changes (refused)", requests(WRITE_FILE_1, ACTIVATE_CHANGES)),
    *[
        Flood(f"activate-changes, issuers on {curve} refused", requests(ACTIVATE_CHANGES), prepare=stage_look_alikes(curve))
        for curve in ("SECP256R1", "SECT571R1")
    ],
    Flood("activate-changes, File 1 a long chain refused", requests(ACTIVATE_CHANGES), prepare=stage_long_chain()),
    Flood("hub URI written and activated", requests(*KINDS["hub URI written and activated"].npdu)),
    Flood("discard-changes", requests(DISCARD_CHANGES)),
    Flood("discard-changes, a write staged", requests(WRITE_FILE_1, DISCARD_CHANGES)),
    *[
        Flood(f"atomic-read-file File {n}", requests(read_file(n)), prepare=ask(GENERATE_CSR_FILE))
        for n in range(1, 5)
    ],
    Flood("web heads refused, then data", refused_heads_then_data, arguments=_WEB_UNLIMITED),
    Flood("web heads an octet at a time", heads_an_octet_at_a_time, arguments=_WEB_UNLIMITED),
    Flood("https: handshake, leave", **handshakes("http"), arguments=_HTTPS),
    Flood("https: handshake, bad head, leave", **handshakes("http", _BAD_HEAD), arguments=_HTTPS),
    Flood("https: handshake, GET /health, leave", **handshakes("http", _HEALTH), arguments=_HTTPS),
    Flood("https: handshake, leave, default limits", **handshakes("http"), arguments=("--http-tls",)),
    Flood("sc: handshake, leave", **handshakes("sc")),
    Flood("sc: handshake, bad head, leave", **handshakes("sc", _BAD_HEAD)),
    Flood("sc: handshake, GET /health, leave", **handshakes("sc", _HEALTH)),
    Flood("sc: handshake, leave, default limits", **handshakes("sc"), arguments=_SC_DEFAULT_LIMITS),
    Flood("https: 3,000 heads held, then closed", held_heads("http"), arguments=_HTTPS),
    Flood("sc: 3,000 heads held, then closed", held_heads("sc")),
]


def _tls(authority_pem, chain):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.minimum_version = ssl.TLSVersion.TLSv1_3
    context.check_hostname = False
    context.load_verify_locations(cadata=authority_pem)
    context.load_cert_chain(chain)
    return context


def _heartbeats(port, authority_pem, chain, pipe):
    """The measuring device, in a process of its own: ("count", n) times n heartbeats, "run" times them until "stop"."""
    network = Network()
    try:
        device = Device(network, port, _tls(authority_pem, chain), vmac=MEASURING_VMAC).join()
        pipe.send("joined")
        while (command := pipe.recv()) != "end":
            samples = []
            while (command[0] == "count" and len(samples) < command[1]) or (command == "run" and not pipe.poll()):
                start = time.perf_counter()
                device.heartbeat()
                samples.append((time.perf_counter() - start) * 1000)
            if command == "run":
                pipe.recv()  # "stop"
            pipe.send(samples)
    finally:
        network.close()


class Heartbeats:
    """A joined device in a process of its own that times heartbeats on request."""

    def __init__(self, setting):
        identity = setting.authority.issue("measuring device")
        identity.tls_context(trusting=setting.authority)  # writes the file of its chain
        chain = setting.authority.folder / f"{identity.certificate.serial_number:x}.pem"
        self._pipe, theirs = multiprocessing.Pipe()
        arguments = (setting.hub.sc_port, setting.authority.certificate_pem.decode(), str(chain), theirs)
        self._process = multiprocessing.get_context("spawn").Process(target=_heartbeats, args=arguments, daemon=True)
        self._process.start()
        assert self._pipe.recv() == "joined"

    def count(self, samples):
        self._pipe.send(("count", samples))
        return self._pipe.recv()

    def during(self, work):
        self._pipe.send("run")
        try:
            work()
        finally:
            self._pipe.send("stop")
        return self._pipe.recv()

    def close(self):
        self._pipe.send("end")
        self._process.join(30)


def summary(samples):
    """Median, 99th percentile and maximum, in milliseconds."""
    ordered = sorted(samples)
    if not ordered:
        return math.nan, math.nan, math.nan
    return ordered[len(ordered) // 2], ordered[math.ceil(len(ordered) * 0.99) - 1], ordered[-1]


def measure(flood, count, samples):
    """The idle heartbeats, those during the flood, and the flood's duration."""
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        authority = Authority(folder / "authority")
        authority.issue("hub").install_as_hub(folder / "certs")
        # The first of an option given twice counts: the flood's own come first.
        arguments = [*flood.arguments, "--sc-rate-limit", "0", "--sc-rate-limit-total", "0"]
        hub = Hub(arguments, folder, config=flood.config)
        network = Network()
        try:
            hub.wait_until_started()
            hub.wait_for(LISTENING)
            setting = Setting(hub, authority, folder, network)
            if flood.prepare:
                flood.prepare(setting)
            heartbeats = Heartbeats(setting)
            try:
                idle = heartbeats.count(samples)
                start = time.monotonic()
                during = heartbeats.during(lambda: flood.run(setting, count))
                return idle, during, time.monotonic() - start
            finally:
                heartbeats.close()
        finally:
            network.close()
            hub.close()


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--count", type=int, default=1500, help="requests (or connections) in each flood")
    parser.add_argument("--samples", type=int, default=2000, help="heartbeats timed on the idle hub")
    parser.add_argument("--list", action="store_true", help="name the floods and end")
    parser.add_argument("floods", nargs="*", help="the floods to run (default: all)")
    options = parser.parse_args(arguments)
    table = {flood.name: flood for flood in FLOODS}
    if options.list:
        return print("\n".join(table))
    unknown = [name for name in options.floods if name not in table]
    if unknown:
        parser.error(f"no such flood: {', '.join(unknown)}")

    width = max(map(len, options.floods or table))
    print(f"{'flood':{width}} {'idle: median':>12} {'p99':>7} {'max':>7}  {'flood: median':>13} {'p99':>7} {'max':>7}"
          f" {'beats':>6} {'took s':>7}", flush=True)
    for name in options.floods or list(table):
        idle, during, took = measure(table[name], options.count, options.samples)
        figures = " ".join(f"{value:7.2f}" for value in summary(idle))
        flooded = " ".join(f"{value:7.2f}" for value in summary(during))
        print(f"{name:{width}}      {figures}        {flooded} {len(during):6} {took:7.2f}", flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
