"""The certificate tools and the certificate start-up, against the openssl command and Python's zipfile."""

import fcntl
import gzip
import os
import re
import select
import shlex
import shutil
import socket
import ssl
import struct
import subprocess
import threading
import time
import zipfile
from pathlib import Path

import pytest
from cryptography.hazmat.primitives.serialization import NoEncryption, pkcs12

from hub_process import LISTENING, LOG_STAMP, TIMEOUT, hub_environment, hub_program, wait_until
from pki import Authority
from sc_device import Device, Network
from web_client import checklist, get

PORT = "cert1/device-389022/port-2"
NEW_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-noenc"]
# As a site's CA signs: openssl's own 30 days would be within the checks' warning of an end that is near.
CA_DAYS, HUB_DAYS = ["-days", "3650"], ["-days", "365"]


def openssl(*arguments, stdin=None):
    return subprocess.run(["openssl", *map(str, arguments)], input=stdin, capture_output=True, check=True).stdout


def snapshot(folder):
    return {path: path.read_bytes() for path in folder.rglob("*") if path.is_file()}


def mode(path):
    return path.stat().st_mode & 0o777


class OpenSslCa:
    """Answers the hub's CARI request as a Certificate Authority would."""

    def __init__(self, folder, name, root=None):
        """With a `root`, an issuing CA that the root signed."""
        self.folder = folder
        self.certificate, self.key = folder / f"{name}.pem", folder / f"{name}.key"
        subject = ["-subj", f"/CN={name}", "-keyout", self.key]
        if root:
            request = openssl("req", *NEW_KEY, *subject)
            extensions = folder / "ca-extensions"
            extensions.write_text("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n")
            signer = ["-CA", root.certificate, "-CAkey", root.key, "-extfile", extensions, *CA_DAYS]
            self.certificate.write_bytes(openssl("x509", "-req", *signer, stdin=request))
        else:
            openssl("req", "-x509", *NEW_KEY, *subject, *CA_DAYS, "-out", self.certificate)
        self.pem = self.certificate.read_bytes()

    def sign(self, usage="serverAuth,clientAuth", form="PEM", more=""):
        with zipfile.ZipFile(self.folder / "certs/hub-cari-request.zip") as request:
            csr = request.read(f"{PORT}/csr-hub.pem")
        extensions = self.folder / "extensions"
        extensions.write_text(f"extendedKeyUsage={usage}\n{more}")
        signer = ["-CA", self.certificate, "-CAkey", self.key]
        return openssl("x509", "-req", *signer, "-extfile", extensions, *HUB_DAYS, "-outform", form, stdin=csr)

    def respond(self, certificate=None, issuers=None, compression=zipfile.ZIP_DEFLATED):
        with zipfile.ZipFile(self.folder / "response.zip", "w", compression) as response:
            response.writestr(f"{PORT}/opr-hub.pem", certificate or self.sign())
            for slot, issuer in enumerate([self.pem] if issuers is None else issuers, 1):
                response.writestr(f"cert1/issuer/iss-{slot}.pem", issuer)
        return "response.zip"


@pytest.fixture
def run_hub(run_hub):
    """Without the log's warnings, so that standard error holds only what the tool printed."""

    def run(*arguments, **options):
        result = run_hub(*arguments, **options)
        result.stderr = re.sub(r".*\[WARNING\].*\n", "", result.stderr)
        return result

    return run


@pytest.fixture
def certs(tmp_path):
    return tmp_path / "certs"


@pytest.fixture
def ca(tmp_path, run_hub):
    """A CA, and a hub that has made its request."""
    assert run_hub("--generate-csr").returncode == 0
    return OpenSslCa(tmp_path, "Signer")


def test_generate_csr_makes_a_private_key_and_a_request_that_others_can_read(run_hub, certs):
    result = run_hub("--generate-csr", "--cert-hub-uri", "wss://hubhost:4443/path")
    assert (result.returncode, result.stderr) == (0, "")
    assert f"  {PORT}/key-hub.pem   the private key - KEEP PRIVATE\n" in result.stdout
    key, csr = certs / PORT / "key-hub.pem", certs / PORT / "csr-hub.pem"
    assert mode(key) == 0o600
    assert openssl("pkey", "-in", key, "-pubout") == openssl("req", "-in", csr, "-pubkey", "-noout")
    text = openssl("req", "-in", csr, "-verify", "-text", "-noout").decode()
    assert "NIST CURVE: P-256" in text and "TLS Web Server Authentication, TLS Web Client Authentication" in text
    assert re.search(r"DNS:localhost, IP Address:127\.0\.0\.1, .*DNS:hubhost\n", text)

    with zipfile.ZipFile(certs / "hub-cari-request.zip") as request:
        assert request.testzip() is None
        folders = ["cert1/", "cert1/device-389022/", f"{PORT}/", f"{PORT}/hub/"]
        assert request.namelist() == [*folders, f"{PORT}/csr-hub.pem", "cert1/request-notes.txt"]
        assert request.read(f"{PORT}/csr-hub.pem") == csr.read_bytes()
        assert f"Sign {PORT}/csr-hub.pem." in request.read("cert1/request-notes.txt").decode()
    assert "The hub never signs certificates." in (certs / "readme.txt").read_text()


def commands(text):
    """The hub's commands in a text, as the words a POSIX shell makes of them, without the program and a <placeholder>."""
    lines = [line.strip() for line in text.splitlines() if line.strip().startswith("Vornholt-BACnet-SC-Hub ")]
    return [shlex.split(line.split(" <")[0])[1:] for line in lines]


def test_the_readme_and_the_report_give_commands_for_this_hub_that_work_from_any_folder(run_hub, tmp_path, certs):
    # A configuration whose path a shell would split, unless the commands quote it.
    config = tmp_path / "site 'B' $HOME" / "hub.conf"
    config.parent.mkdir()
    config.write_text("device-name = Site hub\n")
    result = run_hub("--config", config, "--generate-csr")
    assert result.returncode == 0
    readme = (certs / "readme.txt").read_text()
    options = ["--config", str(config), "--sc-cert-dir", str(certs)]
    assert commands(readme) == [[*options, "--generate-csr"], [*options, "--import-cari"]]
    assert commands(result.stdout) == [[*options, "--import-cari"]]
    # The request's note tells the CA the same.
    with zipfile.ZipFile(certs / "hub-cari-request.zip") as request:
        notes = request.read("cert1/request-notes.txt").decode()
    assert commands(notes.split(", or with ")[1]) == [[*options, "--import-cari"]]

    # They name only a CA that exists, and which way of installing needs a restart.
    words = {name: " ".join(text.split()) for name, text in [("readme", readme), ("report", result.stdout)]}
    assert "(Hub certificate, step 4), which needs no restart" in notes and notes.count("and then restart the hub") == 1
    words["help"] = " ".join(run_hub("--help").stdout.split())
    for text in words.values():
        assert "any CA that signs a certificate signing request" in text and "Vornholt BACnet SC Certificate" not in text
    assert "(Hub certificate, step 4), which needs no restart" in words["readme"] + words["report"]
    assert words["readme"].count("and then restart the hub") == words["report"].count("and then restart the hub") == 1

    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()

    def run_from_elsewhere(*arguments):
        command = [hub_program(), *arguments]
        return subprocess.run(command, cwd=elsewhere, env=hub_environment(), capture_output=True, text=True, check=True)

    assert "already has a key" in run_from_elsewhere(*commands(readme)[0]).stdout
    response = tmp_path / OpenSslCa(tmp_path, "Signer").respond()
    installed = run_from_elsewhere(*commands(result.stdout)[0], response).stdout
    # With one issuer in the zip, slot 2 holds the same certificate as slot 1.
    assert "  cert1/issuer/iss-2.pem   the same as iss-1.pem, since the zip holds one issuer file\n" in installed
    assert (certs / "cert1/issuer/iss-2.pem").read_bytes() == (certs / "cert1/issuer/iss-1.pem").read_bytes()


def manual_commands(heading, after, block=0):
    """The first block of commands in the manual that follows `after` under the heading, or the one `block` further."""
    manual = (Path(__file__).resolve().parents[2] / "docs/manual.md").read_text()
    section = manual[manual.index(heading) :]
    section = section[section.index(after) :]
    return section.split("```\n")[1 + 2 * block]


def run_manual_commands(folder, heading, after, block=0):
    commands = manual_commands(heading, after, block)
    subprocess.run(["sh", "-e", "-c", commands], cwd=folder, check=True, capture_output=True)


def test_the_manuals_own_ca_and_its_steps_to_a_new_request_work_as_written(run_hub, tmp_path, certs):
    (tmp_path / "hub.conf").write_text("device-id = 5000\n")
    assert run_hub("--config", "hub.conf", "--generate-csr").returncode == 0
    authority = tmp_path / "ca"
    authority.mkdir()
    shutil.copy(certs / "hub-cari-request.zip", authority)
    ca_steps = manual_commands("## 3. Getting", "### A CA of your own, made with openssl")
    subprocess.run(["sh", "-e", "-c", ca_steps], cwd=authority, check=True, capture_output=True)
    imported = run_hub("--config", "hub.conf", "--import-cari", authority / "hub-cari-response.zip")
    assert imported.returncode == 0, imported.stderr

    port = certs / "cert1/device-5000/port-2"
    old_key = (port / "key-hub.pem").read_bytes()
    new_request = manual_commands("## 3. Getting", "**A request with other names.**").replace("Vornholt-BACnet-SC-Hub ", "")
    *moves, generate = new_request.strip().splitlines()
    subprocess.run(["sh", "-e", "-c", "\n".join(moves)], cwd=tmp_path, check=True)
    assert run_hub(*shlex.split(generate)).returncode == 0
    assert (port / "key-hub.pem").read_bytes() != old_key and (port / "key-hub.pem.old").read_bytes() == old_key
    assert "DNS:hub7.example.com" in openssl("req", "-in", port / "csr-hub.pem", "-text", "-noout").decode()


def test_the_manuals_own_ca_revokes_a_device_that_the_hub_then_refuses(run_hub, start_hub, tmp_path, certs):
    (tmp_path / "hub.conf").write_text("device-id = 5000\n")
    assert run_hub("--config", "hub.conf", "--generate-csr").returncode == 0
    authority = tmp_path / "ca"
    authority.mkdir()
    shutil.copy(certs / "hub-cari-request.zip", authority)
    run_manual_commands(authority, "## 3. Getting", "### A CA of your own, made with openssl")
    assert run_hub("--config", "hub.conf", "--import-cari", authority / "hub-cari-response.zip").returncode == 0

    # Two devices, signed by that CA with the usage a device needs, as the section says.
    (authority / "device.ext").write_text("extendedKeyUsage=clientAuth\n")
    for name in ("kept", "lost"):
        request = openssl("req", "-new", *NEW_KEY, "-subj", f"/CN={name}", "-keyout", authority / f"{name}.key")
        signer = ["-CA", authority / "ca.pem", "-CAkey", authority / "ca-key.pem", "-days", "825"]
        certificate = openssl("x509", "-req", *signer, "-extfile", authority / "device.ext", stdin=request)
        (authority / f"{name}.pem").write_bytes(certificate)
    shutil.copy(authority / "lost.pem", authority / "device.pem")
    revoking = "**Revoking a certificate.**"
    run_manual_commands(authority, "## 3. Getting", revoking)
    run_manual_commands(authority, "## 3. Getting", revoking, block=1)
    shutil.copy(authority / "ca-crl.pem", certs / "issuer-crl.pem")
    assert "[FAIL] Not revoked (issuer-crl.pem): The device's certificate is revoked: the list of " in run_hub(
        "--config", "hub.conf", "--inspect", authority / "lost.pem"
    ).stdout

    # Made again before its next update, the list counts on and still revokes.
    renew = manual_commands("## 3. Getting", revoking, block=1).strip().splitlines()[-1]
    subprocess.run(["sh", "-e", "-c", renew], cwd=authority, check=True, capture_output=True)
    assert openssl("crl", "-in", authority / "ca-crl.pem", "-noout", "-crlnumber") == b"crlNumber=0x02\n"
    shutil.copy(authority / "ca-crl.pem", certs / "issuer-crl.pem")

    hub = start_hub("--config", "hub.conf")
    hub.wait_for(LISTENING)
    network = Network()
    try:
        def device(name):
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            context.minimum_version = ssl.TLSVersion.TLSv1_3
            context.check_hostname = False
            context.load_verify_locations(authority / "ca.pem")
            context.load_cert_chain(authority / f"{name}.pem", authority / f"{name}.key")
            return Device(network, hub.sc_port, context).join()

        device("kept")
        with pytest.raises(Exception):
            device("lost")
        hub.wait_for("REJECTED - the certificate of the device at 127.0.0.1 failed verification: The device's certificate "
                     'is revoked: the list of CN="Building 7 CA" in issuer-crl.pem names it')

        # Issuer files replaced by hand are read at a restart: until then the hub serves what it read, and says so.
        other = Authority(tmp_path / "other", "Other CA")
        slots = [certs / f"cert1/issuer/iss-{slot}.pem" for slot in (1, 2)]
        kept = [slot.read_bytes() for slot in slots]
        for slot in slots:
            slot.write_bytes(other.certificate_pem)
        rows = wait_until(lambda: (rows := checklist(hub)).get("served") and rows)
        device("kept")
        assert rows["served"]["status"] == "warn" and "restart the hub to use the new files" in rows["served"]["fix"]
        assert (rows["chain"]["status"], rows["listening"]["status"]) == ("fail", "warn")
        assert "no device could connect after a restart" in rows["listening"]["detail"]
        health = get(hub, "/health")
        assert health.status == 200 and health.json["problem"].startswith("Certificate files in use: ")
        assert "it still serves the certificate and key" in get(hub, "/api/setup/info").json["servedFiles"]
        assert "\nCertificate files in use: The hub's certificate files in " in get(hub, "/api/report").text
        for slot, pem in zip(slots, kept):
            slot.write_bytes(pem)
        wait_until(lambda: "served" not in checklist(hub))
        assert get(hub, "/api/setup/info").json["servedFiles"] == ""

        # Another CA's list in its place keeps out every device of the site's CA, and the hub says so everywhere.
        (certs / "issuer-crl.pem").write_bytes(other.revocation_list())
        hub.wait_for('there is no revocation list from "CN=Building 7 CA" in issuer-crl.pem, a CA that the hub trusts')
        with pytest.raises(Exception):
            device("kept")
        no_list = ('The hub has issuer-crl.pem but no CRL from CN="Building 7 CA", the CA that issued the device\'s '
                   "certificate, so it refuses it (certificate ")
        hub.wait_for(re.escape(no_list) + r'.*\. Add the CRL of CN="Building 7 CA" to issuer-crl\.pem, or remove')
        health = get(hub, "/health")
        assert health.status == 503 and health.json["problem"].startswith("Revocation lists current: There is no")
        rows = checklist(hub)
        assert (rows["revocation"]["status"], rows["listening"]["status"]) == ("fail", "fail")
        assert 'other lists are from "CN=Other CA", of which the hub holds no CA certificate' in rows["revocation"]["detail"]
    finally:
        network.close()


def test_generate_csr_never_overwrites_a_key(run_hub, certs, ca):
    before = snapshot(certs / "cert1")
    result = run_hub("--generate-csr")
    assert result.returncode == 0 and "already has a key" in result.stdout
    assert snapshot(certs / "cert1") == before
    # A name that the kept request lacks is not silently lost; one that it holds is no reason to fail.
    zip_before = (certs / "hub-cari-request.zip").read_bytes()
    result = run_hub("--generate-csr", "--cert-hub-uri", "wss://hub7.example.com:4443/")
    assert result.returncode == 1 and "that request does not name hub7.example.com" in result.stderr
    assert "--generate-csr --cert-hub-uri wss://hub7.example.com:4443/ again" in result.stderr
    assert (certs / "hub-cari-request.zip").read_bytes() == zip_before
    assert run_hub("--generate-csr", "--cert-hub-uri", "wss://localhost:4443/").returncode == 0
    assert "is not a full IPv4 address" in run_hub("--generate-csr", "--cert-hub-uri", "wss://10.1:4443/").stderr

    key, csr = certs / PORT / "key-hub.pem", certs / PORT / "csr-hub.pem"
    csr.write_text("damaged")
    assert "is not a certificate signing request" in run_hub("--generate-csr").stderr
    csr.unlink()
    result = run_hub("--generate-csr")
    assert result.returncode == 1 and "Not overwriting the key." in result.stderr
    assert f"move the key away and run Vornholt-BACnet-SC-Hub --sc-cert-dir {certs} --generate-csr again." in result.stderr
    assert key.read_bytes() == before[key]


def test_the_tools_refuse_a_folder_inside_the_tree(run_hub, certs, ca):
    before = snapshot(certs / "cert1")
    for folder in [certs / "cert1", certs / PORT]:
        result = run_hub("--generate-csr", "--sc-cert-dir", folder)
        assert result.returncode == 1, result.stdout
        assert f'not the folder that holds cert1/: set sc-cert-dir (or --sc-cert-dir) to "{certs}". Nothing was made.' in result.stderr
        assert run_hub("--import-cari", ca.respond(), "--sc-cert-dir", folder).returncode == 1
    assert snapshot(certs / "cert1") == before


def test_generate_csr_writes_nothing_for_an_unusable_uri(run_hub, certs):
    result = run_hub("--generate-csr", "--cert-hub-uri", "wss://10.1:4443/")
    assert result.returncode == 1 and result.stderr.startswith('Error: "10.1" in "wss://10.1:4443/" is not a full IPv4')
    assert not certs.exists()


def own_address():
    """An IPv4 address of one of this computer's adapters, loopback aside, as the kernel tells it (SIOCGIFADDR)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as asking:
        for _, name in socket.if_nameindex():
            try:
                answer = fcntl.ioctl(asking.fileno(), 0x8915, struct.pack("256s", name.encode()[:15]))
            except OSError:  # an adapter without an IPv4 address
                continue
            address = socket.inet_ntoa(answer[20:24])
            if not address.startswith("127."):
                return address
    pytest.skip("this computer has no adapter but loopback")


@pytest.mark.parametrize(
    "uri, arguments, warnings",
    [
        # An address of no adapter here, as --ip-address would refuse it; the request is made all the same.
        ("wss://198.51.100.250:4443/", [], ["--cert-hub-uri wss://198.51.100.250:4443/: no network adapter on this"]),
        ("wss://127.0.0.1:4444/", [], ["--cert-hub-uri wss://127.0.0.1:4444/ names port 4444, but the hub listens on "]),
        ("wss://hubhost:4443/", [], []),
        # The request takes a URI without a port, which devices dial on wss's own.
        ("wss://127.0.0.1/", [], ["--cert-hub-uri wss://127.0.0.1/ names no port, so devices dial 443, but the hub "]),
        # An address of another adapter than the one that the hub names to devices.
        ("wss://{own}:4443/", ["--ip-address", "lo"], ["--cert-hub-uri wss://{own}:4443/ names an address of this "
                                                       "computer, but the hub tells devices to dial wss://127.0.0.1"]),
        ("wss://{own}:4443/", ["--ip-address", "{own}"], []),
    ],
)
def test_generate_csr_checks_the_uri_that_devices_will_dial(run_hub, certs, uri, arguments, warnings):
    if "{own}" in uri:
        own = own_address()
        uri, arguments = uri.format(own=own), [word.format(own=own) for word in arguments]
        warnings = [warning.format(own=own) for warning in warnings]
    result = run_hub("--generate-csr", "--cert-hub-uri", uri, *arguments, "--log-file", "tool.log")
    assert result.returncode == 0 and (certs / PORT / "csr-hub.pem").exists()
    told = re.findall(r"\nWarning: (.*)", result.stdout)
    assert [line[: len(start)] for line, start in zip(told, warnings)] == warnings and len(told) == len(warnings)
    # In the log file every line of a warning is one, with the level in place of the console's "Warning: ".
    logged = (certs.parent / "tool.log").read_text()
    assert [line for line in told if f"[WARNING] {line}\n" not in logged] == []
    if warnings and "adapter" in warnings[0]:
        assert f"make the key and the request again: rm {certs}/{PORT}/key-hub.pem" in result.stdout
        assert re.search(r"\[WARNING\] Devices that dial 198\.51\.100\.250 reach this hub only", logged)


@pytest.mark.parametrize("name", ["é" * 64, "é" + "n" * 69])
def test_the_common_name_holds_64_characters(run_hub, certs, name):
    result = run_hub("--generate-csr", "--device-name", name)
    assert ("Note: the device name is longer" in result.stdout) == (len(name) > 64)
    subject = openssl("req", "-in", certs / PORT / "csr-hub.pem", "-subject", "-nameopt", "utf8", "-noout")
    assert subject.decode() == f"subject=CN={name[:64]}\n"


def test_import_says_what_a_file_that_is_no_response_is_and_where_it_goes(run_hub, tmp_path, certs, ca):
    other = Authority(tmp_path / "other")
    device = other.issue("device")
    pfx = pkcs12.serialize_key_and_certificates(b"d", device.key, device.certificate, None, NoEncryption())
    device_request = openssl("req", "-new", *NEW_KEY, "-keyout", tmp_path / "device.key", "-subj", "/CN=device")
    files = {
        "device.pem": (device.certificate_pem, "a certificate for another key than the hub's, a device's most likely"),
        "ca.pem": (ca.pem, "a CA's certificate"),
        "hub.der": (ca.sign(form="DER"), "the hub's own certificate"),
        "hub.csr": ((certs / PORT / "csr-hub.pem").read_bytes(), "the hub's own certificate signing request"),
        "device.csr": (device_request, "a certificate signing request for another key than the hub's"),
        "request.zip": ((certs / "hub-cari-request.zip").read_bytes(), "the hub's own CARI request"),
        "device.pfx": (pfx, "a PKCS#12 (.pfx) file"),
        "hub.key": ((certs / PORT / "key-hub.pem").read_bytes(), "a private key"),
        "ca.crl": (other.revocation_list(), "a certificate revocation list"),
        # As a CA may send its certificates, or an archiver pack the response.
        "chain.p7b": (openssl("crl2pkcs7", "-nocrl", "-certfile", ca.certificate), "a PKCS#7 (.p7b) bundle"),
        "chain.p7c": (openssl("crl2pkcs7", "-nocrl", "-certfile", ca.certificate, "-outform", "DER"), "a PKCS#7"),
        "response.tar.gz": (gzip.compress(b"cert1/"), "a gzip archive"),
    }
    before = snapshot(certs / "cert1")
    for name, (content, what) in files.items():
        (tmp_path / name).write_bytes(content)
        result = run_hub("--import-cari", name)
        assert result.returncode == 1, name
        assert result.stderr.startswith(f'Error: "{name}" is {what}'), result.stderr
        assert "--import-cari takes the zip that your Certificate Authority sends back" in result.stderr
    assert snapshot(certs / "cert1") == before

    # As a file manager may unpack a zip on its way.
    (tmp_path / "unpacked" / "cert1").mkdir(parents=True)
    for tool in ["--import-cari", "--inspect"]:
        result = run_hub(tool, "unpacked")
        assert result.returncode == 1 and "is a folder; give a file. It holds a cert1/ folder" in result.stderr


@pytest.mark.parametrize("form, compression", [("PEM", zipfile.ZIP_DEFLATED), ("DER", zipfile.ZIP_STORED)])
def test_import_installs_the_signer_as_the_first_issuer(run_hub, tmp_path, certs, ca, form, compression):
    other = OpenSslCa(tmp_path, "Other")
    result = run_hub("--import-cari", ca.respond(ca.sign(form=form), [other.pem, ca.pem], compression))
    assert (result.returncode, result.stderr) == (0, "")

    issuers = [certs / "cert1/issuer/iss-1.pem", certs / "cert1/issuer/iss-2.pem"]
    assert [issuer.read_bytes() for issuer in issuers] == [ca.pem, other.pem]
    installed = certs / PORT / "opr-hub.pem"
    openssl("verify", "-CAfile", issuers[0], installed)
    fingerprint = openssl("x509", "-in", installed, "-fingerprint", "-sha256", "-noout").decode().split("=")[1]
    assert re.search(r"issued by    CN=Signer\n  expires      \d{4}-\w{3}-\d\d\n", result.stdout)
    assert f"SHA-256      {fingerprint}" in result.stdout


def test_a_refused_import_changes_nothing(run_hub, certs, ca):
    before = snapshot(certs)

    def refusal(path):
        result = run_hub("--import-cari", path)
        assert result.returncode == 1 and snapshot(certs) == before
        assert result.stderr.startswith("Error: ") and result.stderr.count("\n") == 1
        return result.stderr

    assert refusal("missing.zip") == 'Error: could not read "missing.zip".\n'
    assert "is a CA's certificate, not a CA's response zip" in refusal(ca.certificate)
    (certs.parent / "notes.txt").write_text("not a certificate")
    assert "not a zip file" in refusal("notes.txt")
    assert "is the hub's own CARI request (hub-cari-request.zip)" in refusal("certs/hub-cari-request.zip")
    assert "does not verify as a TLS client certificate" in refusal(ca.respond(ca.sign(usage="serverAuth")))

    # Left to itself, OpenSSL asks for a password when a block claims to be encrypted.
    claim = b"-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC," + b"0" * 32 + b"\n\n"
    assert "is not a certificate" in refusal(ca.respond(issuers=[ca.pem.replace(b"-----\n", claim, 1)]))


def test_a_hub_certificate_without_server_auth_is_told_the_line_that_its_ca_must_use(run_hub, start_hub, certs, ca):
    assert run_hub("--import-cari", ca.respond()).returncode == 0
    # Copied into the folder by hand, past the install's checks.
    (certs / PORT / "opr-hub.pem").write_bytes(ca.sign(usage="clientAuth"))
    hub = start_hub()
    hub.wait_for(
        r"\[WARNING\] cert diagnostics: the hub's certificate .* - devices refuse it, since its Extended Key Usage has "
        r"no serverAuth; the CA must sign it with the line extendedKeyUsage=serverAuth,clientAuth \(for openssl"
    )


# By a clock that looks right, a certificate not valid yet was dated ahead by its CA: the clock is not blamed.
def test_a_hub_certificate_dated_ahead_is_put_down_to_its_ca_not_the_clock(start_hub, authority, tmp_path):
    authority.issue("hub", starts=3).install_as_hub(tmp_path / "certs")
    hub = start_hub(wait=False)
    hub.wait_for(r"\[WARNING\] cert diagnostics: operational certificate .* notBefore=\([23] day\(s\) from now\) .* - NOT "
                 r"VALID YET \(notBefore\): its CA dated it ahead, and it serves only from then on")
    assert "may be behind" not in hub.output


# A request signed twice leaves two certificates of the hub's key in its file: both are the hub's, and one is kept.
def test_a_hub_certificate_file_with_two_for_its_key_is_told_to_keep_one(start_hub, authority, tmp_path):
    identity = authority.issue("hub")
    identity.install_as_hub(tmp_path / "certs")
    twice = identity.certificate_pem + authority.certify_again(identity)
    (tmp_path / "certs/operational-certificate.pem").write_bytes(twice)
    hub = start_hub(wait=False)
    hub.wait_for(r"\[WARNING\] cert diagnostics: .*operational-certificate\.pem\" holds, as certificate 2, another "
                 r"certificate for the hub's key, .* both are this hub's, .* Keep one of them in the file")
    assert "CA certificate after the hub's" not in hub.output


ISSUED = '(issued by "CN=Issuing CA")'
TO_THE_CA = "made from THIS hub's request"


@pytest.mark.parametrize(
    "shape, told",
    [
        ("issuing CA as issuer", None),
        ("issuing CA and root as issuers", None),
        ("issuing CA and root in iss-1.pem", None),
        ("root as issuer, issuing CA after the hub's certificate", None),
        ("root as issuer, issuing CA before the hub's certificate", None),
        ("root as issuer, no issuing CA", f"no issuer certificate in the zip signed the hub's certificate {ISSUED}"),
        ("chain to another root", 'the last CA certificate after the hub\'s in "cert1/device-389022/port-2/opr-hub.pem"'),
        ("issuing CA after the hub's certificate, no issuer", '"CN=Issuing CA", is issued by "CN=Signer"'),
    ],
    ids=lambda value: value if isinstance(value, str) and len(value) < 60 else "",
)
def test_a_two_level_ca_installs_as_the_site_packs_it(run_hub, ca, tmp_path, shape, told):
    issuing = OpenSslCa(tmp_path, "Issuing CA", root=ca)
    hub = issuing.sign(more="subjectAltName=IP:127.0.0.1\n")
    other_root = OpenSslCa(tmp_path, "Other Root")
    certificate, issuers = {
        "issuing CA as issuer": (hub, [issuing.pem]),
        "issuing CA and root as issuers": (hub, [issuing.pem, ca.pem]),
        "issuing CA and root in iss-1.pem": (hub, [issuing.pem + ca.pem]),
        "root as issuer, issuing CA after the hub's certificate": (hub + issuing.pem, [ca.pem]),
        "root as issuer, issuing CA before the hub's certificate": (issuing.pem + hub, [ca.pem]),
        "root as issuer, no issuing CA": (hub, [ca.pem]),
        "chain to another root": (hub + issuing.pem, [other_root.pem]),
        "issuing CA after the hub's certificate, no issuer": (hub + issuing.pem, []),
    }[shape]
    response = ca.respond(certificate, issuers)
    report = run_hub("--inspect", response, "--ip-address", "127.0.0.1").stdout
    result = run_hub("--import-cari", response, "--ip-address", "127.0.0.1")
    if told is None:
        assert "[PASS] Installs on this hub" in report and "[FAIL]" not in report, report
        assert result.returncode == 0, result.stderr
        # The hub's file keeps the chain that came in the zip, the hub's certificate first as TLS sends it, and the
        # trusted issuers are the zip's.
        installed = (tmp_path / "certs" / PORT / "opr-hub.pem").read_bytes()
        assert installed == (hub + issuing.pem if issuing.pem in certificate else hub)
        assert (tmp_path / "certs/cert1/issuer/iss-1.pem").read_bytes() == issuers[0]
        return
    # The CA signed this hub's request: only the zip lacks a certificate.
    assert told in report and "Put the certificate of the CA " in report, report
    assert TO_THE_CA not in report and "device's CSR" not in report
    assert result.returncode == 1 and told in result.stderr
    assert "Put the certificate of the CA " in result.stderr and TO_THE_CA not in result.stderr
    # The step after the refusal is as much of the error in the log file.
    run_hub("--import-cari", response, "--ip-address", "127.0.0.1", "--log-file", "tool.log")
    assert re.search(r"\[ERROR\] Put the certificate of the CA ", (tmp_path / "tool.log").read_text())


def test_moving_a_two_level_ca_to_its_root_keeps_the_issuing_cas_devices(run_hub, ca, tmp_path):
    issuing = OpenSslCa(tmp_path, "Issuing CA", root=ca)
    hub = issuing.sign()
    assert run_hub("--import-cari", ca.respond(hub, [issuing.pem])).returncode == 0
    # The issuing CA now comes after the hub's certificate, so no device of it is refused: nothing to ask.
    result = run_hub("--import-cari", ca.respond(hub + issuing.pem, [ca.pem]))
    assert result.returncode == 0 and "replaces the trusted issuer" not in result.stdout + result.stderr
    # Back to the issuing CA alone drops the root, and the devices of any other CA below it, but not the issuing CA's.
    result = run_hub("--import-cari", ca.respond(hub, [issuing.pem]))
    assert result.returncode == 1
    assert (
        'replaces the trusted issuer "CN = Signer" with "CN = Issuing CA" ("CN = Signer" signed "CN = Issuing CA", '
        'whose devices stay trusted): any device with a certificate from "CN = Signer" itself or from another CA below '
        'it will be refused until it gets one from "CN = Issuing CA". Nothing was changed.'
    ) in result.stderr

    # With three levels the root is above the issuing CA through the CA between them, which the hub's file held.
    lower = OpenSslCa(tmp_path, "Lower CA", root=issuing)
    hub = lower.sign()
    assert run_hub("--import-cari", ca.respond(hub + lower.pem + issuing.pem, [ca.pem])).returncode == 0
    result = run_hub("--import-cari", ca.respond(hub, [lower.pem]))
    assert result.returncode == 1
    assert '("CN = Signer" is above "CN = Lower CA", whose devices stay trusted)' in result.stderr


MISPLACED = "the zip's certificates are in the wrong places: "
SWAPPED = MISPLACED + "\"cert1/issuer/iss-1.pem\" holds this hub's certificate, where the CA's belongs, and "
UNNAMED = "Devices are told to dial wss://127.0.0.1:4443/, but this certificate does not name 127.0.0.1"


@pytest.mark.parametrize(
    "wrong_turn, inspected, imported",
    [
        # The CA's certificate and the hub's, each in the other's place: no new certificate is needed.
        ("swapped", f'{SWAPPED}"{PORT}/opr-hub.pem" holds a CA\'s, so the two are swapped: put the hub\'s',
         (1, "Error: response.zip: " + SWAPPED)),
        ("renamed", f'{MISPLACED}"{PORT}/hub.pem" holds this hub\'s certificate, and the zip has no opr-*.pem: put',
         (1, f"put the hub's certificate in {PORT}/opr-hub.pem\n")),
        # OpenSSL gives one error for both usages; the hub's certificate lacks the Key Usage, not the extended one.
        ("key usage", "OpenSSL refuses it because its Key Usage has no digitalSignature. Have the CA sign a new one",
         (1, "certificate purpose: its Key Usage has no digitalSignature)")),
        ("unnamed", "[WARN] Names the address devices dial: " + UNNAMED, (0, "Warning: " + UNNAMED)),
        ("named", "[PASS] Installs on this hub: --import-cari would install it", (0, "Restart the hub to use it.\n")),
    ],
    ids=lambda value: value if isinstance(value, str) and len(value) < 20 else "",
)
def test_what_each_wrong_turn_with_a_response_is_told(run_hub, ca, wrong_turn, inspected, imported):
    certificate = {
        "swapped": lambda: ca.pem,
        "renamed": lambda: ca.sign(),
        "key usage": lambda: ca.sign(more="keyUsage=keyEncipherment\n"),
        "unnamed": lambda: ca.sign(more="subjectAltName=DNS:hub.site8.example\n"),
        "named": lambda: ca.sign(more="subjectAltName=DNS:hub.site8.example,IP:127.0.0.1\n"),
    }[wrong_turn]()
    issuers = [ca.sign()] if wrong_turn == "swapped" else None
    response = ca.respond(certificate, issuers)
    if wrong_turn == "renamed":
        with zipfile.ZipFile(ca.folder / response, "w") as renamed:
            renamed.writestr(f"{PORT}/hub.pem", certificate)
            renamed.writestr("cert1/issuer/iss-1.pem", ca.pem)
    dialled = ["--ip-address", "127.0.0.1"]
    report = run_hub("--inspect", response, *dialled).stdout
    assert inspected in report and (wrong_turn != "named" or "Names the address devices dial" not in report)

    result = run_hub("--import-cari", response, *dialled)
    status, told = imported
    assert result.returncode == status and told in (result.stderr if status else result.stdout)
    assert ("Warning" in result.stdout) == (wrong_turn == "unnamed")


def test_import_installs_another_cas_response_only_when_told_to(run_hub, start_hub, tmp_path, certs, ca):
    assert run_hub("--import-cari", ca.respond()).returncode == 0
    before = snapshot(certs)
    with zipfile.ZipFile(certs / "hub-cari-request.zip") as request:
        csr = request.read(f"{PORT}/csr-hub.pem")

    def response_of(name, zip_name, **dates):
        authority = Authority(tmp_path / name, name, **dates)
        with zipfile.ZipFile(tmp_path / zip_name, "w") as response:
            response.writestr(f"{PORT}/opr-hub.pem", authority.sign_request(csr))
            response.writestr("cert1/issuer/iss-1.pem", authority.certificate_pem)
        return authority

    # A response that the install would refuse anyway is refused for that, with no question of the CA it replaces.
    response_of("Expired CA", "expired.zip", days=-1)
    expired = run_hub("--import-cari", "expired.zip", "--replace-issuers")
    assert expired.returncode == 1 and snapshot(certs) == before
    assert 'the CA certificate "CN=Expired CA" expired on' in expired.stderr and "replaces" not in expired.stdout
    other = response_of("Other CA", "other.zip")

    # The page's own sentence, in the inspector and in the refusal of a script, which has no terminal to ask on.
    sentence = (
        'installing it replaces the trusted issuer "CN = Signer" with "CN = Other CA": any device with a certificate '
        'from "CN = Signer" will be refused until it gets one from "CN = Other CA"'
    )
    assert f"[WARN] Installs on this hub: {sentence}\n" in run_hub("--inspect", "other.zip").stdout
    refused = run_hub("--import-cari", "other.zip")
    assert refused.returncode == 1 and snapshot(certs) == before
    assert refused.stderr == (
        f"Error: other.zip: {sentence}. Nothing was changed. To install it all the same, answer yes at the question "
        "on a terminal, or run again with --replace-issuers.\n"
    )
    # On a terminal it asks, also while a log file takes a copy of the output; the file has the question and the
    # refusal each on a line of its own.
    asked = start_hub("--import-cari", "other.zip", "--log-file", "hub.log", terminal=True, wait=False)
    asked.wait_for(r"Install it all the same\? \[y/N\] ")
    asked.type("n\n")
    assert asked.wait_for_exit() == 1 and snapshot(certs) == before
    assert "Error: other.zip: not installed. Nothing was changed.\n" in asked.output and "\x1e" not in asked.output
    assert re.search(rf"\n{LOG_STAMP}Install it all the same\? \[y/N\] \n{LOG_STAMP}other\.zip: not installed\.",
                     (tmp_path / "hub.log").read_text())
    replaced = run_hub("--import-cari", "other.zip", "--replace-issuers")
    assert replaced.returncode == 0 and replaced.stdout.startswith(f"Note: {sentence} (--replace-issuers).\n")
    assert (certs / "cert1/issuer/iss-1.pem").read_bytes() == other.certificate_pem


def test_an_encrypted_key_is_unlocked_by_the_configured_or_a_typed_password(run_hub, start_hub, certs, ca):
    key = certs / PORT / "key-hub.pem"
    key.write_bytes(openssl("pkey", "-in", key, "-aes256", "-passout", "pass:sesame"))
    response = ca.respond()

    result = run_hub("--import-cari", response, stdin="one\n\nthree\nsesame\n")
    assert result.returncode == 1 and result.stderr.startswith("Error: no password that unlocks the private key")
    assert re.findall(r"does not unlock the key(.*)", result.stdout) == [". Try again.", ". Try again.", "."]
    assert run_hub("--import-cari", response, stdin="wrong\nsesame\r\n").returncode == 0
    # A script with a wrong setting and nothing on its input is told to correct the setting, and asked nothing.
    (certs.parent / "wrong.conf").write_text("sc-key-password = wrong\n")
    scripted = run_hub("--config", "wrong.conf", "--import-cari", response)
    assert scripted.returncode == 1 and "Enter its password" not in scripted.stdout, scripted.stdout
    assert "waiting for its password" not in scripted.stdout, scripted.stdout
    assert scripted.stderr.startswith("Error: sc-key-password in the config file does not unlock the private key ")
    # A pipe that stays open with nothing in it is told what the hub waits for, and still brings the password.
    piped = subprocess.Popen([hub_program(), "--config", "wrong.conf", "--import-cari", str(response)],
                             cwd=certs.parent, env=hub_environment(None), stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    told, deadline = "", time.monotonic() + TIMEOUT
    while "waiting for its password on standard input" not in told:
        assert time.monotonic() < deadline, "the hub waits on its input without a word"
        if select.select([piped.stdout], [], [], 0.1)[0]:
            line = piped.stdout.readline()
            assert line, told
            told += line
    piped.stdin.write("sesame\n")
    piped.stdin.close()
    assert piped.wait(timeout=TIMEOUT) == 0, piped.stderr.read()
    piped.stdout.close()
    piped.stderr.close()

    first = start_hub(config="sc-key-password = sesame\n")
    first.wait_for("using sc-key-password from the config file")
    assert first.stop() == 0
    # Without a terminal nothing is asked: the setting that is there is to be corrected, and a retry cannot unlock the
    # key, whose certificates need nothing.
    wrong = start_hub("--log-file", "hub.log", config="sc-key-password = wrong\n", wait=False)
    wrong.wait_for(r"\[ERROR\] certificates: sc-key-password in the config file does not unlock the private key .*"
                   r"BACnet/SC can't start until it is corrected: set it to the key's password, which the hub reads only "
                   r"as it starts\.")
    wrong.wait_for(r"\[WARNING\] BACnet/SC is NOT listening: the hub's private key .* is encrypted, and "
                   r"sc-key-password in the config file is not its password - .* No certificate needs to change\.")
    assert "Type the key's password" not in wrong.output and "Enter its password" not in wrong.output
    assert "Fix the certificates" not in wrong.output and "retries every 5 s" not in wrong.output
    # The file gets each piece of the output after the console.
    logged = certs.parent / "hub.log"
    wait_until(lambda: re.search(r"\[ERROR\] certificates: sc-key-password in the config file does not unlock ",
                                 logged.read_text()))
    assert wrong.stop() == 0
    # On a terminal the prompt gets this run going, and says so.
    asked = start_hub(config="sc-key-password = wrong\n", terminal=True, wait=False)
    asked.wait_for("Type the key's password below for this run, and correct sc-key-password")
    asked.type("\n\n\n")
    asked.wait_for(r"\[ERROR\] certificates: no password that unlocks .* restarted with sc-key-password in the config "
                   r"file corrected to the key's password")
    assert asked.stop() == 0
    # A password typed at the prompt gets this run going; the checklist keeps the setting to correct.
    typed = start_hub(config="sc-key-password = wrong\n", terminal=True, wait=False)
    typed.wait_for("Enter its password")
    typed.type("sesame\n")
    typed.wait_for(LISTENING)
    row = checklist(typed)["key-password"]
    assert row["status"] == "warn" and "does not unlock its private key" in row["detail"], row
    assert "Correct sc-key-password" in row["fix"]


def interrupt_commit(certs, certificate, journal):
    (certs / PORT / "opr-hub.pem.tmp").write_bytes(certificate)
    if journal:
        (certs / "certificate-commit.journal").write_text(f"./certs/{PORT}/opr-hub.pem\r\n")


@pytest.mark.parametrize("journal, message", [(True, "finished it:"), (False, "removed the unfinished")])
def test_start_up_settles_an_interrupted_commit(run_hub, start_hub, certs, ca, journal, message):
    old, new = ca.sign(), ca.sign()
    assert run_hub("--import-cari", ca.respond(old)).returncode == 0
    interrupt_commit(certs, new, journal)

    hub = start_hub("--sc-cert-dir", certs)
    hub.wait_for(rf"\[WARNING\] certificates: .*{message}")
    assert hub.stop() == 0
    assert (certs / PORT / "opr-hub.pem").read_bytes() == (new if journal else old)
    assert (certs / "trusted-issuers.pem").read_bytes() == ca.pem
    assert not [*certs.rglob("*.tmp"), *certs.glob("*.journal")]


def test_no_tls_is_set_up_on_a_folder_whose_change_cannot_be_finished(run_hub, start_hub, certs, ca):
    old, new = ca.sign(), ca.sign()
    assert run_hub("--import-cari", ca.respond(old)).returncode == 0
    interrupt_commit(certs, new, journal=True)
    target = certs / PORT / "opr-hub.pem"
    target.unlink()
    (target / "in-the-way").mkdir(parents=True)  # nothing can be renamed over a folder

    hub = start_hub("--sc-cert-dir", certs)
    hub.wait_for(r"\[ERROR\] certificates: could not replace .*opr-hub.pem")
    assert get(hub, "/health").status == 503
    assert "could not replace" in checklist(hub)["listening"]["detail"]

    shutil.rmtree(target)
    hub.wait_for(r"finished it: .*opr-hub.pem(?s:.*)\[OK\] BACnet/SC: listening")
    assert target.read_bytes() == new
    assert get(hub, "/health").status == 200


def test_import_finishes_an_interrupted_commit_before_it_starts_its_own(run_hub, certs, ca):
    interrupt_commit(certs, ca.sign(), journal=True)
    newest = ca.sign()
    assert "stopped part-way; finished it:" in run_hub("--import-cari", ca.respond(newest)).stdout
    assert (certs / PORT / "opr-hub.pem").read_bytes() == newest


def test_a_second_hub_on_the_folder_is_refused_while_the_tools_still_run(run_hub, start_hub, certs, ca):
    first = start_hub("--sc-cert-dir", certs)
    second = start_hub("--sc-cert-dir", certs, wait=False)
    assert second.wait_for_exit() != 0
    assert f"another hub (process {first.process.pid}) is running on the certificate folder" in second.output

    # The tools run beside it: what they install is the hub's at its next start.
    newer = ca.sign()
    assert run_hub("--import-cari", ca.respond(newer)).returncode == 0
    assert (certs / PORT / "opr-hub.pem").read_bytes() == newer
    assert first.stop() == 0
    start_hub("--sc-cert-dir", certs)


def test_a_tool_waits_for_a_commit_under_way(run_hub, certs, ca):
    folder = os.open(certs, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(folder, fcntl.LOCK_EX)  # as a commit of the hub holds it
    threading.Timer(0.5, os.close, [folder]).start()
    started = time.monotonic()
    assert run_hub("--import-cari", ca.respond()).returncode == 0
    assert time.monotonic() - started >= 0.5


def write_older_folder(certs, *names):
    for name in names:
        (certs / name).parent.mkdir(parents=True, exist_ok=True)
        (certs / name).write_text(name)


def test_migration_copies_an_older_folder_once(run_hub, certs):
    write_older_folder(certs, "hub.crt", "hub.key", "ca.crt", "ca.key", "private-key-pending.pem")
    before = snapshot(certs)
    write_older_folder(certs, "cert1.migrating/leftover")
    assert "Run --migrate-certs first." in run_hub("--generate-csr").stderr

    result = run_hub("--migrate-certs")
    copies = {
        "hub.crt": f"{PORT}/opr-hub.pem",
        "hub.key": f"{PORT}/key-hub.pem",
        "ca.crt": "cert1/issuer/iss-1.pem",
        "private-key-pending.pem": "key-hub-pending.pem",
    }
    assert result.returncode == 0 and re.findall(r"  (\S+) -> (\S+)", result.stdout) == list(copies.items())
    after = snapshot(certs)
    del after[certs / "readme.txt"]
    assert after == before | {certs / target: source.encode() for source, target in copies.items()}
    assert (certs / PORT / "hub").is_dir()
    assert mode(certs / PORT / "key-hub.pem") == mode(certs / "key-hub-pending.pem") == 0o600

    result = run_hub("--migrate-certs")
    assert result.returncode == 1 and "already uses the CARI layout (cert1/ exists)." in result.stderr


@pytest.mark.parametrize(
    "files, error",
    [
        (["readme.txt"], "already uses the CARI layout or has no certificates."),
        (
            ["hub.crt", "hub.key"],
            '"./certs/ca.crt" is missing - nothing to migrate. It holds the issuer (CA) certificate: the certificate '
            "of the CA that signed the hub's certificate. Put that file in place",
        ),
        (["operational-certificate.pem", "hub.key"], '"./certs/issuer-certificate.pem" is missing'),
        (["hub.crt", "hub.key", "ca.crt/a-folder"], 'could not read "./certs/ca.crt".\nNothing was migrated'),
        (["hub.crt", "hub.key", "ca.crt", "cert1"], 'could not rename "./certs/cert1.migrating" to "./certs/cert1"'),
    ],
)
def test_a_failed_migration_leaves_the_folder_as_it_was(run_hub, certs, files, error):
    write_older_folder(certs, *files)
    before = sorted(certs.rglob("*"))
    result = run_hub("--migrate-certs")
    assert result.returncode == 1 and error in result.stderr
    assert sorted(certs.rglob("*")) == before


def test_a_failed_migration_is_an_error_in_the_log_file(run_hub, certs):
    write_older_folder(certs, "hub.crt", "hub.key", "ca.crt/a-folder")
    assert run_hub("--migrate-certs", "--log-file", "tool.log").returncode == 1
    logged = (certs.parent / "tool.log").read_text()
    # The level stands once, where the console's "Error: " stood.
    assert re.findall(r"\[(\w+)\] (could not read|Nothing was migrated)", logged) == [
        ("ERROR", "could not read"),
        ("ERROR", "Nothing was migrated"),
    ]


def test_the_hub_on_an_older_folder_that_lacks_a_file_names_the_way_out(start_hub, certs):
    # --generate-csr refuses such a folder, so the usual way to a certificate would lead nowhere.
    write_older_folder(certs, "hub.crt", "hub.key")
    hub = start_hub()
    hub.wait_for(r'missing/unreadable: ca="\./certs/ca\.crt"\. The folder uses the older names \(hub\.crt, hub\.key, '
                 r"ca\.crt\): put the missing file in place, .* --migrate-certs then moves the files")


def test_trial_certificates_serve_the_hub_and_a_device_and_are_kept(tmp_path):
    command = [Path(__file__).parents[2] / "scripts/make-trial-certificates", hub_program(), tmp_path]
    assert b"FOR TRYING ONLY" in subprocess.check_output(command)
    for certificate in [tmp_path / "certs" / PORT / "opr-hub.pem", tmp_path / "device.pem"]:
        openssl("verify", "-x509_strict", "-purpose", "sslclient", "-CAfile", tmp_path / "ca.pem", certificate)

    before = snapshot(tmp_path)
    subprocess.check_output(command)
    assert snapshot(tmp_path) == before
