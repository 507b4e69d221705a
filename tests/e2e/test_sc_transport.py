"""The BACnet/SC transport inside the running program."""

import base64
import contextlib
import hashlib
import os
import re
import socket
import ssl
import struct
import subprocess
import time
from pathlib import Path

import pytest

from hub_process import LISTENING, TIMEOUT, wait_until
from pki import Authority
from sc_device import HELLO_OPTION, Device, Function, Message, Network
from web_client import checklist, get


def test_a_hub_without_certificates_warns_once_that_it_is_unreachable(start_hub):
    hub = start_hub(terminal=True)
    hub.wait_for("BACnet/SC is NOT listening")
    hub.type("m")
    hub.wait_for(r"BACnet/SC hub connections: 0 / 4 ")
    assert hub.output.count("BACnet/SC is NOT listening") == 1


def test_an_ordinary_run_logs_nothing_that_only_the_hubs_developers_could_read(start_hub, hub_identity, open_device):
    hub = start_hub()
    open_device(hub).join().leave()
    hub.wait_for("the device asked to disconnect")
    assert hub.stop() == 0
    assert "Subject Alternative Name" in hub.output
    # Function names, issue numbers, and versions other than this one.
    assert re.findall(r".*(?:::|BACnetStack_|\w\(\)|#\d|(?:from|before|since) \d+\.\d+(?:\.\d+)?[ ;)]).*", hub.output) == []


def test_a_taken_port_is_named_as_the_cause(start_hub, hub_identity):
    with socket.create_server(("0.0.0.0", 0)) as squatter:
        port = squatter.getsockname()[1]
        hub = start_hub("--sc-port", str(port))
        hub.wait_for(f"BACnet/SC is NOT listening: port {port} is already in use by another program")
        assert "certificate" not in checklist(hub)["listening"]["fix"]
    hub.wait_for(LISTENING)


def test_a_device_given_the_wrong_scheme_or_port_is_told_on_the_console(start_hub, hub_identity):
    hub = start_hub()
    hub.wait_for(LISTENING)
    # ws:// in place of wss://, and the web port's number in a wss:// URI.
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as device:
        device.sendall(b"GET / HTTP/1.1\r\nHost: hub\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n")
        with contextlib.suppress(OSError):
            device.recv(4096)
    hub.wait_for(r"http request - the device spoke plain HTTP, without TLS\. Give the device the hub's wss:// URI")
    # A client that leaves in the middle of its hello.
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as device:
        device.sendall(bytes.fromhex("16030100c8010000c40303") + bytes(32))
    # The hub's certificate names no address, which leads the causes that the hub can only guess at.
    hub.wait_for(r"unexpected eof.* - the connection closed during the handshake\. The hub's certificate does not name "
                 r".* Other causes: the device sent no")
    anonymous = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    anonymous.check_hostname, anonymous.verify_mode = False, ssl.CERT_NONE
    with socket.create_connection(("127.0.0.1", hub.http_port), timeout=10) as raw:
        with contextlib.suppress(OSError), anonymous.wrap_socket(raw):
            pass
    hub.wait_for(
        rf"began TLS on the web port {hub.http_port}, which serves plain HTTP.*\(sc-port {hub.sc_port}\).*not the "
        r"web port's"
    )


def test_the_revocation_list_is_watched(start_hub, authority, hub_identity, tmp_path):
    hub = start_hub()
    revocation_list = tmp_path / "certs" / "issuer-crl.pem"
    revocation_list.write_bytes(authority.revocation_list(authority.issue("stolen")))
    hub.wait_for('issuer-crl.pem" changed - reloading BACnet/SC TLS')
    revocation_list.unlink()
    hub.wait_for('issuer-crl.pem" removed - reloading BACnet/SC TLS')
    assert "not reloading certificates" not in hub.output

    # A list saved under the name its CA gave it is not read, and a revoked device would join: that is told, once.
    (tmp_path / "certs" / "ca-crl.pem").write_bytes(authority.revocation_list(authority.issue("stolen")))
    hub.wait_for(
        r'\[WARNING\] SC revocation: \./certs/ca-crl\.pem holds a revocation list from "CN=Test CA" \(1 certificate '
        r"revoked\), but the hub reads revocation lists only from \./certs/issuer-crl\.pem, so the hub does not check "
        r"revocation\. Move it there: mv "
    )
    assert checklist(hub)["revocation"]["status"] == "fail"
    time.sleep(6)
    assert hub.output.count("ca-crl.pem holds") == 1


def test_a_revocation_list_that_runs_out_keeps_the_connected_and_refuses_the_next(
    start_hub, authority, hub_identity, open_device, tmp_path
):
    (tmp_path / "certs" / "issuer-crl.pem").write_bytes(authority.revocation_list(days=12 / 86400))
    hub = start_hub()
    device = open_device(hub).join()
    assert checklist(hub)["revocation"]["status"] == "warn"
    assert get(hub, "/health").status == 200

    hub.wait_for(r"\[WARNING\] SC revocation: the list from .* has EXPIRED")
    health = get(hub, "/health")
    assert (health.status, health.json["status"], health.json["sc_hub_function_listening"]) == (503, "degraded", True)
    assert health.json["revocation_list"] == checklist(hub)["revocation"]["detail"]
    assert checklist(hub)["revocation"]["status"] == "fail"

    device.heartbeat()
    with pytest.raises(Exception):
        open_device(hub).join()
    refusal = ('REJECTED - the certificate of the device at 127.0.0.1 failed verification: The revocation list of '
               'CN="Test CA" in issuer-crl.pem is out of date, so the hub refuses every device of that CA (certificate '
               'CN="device" issued by CN="Test CA"')
    hub.wait_for(re.escape(refusal) + r'.*\. Get a fresh CRL from CN="Test CA"\.')
    device.heartbeat()
    assert hub.output.count("has EXPIRED") == 1


def test_a_ca_revoked_above_its_devices_keeps_them_out_and_a_ca_without_a_list_is_named(start_hub, tmp_path):
    """A site trusts its root; its policy CA revokes one of the issuing CAs below it, and every CA publishes a list."""
    root = Authority(tmp_path / "root", "Site Root")
    policy = Authority(tmp_path / "policy", "Site Policy CA", parent=root)
    issuing = {name: Authority(tmp_path / name, f"Issuing {name}", parent=policy) for name in "AB"}
    issuing["A"].issue("hub").install_as_hub(tmp_path / "certs", trusting=root)
    lists = tmp_path / "certs" / "issuer-crl.pem"
    own_lists = issuing["A"].revocation_list() + issuing["B"].revocation_list()
    lists.write_bytes(root.revocation_list() + policy.revocation_list(issuing["B"]) + own_lists)
    hub = start_hub()
    hub.wait_for(LISTENING)
    network = Network()

    def device_of(name):
        tls = issuing[name].issue(f"device of {name}").tls_context(trusting=root, send_chain=True)
        return Device(network, hub.sc_port, tls)

    try:
        device_of("A").join()
        with pytest.raises(Exception):
            device_of("B").join()
        hub.wait_for(
            r'REJECTED - the certificate of the device at 127\.0\.0\.1 failed verification: A CA of the device\'s chain, '
            r'CN="Issuing B", is revoked by the list of CN="Site Policy CA" in issuer-crl\.pem, so the hub refuses every '
            r'device below it \(certificate CN="device of B" issued by CN="Issuing B"; .*\. Get the device a certificate '
            r"from a CA that is not revoked\."
        )
        # The hub holds the root, the policy CA and its own issuing CA; B's list counts for the devices that bring B.
        assert checklist(hub)["revocation"]["detail"].startswith("3 revocation lists are in use")
        assert get(hub, "/health").status == 200

        # The issuing CAs' lists alone, without the root's: no device can be checked, so none gets in.
        lists.write_bytes(policy.revocation_list(issuing["B"]) + own_lists)
        hub.wait_for('issuer-crl.pem" changed - reloading BACnet/SC TLS')
        hub.wait_for(r'\[ERROR\] SC revocation \(listener\): there is no revocation list from "CN=Site Root"')
        wait_until(lambda: checklist(hub)["revocation"]["status"] == "fail")
        items = checklist(hub)
        assert items["revocation"]["detail"].startswith(
            'There is no revocation list from "CN=Site Root" in issuer-crl.pem, a CA that the hub trusts, so the hub '
            'refuses every device of that CA or of a CA below it ("unable to get certificate CRL")'
        )
        assert 'Add the current revocation list of "CN=Site Root"' in items["revocation"]["fix"]
        assert items["listening"]["status"] == "fail"
        health = get(hub, "/health")
        assert (health.status, health.json["status"]) == (503, "degraded")
        with pytest.raises(Exception):
            device_of("A").join()
        hub.wait_for('The hub has issuer-crl.pem but no CRL from CN="Site Root", the CA that issued CN="Site Policy CA" in '
                     "the device's chain, so it refuses it")

        # The policy CA installed beside the root, as a site's CA bundle holds them: the chain ends at the policy CA,
        # and the root's list is read for it all the same.
        (tmp_path / "certs" / "issuer-certificate.pem").write_bytes(policy.certificate_pem + root.certificate_pem)
        for revoked, joins in [((), True), ((policy,), False)]:
            since = len(hub.output)
            lists.write_bytes(root.revocation_list(*revoked) + policy.revocation_list() + own_lists)
            hub.wait_for('issuer-crl.pem" changed - reloading BACnet/SC TLS', since)
            hub.wait_for(LISTENING, since)
            if joins:
                device_of("A").join()
                continue
            with pytest.raises(Exception):
                device_of("A").join()
            # Trusted itself, the policy CA is told as one that the hub trusts, not as one below it.
            hub.wait_for(
                r'A CA that this hub trusts, CN="Site Policy CA", is revoked by the list of CN="Site Root" in '
                r"issuer-crl\.pem",
                since,
            )
            wait_until(lambda: checklist(hub)["revocation"]["status"] == "fail")
            assert checklist(hub)["revocation"]["detail"].startswith(
                '"CN=Site Policy CA", a CA that the hub trusts, is revoked by the list from "CN=Site Root"'
            )
            assert get(hub, "/health").status == 503
    finally:
        network.close()


@pytest.mark.parametrize(
    "name, refusal",
    [
        ("operational-certificate.pem", 'cert="./certs/operational-certificate.pem" (not a regular file)'),
        ("issuer-crl.pem", '"./certs/issuer-crl.pem" is not a regular file (a FIFO, a device or a folder) - refusing'),
    ],
)
def test_a_fifo_for_a_certificate_file_keeps_tls_off_and_stops_nothing_else(start_hub, hub_identity, tmp_path, name,
                                                                             refusal):
    (tmp_path / "certs" / name).unlink(missing_ok=True)
    os.mkfifo(tmp_path / "certs" / name)
    hub = start_hub()
    hub.wait_for(re.escape(refusal))
    hub.wait_for("BACnet/SC is NOT listening")
    assert get(hub, "/health").json["sc_hub_function_listening"] is False
    # The hub's own lines say why; the library's echo of the failure tells nothing more.
    assert "lws:" not in hub.output


def test_the_key_log_is_announced_and_never_joins_other_data(start_hub, run_hub, tmp_path):
    assert "TLS KEY LOG ON" in start_hub("--sc-keylog-file", "keys.log").output

    (tmp_path / "used.log").write_text("x")
    refused = run_hub("--sc-keylog-file", "used.log")
    assert refused.returncode == 1
    assert 'Error: --sc-keylog-file: refusing to write TLS secrets to "used.log"' in refused.stderr


def test_a_key_log_removed_under_the_hub_is_made_anew(start_hub, hub_identity, open_device, tmp_path):
    hub = start_hub("--sc-keylog-file", "keys.log", "--sc-max-hub-connections", 8)
    keys = tmp_path / "keys.log"
    open_device(hub).join()
    keys.unlink()
    open_device(hub).join()
    assert "CLIENT_HANDSHAKE_TRAFFIC_SECRET" in keys.read_text()
    hub.wait_for(r'\[INFO\] TLS key log: "keys.log" was removed or renamed; writing TLS secrets to it anew')

    # Secrets never join other data, so a file put in its place is not written to, and the log says so once.
    keys.unlink()
    keys.write_text("notes\n")
    open_device(hub).join()
    open_device(hub).join()
    assert keys.read_text() == "notes\n"
    keys.unlink()
    open_device(hub).join()
    hub.wait_for(r'\[INFO\] TLS key log: writing TLS secrets to "keys.log" again')
    assert hub.output.count('could not write TLS secrets to "keys.log"') == 1
    assert hub.output.count("writing TLS secrets to it anew") == 1
    assert "CLIENT_HANDSHAKE_TRAFFIC_SECRET" in keys.read_text()


def test_a_device_is_checked_in_full_at_every_connection(start_hub, authority, hub_identity):
    """No session is resumed, so a certificate that expired or was replaced since is always looked at again."""
    hub = start_hub()
    hub.wait_for(LISTENING)
    tls = authority.issue("device").tls_context(trusting=authority)

    def handshake(session=None):
        with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as raw:
            with tls.wrap_socket(raw, session=session) as connection:
                connection.settimeout(0.5)
                try:
                    connection.recv(1)  # TLS 1.3 tickets arrive after the handshake, if the hub sends any
                except (TimeoutError, ssl.SSLError, OSError):
                    pass
                return connection.session, connection.session_reused

    first, _ = handshake()
    assert first is None or not first.has_ticket
    _, reused = handshake(first)
    assert not reused


def _events(hub, kind):
    return [event for event in get(hub, "/api/diagnostics").json["events"] if event["kind"] == kind]


UPGRADE = (
    b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    b"Sec-WebSocket-Key: AAAAAAAAAAAAAAAAAAAAAA==\r\nSec-WebSocket-Version: 13\r\n"
    b"Sec-WebSocket-Protocol: hub.bsc.bacnet.org\r\n\r\n"
)
HEARTBEAT_REQUEST = b"\x0a\x00\x00\x01"


def _frame(first_octet, payload, length_octets=None):
    """A device's frame, masked with a zero key, its length written in 0, 2 or 8 octets (by default the fewest)."""
    if length_octets is None:
        length_octets = 0 if len(payload) < 126 else 2 if len(payload) < 65536 else 8
    length = {0: bytes([0x80 | len(payload)]), 2: b"\xfe" + struct.pack("!H", len(payload))}.get(
        length_octets, b"\xff" + struct.pack("!Q", len(payload))
    )
    return bytes([first_octet]) + length + b"\0\0\0\0" + payload


def _close(code, reason=b""):
    return _frame(0x88, struct.pack("!H", code) + reason)


def _first_frame_after_upgrade(hub, tls, request, then):
    """Sends the upgrade request, with any frames behind it, in one TLS record, then `then` once the hub has
    answered, and gives the opcode and payload of the first frame that the hub sends."""
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as raw, tls.wrap_socket(raw) as device:
        device.sendall(request)
        received = b""
        while b"\r\n\r\n" not in received:
            received += device.recv(4096)
        head, _, received = received.partition(b"\r\n\r\n")
        assert head.startswith(b"HTTP/1.1 101")
        with contextlib.suppress(OSError):  # The hub may have closed already.
            device.sendall(then)
        while len(received) < 2 or len(received) < 2 + (received[1] & 0x7F):
            received += device.recv(4096)
    assert received[1] < 126
    return received[0] & 0x0F, received[2 : 2 + received[1]]


def test_a_device_that_breaks_the_framing_is_closed_with_1002_and_no_other(
    start_hub, authority, hub_identity, open_device
):
    hub = start_hub("--sc-rate-limit", "0")
    bystander = open_device(hub).join()
    tls = authority.issue("device").tls_context(trusting=authority)
    unmasked = b"\x82\x04" + HEARTBEAT_REQUEST  # As RFC 6455 forbids a client to send it: without a mask.
    # A blank line in an unmasked frame's payload, and behind it the header of a frame with a long payload.
    smuggler = b"\x82\x0e\r\n\r\n\x82\xff\x00\x00\x00\x00\x7f\xff\xff\xff"
    cases = [
        (UPGRADE, unmasked, 1002, b"unmasked frame"),
        (UPGRADE + smuggler, unmasked, 1002, b"unmasked frame"),
        (UPGRADE.replace(b"\r\n", b"\n") + unmasked, b"", 1002, b"unmasked frame"),  # The library takes bare LFs.
        (UPGRADE, _frame(0x89, b"p" * 125, length_octets=2), 1002, b"frame length not in its shortest form"),
        (UPGRADE, _frame(0x82, HEARTBEAT_REQUEST, length_octets=8), 1002, b"frame length not in its shortest form"),
        # RFC 6455, 5.5.1, 7.4 and 8.1: close frames that fail the connection, where an echo would end it in peace.
        (UPGRADE, _frame(0x88, b"\x03"), 1002, b"close frame with a one-octet body"),
        # The library itself answers most codes that may not be sent with 1002, and no reason.
        *[(UPGRADE, _close(code), 1002, None) for code in (999, 1005, 1015, 2999)],
        (UPGRADE, _close(5000), 1002, b"close code 5000 may not be sent"),
        (UPGRADE, _close(1000, b"\xc0\xae"), 1007, b"close reason not UTF-8"),
        (UPGRADE, _close(4000, "\u00e9t\u00e9".encode()), 4000, "\u00e9t\u00e9".encode()),
        # Registered since RFC 6455, and unknown to the library.
        *[(UPGRADE, _close(code, b"soon"), code, b"soon") for code in (1012, 1013, 1014)],
        # Valid requests that the library cannot read as they come, with frames checked behind them.
        *[
            (request, unmasked, 1002, b"unmasked frame")
            for request in (
                UPGRADE.replace(b"Upgrade: websocket", b"Upgrade: websocket "),  # RFC 9110, 5.5
                UPGRADE.replace(b"Upgrade: websocket", b"Upgrade:\twebsocket"),
                b"\r\n" + UPGRADE,  # RFC 9112, 2.2
                UPGRADE.replace(b"\r\n\r\n", b"\r\nX-A: 1\r\nHo: 2\r\n\r\n"),  # Names that stall the library.
            )
        ],
        (UPGRADE.replace(b"Upgrade: websocket", b"Upgrade: websocket ") + unmasked, b"", 1002, b"unmasked frame"),
    ]
    for request, then, code, reason in cases:
        opcode, payload = _first_frame_after_upgrade(hub, tls, request, then)
        assert (opcode, payload[:2]) == (8, struct.pack("!H", code)), (request, then, payload)
        assert reason is None or payload[2:] == reason, (then, payload)
    hub.wait_for(r"device at 127\.0\.0\.1:\d+ \(connection \d+\) broke the WebSocket framing \(unmasked frame\) - closing "
                 r"\(1002\)")
    wait_until(lambda: len(_events(hub, "disconnected")) == len(cases))
    details = [event["detail"] for event in _events(hub, "disconnected")]
    assert details[:3] == ["the hub ended it: close code 1002 (unmasked frame)"] * 3
    assert details[5] == "the hub ended it: close code 1002 (close frame with a one-octet body)"
    assert "unchecked for framing faults" not in hub.output
    bystander.heartbeat()


def test_a_device_joins_whatever_records_its_upgrade_request_comes_in(start_hub, authority, hub_identity):
    hub = start_hub("--sc-rate-limit", "0")
    hub.wait_for(LISTENING)
    tls = authority.issue("device").tls_context(trusting=authority)
    for number in (1, 2):
        payload = bytes([2, 0, 0, 0, 0, number]) + os.urandom(16) + struct.pack(">HH", 1600, 1497)
        request = _frame(0x82, Message(Function.CONNECT_REQUEST, 1, payload, destination_options=HELLO_OPTION).encode())
        if number == 1:
            # With its Connect-Request behind it, in one record as long as the longest head that the hub takes.
            filler = b"X-P: " + b"p" * (4096 - len(UPGRADE) - len(request) - 7) + b"\r\n"
            records = [UPGRADE.replace(b"\r\n\r\n", b"\r\n" + filler + b"\r\n") + request]
        else:
            records = [bytes([octet]) for octet in UPGRADE + request]  # A record for each octet
        with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as raw, tls.wrap_socket(raw) as device:
            device.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            for record in records:
                device.sendall(record)
            received = b""
            while len(received.partition(b"\r\n\r\n")[2]) < 3:
                received += device.recv(4096)
        head, _, frame = received.partition(b"\r\n\r\n")
        assert head.startswith(b"HTTP/1.1 101 ") and (frame[0], frame[2]) == (0x82, Function.CONNECT_ACCEPT), received


def test_a_device_whose_first_record_comes_late_and_in_pieces_joins(start_hub, authority, hub_identity):
    """The hub waits for a client's first TLS record that was not there when it took the connection, and closes a
    connection whose record never comes once the time for a handshake is up."""
    hub = start_hub("--sc-rate-limit", "0")
    hub.wait_for(LISTENING)
    silent = socket.create_connection(("127.0.0.1", hub.sc_port), timeout=30)
    taken = time.monotonic()
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=5) as ended:
        ended.sendall(b"\x16\x03\x01\x02\x00")  # a header, and no more: the hub must not wait out its time
        ended.shutdown(socket.SHUT_WR)
        started = time.monotonic()
        with contextlib.suppress(ConnectionResetError):
            while ended.recv(4096):
                pass
        assert time.monotonic() - started < 2
    tls = authority.issue("device").tls_context(trusting=authority)
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    device = tls.wrap_bio(incoming, outgoing)
    with pytest.raises(ssl.SSLWantReadError):
        device.do_handshake()
    hello = outgoing.read()
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as raw:
        raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for piece in (hello[:3], hello[3:40], hello[40:]):  # the record's header, then its body, each late
            time.sleep(0.2)
            raw.sendall(piece)
        while True:
            try:
                device.do_handshake()
                break
            except ssl.SSLWantReadError:
                raw.sendall(outgoing.read())
                incoming.write(raw.recv(16384))
        payload = bytes([2, 0, 0, 0, 0, 9]) + os.urandom(16) + struct.pack(">HH", 1600, 1497)
        request = _frame(0x82, Message(Function.CONNECT_REQUEST, 1, payload, destination_options=HELLO_OPTION).encode())
        device.write(UPGRADE + request)
        received = b""
        while len(received.partition(b"\r\n\r\n")[2]) < 3:
            raw.sendall(outgoing.read())
            incoming.write(raw.recv(16384))
            # A read gives one record: the answer and the frame may have come in one segment.
            with contextlib.suppress(ssl.SSLWantReadError):
                while chunk := device.read(16384):
                    received += chunk
    head, _, frame = received.partition(b"\r\n\r\n")
    assert head.startswith(b"HTTP/1.1 101 ") and (frame[0], frame[2]) == (0x82, Function.CONNECT_ACCEPT), received
    with silent:
        assert silent.recv(1) == b""
        assert 9 < time.monotonic() - taken < 20  # closed once the time for a handshake is up


def test_a_hub_that_restarts_gets_its_close_code_back(start_hub, authority, hub_identity):
    """Close code 1012 (RFC 6455 7.4.1 and IANA's registry), from a hub that this hub dialled."""
    other = authority.issue("other hub").tls_context(server=True)
    with socket.create_server(("127.0.0.1", 0)) as listener:
        hub = start_hub("--sc-hub-uri", f"wss://127.0.0.1:{listener.getsockname()[1]}/")
        listener.settimeout(10)
        raw, _ = listener.accept()
        with raw, other.wrap_socket(raw, server_side=True) as connection:
            connection.settimeout(10)
            request = b""
            while b"\r\n\r\n" not in request:
                request += connection.recv(4096)
            key = re.search(rb"(?i)\r\nSec-WebSocket-Key: *(\S+)", request).group(1)
            accept = base64.b64encode(hashlib.sha1(key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
            connection.sendall(
                b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                b"Sec-WebSocket-Accept: " + accept + b"\r\nSec-WebSocket-Protocol: hub.bsc.bacnet.org\r\n\r\n"
                b"\x88\x08" + struct.pack("!H", 1012) + b"bye!!!"
            )
            # Its Connect-Request, then the echo: masked frames, each shorter than 126 octets.
            first_octet, received = 0, b""
            while first_octet != 0x88:
                while len(received) < 6 or len(received) < 6 + (received[1] & 0x7F):
                    received += connection.recv(4096)
                first_octet, length = received[0], received[1] & 0x7F
                mask, body, received = received[2:6], received[6 : 6 + length], received[6 + length :]
    assert bytes(octet ^ mask[at % 4] for at, octet in enumerate(body)) == struct.pack("!H", 1012) + b"bye!!!"
    hub.wait_for(r"\(127\.0\.0\.1:\d+\) closed \(closeCode=1012\) - the other hub ended it: close code 1012")


@pytest.mark.parametrize("root_is_issuer", [False, True], ids=["issuing CA as issuer", "root as issuer"])
def test_hubs_of_a_two_level_ca_that_trust_its_root_dial_each_other(start_hub, tmp_path, root_is_issuer):
    """Each sends the issuing CA with its certificate; the other hub here sends its own alone."""
    root = Authority(tmp_path / "root", "Site Root CA")
    issuing = Authority(tmp_path / "issuing", "Site Issuing CA", parent=root)
    issuing.issue("hub").install_as_hub(tmp_path / "certs", trusting=root if root_is_issuer else None)
    other = issuing.issue("other hub").tls_context(server=True, trusting=root)
    with socket.create_server(("127.0.0.1", 0)) as listener:
        start_hub("--sc-hub-uri", f"wss://127.0.0.1:{listener.getsockname()[1]}/")
        listener.settimeout(10)
        raw, _ = listener.accept()
        with raw, other.wrap_socket(raw, server_side=True) as connection:
            connection.settimeout(10)
            # The hub took this one's certificate, and this one the hub's chain, or it would not ask for the upgrade.
            assert connection.recv(4096).startswith(b"GET / HTTP/1.1\r\n")


def test_an_upgrade_request_too_long_to_keep_is_told_why(start_hub, authority, hub_identity):
    hub = start_hub()
    hub.wait_for(LISTENING)
    tls = authority.issue("device").tls_context(trusting=authority)
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as raw, tls.wrap_socket(raw) as device:
        device.sendall(UPGRADE.replace(b"\r\n\r\n", b"\r\nX-B: " + b"a" * 6000 + b"\r\n\r\n"))
        answer = b"".join(iter(lambda: device.recv(4096), b""))
    assert answer.startswith(b"HTTP/1.1 431 ") and answer.endswith(b"longer than 4096 octets (RFC 6585).\n")
    detail = "request header fields too large: the request head is longer than 4096 octets (RFC 6585)."
    assert [event["detail"] for event in _events(hub, "head-refused")] == [detail]


def test_the_connection_log_says_who_ended_each_connection(start_hub, authority, hub_identity, open_device, tmp_path):
    hub = start_hub()
    open_device(hub).join().leave()
    wait_until(lambda: _events(hub, "disconnected"))
    asked = "the device asked to disconnect (Disconnect-Request, acknowledged)"
    assert _events(hub, "disconnected")[-1]["detail"] == asked

    open_device(hub, subprotocols=("dc.bsc.bacnet.org",)).wait_closed()
    (refusal,) = _events(hub, "subprotocol")
    assert re.fullmatch(r"127\.0\.0\.1:\d+", refusal["address"])
    speaks = '; this hub speaks "hub.bsc.bacnet.org" - closed with code 1002'
    assert refusal["detail"] == 'asked for "dc.bsc.bacnet.org"' + speaks

    # New certificates restart the listener: its devices are told so, and come back.
    staying = open_device(hub).join()
    (tmp_path / "certs" / "issuer-crl.pem").write_bytes(authority.revocation_list())
    assert staying.wait_closed() == (1001, "hub reloading its certificates")
    wait_until(lambda: len(_events(hub, "disconnected")) == 2)
    assert _events(hub, "disconnected")[-1]["detail"] == (
        "the hub ended it: close code 1001 (it restarted its listener to use new certificates)"
    )
    open_device(hub).join().heartbeat()


def test_an_ordinary_leave_and_a_refused_request_each_write_the_hubs_own_line_alone(
    start_hub, authority, hub_identity, open_device, tmp_path
):
    hub = start_hub("--log-file", "hub.log")
    hub.wait_for(LISTENING)
    # A device that leaves closes its end right behind its Disconnect-Request, before the hub's answer can reach it.
    tls = authority.issue("device").tls_context(trusting=authority)
    with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as raw, tls.wrap_socket(raw) as device:
        device.sendall(UPGRADE)
        while b"\r\n\r\n" not in device.recv(4096):
            pass
        request = struct.pack(">6s16sHH", b"\x02\0\0\0\0\x07", os.urandom(16), 1600, 1497)
        device.sendall(_frame(0x82, Message(Function.CONNECT_REQUEST, 1, request, destination_options=HELLO_OPTION).encode()))
        hub.wait_for("is BACnet/SC device VMAC 02:00:00:00:00:07")
        # It takes its Connect-Accept first, as a device does: a socket closed with octets unread sends a reset, which
        # can reach the hub before the frames that it sent.
        assert device.recv(4096)[:1] == b"\x82"
        device.sendall(_frame(0x82, Message(Function.DISCONNECT_REQUEST, 2).encode()) + _close(1000))
    hub.wait_for(r"SC audit: device at 127\.0\.0\.1:\d+ \(connection 1\) disconnected")
    # One that leaves the Hello option out is told of the setting that admits it.
    refused = open_device(hub).request_connection(hello=False)
    assert refused.function == Function.RESULT
    hub.wait_for("set sc-accept-device-without-hello = true")
    assert hub.stop() == 0

    lines = (tmp_path / "hub.log").read_text().splitlines()
    audit = [line.split("] ", 1)[1] for line in lines if "SC audit: device at" in line and "(connection 1)" in line]
    assert [re.sub(r"127\.0\.0\.1:\d+|UUID [0-9a-f-]+", "-", line) for line in audit] == [
        'SC audit: device at - (connection 1) connected, certificate "CN = device"',
        'SC audit: device at - (connection 1) is BACnet/SC device VMAC 02:00:00:00:00:07, -, certificate "CN = device" '
        "- connected",
        'SC audit: device at - (connection 1) disconnected - BACnet/SC device VMAC 02:00:00:00:00:07, -, certificate '
        '"CN = device" - the device ended it: close code 1000',
    ]
    assert [line for line in lines if "[ERROR]" in line or "TX 0 bytes" in line or " in file: " in line] == []


def test_failed_handshakes_and_the_librarys_lines_are_counted_once_a_minute(start_hub, hub_identity):
    """Each failed handshake makes a line, and each head that the server hands the library made it write lines."""
    hub = start_hub("--sc-rate-limit", "0", "--sc-rate-limit-total", "0", "--http-rate-limit", "0")
    hub.wait_for(LISTENING)
    anonymous = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    anonymous.check_hostname, anonymous.verify_mode = False, ssl.CERT_NONE
    for _ in range(100):
        with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as raw:
            with contextlib.suppress(OSError), anonymous.wrap_socket(raw) as device:
                device.recv(1)
        with socket.create_connection(("127.0.0.1", hub.sc_port), timeout=10) as raw:
            raw.sendall(b"\x16\x03\x01\x00\x05hello")  # A handshake record that holds no ClientHello.
            with contextlib.suppress(OSError):
                raw.recv(4096)
        with socket.create_connection(("127.0.0.1", hub.http_port), timeout=10) as client:
            client.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n\r\n")
            assert client.recv(4096).startswith(b"HTTP/1.1 200 ")
        with socket.create_connection(("127.0.0.1", hub.http_port), timeout=10) as client:
            client.sendall(b"GET http://127.0.0.1:%d/metrics HTTP/1.1\r\n\r\n" % hub.http_port)
            assert client.recv(4096).startswith(b"HTTP/1.1 200 ")
        with socket.create_connection(("127.0.0.1", hub.http_port), timeout=10) as client:
            client.sendall(b"get /metrics HTTP/1.1\r\n\r\n")
            assert client.recv(4096).startswith(b"HTTP/1.1 501 ")
    assert get(hub, "/metrics").status == 200
    hub.wait_for(r"(?s)(FAILED before the hub saw a certificate: .*){2}")
    # The library's notes on its own working, and on each head it is handed, are no fault to tell.
    assert "lws: LWS: " not in hub.output
    assert "adopt_socket_readbuf" not in hub.output, hub.output[-4000:]
    assert hub.output.count("FAILED before the hub saw a certificate: ") == 2  # One for each cause.


# A device whose TLS stack offers only a larger curve connects to either port as before: the hub takes whatever key
# share OpenSSL agrees to by default and narrows none away.
def test_a_client_that_offers_only_p384_or_p521_connects_to_both_ports(start_hub, authority, hub_identity, tmp_path):
    hub = start_hub("--http-tls")
    hub.wait_for(LISTENING)
    device = authority.issue("device")
    (tmp_path / "device.pem").write_bytes(device.certificate_pem + device.key_pem())
    for group, named in [("P-384", "secp384r1"), ("P-521", "secp521r1")]:
        for port, identity in [(hub.http_port, []), (hub.sc_port, ["-cert", tmp_path / "device.pem"])]:
            client = ["openssl", "s_client", "-connect", f"127.0.0.1:{port}", "-brief", "-groups", group]
            told = subprocess.run([*client, *identity], input="", capture_output=True, text=True, timeout=TIMEOUT)
            assert f"Server Temp Key: ECDH, {named}" in told.stderr, (port, told.stderr)


# Where the site keeps its issuing CA: after the hub's certificate, as an issuer, or as an issuer with the root as the
# other. Either way a browser or a device that trusts only the root gets the issuing CA from the hub, and nothing else.
@pytest.mark.parametrize("issuing_in", ["opr-hub.pem", "iss-1.pem", "iss-1.pem, root in iss-2.pem"])
def test_a_peer_that_trusts_only_the_root_verifies_both_ports(start_hub, tmp_path, issuing_in):
    root = Authority(tmp_path / "root", "Site Root CA")
    issuing = Authority(tmp_path / "issuing", "Site Issuing CA", parent=root)
    certs = tmp_path / "certs"
    issuing.issue("hub").install_as_hub(certs, trusting=root if issuing_in == "opr-hub.pem" else None)
    if issuing_in.endswith("iss-2.pem"):
        (certs / "issuer-certificate-2.pem").write_bytes(root.certificate_pem)
    (tmp_path / "root.pem").write_bytes(root.certificate_pem)
    device = issuing.issue("device")
    (tmp_path / "device.pem").write_bytes(device.certificate_pem + device.key_pem())
    hub = start_hub("--http-tls")
    hub.wait_for(LISTENING)
    verdicts = {}
    for port, identity in [(hub.http_port, []), (hub.sc_port, ["-cert", tmp_path / "device.pem"])]:
        client = ["openssl", "s_client", "-CAfile", tmp_path / "root.pem", "-connect", f"127.0.0.1:{port}"]
        told = subprocess.run([*client, *identity], input="", capture_output=True, text=True, timeout=TIMEOUT)
        # The certificates sent after the hub's, and the verdict, which openssl repeats after the handshake.
        verdicts[port] = list(dict.fromkeys(re.findall(r"^ [1-9] s:.*|Verify return code: .*", told.stdout, re.M)))
    sent = [" 1 s:CN = Site Issuing CA", "Verify return code: 0 (ok)"]
    assert verdicts == {hub.http_port: sent, hub.sc_port: sent}


# The library reads a client's first flight in the call that takes its socket, each record with two reads: a hello cut
# into records of one octet would hold the hub for as long as 130,000 of them take. It is closed after a few, on either
# port.
def test_a_client_that_sends_its_hello_an_octet_a_record_is_closed_with_its_line(
    start_hub, hub_identity, open_device
):
    hub = start_hub("--http-tls")
    joined = open_device(hub).join()
    records = b"\x16\x03\x01\x00\x04\x01\x02\x00\x00" + b"\x16\x03\x01\x00\x01\x03" * 1000  # of 128 KiB
    fragments = "it sent a TLS handshake message in more than 64 records"
    web = f"HTTP: closing the HTTPS connection of 127.0.0.1 on the web port {hub.http_port}"
    for port, line in [
        (hub.http_port, f"{web} - {fragments}"),
        (hub.sc_port, f"BACnet/SC: closing the TLS connection of 127.0.0.1 - {fragments}"),
    ]:
        mark = len(hub.output)
        with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as client:
            client.sendall(records)
            with contextlib.suppress(ConnectionResetError):
                while client.recv(4096):
                    pass
        hub.wait_for(re.escape(line), since=mark)
    joined.heartbeat()


# Each key update costs the hub new keys inside the read that meets it, and a requested one a write of its own: a
# client that asks for thousands is closed after a few, on either port and before or after its WebSocket is up, and
# the devices that are joined keep theirs.
def test_a_client_that_asks_for_key_updates_again_and_again_is_closed_with_its_line(
    start_hub, authority, hub_identity, open_device, tmp_path
):
    client = tmp_path / "key_update_storm"
    source = Path(__file__).parent / "key_update_storm.c"
    subprocess.run(["cc", "-O2", "-o", client, source, "-lssl", "-lcrypto"], check=True)
    hub = start_hub("--http-tls")
    joined = open_device(hub).join()
    device = authority.issue("updating device")
    (tmp_path / "device.pem").write_bytes(device.certificate_pem + device.key_pem())
    updated, chain = "more than 8 TLS key updates", [tmp_path / "device.pem"]
    for port, where, identity, line in [
        (hub.http_port, "head", [], f"HTTP: closing the HTTPS connection of 127.0.0.1 on the web port .*{updated}"),
        (hub.sc_port, "head", chain, f"BACnet/SC: closing the TLS connection of 127.0.0.1 .*{updated}"),
        # The line from that address within the minute is counted, not written again; the audit line says why.
        (hub.sc_port, "websocket", chain, 'disconnected .*"CN = updating device" - the hub dropped it .* key updates'),
    ]:
        mark = len(hub.output)
        words = [client, str(port), "2000", "requested", "1", where, *identity]
        told = subprocess.run(words, capture_output=True, text=True, timeout=TIMEOUT)
        answered = re.search(r"updated its keys (\d+) times; (.*)", told.stdout)
        assert answered and "closed" in answered[2], (where, told.stdout, told.stderr)
        assert int(answered[1]) <= 9, told.stdout  # the one that goes past the bound is still made
        hub.wait_for(line, since=mark)
    joined.heartbeat()
