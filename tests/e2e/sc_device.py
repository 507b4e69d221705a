"""A scripted BACnet/SC device (ASHRAE 135 Annex AB), with blocking calls."""

import asyncio
import enum
import itertools
import socket
import struct
import threading
import uuid
from dataclasses import dataclass

import websockets

from hub_process import TIMEOUT

HUB_SUBPROTOCOL = "hub.bsc.bacnet.org"
BROADCAST = b"\xff" * 6

# Marker (type 2, with data), length, capabilities.
HELLO_OPTION = b"\x22\x00\x01\x00"

_HAS_ORIGIN, _HAS_DESTINATION, _HAS_DESTINATION_OPTIONS, _HAS_DATA_OPTIONS = 0x08, 0x04, 0x02, 0x01
_MORE_OPTIONS, _OPTION_HAS_DATA = 0x80, 0x20


class Function(enum.IntEnum):
    RESULT = 0
    ENCAPSULATED_NPDU = 1
    ADDRESS_RESOLUTION = 2
    ADDRESS_RESOLUTION_ACK = 3
    ADVERTISEMENT = 4
    ADVERTISEMENT_SOLICITATION = 5
    CONNECT_REQUEST = 6
    CONNECT_ACCEPT = 7
    DISCONNECT_REQUEST = 8
    DISCONNECT_ACK = 9
    HEARTBEAT_REQUEST = 10
    HEARTBEAT_ACK = 11
    PROPRIETARY_MESSAGE = 12


def _split_options(octets):
    """The option list that `octets` begins with, and the rest."""
    end, marker = 0, _MORE_OPTIONS
    while marker & _MORE_OPTIONS:
        marker = octets[end]
        end += 3 + int.from_bytes(octets[end + 1 : end + 3], "big") if marker & _OPTION_HAS_DATA else 1
    return octets[:end], octets[end:]


@dataclass
class Message:
    """One BVLC-SC message. An empty address or option list is absent."""

    function: Function
    message_id: int = 0
    payload: bytes = b""
    origin: bytes = b""
    destination: bytes = b""
    destination_options: bytes = b""
    data_options: bytes = b""

    def encode(self):
        fields = {
            _HAS_ORIGIN: self.origin,
            _HAS_DESTINATION: self.destination,
            _HAS_DESTINATION_OPTIONS: self.destination_options,
            _HAS_DATA_OPTIONS: self.data_options,
        }
        control = sum(flag for flag, field in fields.items() if field)
        return struct.pack(">BBH", self.function, control, self.message_id) + b"".join(fields.values()) + self.payload

    @classmethod
    def decode(cls, octets):
        function, control, message_id = struct.unpack_from(">BBH", octets)
        message, rest = cls(Function(function), message_id), octets[4:]
        if control & _HAS_ORIGIN:
            message.origin, rest = rest[:6], rest[6:]
        if control & _HAS_DESTINATION:
            message.destination, rest = rest[:6], rest[6:]
        if control & _HAS_DESTINATION_OPTIONS:
            message.destination_options, rest = _split_options(rest)
        if control & _HAS_DATA_OPTIONS:
            message.data_options, rest = _split_options(rest)
        message.payload = rest
        return message

    @property
    def error(self):
        """The (class, code) of a BVLC-Result NAK; None for any other message."""
        is_nak = self.function == Function.RESULT and self.payload[1] == 1
        return struct.unpack_from(">HH", self.payload, 3) if is_nak else None


class Network:
    """The thread on which the devices' sockets run. Closing it drops them all."""

    def __init__(self):
        self._loop = asyncio.new_event_loop()
        self._thread = threading.Thread(target=self._loop.run_forever, daemon=True)
        self._thread.start()
        self._sockets = []

    def run(self, function, *arguments, timeout=TIMEOUT):
        """Calls a function on the thread, and gives the result that it awaits."""

        async def call():
            return await asyncio.wait_for(function(*arguments), timeout)

        return asyncio.run_coroutine_threadsafe(call(), self._loop).result()

    def open(self, uri, **options):
        options = dict(compression=None, ping_interval=None, max_queue=None, open_timeout=None) | options
        self._sockets.append(self.run(lambda: websockets.connect(uri, **options)))
        return self._sockets[-1]

    def close(self):
        for socket in self._sockets:
            self._loop.call_soon_threadsafe(socket.transport.abort)
            self.run(socket.wait_closed)
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join()
        self._loop.close()


class Device:
    """A node with an open WebSocket to a hub on this computer; `join` makes it a member of the network."""

    _numbers = itertools.count(1)

    def __init__(self, network, port, tls, vmac=None, device_uuid=None, subprotocols=(HUB_SUBPROTOCOL,)):
        self.vmac = vmac or b"\x02" + next(self._numbers).to_bytes(5, "big")
        self.uuid = device_uuid or uuid.uuid4()
        self.hub_vmac = None
        self._network = network
        self._message_ids = itertools.count(1)
        self._socket = network.open(f"wss://127.0.0.1:{port}/", ssl=tls, subprotocols=subprotocols or None)

    def send_raw(self, *frames):
        """Sends WebSocket messages back to back: bytes as binary, a str as text, a list of bytes as fragments."""

        async def send_all():
            for frame in frames:
                await self._socket.send(frame)

        self._network.run(send_all)

    def send(self, function, payload=b"", **header):
        """Sends a message with the next message ID, and gives that ID."""
        message = Message(function, next(self._message_ids) % 0x10000, payload, **header)
        self.send_raw(message.encode())
        return message.message_id

    def receive(self, timeout=TIMEOUT):
        """The next message. Raises TimeoutError, or websockets.ConnectionClosed."""
        return Message.decode(self._network.run(self._socket.recv, timeout=timeout))

    def expect(self, *functions, message_id=None):
        """The next message of one of these functions. Heartbeats are answered meanwhile, and the rest is skipped."""
        while True:
            message = self.receive()
            if message.function in functions and message_id in (None, message.message_id):
                return message
            if message.function == Function.HEARTBEAT_REQUEST:
                self.send_raw(Message(Function.HEARTBEAT_ACK, message.message_id).encode())

    def request_connection(self, hello=True, max_bvlc_length=1600, max_npdu_length=1497):
        """Sends a Connect-Request, and gives the Connect-Accept or the NAK."""
        payload = self.vmac + self.uuid.bytes + struct.pack(">HH", max_bvlc_length, max_npdu_length)
        message_id = self.send(Function.CONNECT_REQUEST, payload, destination_options=HELLO_OPTION if hello else b"")
        return self.expect(Function.CONNECT_ACCEPT, Function.RESULT, message_id=message_id)

    def join(self, **request):
        answer = self.request_connection(**request)
        assert answer.function == Function.CONNECT_ACCEPT, answer
        self.hub_vmac = answer.payload[:6]
        return self

    def heartbeat(self):
        return self.expect(Function.HEARTBEAT_ACK, message_id=self.send(Function.HEARTBEAT_REQUEST))

    def send_npdu(self, destination, npdu):
        return self.send(Function.ENCAPSULATED_NPDU, npdu, destination=destination)

    def receive_npdu(self):
        """The next Encapsulated-NPDU message: the NPDU is its payload."""
        return self.expect(Function.ENCAPSULATED_NPDU)

    def ask_hub(self, apdu):
        """Sends a confirmed request to the hub's own device, and gives the APDU of its answer."""
        self.send_npdu(self.hub_vmac, b"\x01\x04" + apdu)
        while (answer := self.receive_npdu()).destination == BROADCAST:
            pass
        assert answer.payload[:2] == b"\x01\x00", answer
        return answer.payload[2:]

    def stop_reading(self):
        """Reads nothing more from the hub, and lets its data pile up in a small socket buffer."""
        transport = self._socket.transport
        transport.get_extra_info("socket").setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)

        async def pause():
            transport.pause_reading()

        self._network.run(pause)

    def local_port(self):
        """The port of this end of the connection, as the hub names the device."""
        return self._socket.transport.get_extra_info("sockname")[1]

    def hub_certificate(self):
        """The certificate that the hub presented, as DER."""
        return self._socket.transport.get_extra_info("ssl_object").getpeercert(binary_form=True)

    def leave(self):
        self.expect(Function.DISCONNECT_ACK, message_id=self.send(Function.DISCONNECT_REQUEST))
        self.close()

    def close(self, code=1000):
        self._network.run(self._socket.close, code)

    def wait_closed(self):
        """The (code, reason) with which the hub closed the WebSocket; 1006 when it sent no close frame."""
        self._network.run(self._socket.wait_closed)
        return self._socket.close_code, self._socket.close_reason
