"""Just enough of the application layer to question the hub's own device."""

import enum
import itertools
import struct
import time

from hub_process import TIMEOUT

ANALOG_INPUT, DEVICE, FILE, NETWORK_PORT = 0, 8, 10, 56
HUB_DEVICE = (DEVICE, 389022)
SC_PORT = (NETWORK_PORT, 2)
WARMSTART, ACTIVATE_CHANGES = 1, 7
IDLE, DISCARD_CHANGES, RESTART_PORT, GENERATE_CSR_FILE = 0, 1, 7, 9

_UNSIGNED, _SIGNED, _OCTETS, _TEXT, _ENUMERATED, _OBJECT = 2, 3, 6, 7, 9, 12
_SIMPLE_ACK, _COMPLEX_ACK, _ERROR, _REJECT = 2, 3, 5, 6


class Service(enum.IntEnum):
    ATOMIC_READ_FILE = 6
    ATOMIC_WRITE_FILE = 7
    READ_PROPERTY = 12
    READ_PROPERTY_MULTIPLE = 14
    WRITE_PROPERTY = 15
    DEVICE_COMMUNICATION_CONTROL = 17
    REINITIALIZE_DEVICE = 20


class Property(enum.IntEnum):
    DESCRIPTION = 28
    FILE_SIZE = 42
    FILE_TYPE = 43
    FIRMWARE_REVISION = 44
    MODIFICATION_DATE = 71
    OBJECT_LIST = 76
    OBJECT_NAME = 77
    PRESENT_VALUE = 85
    READ_ONLY = 99
    UNITS = 117
    VENDOR_IDENTIFIER = 120
    DATABASE_REVISION = 155
    PROPERTY_LIST = 371
    CHANGES_PENDING = 416
    COMMAND = 417
    SC_PRIMARY_HUB_URI = 4194325


class Refused(Exception):
    """Reads "error 2/32", "reject 4" or "abort 0"."""


def tagged(number, content, context=False):
    first, size = number << 4 | context << 3, len(content)
    if size <= 4:
        return bytes([first | size]) + content
    return (bytes([first | 5, size]) if size < 254 else struct.pack(">BBH", first | 5, 254, size)) + content


def _number(value):
    return value.to_bytes(max(1, (value.bit_length() + 7) // 8), "big")


def _packed(identifier):
    return struct.pack(">I", identifier[0] << 22 | identifier[1])


def unsigned(value):
    return tagged(_UNSIGNED, _number(value))


def enumerated(value):
    return tagged(_ENUMERATED, _number(value))


def text(value):
    return tagged(_TEXT, b"\x00" + value.encode())


def object_identifier(identifier):
    return tagged(_OBJECT, _packed(identifier))


def contents(octets):
    """The content of each of a run of primitive values."""
    while octets:
        size, start = octets[0] & 7, 1
        if size == 5:
            size, start = (octets[1], 2) if octets[1] < 254 else (int.from_bytes(octets[2:4], "big"), 4)
        yield octets[start : start + size]
        octets = octets[start + size :]


def _reference(identifier, property_id):
    return tagged(0, _packed(identifier), True) + tagged(1, _number(property_id), True)


def _password(number, password):
    return b"" if password is None else tagged(number, b"\x00" + password.encode(), True)


class Client:
    """Sends confirmed requests through a device that has joined the hub."""

    def __init__(self, device):
        self.device = device
        self._invoke_ids = itertools.cycle(range(256))

    def request(self, service, parameters):
        answer = self.device.ask_hub(bytes([0x00, 0x05, next(self._invoke_ids), service]) + parameters)
        kind = answer[0] >> 4
        if kind in (_SIMPLE_ACK, _COMPLEX_ACK):
            return answer[3:]
        if kind == _ERROR:
            raise Refused("error " + "/".join(str(int.from_bytes(part, "big")) for part in contents(answer[3:])))
        raise Refused(f"{'reject' if kind == _REJECT else 'abort'} {answer[2]}")

    def read(self, identifier, property_id):
        """The value as it is encoded."""
        reference = _reference(identifier, property_id)
        return self.request(Service.READ_PROPERTY, reference)[len(reference) + 1 : -1]

    def write(self, identifier, property_id, value):
        self.request(Service.WRITE_PROPERTY, _reference(identifier, property_id) + b"\x3e" + value + b"\x3f")

    def command(self, command):
        """Writes the port's Command; for one that the hub carries on after its answer, waits until it reads idle."""
        self.write(SC_PORT, Property.COMMAND, enumerated(command))
        if command != GENERATE_CSR_FILE:
            return
        deadline = time.monotonic() + TIMEOUT
        while self.read(SC_PORT, Property.COMMAND) != enumerated(IDLE):
            assert time.monotonic() < deadline, "Command never read idle"
            time.sleep(0.01)

    def _access_file(self, service, instance, start, rest):
        position = tagged(_SIGNED, struct.pack(">i", start))
        return self.request(service, object_identifier((FILE, instance)) + b"\x0e" + position + rest + b"\x0f")

    def read_file(self, instance):
        content, at_end = b"", False
        while not at_end:
            answer = self._access_file(Service.ATOMIC_READ_FILE, instance, len(content), unsigned(400))
            _, data = contents(answer[2:-1])
            content, at_end = content + data, answer[0] & 1
        return content

    def write_file_at(self, instance, start, data):
        self._access_file(Service.ATOMIC_WRITE_FILE, instance, start, tagged(_OCTETS, data))

    def replace_file(self, instance, content):
        self.write((FILE, instance), Property.FILE_SIZE, unsigned(0))
        for start in range(0, len(content), 400):
            self.write_file_at(instance, start, content[start : start + 400])

    def reinitialize(self, state, password=None):
        self.request(Service.REINITIALIZE_DEVICE, tagged(0, _number(state), True) + _password(1, password))

    def control_communication(self, state, password=None):
        self.request(Service.DEVICE_COMMUNICATION_CONTROL, tagged(1, _number(state), True) + _password(2, password))
