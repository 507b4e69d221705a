"""The hub as a BACnet device, and its certificates changed over BACnet."""

import calendar
import os
import re

import pytest
from cryptography import x509
from cryptography.hazmat.primitives import serialization

import bacnet_client as bacnet
from bacnet_client import ANALOG_INPUT, FILE, HUB_DEVICE, SC_PORT, Client, Property, Refused, enumerated, text, unsigned
from hub_process import wait_until
from relay_floods import look_alike_issuers
from sc_device import BROADCAST, Function, Message
from test_relay import try_to_join
from web_client import post

BRONZE = (ANALOG_INPUT, 1)
OBJECTS = [BRONZE, HUB_DEVICE, (FILE, 1), (FILE, 2), (FILE, 3), (FILE, 4), SC_PORT]
TRUE, FALSE = b"\x11", b"\x10"
ACTIVATE = bytes.fromhex("14 09 07")  # ReinitializeDevice ACTIVATE_CHANGES
GENERATE_CSR = bytes.fromhex("0F 0C 0E 00 00 02 1A 01 A1 3E 91 09 3F")  # WriteProperty Command GENERATE_CSR_FILE
STILL_BEING_MADE = "REJECTED - a new key pair and certificate signing request are still being made"


def refusal(request, *arguments):
    with pytest.raises(Refused) as refused:
        request(*arguments)
    return str(refused.value)


def pipelined(client, *requests):
    """Sends confirmed requests to the hub's own device in one write, with invoke IDs from 0, and gives their answers'
    APDUs in hex, in the same order."""
    npdus = [bytes([0x01, 0x04, 0x00, 0x05, n]) + request for n, request in enumerate(requests)]
    client.device.send_raw(
        *[Message(Function.ENCAPSULATED_NPDU, 1, npdu, destination=client.device.hub_vmac).encode() for npdu in npdus]
    )
    answers = {}
    while len(answers) < len(requests):
        if (npdu := client.device.receive_npdu()).destination != BROADCAST:
            answers[npdu.payload[3]] = npdu.payload[2:].hex(" ").upper()
    return [answers[n] for n in range(len(requests))]


@pytest.fixture
def connect(start_hub, hub_identity, open_device):
    def start(*arguments, **options):
        hub = start_hub(*arguments, **options)
        return hub, Client(open_device(hub).join())

    return start


def test_it_answers_who_is_and_who_has(connect):
    _, client = connect()
    client.device.send_npdu(BROADCAST, bytes.fromhex("01 20 FF FF 00 FF 10 08"))
    assert bytes.fromhex("10 00 C4 02 05 EF 9E 22 05 C4 91 00 22 01 85") in client.device.receive_npdu().payload
    client.device.send_npdu(BROADCAST, bytes.fromhex("01 00 10 07 3D 07 00") + b"Bronze")
    assert client.device.receive_npdu().payload.endswith(bacnet.object_identifier(BRONZE) + text("Bronze"))


def test_every_property_of_every_object_can_be_read(connect, tmp_path):
    (tmp_path / "certs" / "certificate-signing-request.pem").write_text("a request")
    _, client = connect()
    assert client.read(HUB_DEVICE, Property.OBJECT_LIST) == b"".join(map(bacnet.object_identifier, OBJECTS))
    for identifier in OBJECTS:
        listed = [int.from_bytes(n, "big") for n in bacnet.contents(client.read(identifier, Property.PROPERTY_LIST))]
        assert Property.DESCRIPTION in listed
        for property_id in listed:
            try:
                client.read(identifier, property_id)
            except Refused as refused:
                pytest.fail(f"{identifier} {property_id}: {refused}")


def test_the_values_that_the_hub_serves(connect, tmp_path):
    a_sunday = calendar.timegm((2024, 5, 5, 13, 14, 15))
    os.utime(tmp_path / "certs" / "operational-certificate.pem", (a_sunday, a_sunday))
    _, client = connect("--device-name", "Büro hub")
    for identifier, property_id, value in [
        (HUB_DEVICE, Property.OBJECT_NAME, text("Büro hub")),
        (HUB_DEVICE, Property.FIRMWARE_REVISION, text("6.1.1.0")),
        (HUB_DEVICE, Property.VENDOR_IDENTIFIER, unsigned(389)),
        (HUB_DEVICE, Property.DATABASE_REVISION, unsigned(7)),
        (BRONZE, Property.PRESENT_VALUE, bytes.fromhex("44 41 AC 00 00")),
        (BRONZE, Property.UNITS, enumerated(62)),
        (SC_PORT, Property.OBJECT_NAME, text("BACnet SC")),
        ((FILE, 1), Property.READ_ONLY, FALSE),
        ((FILE, 2), Property.READ_ONLY, TRUE),
        ((FILE, 3), Property.FILE_TYPE, text("application/x-pem-file")),
        ((FILE, 1), Property.MODIFICATION_DATE, bytes.fromhex("A4 7C 05 05 07 B4 0D 0E 0F 00")),
    ]:
        assert client.read(identifier, property_id) == value, (identifier, property_id)
    assert refusal(client.read, (ANALOG_INPUT, 9), Property.OBJECT_NAME) == "error 1/31"
    assert refusal(client.write, HUB_DEVICE, Property.OBJECT_NAME, text("other")) == "error 2/40"


def test_a_request_that_is_not_a_file_has_no_size(connect, tmp_path):
    (tmp_path / "certs" / "certificate-signing-request.pem").mkdir()
    _, client = connect()
    assert refusal(client.read, (FILE, 2), Property.FILE_SIZE) == "error 2/27"
    assert client.read((FILE, 2), Property.MODIFICATION_DATE)[0] == 0xA4


def test_the_password_guards_both_management_services(connect):
    hub, client = connect(config="dcc-password = Open-Sesame\n")
    for wrong in (None, "open-sesame"):
        assert refusal(client.control_communication, 2, wrong) == "error 4/26"
        assert refusal(client.reinitialize, bacnet.WARMSTART, wrong) == "error 4/26"
    # Who is guessing: the device's VMAC, its certificate's name and its address.
    device = client.device
    guesser = f'from device VMAC {device.vmac.hex(":")}, certificate CN "device", 127.0.0.1:{device.local_port()}\n'
    for service in ("DeviceCommunicationControl", "ReinitializeDevice"):
        hub.wait_for(re.escape(f"[WARNING] {service}: REJECTED (password failure) {guesser}"))
    assert refusal(client.reinitialize, 0, "Open-Sesame") == "error 5/45"
    assert refusal(client.control_communication, 1, "Open-Sesame") == "error 5/29"
    client.control_communication(2, "Open-Sesame")
    hub.wait_for(r"disable-initiation \(keep responding\) \(indefinitely\)")
    assert "Open-Sesame" not in hub.output


@pytest.mark.parametrize("password", [None, "sesame"])
def test_a_new_key_and_certificate_are_put_in_place(start_hub, authority, open_device, tmp_path, password):
    authority.issue("hub").install_as_hub(tmp_path / "certs", password)
    hub = start_hub(config=password and f"sc-key-password = {password}\n")
    client = Client(open_device(hub).join())
    client.command(bacnet.GENERATE_CSR_FILE)
    (pending_key,) = (tmp_path / "certs").glob("*pending*")
    assert pending_key.stat().st_mode & 0o777 == 0o600
    # The new key is locked as the old one is; the reload below can only use it with the same password.
    assert pending_key.read_bytes().startswith(b"-----BEGIN ENCRYPTED PRIVATE KEY-----") == bool(password)

    certificate = authority.sign_request(client.read_file(2))
    client.replace_file(1, certificate)
    assert client.read(SC_PORT, Property.CHANGES_PENDING) == TRUE
    client.reinitialize(bacnet.ACTIVATE_CHANGES)
    client.device.wait_closed()
    hub.wait_for("(?s)reloading certificates.*listening for")

    device = open_device(hub).join()
    assert x509.load_der_x509_certificate(device.hub_certificate()) == x509.load_pem_x509_certificate(certificate)
    assert Client(device).read(SC_PORT, Property.CHANGES_PENDING) == FALSE
    assert not pending_key.exists()


def test_one_key_is_made_at_a_time_and_its_request_is_read_once_made(connect, tmp_path):
    hub, client = connect()
    read_request = bytes.fromhex("06 C4 02 80 00 02 0E 31 00 21 10 0F")
    # Pipelined, so that the later ones come while the first key is made.
    requests = [GENERATE_CSR] + [request for _ in range(10) for request in (GENERATE_CSR, read_request)]
    answers = dict(enumerate(pipelined(client, *requests)))
    busy = "50 {:02X} 0F 91 05 91 2E"  # SERVICES / INVALID_CONFIGURATION_DATA
    assert answers[0] == "20 00 0F"
    assert all(answers[n] in (f"20 {n:02X} 0F", busy.format(n)) for n in range(1, len(requests), 2))
    assert all(answers[n].startswith(f"30 {n:02X} 06") or answers[n] == f"50 {n:02X} 06 91 05 91 05"
               for n in range(2, len(requests), 2))
    assert any(answers[n] == busy.format(n) for n in answers)
    hub.wait_for("GENERATE_CSR_FILE: FAILED: the new key pair and certificate signing request of an earlier "
                 "GENERATE_CSR_FILE are still being made - try again in a moment")

    # Command reads idle once the last key is made, and the request is then the one for it.
    wait_until(lambda: client.read(SC_PORT, Property.COMMAND) == enumerated(bacnet.IDLE))
    hub.wait_for("GENERATE_CSR_FILE: new key pair and certificate signing request")
    request = x509.load_pem_x509_csr(client.read_file(2))
    (pending_key,) = (tmp_path / "certs").glob("*pending*")
    key = serialization.load_pem_private_key(pending_key.read_bytes(), None)
    public = serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo
    assert request.public_key().public_bytes(*public) == key.public_key().public_bytes(*public)


# The check and the commit of a change read the pending key, which is being replaced: the activation waits for IDLE.
def test_a_change_staged_while_a_key_is_made_is_activated_only_once_it_is_made(connect, authority):
    hub, client = connect()
    other = authority.issue("other").certificate_pem
    write = bytes.fromhex("07 C4 02 80 00 01 0E 31 00 65 FE") + len(other).to_bytes(2, "big") + other + b"\x0f"
    # In one read, so that the loop has, as a rule, not yet taken the key's end when the activation comes. A busy
    # computer may spread them over passes of the loop, with the key made between two: the activation then checks the
    # staged certificate against the new key and refuses it, leaving it staged, and the port makes no key while a
    # change is staged; so it is discarded and they are sent again.
    for _ in range(5):
        mark = len(hub.output)
        answers = pipelined(client, GENERATE_CSR, write, ACTIVATE)
        assert answers[0] == "20 00 0F"
        assert answers[1].startswith("30 01 07")
        assert answers[2] == "50 02 14 91 02 91 2E"  # PROPERTY / INVALID_CONFIGURATION_DATA
        refused = hub.wait_for(f"ReinitializeDevice: ({STILL_BEING_MADE}|staged certificates REJECTED)", mark)
        wait_until(lambda: client.read(SC_PORT, Property.COMMAND) == enumerated(bacnet.IDLE))
        if refused[1] == STILL_BEING_MADE:
            break
        client.command(bacnet.DISCARD_CHANGES)
    assert refused[1] == STILL_BEING_MADE

    mark = len(hub.output)
    assert refusal(client.reinitialize, bacnet.ACTIVATE_CHANGES) == "error 2/46"
    hub.wait_for("staged certificates REJECTED, nothing changed: the operational certificate does not match", mark)


# The request there is about to be replaced, and its key already may be: in one read, so that the loop has, as a rule,
# not yet taken the key's end when the read comes, it is refused, and read once Command is IDLE. One read after the key
# was made, between two passes of a busy loop, is tried again.
def test_the_request_is_not_read_while_its_key_is_made(connect):
    hub, client = connect()
    read_request = bytes.fromhex("06 C4 02 80 00 02 0E 31 00 21 10 0F")
    for _ in range(5):
        answers = pipelined(client, GENERATE_CSR, read_request)
        wait_until(lambda: client.read(SC_PORT, Property.COMMAND) == enumerated(bacnet.IDLE))
        if not answers[1].startswith("30 01 06"):
            break
    assert answers == ["20 00 0F", "50 01 06 91 05 91 05"]  # SERVICES / FILE_ACCESS_DENIED
    assert pipelined(client, read_request)[0].startswith("30 00 06")


# A check that costs the loop more than it can spare is refused, and the next one waits until the loop has caught up.
def test_a_costly_check_is_refused_and_the_next_waits_its_turn(connect, authority):
    hub, client = connect()
    client.replace_file(3, look_alike_issuers(authority, "SECT571R1"))
    assert pipelined(client, ACTIVATE, ACTIVATE) == [f"50 0{n} 14 91 02 91 2E" for n in range(2)]
    hub.wait_for("staged certificates REJECTED, nothing changed: the staged certificates take longer than 25 ms")
    hub.wait_for("ReinitializeDevice: REJECTED - the hub is still catching up after checking the last staged change")


def test_a_bad_change_is_refused_and_stays_staged_until_discarded(connect, authority, hub_identity):
    hub, client = connect(config="http-upload-token = a-token-of-some-length\n")
    assert client.read_file(4) == authority.certificate_pem
    assert refusal(client.write_file_at, 1, len(hub_identity.certificate_pem) + 1, b"x") == "error 5/11"
    assert refusal(client.write_file_at, 2, 0, b"x") == "error 5/5"
    assert refusal(client.write, (FILE, 1), Property.FILE_SIZE, unsigned(65537)) == "error 2/37"
    hub.wait_for(r"WARNING\] WriteProperty File 1 File_Size = 65537: REJECTED \(error code 37\)")

    for_another_key = authority.issue("other").certificate_pem
    client.replace_file(1, for_another_key)
    assert refusal(client.reinitialize, bacnet.ACTIVATE_CHANGES) == "error 2/46"
    assert refusal(client.command, bacnet.GENERATE_CSR_FILE) == "error 2/138"
    assert client.read_file(1) == for_another_key
    token = {"Authorization": "Bearer a-token-of-some-length"}
    assert post(hub, "/certs/issuer2", authority.certificate_pem, token).status == 409

    client.command(bacnet.DISCARD_CHANGES)
    assert client.read_file(1) == hub_identity.certificate_pem


# A device's own certificate verifies nothing, and is no issuer to hand to devices. A hub of its own, since a second
# refused activation within the minute is counted, not written.
def test_a_device_certificate_is_refused_as_an_issuer(connect, authority):
    hub, client = connect()
    client.replace_file(4, authority.issue("a device").certificate_pem)
    assert refusal(client.reinitialize, bacnet.ACTIVATE_CHANGES) == "error 2/46"
    hub.wait_for(r'staged certificates REJECTED, nothing changed: File 4 \(issuer certificate\): "CN=a device" is not a CA')
    client.command(bacnet.DISCARD_CHANGES)
    assert client.read_file(4) == authority.certificate_pem


def test_an_activation_that_is_decided_but_not_all_in_place_completes_at_the_next_start(
    start_hub, authority, hub_identity, open_device, tmp_path
):
    certs = tmp_path / "certs"
    (certs / "issuer-certificate-2.pem" / "in-the-way").mkdir(parents=True)  # nothing can be renamed over a folder
    hub = start_hub()
    client = Client(open_device(hub).join())
    client.replace_file(4, authority.certificate_pem)
    assert refusal(client.reinitialize, bacnet.ACTIVATE_CHANGES) == "error 2/46"
    hub.wait_for(r"\[ERROR\] ReinitializeDevice: .*not all in place yet.* completes at the hub's next start")
    # Nothing is left to discard: the change is decided.
    client.command(bacnet.DISCARD_CHANGES)
    hub.wait_for(r"Command DISCARD_CHANGES\n")
    assert hub.stop() == 0

    (certs / "issuer-certificate-2.pem" / "in-the-way").rmdir()
    (certs / "issuer-certificate-2.pem").rmdir()
    hub = start_hub()
    hub.wait_for(r"finished it: .*issuer-certificate-2.pem")
    assert (certs / "issuer-certificate-2.pem").read_bytes() == authority.certificate_pem
    assert not [*certs.glob("*.tmp"), *certs.glob("*.journal")]


def test_a_change_that_was_dropped_cannot_be_activated(connect, hub_identity):
    hub, client = connect("--stage-timeout", "1")
    client.write_file_at(1, 0, hub_identity.certificate_pem[:10])
    hub.wait_for("WARNING.*dropped")
    assert refusal(client.reinitialize, bacnet.ACTIVATE_CHANGES) == "error 2/46"
    client.command(bacnet.DISCARD_CHANGES)
    client.reinitialize(bacnet.ACTIVATE_CHANGES)


# Confirmed requests (after the header 00 05 ii) and the hub's answers; ii is the invoke ID.
ANSWERS = [
    # ReadProperty: the device by the wildcard instance, with and without a padding octet
    ("0C 0C 02 3F FF FF 19 4B", "30 ii 0C 0C 02 05 EF 9E 19 4B 3E C4 02 05 EF 9E 3F"),
    ("0C 0C 02 3F FF FF 19 4B 00", "30 ii 0C 0C 02 05 EF 9E 19 4B 3E C4 02 05 EF 9E 3F"),
    ("0C 0C 0E 3F FF FF 19 4B", "30 ii 0C 0C 0E 00 00 02 19 4B 3E C4 0E 00 00 02 3F"),
    ("0C 0C 00 00 00 01 19 4D 01", "60 ii 04"),
    ("0C", "60 ii 05"),
    ("23", "60 ii 09"),
    ("0C 0C 00 00 00 09 19 4D", "50 ii 0C 91 01 91 1F"),
    ("0C 0C 02 05 EF 9E 19 4C 29 00", "30 ii 0C 0C 02 05 EF 9E 19 4C 29 00 3E 21 07 3F"),
    ("0C 0C 02 05 EF 9E 19 4C 29 08", "50 ii 0C 91 02 91 2A"),
    ("0C 0C 00 00 00 01 19 2D", "50 ii 0C 91 02 91 20"),
    ("0C 0C 00 00 00 01 19 55 29 01", "50 ii 0C 91 02 91 32"),
    # WriteProperty: read-only values, and a priority out of range
    ("0F 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F", "50 ii 0F 91 02 91 28"),
    ("0F 0C 02 80 00 01 19 0D 3E 10 3F", "50 ii 0F 91 02 91 28"),
    ("0F 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F 49 11", "50 ii 0F 91 05 91 50"),
    # Services that are not offered are refused as such, whatever they hold: SubscribeCOV, SubscribeCOVPropertyMultiple
    # (well-formed, and cut short), WritePropertyMultiple
    ("05 09 01 1C 00 00 00 01 29 01 39 0A", "60 ii 09"),
    ("1E 09 01 4E 0C 00 00 00 01 1E 0E 09 55 0F 29 00 1F 4F", "60 ii 09"),
    ("1E 09 01 4E", "60 ii 09"),
    ("10 0C 02 05 EF 9E 1E 09 0B 2E 75 03 00 61 62 2F 1F", "60 ii 09"),
    # WriteProperty: a value of another datatype is an Error, one that cannot be parsed a Reject
    ("0F 0C 02 05 EF 9E 19 0B 3E 75 03 00 61 62 3F", "50 ii 0F 91 02 91 28"),
    ("0F 0C 0E 00 00 02 1B 40 00 15 3E 21 05 3F", "50 ii 0F 91 02 91 09"),
    ("0F 0C 0E 00 00 02 1A 01 A1 3E 75 03 00 61 62 3F", "50 ii 0F 91 02 91 09"),
    ("0F 0C 0E 00 00 02 1A 01 A1 3E 0E 91 01 3F", "60 ii 04"),
    # The certificate request before one is made: an empty file, never modified
    ("0C 0C 02 80 00 02 19 2A", "30 ii 0C 0C 02 80 00 02 19 2A 3E 21 00 3F"),
    ("0C 0C 02 80 00 02 19 47", "30 ii 0C 0C 02 80 00 02 19 47 3E A4 FF FF FF FF B4 FF FF FF FF 3F"),
    ("06 C4 02 80 00 02 0E 31 00 21 10 0F", "30 ii 06 11 0E 31 00 60 0F"),
    # The SC port: a refused value leaves nothing pending; a taken one waits until it is discarded
    ("0F 0C 0E 00 00 02 1B 40 00 13 3E 21 02 3F", "50 ii 0F 91 02 91 25"),
    ("0C 0C 0E 00 00 02 1A 01 A0", "30 ii 0C 0C 0E 00 00 02 1A 01 A0 3E 10 3F"),
    ("0F 0C 0E 00 00 02 1B 40 00 13 3E 21 3C 3F", "20 ii 0F"),
    ("0C 0C 0E 00 00 02 1B 40 00 13", "30 ii 0C 0C 0E 00 00 02 1B 40 00 13 3E 21 3C 3F"),
    ("0C 0C 0E 00 00 02 1A 01 A0", "30 ii 0C 0C 0E 00 00 02 1A 01 A0 3E 11 3F"),
    ("0F 0C 0E 00 00 02 1A 01 A1 3E 91 07 3F", "50 ii 0F 91 02 91 8A"),
    ("0F 0C 0E 00 00 02 1A 01 A1 3E 91 09 3F", "50 ii 0F 91 02 91 8A"),
    ("0F 0C 0E 00 00 02 1A 01 A1 3E 91 00 3F", "50 ii 0F 91 02 91 25"),
    ("0F 0C 0E 00 00 02 1A 01 A1 3E 91 0A 3F", "50 ii 0F 91 02 91 2D"),
    ("0F 0C 0E 00 00 02 1A 01 A1 3E 91 01 3F", "20 ii 0F"),
    ("0C 0C 0E 00 00 02 1B 40 00 13", "30 ii 0C 0C 0E 00 00 02 1B 40 00 13 3E 22 01 2C 3F"),
    ("0C 0C 0E 00 00 02 1A 01 A0", "30 ii 0C 0C 0E 00 00 02 1A 01 A0 3E 10 3F"),
    # Files: record access, a file that is not one, a broken access method, a read-only file
    ("06 C4 02 80 00 01 1E 31 00 21 10 1F", "50 ii 06 91 05 91 0A"),
    ("06 C4 00 00 00 01 0E 31 00 21 10 0F", "50 ii 06 91 05 91 82"),
    ("06 C4 02 80 00 01 2E", "60 ii 04"),
    ("06 C4 02 80 00 01 F9", "60 ii 04"),
    ("07 C4 02 80 00 02 0E 31 00 61 00 0F", "50 ii 07 91 05 91 05"),
    # ReinitializeDevice start-backup; DeviceCommunicationControl disable-initiation; activation with nothing staged
    ("14 09 00", "50 ii 14 91 05 91 2D"),
    ("11 19 02", "20 ii 11"),
    ("14 09 07", "20 ii 14"),
    ("0C 0C 02 05 EF 9E 19 9B", "30 ii 0C 0C 02 05 EF 9E 19 9B 3E 21 07 3F"),
]


def test_requests_and_their_answers(connect):
    _, client = connect()
    device = client.device
    for invoke_id, (request, answer) in enumerate(ANSWERS):
        sent = bytes.fromhex("00 05") + bytes([invoke_id]) + bytes.fromhex(request)
        assert device.ask_hub(sent).hex(" ") == answer.replace("ii", f"{invoke_id:02x}").lower(), request
    device.send_npdu(BROADCAST, bytes.fromhex("01 20 FF FF 00 FF 10 08"))
    assert device.receive_npdu().payload.startswith(bytes.fromhex("01 20 FF FF 00 FF 10 00 C4 02 05 EF 9E"))


def test_what_goes_unanswered(connect):
    _, client = connect()
    device = client.device
    for npdu in [
        "01 24 FF FF 00 FF 00 05 01 0C 0C 02 3F FF FF 19 4B",  # to every network, beyond the hub
        "01 04 00 06 02 0C 0C 02 3F FF FF 19 4B",  # a maximum APDU size that has no meaning
    ]:
        device.send_npdu(device.hub_vmac, bytes.fromhex(npdu))
    device.send_npdu(BROADCAST, bytes.fromhex("01 20 FF FF 00 FF 10 08 09 00 1B 05 EF 9D"))
    device.send_npdu(BROADCAST, bytes.fromhex("01 20 FF FF 00 FF 10 07 2C 00 00 00 01"))
    i_have = device.receive_npdu().payload
    assert i_have.endswith(bytes.fromhex("10 01 C4 02 05 EF 9E C4 00 00 00 01 75 07 00 42 72 6F 6E 7A 65"))
    assert client.read(HUB_DEVICE, Property.DATABASE_REVISION) == unsigned(7)


def test_a_data_option_that_must_be_understood_is_refused_unless_it_is_relayed(connect, open_device):
    hub, client = connect()
    device, other = client.device, open_device(hub).join()
    read = "01 04 00 05 {:02X} 0C 0C 02 05 EF 9E 19 4F".format
    must_understand, may_ignore = b"\x54", b"\x14"  # type 20, which the hub does not know

    sent = device.send(Function.ENCAPSULATED_NPDU, bytes.fromhex(read(1)), destination=device.hub_vmac,
                       data_options=must_understand)
    nak = device.expect(Function.RESULT, message_id=sent)
    assert (nak.payload[:3], nak.error) == (b"\x01\x01\x54", (7, 146))
    device.send(Function.ENCAPSULATED_NPDU, bytes.fromhex(read(2)), destination=device.hub_vmac,
                data_options=may_ignore)
    while (answer := device.receive_npdu()).destination == BROADCAST:
        pass
    assert answer.payload.startswith(bytes.fromhex("01 00 30 02 0C"))
    hub.wait_for(r"Refusing an Encapsulated-NPDU with a Must-Understand data option this node does not understand "
                 r"\(headerMarker=\[0x54\]")

    device.send(Function.ENCAPSULATED_NPDU, bytes.fromhex(read(3)), destination=other.vmac,
                data_options=must_understand)
    relayed = other.receive_npdu()
    assert (relayed.data_options, relayed.payload) == (must_understand, bytes.fromhex(read(3)))


def test_a_port_restart_is_acknowledged_before_every_device_is_let_go(connect, open_device):
    hub, client = connect()
    other = open_device(hub).join()
    client.command(bacnet.RESTART_PORT)
    for device in (client.device, other):
        device.expect(Function.DISCONNECT_REQUEST)
    wait_until(lambda: try_to_join(open_device, hub, None))


def test_a_hub_uri_written_by_a_peer_cannot_forge_a_log_line(connect):
    hub, client = connect()
    client.write(SC_PORT, Property.SC_PRIMARY_HUB_URI, text("wss://127.0.0.1:1/\nFORGED"))
    client.reinitialize(bacnet.ACTIVATE_CHANGES)
    hub.wait_for(r"state machine \d: \d -> \d \(wss://127.0.0.1:1/\\x0aFORGED\)")
    assert not any(line.startswith("FORGED") for line in hub.output.splitlines())


def test_a_value_of_another_datatype_is_refused_without_a_decoding_error(connect):
    hub, client = connect()
    device = client.device
    before = len(hub.output)
    for invoke_id, request in enumerate(
        ["0F 0C 0E 00 00 02 1B 40 00 15 3E 21 05 3F", "0F 0C 0E 00 00 02 1A 01 A1 3E 75 03 00 61 62 3F"]
    ):
        sent = bytes.fromhex("00 05") + bytes([invoke_id]) + bytes.fromhex(request)
        assert device.ask_hub(sent).hex(" ") == f"50 {invoke_id:02x} 0f 91 02 91 09", request
    # The write's own refusal is logged; the decoding, which tried the property's datatype first, leaves no line. The
    # refusal of the second write is the last line that the two can add.
    hub.wait_for(r"objectType=\[56\], objectInstance=\[2\], propertyIdentifier=\[417\]\n", before)
    errors = [line for line in hub.output[before:].splitlines() if "Error: " in line]
    assert errors and not [line for line in errors if "Decode" in line.split(" in file: ")[0] or "datatype=[194]" in line]
