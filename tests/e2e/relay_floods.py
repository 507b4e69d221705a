"""Measures what a flood costs another device: a joined device times its heartbeats alone, then while the flood runs.

    HUB_PROGRAM=build/release/Vornholt-BACnet-SC-Hub python3 tests/e2e/relay_floods.py [--count N] [flood ...]

For each flood it starts a hub of its own and joins a device that only sends Heartbeat-Requests and times each
Heartbeat-ACK, on its own connection and in a process of its own (so that the flood's Python does not hold it up). It
times `--samples` heartbeats on the idle hub, then times them for as long as the flood runs, and prints the median,
99th percentile and maximum of both, in milliseconds. `--list` names the floods. A flood that sends the measuring
device much as well, such as a burst of broadcasts, is timed by a device that holds what a small controller holds (a
receive buffer of 64 KB, and the frame that it reads): the library's client would take in all it is sent and answer
its own heartbeat only after that. The library's figures are printed beside it.

To add a flood, write a function `flood(setting, count)` that does `count` of its work against `setting.hub` and
returns once the hub has dealt with all of it, and add a row to FLOODS:

    Flood("name", flood, config="hub.conf text", arguments=("--option", "value"), prepare=function_of_setting)

`prepare(setting)` runs before the idle heartbeats, for a state that the flood needs, and `after=function_of_setting`
once the heartbeats are no longer timed; `with_joined(devices, flood)` gives both for a flood that runs while many
devices are joined. `Setting` gives the hub, the authority that issued every certificate, the hub's folder, and
`device()`, which joins another device. For a device's request to the hub's own device, `requests(apdu, ...)` makes the
flood: the APDUs, after their header 00 05 ii, are sent in turn, pipelined, `count` in all.
"""

import argparse
import base64
import contextlib
import functools
import math
import multiprocessing
import os
import resource
import socket
import selectors
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import bacnet_client as bacnet  # noqa: E402
from cryptography.hazmat.primitives import serialization  # noqa: E402
from bacnet_client import Client  # noqa: E402
from hub_process import LISTENING, Hub  # noqa: E402
from log_flood import KINDS, PASSWORD, _password, confirmed  # noqa: E402
from pki import PEM, Authority  # noqa: E402
from sc_device import BROADCAST, HELLO_OPTION, HUB_SUBPROTOCOL, Device, Function, Message, Network  # noqa: E402

# The hub's own device, its BACnet/SC Network Port and its Files.
GENERATE_CSR_FILE = "0F 0C 0E 00 00 02 1A 01 A1 3E 91 09 3F"
DISCARD_CHANGES = "0F 0C 0E 00 00 02 1A 01 A1 3E 91 01 3F"
ACTIVATE_CHANGES = "14 09 07"


def read_file(instance):
    return f"06 C4 02 80 00 {instance:02X} 0E 31 00 22 04 00 0F"


def read_file_size(instance):
    return f"0C 0C 02 80 00 {instance:02X} 19 2A"


# The measuring devices count their VMACs apart from the others, each in a process of its own.
MEASURING_VMAC = bytes.fromhex("02 FF FF FF FF FE")
CONTROLLER_VMAC = bytes.fromhex("02 FF FF FF FF FD")
# The receive buffer of a small controller's TCP stack, fixed: Linux would grow a loopback socket's to megabytes.
CONTROLLER_BUFFER = 64 * 1024

WRITE_FILE_1 = "07 C4 02 80 00 01 0E 31 00 65 03 61 62 63 0F"
# Of the Network Port, the status of every connection that the hub function holds, alone and among all of the port's
# properties.
READ_HUB_FUNCTION_CONNECTIONS = "0C 0C 0E 00 00 02 1B 40 00 11"
READ_ALL_OF_THE_NETWORK_PORT = "0E 0C 0E 00 00 02 1E 09 08 1F"


@dataclass
class Setting:
    hub: Hub
    authority: Authority
    folder: Path
    network: Network
    memory: tuple = ()  # the hub's resident memory in MB before a flood, and at its highest while it ran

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


def keys_one_after_another(setting, count):
    """New keys and requests, each asked for once the last is saved: meanwhile the hub connector dials as it must."""
    client = Client(setting.device())
    for _ in range(count):
        client.command(bacnet.GENERATE_CSR_FILE)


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


def _handshakes(port, chain, head, count, made, go, source="127.0.0.1", late=0.0):
    """One local client, in a process of its own: once `go` is set, a TLS handshake, `head` if any, and a close at
    once, again and again, until the clients together have made `count.value` connections, all from `source`; each
    first record `late` seconds after its connection."""
    context = _client_tls(chain)
    host = "::1" if ":" in source else "127.0.0.1"
    go.wait()
    while True:
        with made.get_lock():
            if made.value >= count.value:
                return
            made.value += 1
        try:
            raw = socket.create_connection((host, port), timeout=30, source_address=(source, 0))
            time.sleep(late)
            with raw, context.wrap_socket(raw) as tls:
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

    def __init__(self, port, head, clients, sources, late):
        self.port, self.head, self.clients, self.sources, self.late = port, head, clients, sources, late

    def prepare(self, setting):
        chain = _chain(setting, "leaving client") if self.port == "sc" else None
        number = setting.hub.sc_port if self.port == "sc" else setting.hub.http_port
        spawn = multiprocessing.get_context("spawn")
        self.count, self.made, self.go = spawn.Value("i", 0), spawn.Value("i", 0), spawn.Event()
        arguments = (number, chain, self.head, self.count, self.made, self.go)
        self.processes = [
            spawn.Process(target=_handshakes, args=(*arguments, self.sources[n % len(self.sources)], self.late))
            for n in range(self.clients)
        ]
        for process in self.processes:
            process.start()

    def flood(self, setting, count):
        self.count.value = count
        self.go.set()
        for process in self.processes:
            process.join()


def handshakes(port, head=b"", clients=6, sources=("127.0.0.1",), late=0.0):
    """The flood and its preparation: `clients` clients that make TLS connections and leave them at once, taking
    their source addresses from `sources` in turn, each sending its first record `late` seconds after connecting."""
    clients = _Clients(port, head, clients, sources, late)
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


def octet_heads_from(sources, rate=100, seconds=12):
    """Heads an octet at a time for `seconds`, from each of `sources` as many new connections a second as the web
    port's limit for one address lets in (`rate`): each adds an octet each round until the hub answers or closes it."""

    def flood(setting, count):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, len(sources) * rate * 12 + 256)), hard))
        clients, opened, most = {}, 0, count * len(sources)  # each with the octets it sends next
        before, most_held = resident_mb(setting.hub), 0
        start = time.monotonic()
        while (now := time.monotonic()) < start + seconds:
            while opened < min(most, (now - start) * rate * len(sources)):
                client = socket.socket()
                client.bind((sources[opened % len(sources)], 0))
                client.setblocking(False)
                client.connect_ex(("127.0.0.1", setting.hub.http_port))
                clients[client] = b"GET / HTTP/1.1\r\nX-A: "
                opened += 1
            for client, octets in list(clients.items()):
                try:
                    client.send(octets)
                    clients[client] = b"a"
                except BlockingIOError:
                    pass
                except OSError:  # closed by the hub
                    client.close()
                    del clients[client]
            time.sleep(0.001)
            if int(now - start) != int(time.monotonic() - start):
                most_held = max(most_held, resident_mb(setting.hub))
        print(f"  {opened} connections opened, {len(clients)} still open at the end; resident memory of the hub "
              f"{before:.1f} MB before, at most {most_held:.1f} MB while they came", flush=True)
        for client in clients:
            client.close()

    return flood


def _web_requests(setting, requests, clients, source=lambda client: "127.0.0.1"):
    """`requests` (method, path, body) sent by `clients` threads, each from the address that `source` gives it, on
    connections of their own; a 503, which says that the hub is busy with another, is sent again until it is answered
    otherwise. Gives the statuses of the answers, and keeps the hub's resident memory before and at its highest while
    they ran for `memory_after`."""
    import http.client
    import threading

    pending, statuses, lock, done = list(requests), [], threading.Lock(), threading.Event()
    busy = []  # the retry-after of each 503

    def client(number):
        while True:
            with lock:
                if not pending:
                    return
                method, path, body = pending.pop()
            while True:
                connection = http.client.HTTPConnection(
                    "127.0.0.1", setting.hub.http_port, timeout=60, source_address=(source(number), 0)
                )
                wait = 1  # within the 60 requests a minute that one address may send
                try:
                    connection.request(method, path, body, {"Authorization": "HubKey -"})
                    response = connection.getresponse()
                    status = response.status
                    with contextlib.suppress(TypeError, ValueError):
                        wait = max(wait, int(response.getheader("retry-after")))  # as the hub asks
                except OSError:
                    status = 0
                finally:
                    connection.close()
                if status not in (0, 503):
                    break
                if status == 503:
                    with lock:
                        busy.append(wait)
                time.sleep(wait)
            with lock:
                statuses.append(status)

    highest = before = resident_mb(setting.hub)

    def watch():
        nonlocal highest
        while not done.wait(0.05):
            highest = max(highest, resident_mb(setting.hub))

    watcher = threading.Thread(target=watch)
    watcher.start()
    threads = [threading.Thread(target=client, args=(number,)) for number in range(clients)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    done.set()
    watcher.join()
    setting.memory = (before, highest)
    waits = f", after {len(busy)} answers 503 that each said to wait {sorted(set(busy))} s" if busy else ""
    print(f"  answers {sorted(set(statuses))}{waits}", flush=True)
    return statuses


def memory_after(setting):
    """Once the flood has ended, and the heartbeats are no longer timed: the hub's resident memory 12 s later."""
    time.sleep(12)  # for the hub to give back what it freed
    before, highest = setting.memory
    print(f"  resident memory of the hub: {before:.1f} MB before, {highest:.1f} MB at most, "
          f"{resident_mb(setting.hub):.1f} MB 12 s after", flush=True)


def inspections(make_file, name, addresses, each, path="/api/inspect"):
    """`each` inspections of the file that `make_file` gives from each of `addresses` loopback addresses, within the
    limits of 20 a minute from one address and 60 in all, or installs of it to `path`; `count` is not used."""

    def flood(setting, count):
        requests = [("POST", f"{path}?name={name}", make_file())] * (addresses * each)
        _web_requests(setting, requests, clients=addresses, source=lambda client: f"127.0.0.{2 + client}")

    return flood


def open_descriptors(hub):
    return len(os.listdir(f"/proc/{hub.process.pid}/fd"))


def unfinished_handshakes(port, count=3000):
    """`count` connections to `port` ("http" or "sc") that each send a TLS client's first flight and never answer the
    hub's: all held at once, then closed. The hub takes them in turn, a few each pass, and closes each 10 s after it
    took it, so it never holds all of them: prints its resident memory and open descriptors before, 1 s and 9 s after
    the connections were made, 2 s after the first had to be closed, and once they had all gone."""

    def flood(setting, _):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, count + 1024)), hard))
        number = setting.hub.sc_port if port == "sc" else setting.hub.http_port
        context = _client_tls(None)
        figures = [(resident_mb(setting.hub), open_descriptors(setting.hub))]
        held = []
        try:
            for _ in range(count):
                raw = socket.create_connection(("127.0.0.1", number), timeout=30)
                raw.setblocking(False)
                tls = context.wrap_socket(raw, do_handshake_on_connect=False)
                with contextlib.suppress(ssl.SSLWantReadError):
                    tls.do_handshake()  # the first flight, and no more
                held.append(tls)
            for wait in (1, 8, 3):  # the first are closed 10 s after the hub took them
                time.sleep(wait)
                figures.append((resident_mb(setting.hub), open_descriptors(setting.hub)))
        finally:
            for tls in held:
                tls.close()
        time.sleep(12)  # for the hub to see every close, and to give back what it freed
        figures.append((resident_mb(setting.hub), open_descriptors(setting.hub)))
        (before, none), *held_figures, (after, left) = figures
        shown = ", ".join(
            f"{mb:.1f} MB with {more} more descriptors ({(mb - before) * 1024 / max(more, 1):.0f} KB each)"
            for mb, more in ((mb, descriptors - none) for mb, descriptors in held_figures)
        )
        print(f"  resident memory of the hub: {before:.1f} MB before; 1 s, 9 s and 12 s after the {len(held)} "
              f"connections were made {shown}; {after:.1f} MB and {left - none} more descriptors 12 s after they "
              "closed", flush=True)

    return flood


def key_updates(port, where="head", rounds=20000, kind="requested", octets=1):
    """A TLS client, in a process of its own, that starts a request head (`where` "head") or upgrades to a WebSocket
    ("websocket"), then `rounds` times asks for a key update, of its own keys or ("requested") of the hub's too, or
    ("none") for none, each followed by `octets` octets in a record of their own. Prints what the client saw."""

    def flood(setting, count):
        client = setting.folder / "key_update_storm"
        if not client.exists():
            source = Path(__file__).parent / "key_update_storm.c"
            subprocess.run(["cc", "-O2", "-o", client, source, "-lssl", "-lcrypto"], check=True)
        number = setting.hub.sc_port if port == "sc" else setting.hub.http_port
        chain = [_chain(setting, "updating client")] if port == "sc" else []
        words = [client, str(number), str(rounds), kind, str(octets), where, *chain]
        ran = subprocess.run(words, capture_output=True, text=True, timeout=120)
        print(f"  {ran.stdout.strip() or ran.stderr.strip() or f'the client ended with {ran.returncode}'}", flush=True)

    return flood


def hellos_an_octet_a_record(port, clients=20, records=131072):
    """`clients` TLS clients, one after another, each of which sends the header of a ClientHello of `records` octets
    and then the hello in records of one octet, as far as the hub reads them. Prints how many the hub closed."""

    def flood(setting, count):
        number = setting.hub.sc_port if port == "sc" else setting.hub.http_port
        hello = b"\x16\x03\x01\x00\x04\x01" + records.to_bytes(3, "big") + b"\x16\x03\x01\x00\x01\x03" * records
        closed = 0
        for _ in range(clients):
            with socket.create_connection(("127.0.0.1", number), timeout=30) as client:
                try:
                    client.sendall(hello)
                    while client.recv(65536):
                        pass
                    closed += 1
                except TimeoutError:
                    pass
                except OSError:  # reset while the rest was still coming
                    closed += 1
        print(f"  the hub closed {closed} of {clients}", flush=True)

    return flood


@functools.cache
def _primary_hub():
    """The primary hub of a hub started for `primary_hub_tickets`: it listens before that hub starts, so that the hub
    connector's first dial waits for the flood rather than the connector's next attempt."""
    return socket.create_server(("127.0.0.1", 0))


def _dialling_the_primary_hub():
    return "--sc-hub-uri", f"wss://127.0.0.1:{_primary_hub().getsockname()[1]}/"


def _tickets_at_once(tls, connection, lasted):
    """Does the handshake in memory, so that what it makes, the tickets after it with it, leaves in one go; then notes
    how long the hub kept the connection."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    session = tls.wrap_bio(incoming, outgoing, server_side=True)
    while True:
        try:
            session.do_handshake()
            break
        except ssl.SSLWantReadError:
            connection.sendall(outgoing.read())
            if not (received := connection.recv(65536)):
                return
            incoming.write(received)
    start = time.monotonic()
    try:
        connection.sendall(outgoing.read())
        while connection.recv(65536):
            pass
    finally:
        lasted.append(f"{time.monotonic() - start:.2f} s")


def primary_hub_tickets(rounds=20000, dials=3):
    """The primary hub that the hub connector dials (`--sc-hub-uri`), which sends `rounds` session tickets (RFC 8446,
    4.6.1) together as each of `dials` handshakes ends: OpenSSL copies the session for each that it reads. It never
    answers the upgrade request. Prints how long the hub kept each connection after its tickets."""

    def flood(setting, count):
        tls = setting.authority.issue("primary hub").tls_context(server=True, trusting=setting.authority)
        tls.num_tickets = rounds
        lasted = []
        _primary_hub().settimeout(120)
        for _ in range(dials):
            connection, _ = _primary_hub().accept()
            with connection:
                connection.settimeout(60)
                with contextlib.suppress(OSError):
                    _tickets_at_once(tls, connection, lasted)
        print(f"  the hub kept each connection for {', '.join(lasted)} after its tickets", flush=True)

    return flood


def _large_pem():
    """4 MB of certificates."""
    with tempfile.TemporaryDirectory() as folder:
        pem = Authority(Path(folder)).issue("inspected device").certificate_pem
    return pem * (4_000_000 // len(pem))


def _revocation_list_of(authority, folder, entries):
    """A CA's list of `entries` revoked certificates, in PEM, made by openssl from a record of its own."""
    folder.mkdir()
    (folder / "ca.pem").write_bytes(authority.certificate_pem)
    key = authority.key.private_bytes(PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption())
    (folder / "ca-key.pem").write_bytes(key)
    with open(folder / "index.txt", "w") as record:
        for serial in range(1, entries + 1):
            record.write(f"R\t491231235959Z\t250101000000Z\t{serial:06X}\tunknown\t/CN=device {serial}\n")
    (folder / "crlnumber").write_text("01\n")
    (folder / "ca.cnf").write_text("[ca]\ndefault_ca = own\n[own]\ndatabase = index.txt\ncrlnumber = crlnumber\n"
                                   "default_md = sha256\ndefault_crl_days = 30\ncertificate = ca.pem\n"
                                   "private_key = ca-key.pem\n")
    subprocess.run(["openssl", "ca", "-config", "ca.cnf", "-gencrl", "-out", "list.pem"], cwd=folder, check=True,
                   capture_output=True)
    return (folder / "list.pem").read_bytes()


def unread_revocation_list(entries=200000):
    """A large list saved in the certificate folder under its CA's own name, which the hub finds and does not read."""

    def prepare(setting):
        listed = _revocation_list_of(setting.authority, setting.folder / "ca", entries)
        (setting.folder / "certs" / "ca-crl.pem").write_bytes(listed)
        setting.hub.wait_for("ca-crl.pem holds a revocation list")

    def flood(setting, count):
        time.sleep(count / 100)  # the folder is looked at every 5 s

    return {"run": flood, "prepare": prepare}


def polled_with_large_list(entries=200000):
    """The Status page's answer asked for once a second while the hub uses a large revocation list."""

    def prepare(setting):
        listed = _revocation_list_of(setting.authority, setting.folder / "ca", entries)
        mark = len(setting.hub.output)
        (setting.folder / "certs" / "issuer-crl.pem").write_bytes(listed)
        setting.hub.wait_for("reloading certificates", since=mark)
        setting.hub.wait_for(LISTENING, since=setting.hub.output.index("reloading certificates", mark))
        status(setting)  # the first judges the new list

    def status(setting):
        with socket.create_connection(("127.0.0.1", setting.hub.http_port), timeout=30) as client:
            client.sendall(b"GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            while client.recv(65536):
                pass

    def flood(setting, count):
        for _ in range(count // 100):
            status(setting)
            time.sleep(1)

    return {"run": flood, "prepare": prepare}


def _zip_bomb():
    """Some 16 KB of zip that unpack to 16 MB."""
    import io
    import zipfile

    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        archive.writestr("cert1/issuer/iss-1.pem", bytes(16_000_000))
    return packed.getvalue()


def _gets(port, path, count, made, answers):
    """One client, in a process of its own, that asks for `path` again as soon as it is answered, on the same
    connection while the hub keeps it open, until the clients together have sent `count`; puts on `answers` how many
    of each status it was given, and the octets of the longest answer."""
    import collections
    import http.client

    statuses, longest = collections.Counter(), 0
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    while True:
        with made.get_lock():
            if made.value >= count:
                break
            made.value += 1
        try:
            connection.request("GET", path, headers={"Host": "127.0.0.1"})
            response = connection.getresponse()
            longest = max(longest, len(response.read()))
            statuses[response.status] += 1
        except (OSError, http.client.HTTPException) as error:
            statuses[type(error).__name__] += 1
            connection.close()  # opened again by the next request
    answers.put((dict(statuses), longest))


def _hold_joined(port, authority_pem, chain, devices, first_vmac, pipe):
    """`devices` joined devices, in a process of their own, held until told to end: "reset" ends each connection with a
    TCP reset, anything else with a FIN. Neither sends a WebSocket close or a TLS close_notify first, as when a device
    loses power or its switch restarts."""
    tls = _tls(authority_pem, chain)
    joined = [_RawDevice(port, tls, (first_vmac + number).to_bytes(6, "big")) for number in range(devices)]
    pipe.send("joined")
    how = pipe.recv()
    for device in joined:
        if how == "reset":
            device.tls.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        device.tls.close()
    pipe.send("closed")


class _Joined:
    """`devices` devices that join before the idle heartbeats, from processes of `per_process` each, and stay joined
    while the flood runs: what the hub answers of its devices grows with their number."""

    def __init__(self, devices, per_process=250):
        self.devices, self.per_process = devices, per_process
        self.pipes, self.processes = [], []

    def prepare(self, setting):
        if not self.devices:
            return
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, self.per_process + 256)), hard))
        identity = setting.authority.issue("joined device")
        identity.tls_context(trusting=setting.authority)  # writes the file of its chain
        chain = str(setting.authority.folder / f"{identity.certificate.serial_number:x}.pem")
        spawn = multiprocessing.get_context("spawn")
        for first in range(0, self.devices, self.per_process):
            ours, theirs = multiprocessing.Pipe()
            arguments = (setting.hub.sc_port, setting.authority.certificate_pem.decode(), chain,
                         min(self.per_process, self.devices - first), 0x06_00_00_00_00_01 + first, theirs)
            self.processes.append(spawn.Process(target=_hold_joined, args=arguments, daemon=True))
            self.processes[-1].start()
            self.pipes.append(ours)
        for pipe in self.pipes:
            assert pipe.recv() == "joined"

    def release(self, setting, how="end"):
        for pipe in self.pipes:
            pipe.send(how)
        for pipe in self.pipes:
            assert pipe.recv() == "closed"
        for process in self.processes:
            process.join(30)
        self.pipes, self.processes = [], []


def joined_close_at_once(devices, how):
    """`devices` joined devices close at once, with a FIN or ("reset") a TCP reset; the heartbeats are timed for the
    next 3 s, while the hub lets them go."""
    joined = _Joined(devices)

    def flood(setting, count):
        joined.release(setting, how)
        time.sleep(3)

    return {"run": flood, "prepare": joined.prepare}


class _Polled:
    """`count` GETs of `path` by `clients` clients, each in a process of its own, that ask again as soon as they are
    answered, while `joined` other devices are joined."""

    def __init__(self, path, clients, joined):
        self.path, self.clients, self.joined = path, clients, _Joined(joined)

    def flood(self, setting, count):
        spawn = multiprocessing.get_context("spawn")
        made, answers = spawn.Value("i", 0), spawn.Queue()
        processes = [
            spawn.Process(target=_gets, args=(setting.hub.http_port, self.path, count, made, answers))
            for _ in range(self.clients)
        ]
        for process in processes:
            process.start()
        statuses, longest = {}, 0
        for _ in processes:
            theirs, their_longest = answers.get()
            longest = max(longest, their_longest)
            for status, times in theirs.items():
                statuses[status] = statuses.get(status, 0) + times
        for process in processes:
            process.join()
        print(f"  answers {dict(sorted(statuses.items(), key=str))}, the longest {longest / 1000:.0f} KB", flush=True)


def with_joined(devices, flood):
    """`flood` with `devices` devices joined before the idle heartbeats, and held until they are no longer timed."""
    joined = _Joined(devices)
    return {"run": flood, "prepare": joined.prepare, "after": joined.release}


def polled(path, clients=6, joined=0):
    """The flood, its preparation and its end: `count` GETs of `path` by `clients` clients that ask again as soon as
    they are answered, with `joined` devices joined."""
    polls = _Polled(path, clients, joined)
    return {"run": polls.flood, "prepare": polls.joined.prepare, "after": polls.joined.release}


class _RawDevice:
    """A joined device on a TLS socket of its own, as a small controller is: it writes frames in batches and reads them
    one at a time, as they come, from a socket whose receive buffer is `receive_buffer` octets when given."""

    def __init__(self, port, tls, vmac, receive_buffer=None):
        raw = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:  # before the connection, so that the window it offers fits the buffer
            raw.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        raw.settimeout(120)
        raw.connect(("127.0.0.1", port))
        self.tls = tls.wrap_socket(raw)
        self.close_frame = "none"  # the code and reason of the hub's close frame, once read
        key = base64.b64encode(os.urandom(16)).decode()
        self.tls.sendall(
            f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
            f"Sec-WebSocket-Protocol: {HUB_SUBPROTOCOL}\r\n\r\n".encode()
        )
        head = b""
        while not head.endswith(b"\r\n\r\n"):  # an octet at a time, so that no frame is read with it
            head += self._exactly(1)
        assert b" 101 " in head.split(b"\r\n")[0], head
        payload = vmac + uuid.uuid4().bytes + struct.pack(">HH", 1600, 1497)
        self.write([Message(Function.CONNECT_REQUEST, 1, payload, destination_options=HELLO_OPTION).encode()])
        while (answer := self.read()).function != Function.CONNECT_ACCEPT:
            pass
        self.hub_vmac = answer.payload[:6]

    @staticmethod
    def frame(message, first=0x82):
        """A WebSocket frame, by default a whole binary message, masked with a key of zeros (RFC 6455, 5.3)."""
        short = len(message) < 126
        length = bytes([0x80 | len(message)]) if short else bytes([0x80 | 126]) + struct.pack(">H", len(message))
        return bytes([first]) + length + bytes(4) + message

    def write(self, messages):
        self.tls.sendall(b"".join(map(self.frame, messages)))

    def _exactly(self, count):
        octets = b""
        while len(octets) < count:
            if not (more := self.tls.recv(count - len(octets))):
                raise ConnectionError("the hub closed the connection")
            octets += more
        return octets

    def read_frame(self):
        """The opcode and payload of the next frame: the hub's are unmasked, and never fragmented here."""
        header = self._exactly(2)
        length = header[1] & 0x7F
        if length >= 126:
            length = int.from_bytes(self._exactly(2 if length == 126 else 8), "big")
        return header[0] & 0x0F, self._exactly(length)

    def read(self):
        return Message.decode(self.read_frame()[1])


WHO_IS = bytes.fromhex("01 00 10 08")  # a local broadcast of an unconfirmed Who-Is, for every device


def _frames_as_they_come(waiting, seconds, pace=None):
    """The (device, opcode, payload) of each frame that the devices in the set `waiting` are sent, one at a time from
    each as it comes, for at most `seconds`, and at most one each `pace` seconds when given; the opcode is None when a
    connection ends without a close frame. The caller takes a device out of the set once it has all it waits for."""
    selector = selectors.DefaultSelector()
    for device in waiting:
        device.tls.setblocking(False)
        selector.register(device.tls, selectors.EVENT_READ, device)
    deadline = time.monotonic() + seconds
    while waiting and time.monotonic() < deadline:
        ready = [device for device in waiting if device.tls.pending()]
        ready += [key.data for key, _ in selector.select(0 if ready else 1) if key.data in waiting]
        for device in set(ready):
            try:
                device.tls.setblocking(True)
                opcode, payload = device.read_frame()
            except (ssl.SSLWantReadError, BlockingIOError):
                continue
            except OSError:
                opcode, payload = None, b""
            finally:
                with contextlib.suppress(OSError):
                    device.tls.setblocking(False)
            yield device, opcode, payload
        if pace:
            time.sleep(pace)


def _receivers(port, authority_pem, chain, devices, expected, first_vmac, pipe):
    """`devices` joined devices, in a process of their own, that read one frame at a time from each as it comes, and
    report how many of the storm's Who-Is each got, and how many came out of order."""
    tls = _tls(authority_pem, chain)
    joined = [_RawDevice(port, tls, (first_vmac + number).to_bytes(6, "big")) for number in range(devices)]
    pipe.send("joined")
    counts = {device: [0, 0] for device in joined}  # Who-Is seen, out of order
    waiting = set(joined)
    for device, opcode, payload in _frames_as_they_come(waiting, 300):
        if opcode is None:
            waiting.discard(device)
        elif (message := Message.decode(payload)).payload == WHO_IS:
            seen = counts[device]
            seen[1] += message.message_id != (seen[0] + 1) % 0x10000
            seen[0] += 1
            if seen[0] == expected:
                waiting.discard(device)
    pipe.send(list(counts.values()))


def _joiners(port, authority_pem, chain, devices, first_vmac, go, pipe):
    """`devices` devices, in a process of their own, that join at once when `go` is set, each on a thread of its own;
    report when each had its Connect-Accept, and how many failed."""
    tls = _tls(authority_pem, chain)
    joined, failed = [], []

    def join(number):
        try:
            device = _RawDevice(port, tls, (first_vmac + number).to_bytes(6, "big"))
            joined.append((time.monotonic(), device))
        except OSError as error:
            failed.append(error)

    go.wait()
    threads = [threading.Thread(target=join, args=(number,)) for number in range(devices)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    pipe.send(([when for when, _ in joined], len(failed)))
    pipe.recv()  # held joined until the count is taken


class _Rejoin:
    """`devices` devices join at once, as after an outage, from processes of `per_process` each; prints how many joined
    a second."""

    def __init__(self, devices, per_process=25):
        self.devices, self.per_process = devices, per_process

    def prepare(self, setting):
        identity = setting.authority.issue("rejoining device")
        identity.tls_context(trusting=setting.authority)  # writes the file of its chain
        chain = str(setting.authority.folder / f"{identity.certificate.serial_number:x}.pem")
        spawn = multiprocessing.get_context("spawn")
        self.go, self.pipes, self.processes = spawn.Event(), [], []
        for first in range(0, self.devices, self.per_process):
            ours, theirs = multiprocessing.Pipe()
            arguments = (setting.hub.sc_port, setting.authority.certificate_pem.decode(), chain,
                         min(self.per_process, self.devices - first), 0x05_00_00_00_00_01 + first, self.go, theirs)
            self.processes.append(spawn.Process(target=_joiners, args=arguments, daemon=True))
            self.processes[-1].start()
            self.pipes.append(ours)
        time.sleep(3)  # for the processes to start

    def flood(self, setting, count):
        start = time.monotonic()
        self.go.set()
        joined, failed = [], 0
        for pipe in self.pipes:
            times, failures = pipe.recv()
            joined += times
            failed += failures
        for pipe in self.pipes:
            pipe.send("end")
        for process in self.processes:
            process.join(30)
        took = max(joined) - start if joined else math.nan
        print(f"  {len(joined)} of {self.devices} joined in {took:.2f} s ({len(joined) / took:.0f} a second), "
              f"{failed} failed", flush=True)


def rejoin(devices):
    again = _Rejoin(devices)
    return {"run": again.flood, "prepare": again.prepare}


def _join_again(port, authority_pem, chain, joins, vmac, pipe):
    """A device, in a process of its own, that joins `joins` times with one VMAC and a new UUID each time, and closes
    each connection before the next; reports the joins made."""
    tls = _tls(authority_pem, chain)
    made = 0
    for _ in range(joins):
        with contextlib.suppress(OSError):
            _RawDevice(port, tls, vmac).tls.close()
            made += 1
    pipe.send(made)


def joins_one_after_another(joiners=6):
    """`count` joins in all, from `joiners` devices that each join again as soon as their last join has been
    accepted, as devices that restart in a loop do; prints how many joined a second."""

    def flood(setting, count):
        identity = setting.authority.issue("joining device")
        identity.tls_context(trusting=setting.authority)  # writes the file of its chain
        chain = str(setting.authority.folder / f"{identity.certificate.serial_number:x}.pem")
        spawn = multiprocessing.get_context("spawn")
        pipes, processes = [], []
        start = time.monotonic()
        for number in range(joiners):
            ours, theirs = multiprocessing.Pipe()
            arguments = (setting.hub.sc_port, setting.authority.certificate_pem.decode(), chain,
                         count // joiners, (0x06_00_00_00_00_01 + number).to_bytes(6, "big"), theirs)
            processes.append(spawn.Process(target=_join_again, args=arguments, daemon=True))
            processes[-1].start()
            pipes.append(ours)
        made = sum(pipe.recv() for pipe in pipes)
        took = time.monotonic() - start
        for process in processes:
            process.join(30)
        print(f"  {made} joins in {took:.2f} s ({made / took:.0f} a second)", flush=True)

    return flood


class _Storm:
    """One device pipelines `broadcasts` Who-Is to everyone, `per_write` a write, while `receivers` other devices are
    joined and read them frame by frame; it ends once each has got all of them. Meanwhile a web client, in a process of
    its own, asks for /health on a new connection every 50 ms. Prints what the receivers got and how long /health took. The devices
    join before the idle heartbeats.

    The measuring device is joined too, and gets every broadcast: its answer leaves behind those that were sent to it
    before, and waits for it to read them. So the row is timed by a device that holds what a small controller holds;
    the library's client beside it, which takes in all that it is sent, shows how far a device that reads in Python
    falls behind the storm, and the web port's answer shows the main loop's turns."""

    def __init__(self, receivers, broadcasts, per_write=500, per_process=25):
        self.receivers, self.broadcasts = receivers, broadcasts
        self.per_write, self.per_process = per_write, per_process

    def prepare(self, setting):
        identity = setting.authority.issue("storm device")
        identity.tls_context(trusting=setting.authority)  # writes the file of its chain
        chain = str(setting.authority.folder / f"{identity.certificate.serial_number:x}.pem")
        authority_pem = setting.authority.certificate_pem.decode()
        spawn = multiprocessing.get_context("spawn")
        self.pipes, self.processes = [], []
        for first in range(0, self.receivers, self.per_process):
            ours, theirs = multiprocessing.Pipe()
            devices = min(self.per_process, self.receivers - first)
            first_vmac = 0x03_00_00_00_00_01 + first
            arguments = (setting.hub.sc_port, authority_pem, chain, devices, self.broadcasts, first_vmac, theirs)
            self.processes.append(spawn.Process(target=_receivers, args=arguments, daemon=True))
            self.processes[-1].start()
            self.pipes.append(ours)
        for pipe in self.pipes:
            assert pipe.recv() == "joined"
        self.sender = _RawDevice(setting.hub.sc_port, _tls(authority_pem, chain), bytes.fromhex("04 00 00 00 00 01"))

    def flood(self, setting, count):
        done = threading.Event()
        threading.Thread(target=_drain, args=(self.sender, done), daemon=True).start()
        prober = HealthProbe(setting.hub.http_port)
        frames = [Message(Function.ENCAPSULATED_NPDU, n % 0x10000, WHO_IS, destination=BROADCAST).encode()
                  for n in range(1, self.broadcasts + 1)]
        for start in range(0, len(frames), self.per_write):
            self.sender.write(frames[start : start + self.per_write])
        got = [counts for pipe in self.pipes for counts in pipe.recv()]
        done.set()
        health = prober.stop()
        for process in self.processes:
            process.join(30)
        whole = sum(seen == self.broadcasts for seen, _ in got)
        disordered = sum(out_of_order for _, out_of_order in got)
        median, p99, most = summary(health)
        print(f"  {whole} of {len(got)} receivers got all {self.broadcasts} broadcasts, {disordered} out of order; "
              f"GET /health on a new connection: {median:.1f} ms median, {p99:.1f} ms p99, {most:.1f} ms at most "
              f"({len(health)} asked)", flush=True)


def broadcast_storm(receivers, broadcasts):
    storm = _Storm(receivers, broadcasts)
    return {"run": storm.flood, "prepare": storm.prepare}


# An UnconfirmedPrivateTransfer that no device takes up, of 1,000 octets with its NPDU header: a broadcast that asks
# for no answer, which a hub may drop for a device that reads more slowly than it is sent.
_PRIVATE_TRANSFER = bytes.fromhex("01 00 10 04 09 63 19 01 2E 65 FE 03 D0") + bytes(976) + bytes.fromhex("2F")
_LAST_WORD = bytes.fromhex("01 00 10 04 09 63 19 02")  # sent to each receiver alone, once the burst is out


def _burst_receivers(port, authority_pem, chain, devices, first_vmac, pace, pipe):
    """`devices` joined devices, in a process of their own, that read one frame at a time as it comes, at most one
    each `pace` seconds when given, or ("never") not at all until told to; each reads until the unicast that the
    sender sends it after the burst, or the hub ends its connection. Reports, for each, the broadcasts it got, whether
    it got its unicast, and how its connection ended ("joined" when it did not)."""
    tls = _tls(authority_pem, chain)
    joined = [_RawDevice(port, tls, (first_vmac + number).to_bytes(6, "big")) for number in range(devices)]
    pipe.send("joined")
    if pace == "never":
        pipe.recv()  # "read"
        pace = None
    results = {device: [0, False, "joined"] for device in joined}
    waiting = set(joined)
    for device, opcode, payload in _frames_as_they_come(waiting, 240, pace):
        result = results[device]
        if opcode in (None, 0x08):
            code = int.from_bytes(payload[:2], "big")
            result[2] = "dropped: no close frame" if opcode is None else f"closed {code} {payload[2:].decode()!r}"
            waiting.discard(device)
            continue
        message = Message.decode(payload)
        result[0] += message.payload == _PRIVATE_TRANSFER
        if message.payload == _LAST_WORD:
            result[1] = True
            waiting.discard(device)
    pipe.send(list(results.values()))


class _SlowReceivers:
    """One device writes `broadcasts` broadcasts of 1,000 octets, `per_write` a write, while `readers` devices that read
    frame by frame, one that reads 200 frames a second and one that does not read at all are joined; then it sends each
    of them a unicast. The hub may leave out broadcasts for those that read more slowly than it is sent, but none may
    lose its connection or its unicast: the one that does not read starts to read once the rest have their unicasts.
    Prints what each kind got and how its connection ended."""

    def __init__(self, readers, broadcasts, per_write=100):
        self.readers, self.broadcasts, self.per_write = readers, broadcasts, per_write

    def prepare(self, setting):
        chain, authority_pem = _chain(setting, "burst device"), setting.authority.certificate_pem.decode()
        spawn = multiprocessing.get_context("spawn")
        self.kinds = {}  # kind: (pipe, process, VMACs)
        first = 0x07_00_00_00_00_01
        kinds = (("readers", self.readers, None), ("200 a second", 1, 0.005), ("not reading", 1, "never"))
        for kind, devices, pace in kinds:
            ours, theirs = multiprocessing.Pipe()
            arguments = (setting.hub.sc_port, authority_pem, chain, devices, first, pace, theirs)
            process = spawn.Process(target=_burst_receivers, args=arguments, daemon=True)
            process.start()
            self.kinds[kind] = ours, process, [(first + number).to_bytes(6, "big") for number in range(devices)]
            first += 0x100
        for pipe, _, _ in self.kinds.values():
            assert pipe.recv() == "joined"
        self.sender = _RawDevice(setting.hub.sc_port, _tls(authority_pem, chain), bytes.fromhex("04 00 00 00 00 02"))

    def flood(self, setting, count):
        done = threading.Event()
        threading.Thread(target=_drain, args=(self.sender, done), daemon=True).start()
        frames = [Message(Function.ENCAPSULATED_NPDU, n % 0x10000, _PRIVATE_TRANSFER, destination=BROADCAST).encode()
                  for n in range(1, self.broadcasts + 1)]
        with contextlib.suppress(OSError):
            for start in range(0, len(frames), self.per_write):
                self.sender.write(frames[start : start + self.per_write])
            self.sender.write([Message(Function.ENCAPSULATED_NPDU, 1, _LAST_WORD, destination=vmac).encode()
                               for _, _, vmacs in self.kinds.values() for vmac in vmacs])
        results = {kind: pipe.recv() for kind, (pipe, _, _) in self.kinds.items() if kind != "not reading"}
        pipe = self.kinds["not reading"][0]
        pipe.send("read")
        results["not reading"] = pipe.recv()
        done.set()
        for _, process, _ in self.kinds.values():
            process.join(30)
        for kind, got in results.items():
            joined = sum(end == "joined" for _, _, end in got)
            unicasts = sum(last for _, last, _ in got)
            counts = sorted(broadcasts for broadcasts, _, _ in got)
            ends = sorted({end for _, _, end in got} - {"joined"})
            print(f"  {kind}: {joined} of {len(got)} kept their connection and {unicasts} got their unicast; "
                  f"{counts[0]}-{counts[-1]} of {self.broadcasts} broadcasts{'; ' if ends else ''}{', '.join(ends)}",
                  flush=True)


def slow_receivers(readers, broadcasts):
    burst = _SlowReceivers(readers, broadcasts)
    return {"run": burst.flood, "prepare": burst.prepare}


class _Flooders:
    """`devices` joined devices each write `frames` Heartbeat-Requests at once, `rounds` times, and read the ACKs; the
    hub reads each burst whole before it stops reading the device, so together they can fill the receive queue in one
    pass. After each round's bursts a light device sends one heartbeat, and must keep its connection, as must the
    measuring device. Prints how many flooders kept theirs, how the others ended, and what the light device got."""

    def __init__(self, devices, frames, rounds=100):
        self.devices, self.frames, self.rounds = devices, frames, rounds

    def prepare(self, setting):
        tls = _tls(setting.authority.certificate_pem.decode(), _chain(setting, "flooding device"))
        self.joined = [_RawDevice(setting.hub.sc_port, tls, (0x08_00_00_00_00_01 + number).to_bytes(6, "big"))
                       for number in range(self.devices)]
        self.light = _RawDevice(setting.hub.sc_port, tls, bytes.fromhex("08 00 00 00 01 00"))
        self.burst = b"".join(_RawDevice.frame(Message(Function.HEARTBEAT_REQUEST, n, b"").encode())
                              for n in range(1, self.frames + 1))

    def flood(self, setting, count):
        ends, light, answered = {}, "kept its connection", 0
        for _ in range(self.rounds):
            live = [device for device in self.joined if device not in ends]
            for device in live:
                with contextlib.suppress(OSError):
                    device.tls.sendall(self.burst)
            with contextlib.suppress(OSError):
                self.light.write([Message(Function.HEARTBEAT_REQUEST, 1, b"").encode()])
            for device in live:
                try:
                    for _ in range(self.frames):
                        opcode, payload = device.read_frame()
                        if opcode == 0x08:
                            ends[device] = f"closed {int.from_bytes(payload[:2], 'big')} {payload[2:].decode()!r}"
                            break
                except OSError:
                    ends[device] = "dropped: no close frame"
            if light == "kept its connection":
                try:
                    opcode, payload = self.light.read_frame()
                    if opcode == 0x08:
                        light = f"closed {int.from_bytes(payload[:2], 'big')} {payload[2:].decode()!r}"
                    answered += opcode != 0x08
                except OSError:
                    light = "dropped: no close frame"
        for device in [*self.joined, self.light]:
            with contextlib.suppress(OSError):
                device.tls.close()
        print(f"  {self.devices - len(ends)} of {self.devices} flooders kept their connection; "
              f"{', '.join(sorted(set(ends.values()))) or 'none closed'}; the light device {light}, "
              f"{answered} of {self.rounds} heartbeats answered", flush=True)


def _row(flood):
    """The arguments of a row for a flood that has a `prepare` and a `flood`."""
    return {"run": flood.flood, "prepare": flood.prepare}


def endless_message(setting, count, fragments=20000, octets=1000):
    """A joined device sends a binary message in `fragments` fragments of `octets` each, and never its last; prints how
    far it got before the hub closed the connection, and with what code."""
    authority_pem = setting.authority.certificate_pem.decode()
    tls = _tls(authority_pem, _chain(setting, "endless sender"))
    device = _RawDevice(setting.hub.sc_port, tls, bytes.fromhex("05 00 00 00 00 01"))
    threading.Thread(target=_drain, args=(device, threading.Event()), daemon=True).start()
    first, more = (_RawDevice.frame(bytes(octets), first=opcode) for opcode in (0x02, 0x00))  # binary, continuation
    pieces = [first] + [more] * (fragments - 1)
    sent = 0
    with contextlib.suppress(OSError):
        for start in range(0, fragments, 100):
            device.tls.sendall(b"".join(pieces[start : start + 100]))
            sent += len(pieces[start : start + 100])
    deadline = time.monotonic() + 10
    while device.close_frame == "none" and time.monotonic() < deadline:
        time.sleep(0.01)
    print(f"  the device wrote {sent * octets / 1e6:.1f} MB in {sent} fragments before it saw the hub's close: "
          f"{device.close_frame}", flush=True)


def _drain(device, done):
    """Reads and drops what the hub sends a device, so that its answers never fill the socket."""
    with contextlib.suppress(OSError):
        while not done.is_set():
            opcode, payload = device.read_frame()
            if opcode == 0x08:
                device.close_frame = f"{int.from_bytes(payload[:2], 'big')} {payload[2:].decode()!r}"
                return


def _probe_health(port, pipe):
    """Times GET /health on a new connection every 50 ms until told to stop, then sends the times."""
    samples = []
    while not pipe.poll():
        start = time.perf_counter()
        with socket.create_connection(("127.0.0.1", port), timeout=30) as client:
            client.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            while client.recv(65536):
                pass
        samples.append((time.perf_counter() - start) * 1000)
        time.sleep(0.05)
    pipe.send(samples)


class HealthProbe:
    """Times GET /health from a process of its own, so that what the flood's own Python does, on threads that write
    and read the flood, does not show in the times."""

    def __init__(self, port):
        self._pipe, theirs = multiprocessing.Pipe()
        self._process = multiprocessing.get_context("spawn").Process(target=_probe_health, args=(port, theirs),
                                                                     daemon=True)
        self._process.start()

    def stop(self):
        """The times in milliseconds."""
        self._pipe.send("stop")
        samples = self._pipe.recv()
        self._process.join(30)
        return samples


@dataclass
class Flood:
    name: str
    run: object  # flood(setting, count)
    config: str = ""
    arguments: tuple = ()  # or a function that gives them, made as the hub starts
    prepare: object = None  # prepare(setting)
    after: object = None  # after(setting), once the heartbeats are no longer timed
    # The heartbeats are timed by a device that holds what a small controller holds (`_controller_heartbeats`), for a
    # flood that sends the measuring device much too: the library's client takes in all that comes, into a queue of
    # its own and a socket buffer that Linux grows to megabytes, so its answer waits behind what it took in, not
    # behind the hub. That device's figures are printed as well.
    controller: bool = False


_WITH_PASSWORD = f"dcc-password = {PASSWORD}\n"
_WEB_UNLIMITED = ("--http-rate-limit", "0", "--http-rate-limit-total", "0")
_HTTPS = ("--http-tls", *_WEB_UNLIMITED)
_SC_DEFAULT_LIMITS = ("--sc-rate-limit", "10", "--sc-rate-limit-total", "50")
_BAD_HEAD = b"GET / HTTP/1.1\r\n\r\n"  # no Host: 400
_MANY_DEVICES = ("--sc-max-hub-connections", "256")
_HEALTH = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
FLOODS = [
    Flood("generate-csr-file", requests(GENERATE_CSR_FILE)),
    # A hub that it cannot reach: the connector dials again and again, now and then while a key is being saved.
    Flood("generate-csr-file once saved, again, while dialling", keys_one_after_another,
          arguments=("--sc-hub-uri", "wss://127.0.0.1:1/")),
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
    # Their first records come together, long after their connections were taken.
    Flood("sc: 24 clients whose first records come 20 ms late", **handshakes("sc", clients=24, late=0.02)),
    Flood("https: 3,000 heads held, then closed", held_heads("http"), arguments=_HTTPS),
    Flood("sc: 3,000 heads held, then closed", held_heads("sc")),
    # Many sources, each within its own limits: the loop's share of each pass must not grow with their number.
    Flood("web heads an octet at a time from 1 address, default limits", octet_heads_from(["127.0.0.1"])),
    Flood("web heads an octet at a time from 3 addresses, default limits",
          octet_heads_from(["127.0.0.1", "127.0.0.2", "127.0.0.3"])),
    Flood("https: handshake, leave, from 6 addresses, default limits",
          **handshakes("http", sources=[f"127.0.0.{n}" for n in range(2, 8)]), arguments=("--http-tls",)),
    Flood("https: handshake, leave, from ::1, default limits", **handshakes("http", sources=["::1"]),
          arguments=("--http-tls", "--http-bind", "::1")),
    Flood("https: 3,000 handshakes unfinished, then closed", unfinished_handshakes("http"), arguments=_HTTPS),
    Flood("sc: 3,000 handshakes unfinished, then closed", unfinished_handshakes("sc")),
    # A client that asks for a key update before each octet that it sends: each costs the hub new keys, and a
    # requested one an update of its own.
    Flood("https: head, then 20,000 key updates requested", key_updates("http"), arguments=_HTTPS),
    Flood("https: head, then 20,000 key updates not requested", key_updates("http", kind="unrequested"),
          arguments=_HTTPS),
    Flood("https: head in records of one octet", key_updates("http", kind="none"), arguments=_HTTPS),
    Flood("sc: head, then 20,000 key updates requested", key_updates("sc")),
    Flood("sc: head in records of one octet", key_updates("sc", kind="none")),
    Flood("sc: WebSocket, then 20,000 key updates requested", key_updates("sc", "websocket")),
    Flood("sc: WebSocket, then 20,000 key updates requested, no data", key_updates("sc", "websocket", octets=0)),
    # A hello in records of one octet, which the library reads in the call that takes the socket.
    Flood("sc: a hello of 128 KiB in records of one octet, 20 clients", hellos_an_octet_a_record("sc")),
    Flood("https: a hello of 128 KiB in records of one octet, 20 clients", hellos_an_octet_a_record("http"),
          arguments=_HTTPS),
    # The hub's own connector meets a primary hub that sends tickets without end: each costs the hub a copy of the
    # session.
    Flood("hub connector: the primary hub sends 20,000 session tickets, 3 dials", primary_hub_tickets(),
          arguments=_dialling_the_primary_hub),
    # Files for the web page's inspector, and what its page asks for: each costs in proportion to what it reads.
    Flood(
        "web: 60 inspections of 4 MB of PEM from 12 addresses",
        inspections(_large_pem, "large.pem", 12, 5),
        after=memory_after,
    ),
    Flood("web: 20 inspections of a zip that unpacks to 16 MB", inspections(_zip_bomb, "bomb.zip", 1, 20), after=memory_after),
    Flood(
        "web: 50 installs of a zip that unpacks to 16 MB",
        inspections(_zip_bomb, "bomb.zip", 1, 50, path="/api/hub/import"),
        after=memory_after,
    ),
    Flood("web: /api/setup/info asked by 6 clients at once", **polled("/api/setup/info"), arguments=_WEB_UNLIMITED),
    Flood("a revocation list of 200,000 certificates beside issuer-crl.pem", **unread_revocation_list()),
    Flood("web: /api/status asked each second, a revocation list of 200,000 certificates", **polled_with_large_list()),
    Flood("a message in 20,000 fragments that never ends", endless_message),
    # Each broadcast reaches the measuring devices too.
    Flood("broadcast storm: 30,000 Who-Is to 50 devices", **broadcast_storm(50, 30000), arguments=_MANY_DEVICES,
          controller=True),
    Flood("broadcast storm: 10,000 Who-Is to 200 devices", **broadcast_storm(200, 10000), arguments=_MANY_DEVICES,
          controller=True),
    # Each broadcast reaches the measuring devices too, as it would a controller of 64 KB.
    Flood("broadcast burst: 20,000 of 1,000 octets, 10 readers, one at 200 a second, one not reading, heartbeats of "
          "a controller's buffer",
          **slow_receivers(10, 20000), arguments=_MANY_DEVICES, controller=True),
    Flood("receive queue: 12 devices write 1,000 heartbeats at once, 100 times, one light device",
          **_row(_Flooders(12, 1000)),
          arguments=("--sc-max-hub-connections", "20")),
    Flood("sc: 500 devices join at once", **rejoin(500), arguments=("--sc-max-hub-connections", "600")),
    Flood("sc: joins with the admission limits off", joins_one_after_another()),
    # What a web client may ask again and again of a hub that a thousand devices have joined: what the answer says of
    # each device is written again only when that device changes.
    *[
        Flood(f"web: {path} asked by 6 clients at once, 1,000 devices joined", **polled(path, joined=1000),
              arguments=(*_WEB_UNLIMITED, "--sc-max-hub-connections", "1100"))
        for path in ("/health", "/metrics", "/api/status", "/api/setup/info", "/api/diagnostics", "/api/report", "/")
    ],
    # A rack that loses power or a switch that restarts: every joined device's connection ends together.
    Flood("sc: 1,000 joined devices close at once", **joined_close_at_once(1000, "end"),
          arguments=("--sc-max-hub-connections", "1100")),
    Flood("sc: 1,000 joined devices reset at once", **joined_close_at_once(1000, "reset"),
          arguments=("--sc-max-hub-connections", "1100")),
    # What a device may ask again and again of such a hub, whose answer lists every device.
    *[
        Flood(f"{what}, 1,000 devices joined", **with_joined(1000, requests(apdu)),
              arguments=("--sc-max-hub-connections", "1100"))
        for what, apdu in (
            ("read SC_Hub_Function_Connection_Status", READ_HUB_FUNCTION_CONNECTIONS),
            ("ReadPropertyMultiple of all of the Network Port", READ_ALL_OF_THE_NETWORK_PORT),
        )
    ],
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


def _controller_heartbeats(port, authority_pem, chain, pipe):
    """The measuring device of a row that sends it much, in a process of its own: it holds what a small controller
    holds, a receive buffer of CONTROLLER_BUFFER and the frame that it reads, and reads frame by frame, dropping what
    it is sent until its Heartbeat-ACK comes. Commands as `_heartbeats`."""
    device = _RawDevice(port, _tls(authority_pem, chain), CONTROLLER_VMAC, receive_buffer=CONTROLLER_BUFFER)
    pipe.send("joined")
    number = 0
    while (command := pipe.recv()) != "end":
        samples = []
        while (command[0] == "count" and len(samples) < command[1]) or (command == "run" and not pipe.poll()):
            number = number % 0xFFFF + 1
            start = time.perf_counter()
            device.write([Message(Function.HEARTBEAT_REQUEST, number, b"").encode()])
            while not ((answer := device.read()).function == Function.HEARTBEAT_ACK and answer.message_id == number):
                pass
            samples.append((time.perf_counter() - start) * 1000)
        if command == "run":
            pipe.recv()  # "stop"
        pipe.send(samples)
    device.tls.close()


class Heartbeats:
    """A joined device in a process of its own that times heartbeats on request: the library's WebSocket client, or
    (`controller`) one that holds only what a small controller holds."""

    def __init__(self, setting, controller=False):
        identity = setting.authority.issue("measuring device")
        identity.tls_context(trusting=setting.authority)  # writes the file of its chain
        chain = setting.authority.folder / f"{identity.certificate.serial_number:x}.pem"
        self._pipe, theirs = multiprocessing.Pipe()
        arguments = (setting.hub.sc_port, setting.authority.certificate_pem.decode(), str(chain), theirs)
        target = _controller_heartbeats if controller else _heartbeats
        self._process = multiprocessing.get_context("spawn").Process(target=target, args=arguments, daemon=True)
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

    def start(self):
        """Times heartbeats until `stop`."""
        self._pipe.send("run")

    def stop(self):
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
        given = flood.arguments() if callable(flood.arguments) else flood.arguments
        arguments = [*given, "--sc-rate-limit", "0", "--sc-rate-limit-total", "0"]
        hub = Hub(arguments, folder, config=flood.config)
        network = Network()
        try:
            hub.wait_until_started()
            hub.wait_for(LISTENING)
            setting = Setting(hub, authority, folder, network)
            if flood.prepare:
                flood.prepare(setting)
            heartbeats = Heartbeats(setting, controller=flood.controller)
            library = Heartbeats(setting) if flood.controller else None
            try:
                idle = heartbeats.count(samples)
                if library:
                    library_idle = library.count(samples)
                    library.start()
                start = time.monotonic()
                during = heartbeats.during(lambda: flood.run(setting, count))
                took = time.monotonic() - start
                if library:
                    figures = [" ".join(f"{value:.2f}" for value in summary(times))
                               for times in (library_idle, library.stop())]
                    print(f"  the library's client, which takes in all that it is sent: idle {figures[0]}, "
                          f"flood {figures[1]} (median, p99, max)", flush=True)
                if flood.after:
                    flood.after(setting)
                return idle, during, took
            finally:
                heartbeats.close()
                if library:
                    library.close()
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
