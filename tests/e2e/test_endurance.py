"""Whatever its peers do, the hub keeps relaying, and keeps nothing of them when they are gone."""

import contextlib
import itertools
import os
import pathlib
import socket
import struct
import threading
import time

import pytest
import websockets

from hub_process import TIMEOUT, wait_until
from sc_device import HELLO_OPTION, Function, Message
from web_client import FROM_PAGE, cari_response, get, post

UNLIMITED = (
    "--sc-rate-limit", "0", "--sc-rate-limit-total", "0", "--http-rate-limit", "0", "--http-rate-limit-total", "0"
)
NPDU = bytes.fromhex("01 00 20 01 0F")
UPGRADE = (
    b"GET / HTTP/1.1\r\nHost: hub\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
    b"Sec-WebSocket-Key: AAAAAAAAAAAAAAAAAAAAAA==\r\nSec-WebSocket-Protocol: hub.bsc.bacnet.org\r\n\r\n"
)


def descriptors(hub):
    return len(os.listdir(f"/proc/{hub.process.pid}/fd"))


@contextlib.contextmanager
def no_growth(hub, kilobytes):
    """AddressSanitizer holds freed memory back, and finds leaks by itself when the hub stops."""
    process = pathlib.Path(f"/proc/{hub.process.pid}")

    def resident():
        return int((process / "status").read_text().split("RssAnon:")[1].split()[0])

    before = resident()
    yield
    assert "libasan" in (process / "maps").read_text() or resident() - before < kilobytes


@contextlib.contextmanager
def relaying(hub, open_device):
    """Two devices exchange numbered frames meanwhile, and must lose none."""
    sender, receiver = open_device(hub).join(), open_device(hub).join()
    done, failures = threading.Event(), []

    def relay():
        try:
            for number in itertools.count():
                sender.send_npdu(receiver.vmac, NPDU + struct.pack(">I", number))
                assert receiver.receive_npdu().payload == NPDU + struct.pack(">I", number)
                if done.wait(0.005):
                    return
        except Exception as failure:
            failures.append(failure)

    thread = threading.Thread(target=relay)
    thread.start()
    try:
        yield sender
    finally:
        done.set()
        thread.join()
    assert failures == []


def connect(port):
    return socket.create_connection(("127.0.0.1", port), TIMEOUT)


def websocket_frame(message):
    """Masked with zeroes."""
    return bytes([0x82, 0x80 | len(message)]) + bytes(4) + message


def join_by_hand(connection, vmac):
    connection.sendall(UPGRADE)
    assert connection.recv(1000).startswith(b"HTTP/1.1 101")
    request = vmac + bytes(10) + vmac + struct.pack(">HH", 1600, 1497)
    message = Message(Function.CONNECT_REQUEST, 1, request, destination_options=HELLO_OPTION)
    connection.sendall(websocket_frame(message.encode()))
    assert connection.recv(1000)[2] == Function.CONNECT_ACCEPT


def come_and_go(hub, tls, number):
    """Leaves at one of six points of the way in, every other time with a reset."""
    point = number // 2 % 6
    with connect(hub.sc_port) as plain:
        plain.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        plain.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", number % 2, 0))
        if point == 0:
            return
        if point == 1:
            return plain.sendall(bytes.fromhex("16 03 01 02 00 01 00 01"))
        with tls.wrap_socket(plain) as connection:
            if point == 3:
                connection.sendall(UPGRADE[:60])
            if point >= 4:
                join_by_hand(connection, b"\x06" + number.to_bytes(5, "big"))
            if point == 5:
                connection.sendall(websocket_frame(bytes(100))[:50])


@pytest.fixture
def hub(start_hub, hub_identity):
    return start_hub("--sc-max-hub-connections", "100", *UNLIMITED)


def test_two_thousand_peers_come_and_go(hub, authority, open_device):
    tls = authority.issue("visitor").tls_context(trusting=authority)
    with relaying(hub, open_device):
        at_rest = descriptors(hub)

        def visit(numbers):
            for number in numbers:
                come_and_go(hub, tls, number)
            wait_until(lambda: descriptors(hub) <= at_rest)

        visit(range(800))
        with no_growth(hub, kilobytes=2048):
            visit(range(800, 2000))


def test_a_peer_that_stops_reading_is_dropped_once_it_takes_nothing_for_a_minute(hub, authority, open_device):
    """What the deaf peer cannot take is left out meanwhile, so its frames hold only a bounded share of memory."""
    vmac = bytes.fromhex("06 00 00 00 00 01")
    with relaying(hub, open_device):
        flooder = open_device(hub).join()
        at_rest = descriptors(hub)
        with authority.issue("deaf").tls_context(trusting=authority).wrap_socket(connect(hub.sc_port)) as deaf:
            join_by_hand(deaf, vmac)
            flood = [Message(Function.ENCAPSULATED_NPDU, 1, NPDU + bytes(1400), destination=vmac).encode()] * 200
            joined = time.monotonic()
            with no_growth(hub, kilobytes=16384):
                while descriptors(hub) > at_rest:
                    assert time.monotonic() - joined < 60 + TIMEOUT, "the deaf peer was never dropped"
                    flooder.send_raw(*flood)
                    time.sleep(0.2)
            assert time.monotonic() - joined >= 55, "the deaf peer was dropped before its minute was out"
        flooder.heartbeat()


def test_slow_and_oversized_http_requests_hold_nobody_up(hub, open_device):
    post_head = b"POST /api/inspect HTTP/1.1\r\nHost: localhost\r\nContent-Length: %d\r\n\r\n"
    requests = [
        b"GET /health HT",
        b"GET /health HTTP/1.1\r\nHost: localhost\r\nCookie: " + b"a" * 200_000,
        post_head % 1000 + b"only the beginning",
        post_head % 10**12 + bytes(200_000),
        b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n",  # and never read
    ]
    with relaying(hub, open_device):
        at_rest = descriptors(hub)

        def besiege():
            with contextlib.ExitStack() as open_connections:
                for request in requests * 4:
                    connection = open_connections.enter_context(connect(hub.http_port))
                    with contextlib.suppress(ConnectionError):
                        connection.sendall(request)
                assert get(hub, "/health").status == 200
            wait_until(lambda: descriptors(hub) <= at_rest)

        besiege()
        with no_growth(hub, kilobytes=4096):
            for _ in range(20):
                besiege()


def test_devices_return_after_each_of_fifty_tls_reloads(run_hub, start_hub, authority, open_device, tmp_path):
    """Each reload reads the revocation list too."""
    assert run_hub("--generate-csr").returncode == 0
    (tmp_path / "certs" / "issuer-crl.pem").write_bytes(authority.revocation_list(authority.issue("revoked")))
    hub = start_hub(*UNLIMITED)
    identity = authority.issue("device")
    devices = []

    def try_to_join():
        with contextlib.suppress(OSError, EOFError, websockets.WebSocketException):
            return open_device(hub, identity).join()

    def install_response():
        # The hub gives up a check of the staged set after 25 ms of processor time, some times what it takes here in a
        # build with sanitizers, which a busy computer now and then stretches that far: that refusal is no fault of the
        # set, which is sent again.
        for _ in range(3):
            answer = post(hub, "/api/hub/import", cari_response(hub, authority), FROM_PAGE)
            if answer.status != 400 or "take longer than" not in answer.json["error"]:
                break
        return answer.status

    def reload(times):
        for _ in range(times):
            assert install_response() == 200
            for device in devices:
                device.wait_closed()
            sender, receiver = devices[:] = wait_until(try_to_join), wait_until(try_to_join)
            sender.send_npdu(receiver.vmac, NPDU)
            assert receiver.receive_npdu().payload == NPDU

    reload(10)
    at_rest = descriptors(hub)
    with no_growth(hub, kilobytes=1024):
        reload(40)
    wait_until(lambda: descriptors(hub) <= at_rest)
