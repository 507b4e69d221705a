"""--inspect, on files that other tools made."""

import hashlib
import io
import subprocess
import zipfile

import pytest
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519, rsa
from cryptography.hazmat.primitives.ciphers import Cipher
from cryptography.hazmat.primitives.ciphers.algorithms import AES
from cryptography.hazmat.primitives.ciphers.modes import CBC
from cryptography.hazmat.primitives.serialization import Encoding, NoEncryption, PrivateFormat, pkcs12
from cryptography.x509.oid import ExtendedKeyUsageOID

from pki import Authority

PORT = "cert1/device-389022/port-2"


@pytest.fixture
def ca(tmp_path):
    return Authority(tmp_path / "ca")


@pytest.fixture
def installed_ca(ca, tmp_path):
    ca.issue("hub").install_as_hub(tmp_path / "certs")
    return ca


@pytest.fixture
def inspect(run_hub, tmp_path):
    """Gives the report on a file named "f", once it has checked that the exit code agrees with it."""

    def run(content):
        (tmp_path / "f").write_bytes(content)
        result = run_hub("--inspect", "f")
        assert result.returncode == ("[FAIL]" in result.stdout), result.stdout + result.stderr
        return result.stdout

    return run


def checks(report):
    return [line.strip().partition(": ")[0] for line in report.splitlines() if line.startswith("  [")]


def headings(report):
    return [line[3:] for line in report.splitlines() if line.startswith("== ")]


ACCEPTED = "the hub's TLS check will accept it"


def block(name):
    return f"-----BEGIN {name}-----\nAAAA\n-----END {name}-----\n".encode()


def request_for(key, subject="CN=device"):
    name = x509.Name.from_rfc4514_string(subject) if subject else x509.Name([])
    return x509.CertificateSigningRequestBuilder(name).sign(key, hashes.SHA256())


def bundle(form):
    """An empty PKCS#7 bundle as openssl makes one, in PEM or DER."""
    return subprocess.run(["openssl", "crl2pkcs7", "-nocrl", "-outform", form], capture_output=True, check=True).stdout


def zipped(files):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, content in files.items():
            archive.writestr(name, content)
    return buffer.getvalue()


def test_a_good_device_certificate(inspect, installed_ca):
    certificate = installed_ca.issue("Gerät", days=30.5).certificate
    report = inspect(certificate.public_bytes(Encoding.DER))
    assert report.startswith("f is a certificate. All checks passed.\n\n== f (DER) (certificate)\n")
    assert checks(report) == [
        "[PASS] Signed by this hub's CA",
        "[INFO] Not revoked",
        "[PASS] Not a CA certificate",
        "[PASS] Valid now",
        "[PASS] Extended Key Usage",
        "[PASS] Key Usage",
        "[PASS] Key strength",
    ]
    for field in [
        "Subject: CN=Gerät",
        f"Valid until: {certificate.not_valid_after:%Y-%b-%d %H:%M:%S} UTC (30 days left)",
        "Public key: ECDSA P-256 (prime256v1, 256-bit)",
        "SHA-256 fingerprint: " + certificate.fingerprint(hashes.SHA256()).hex(":").upper(),
        "X509v3 Basic Constraints (2.5.29.19), critical: CA:FALSE",
    ]:
        assert f"\n    {field}\n" in report


def test_dates_and_issuers(inspect, installed_ca, tmp_path):
    soon = inspect(installed_ca.issue("soon", days=29.5).certificate_pem)
    assert "Looks usable, with 1 warning.\n" in soon
    assert "[WARN] Valid now: expires in 29 days\n         -> Renew it soon" in soon and ACCEPTED in soon
    past = inspect(installed_ca.issue("past", days=-0.1).certificate_pem)
    assert "[FAIL] Valid now: expired " in past and ACCEPTED not in past

    stranger = Authority(tmp_path / "other", "Other CA")
    report = inspect(stranger.issue("foreign").certificate_pem + stranger.certificate_pem)
    assert report.startswith("f is 2 items. 1 problem found")
    # Told as the hub's TLS tells the device whose certificate it is.
    assert ('[FAIL] Signed by this hub\'s CA: The chain that the device sent ends at CN="Other CA", a root CA that this '
            'hub does not trust (OpenSSL: "self-signed certificate in certificate chain", verify error 19)\n'
            '         -> Get the device a certificate from a CA that the hub trusts') in report
    assert "[INFO] One of this hub's issuers: the hub does not trust this CA" in report
    assert "[PASS] One of this hub's issuers" in inspect(installed_ca.certificate_pem)


def test_a_certificate_is_verified_through_the_chain_in_its_file(inspect, installed_ca, tmp_path):
    middle = Authority(tmp_path / "middle", "Intermediate")
    as_ca = [x509.BasicConstraints(ca=True, path_length=None)]
    middle.certificate = installed_ca._certify(middle.name, middle.key.public_key(), 100, as_ca)
    device = middle.issue("device").certificate_pem
    assert "verify error 20)" in inspect(device)
    assert "All checks passed." in inspect(device + middle.certificate_pem)


@pytest.mark.parametrize("root_is_issuer", [False, True], ids=["issuing CA as issuer", "root as issuer"])
def test_a_two_level_ca_is_judged_as_the_hubs_tls_judges_it(inspect, tmp_path, root_is_issuer):
    root = Authority(tmp_path / "root", "Site Root CA")
    issuing = Authority(tmp_path / "issuing", "Site Issuing CA", parent=root)
    hub = issuing.issue("hub")
    hub.install_as_hub(tmp_path / "certs", trusting=root if root_is_issuer else None)
    # A device that sends its certificate alone is completed with the issuing CA after the hub's, as TLS does.
    assert "All checks passed." in inspect(issuing.issue("device").certificate_pem)
    assert "All checks passed." in inspect(issuing.issue("device").chain_pem)
    other = Authority(tmp_path / "other", "Site Issuing CA", parent=Authority(tmp_path / "other root", "Other Root"))
    refused = inspect(other.issue("device").chain_pem)
    assert 'The chain that the device sent ends at CN="Site Issuing CA", issued by CN="Other Root"' in refused
    # A sibling issuing CA under the trusted root is trusted through it, not a CA to add as an issuer, unless the root
    # revoked it.
    sibling_ca = Authority(tmp_path / "sibling", "Site Sibling CA", parent=root)
    sibling = inspect(sibling_ca.issue("device").chain_pem)
    leads = 'One of this hub\'s issuers: not itself, but it leads to "CN=Site Root CA", which the hub trusts'
    assert (f"[INFO] {leads}" in sibling) == root_is_issuer
    assert ("add it as the hub's second issuer" in sibling) != root_is_issuer
    if root_is_issuer:
        lists = tmp_path / "certs/issuer-crl.pem"
        lists.write_bytes(root.revocation_list(sibling_ca) + issuing.revocation_list() + sibling_ca.revocation_list())
        kept_out = f'[WARN] {leads}, but issuer-crl.pem keeps its devices out (OpenSSL: "certificate revoked")'
        assert kept_out in inspect(sibling_ca.issue("device").chain_pem)
        lists.unlink()

    hub_file = inspect((tmp_path / "certs/operational-certificate.pem").read_bytes())
    assert "[FAIL]" not in hub_file
    assert ("it is the CA after the hub's own certificate in opr-hub.pem" in hub_file) == root_is_issuer
    # A response that makes the issuing CA the issuer brings it as one, whatever the hub's file sends now.
    files = {f"{PORT}/opr-hub.pem": hub.certificate_pem, "cert1/issuer/iss-1.pem": issuing.certificate_pem}
    response = inspect(zipped(files))
    assert ("[INFO] One of this hub's issuers: not yet - this zip is the CA's response" in response) == root_is_issuer
    assert "after the hub's own certificate" not in response
    # The hub's own certificate is renewed from the hub's request, not a device's.
    expired = issuing._certify_node(hub.certificate.subject, hub.key.public_key(), -1).public_bytes(Encoding.PEM)
    report = inspect(expired)
    assert "Sign a new certificate from the hub's request (hub-cari-request.zip" in report
    assert "device's CSR" not in report

    # With three levels, a hub's file that leaves out the middle one is told which CA it lacks, not sent to the CA.
    policy = Authority(tmp_path / "policy", "Site Policy CA", parent=root)
    lower = Authority(tmp_path / "lower", "Site Lower CA", parent=policy)
    hub = lower.issue("hub")
    hub.install_as_hub(tmp_path / "certs", trusting=root)
    (tmp_path / "certs/operational-certificate.pem").write_bytes(hub.certificate_pem + lower.certificate_pem)
    report = inspect(hub.certificate_pem + lower.certificate_pem)
    assert ('-> OpenSSL refuses it because the last CA certificate of its chain, "CN=Site Lower CA", was issued by '
            '"CN=Site Policy CA", which the hub holds nowhere. Put that CA\'s certificate after the last one') in report


def test_usages_and_unprintable_extensions(inspect, installed_ca, tmp_path):
    extensions = [
        x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]),
        x509.KeyUsage(False, False, False, False, True, False, False, False, False),
        x509.UnrecognizedExtension(x509.ObjectIdentifier("2.999.1"), b"\x01\xab"),
    ]
    device = installed_ca.issue("device")
    certificate = installed_ca._certify(device.certificate.subject, device.key.public_key(), 100, extensions)
    report = inspect(certificate.public_bytes(Encoding.PEM))
    # OpenSSL refuses a missing Extended Key Usage and a missing Key Usage alike; the advice names the one lacking.
    assert "isn't allowed for TLS clients: its Extended Key Usage has no clientAuth (OpenSSL: " in report
    assert "verify error 26)\n         -> Ask your CA for a new one: the CA must sign it with the line " in report
    assert "[FAIL] Extended Key Usage: clientAuth NO, serverAuth yes" in report
    assert "[FAIL] Key Usage: no digitalSignature (it holds keyAgreement)\n" in report
    assert "    Extension (2.999.1): (raw) 01AB\n" in report

    usages = [
        x509.ExtendedKeyUsage([ExtendedKeyUsageOID.CLIENT_AUTH]),
        x509.KeyUsage(False, False, True, False, False, False, False, False, False),
    ]
    certificate = installed_ca._certify(device.certificate.subject, device.key.public_key(), 100, usages)
    report = inspect(certificate.public_bytes(Encoding.PEM))
    assert "isn't allowed for TLS clients: its Key Usage has no digitalSignature (OpenSSL: " in report
    assert "[PASS] Extended Key Usage: clientAuth yes" in report and "[FAIL] Key Usage: no digitalSignature" in report

    # A certificate for the hub's key is the hub's, whatever file it came in: it must serve devices too.
    hub = installed_ca.issue("hub")
    hub.install_as_hub(tmp_path / "certs")
    client_only = [x509.ExtendedKeyUsage([ExtendedKeyUsageOID.CLIENT_AUTH])]
    certificate = installed_ca._certify(hub.certificate.subject, hub.key.public_key(), 100, client_only)
    report = inspect(certificate.public_bytes(Encoding.PEM))
    assert "[FAIL] Extended Key Usage: serverAuth NO, clientAuth yes" in report
    assert "extendedKeyUsage=serverAuth,clientAuth" in report and ACCEPTED not in report

    # Every bit that the certificate holds is named, not only the one that TLS 1.3 needs.
    both = [x509.KeyUsage(True, False, False, False, True, False, False, False, False)]
    certificate = installed_ca._certify(device.certificate.subject, device.key.public_key(), 100, both)
    assert "[PASS] Key Usage: digitalSignature, keyAgreement\n" in inspect(certificate.public_bytes(Encoding.PEM))


def test_revocation(inspect, installed_ca, tmp_path):
    good, revoked = installed_ca.issue("good"), installed_ca.issue("revoked")
    crl = installed_ca.revocation_list(revoked)
    (tmp_path / "certs/issuer-crl.pem").write_bytes(crl)
    report = inspect(good.certificate_pem)
    assert "[PASS] Not revoked (issuer-crl.pem)" in report and ACCEPTED in report
    # The chain is sound, but no row may promise what the revocation row refutes.
    report = inspect(revoked.certificate_pem)
    assert "[FAIL] Not revoked (issuer-crl.pem): The device's certificate is revoked: the list of " in report
    assert "[PASS] Signed by this hub's CA: chains to the hub's issuer, with the usage a device needs\n" in report
    assert "Revoked certificates: 1" in inspect(crl)
    assert "[PASS] Issued by one of this hub's issuers: signed by \"CN=Test CA\"" in inspect(crl)
    assert "[FAIL] Current" in inspect(installed_ca.revocation_list(days=-0.1))
    # A delta list, issued after the full one, is not read: the full one still revokes.
    delta = installed_ca.revocation_list(issued=-0.01, delta_of=1)
    report = inspect(delta)
    assert "[WARN] Full list: a delta list" in report and "the hub checks" not in report
    assert '[INFO] Issued by one of this hub\'s issuers: signed by "CN=Test CA", but as a delta list the hub' in report
    (tmp_path / "certs/issuer-crl.pem").write_bytes(crl + delta)
    assert "[FAIL] Not revoked (issuer-crl.pem): The device's certificate is revoked: the list of " in inspect(
        revoked.certificate_pem
    )
    (tmp_path / "certs/issuer-crl.pem").write_bytes(crl)
    # A list that the hub's clock puts in the future, another CA's list, and one that names the hub's CA but is not
    # signed by it, each keep out every device of the hub's CA.
    future = inspect(installed_ca.revocation_list(issued=300, days=330))
    assert "[FAIL] Current: not valid until " in future and "it was issued after this computer's clock" in future
    other = Authority(tmp_path / "other", "Other CA")
    report = inspect(other.revocation_list())
    assert "[WARN] Issued by one of this hub's issuers: it is from \"CN=Other CA\", a CA that this hub does not" in report
    assert 'Each CA that the hub trusts ("CN=Test CA") needs a current list of its own there' in report
    impostor = Authority(tmp_path / "impostor", "Test CA")
    assert "but that CA's key did not sign it" in inspect(impostor.revocation_list())
    (tmp_path / "certs/issuer-crl.pem").write_bytes(other.revocation_list())
    assert 'The hub has issuer-crl.pem but no CRL from CN="Test CA", the CA that issued' in inspect(good.certificate_pem)
    (tmp_path / "certs/issuer-crl.pem").write_bytes(impostor.revocation_list())
    assert 'The revocation list in issuer-crl.pem that names CN="Test CA" was not signed by that CA' in inspect(
        good.certificate_pem
    )
    (tmp_path / "certs/issuer-crl.pem").write_bytes(crl)
    # With a second CA trusted, the hub's own CA's list alone keeps out that CA's devices; both lists together do not.
    (tmp_path / "certs/issuer-certificate-2.pem").write_bytes(other.certificate_pem)
    alone = inspect(crl)
    assert '[WARN] Lists of every CA this hub trusts: none from "CN=Other CA", which the hub also trusts\n' in alone
    assert "Lists of every CA" not in inspect(crl + other.revocation_list())
    (tmp_path / "certs/issuer-certificate-2.pem").unlink()

    # A file of no list keeps the hub from listening, and is told as what it holds: the CA's certificate, say.
    (tmp_path / "certs/issuer-crl.pem").write_text("damaged")
    assert "issuer-crl.pem: it holds no revocation list (CRL) in PEM or DER form, so the hub does not listen" in inspect(
        good.certificate_pem
    )
    (tmp_path / "certs/issuer-crl.pem").write_bytes(installed_ca.certificate_pem)
    assert 'issuer-crl.pem: it holds the certificate of the CA "CN=Test CA", not its revocation list' in inspect(
        good.certificate_pem
    )

    # A damaged list neither hides the one after it nor passes unremarked.
    damaged = b"-----BEGIN X509 CRL-----\n!!!!\n-----END X509 CRL-----\n"
    (tmp_path / "certs/issuer-crl.pem").write_bytes(damaged + crl)
    assert "[FAIL] Not revoked (issuer-crl.pem): The device's certificate is revoked: the list of " in inspect(revoked.certificate_pem)
    report = inspect(damaged + crl)
    assert "== f (block 1: damaged) (unknown)\n  [FAIL] Parses: a PEM block that OpenSSL can't read" in report
    assert "Revoked certificates: 1" in report

    # CAs often hand the list out in DER; it is read alike, in the hub's file and on its own.
    der = installed_ca.revocation_list(revoked, encoding=Encoding.DER)
    (tmp_path / "certs/issuer-crl.pem").write_bytes(der)
    assert "[FAIL] Not revoked (issuer-crl.pem): The device's certificate is revoked: the list of " in inspect(revoked.certificate_pem)
    report = inspect(der)
    assert "(DER)" in report and "Revoked certificates: 1" in report and "[PASS] Current" in report


def test_keys_are_matched_with_certificates_and_requests(inspect, installed_ca):
    own, other = installed_ca.issue("own"), installed_ca.issue("other")
    request = request_for(other.key).public_bytes(Encoding.PEM)
    report = inspect(own.key_pem() + own.certificate_pem + request + installed_ca.certificate_pem)
    assert [line for line in report.splitlines() if "] Matches" in line] == [
        "  [PASS] Matches f (block 2: CERTIFICATE): this key belongs to it",
        "  [FAIL] Matches f (block 3: CERTIFICATE REQUEST): this key is NOT the one in it",
        "  [PASS] Matches the private key f (block 1: PRIVATE KEY): the key in the same upload belongs to it",
        "  [FAIL] Matches the private key f (block 1: PRIVATE KEY): the key in the same upload is a different one",
    ]
    assert ACCEPTED in report
    mismatched = inspect(other.key_pem() + own.certificate_pem)
    assert "this key is NOT the one in it" in mismatched and ACCEPTED not in mismatched


def test_keys_alone(inspect):
    def key_report(key, encoding=Encoding.DER, form=PrivateFormat.PKCS8, protection=NoEncryption()):
        return inspect(key.private_bytes(encoding, form, protection))

    key = ec.generate_private_key(ec.SECP384R1())
    assert key_report(key).startswith("f is a private key. All checks passed.")
    assert "[FAIL] Key strength: RSA 1024-bit is too weak" in key_report(rsa.generate_private_key(65537, 1024))
    assert "[FAIL] Key strength: ED25519 " in key_report(ed25519.Ed25519PrivateKey.generate())
    for form in [PrivateFormat.PKCS8, PrivateFormat.TraditionalOpenSSL]:
        report = key_report(key, Encoding.PEM, form, serialization.BestAvailableEncryption(b"secret"))
        assert report.startswith("f is a password-protected private key.")


def test_requests(inspect):
    key = ec.generate_private_key(ec.SECP256R1())
    request = request_for(key).public_bytes(Encoding.DER)
    assert checks(inspect(request)) == ["[PASS] Signature", "[PASS] Key strength", "[PASS] Subject"]
    assert "[FAIL] Signature" in inspect(request.replace(b"device", b"forged"))
    assert "[FAIL] Subject" in inspect(request_for(key, "").public_bytes(Encoding.PEM))


@pytest.mark.parametrize(
    "content, expected",
    [
        (b"", "[FAIL] Recognised: not a certificate, CSR, private key, CRL, .pfx or CARI zip (0 bytes)"),
        ("-----BEGIN".encode("utf-16"), "(it looks like UTF-16 text - save it as UTF-8 or ANSI) (22 bytes)"),
        (b"-----BEGIN CERTIFICATE-----\nAAAA", "[FAIL] Parses: it has a -----BEGIN line but no PEM block"),
        (block("CERTIFICATE"), "[FAIL] Parses: a CERTIFICATE block that OpenSSL can't read"),
        (block("NEW CERTIFICATE REQUEST"), "[FAIL] Parses: a CERTIFICATE REQUEST block"),
        (block("EC PRIVATE KEY"), "[FAIL] Parses: a PRIVATE KEY block"),
        (block("X509 CRL"), "[FAIL] Parses: a X509 CRL block"),
        (block("PUBLIC KEY"), '[INFO] Recognised: a "PUBLIC KEY" block'),
        # As a CA may send its chain: the command that takes the certificates out, for the bundle's own form.
        (bundle("PEM"), "-> It holds certificates, as a CA may send its chain: take them out with \"openssl pkcs7 "
                        "-print_certs -in file.p7b | sed -n '/-----BEGIN/,/-----END/p' > file.pem\""),
        (bundle("DER"), "[INFO] Recognised: a PKCS#7 (.p7b) bundle - not a certificate, CSR, key or CRL\n         -> "
                        "It holds certificates, as a CA may send its chain: take them out with \"openssl pkcs7 "
                        "-print_certs -inform DER -in file.p7b | sed -n '/-----BEGIN/,/-----END/p' > file.pem\""),
        (zipped({"cert1/../x": ""}), "[FAIL] Readable zip: unsafe path in the zip"),
        (zipped({f"{PORT}/key-a.pem": block("X")}), "[FAIL] Has CSRs"),
        (zipped({"stray.pem": block("X")}), "== stray.pem (unknown)"),
    ],
    ids=lambda value: value[:40] if isinstance(value, str) else "",
)
def test_damaged_and_foreign_files(inspect, content, expected):
    assert expected in inspect(content)


def test_a_file_that_cannot_be_read(run_hub):
    result = run_hub("--inspect", "absent.pem", "--generate-csr", "--migrate-certs")
    assert result.returncode == 1
    assert result.stderr.endswith('Error: could not read "absent.pem".\n')


def test_a_folder_that_the_configuration_names_but_the_tools_do_not_find(run_hub, start_hub, ca, tmp_path):
    site = tmp_path / "site"
    ca.issue("hub").install_as_hub(site / "certs")
    (site / "hub.conf").write_text("device-name = Site hub\n")
    (tmp_path / "device.pem").write_bytes(ca.issue("device").certificate_pem)

    # Run from the wrong folder, a device of any CA would look usable against no hub at all.
    result = run_hub("--config", "site/hub.conf", "--inspect", "device.pem")
    assert result.returncode == 1
    assert f'[FAIL] Hub\'s certificate folder: the certificate folder "./certs" does not exist in {tmp_path}; the configuration file is {site}/hub.conf, and beside it "./certs" is there' in result.stdout
    assert f"(cd {site} first)" in result.stdout
    result = run_hub("--config", "site/hub.conf", "--import-cari", "response.zip")
    assert result.returncode == 1 and "does not exist" in result.stderr and "response.zip" not in result.stderr
    # From the configuration file's own folder, going there is no way out.
    (tmp_path / "hub.conf").write_text("sc-cert-dir = ./certs\n")
    result = run_hub("--config", "hub.conf", "--migrate-certs")
    assert result.returncode == 1 and "Give --sc-cert-dir" in result.stderr and "(cd " not in result.stderr
    result = run_hub("--config", "site/hub.conf", "--sc-cert-dir", site / "certs", "--inspect", "device.pem")
    assert result.returncode == 0 and "Hub's certificate folder" not in result.stdout
    # The hub itself goes on, as with a new folder, but says where its files may be.
    hub = start_hub("--config", site / "hub.conf")
    hub.wait_for(rf'\[WARNING\] certificates: the certificate folder "\./certs" does not exist in {tmp_path}; .* and beside '
                 r'it "\./certs" is there\.')


def test_the_work_for_one_file_is_bounded(inspect, ca):
    device = ca.issue("device")
    cut_short = "[FAIL] Inspected in full: the rest was not inspected"

    report = inspect(zipped({f"{number}.pem": block("X") * 600 for number in range(3)}))
    assert len(headings(report)) == 1025
    assert report.count(cut_short) == 1

    assert cut_short not in inspect((device.key_pem() + device.certificate_pem) * 64)
    report = inspect((device.key_pem() + device.certificate_pem) * 65)
    assert report.count("this key belongs to it") == 4096
    assert cut_short in report


@pytest.mark.filterwarnings("ignore:SHA1 signatures are deprecated")
def test_the_hubs_own_request_and_response(inspect, run_hub, ca, tmp_path):
    assert run_hub("--generate-csr").returncode == 0
    report = inspect((tmp_path / "certs/hub-cari-request.zip").read_bytes())
    assert report.startswith("f is a CARI request (ANSI/ASHRAE 135-2024 Annex AA.2). All checks passed.")
    assert headings(report) == ["f (cari)", f"{PORT}/csr-hub.pem (csr)"]
    assert "    device-389022/port-2: csr-hub.pem (hub port)\n    request-notes.txt: " in report
    assert "    Requested: X509v3 Subject Alternative Name (2.5.29.17): DNS:localhost" in report
    assert f"[PASS] For this hub's key: {PORT}/csr-hub.pem is the request of this hub's key" in report

    # The manual's undo of a new key puts the old key back; the zip is still the new key's until it is made again.
    hub_port = tmp_path / "certs" / PORT
    for name in ["key-hub.pem", "csr-hub.pem"]:
        (hub_port / name).rename(hub_port / f"{name}.old")
    assert run_hub("--generate-csr").returncode == 0
    for name in ["key-hub.pem", "csr-hub.pem"]:
        (hub_port / f"{name}.old").replace(hub_port / name)
    report = inspect((tmp_path / "certs/hub-cari-request.zip").read_bytes())
    assert f"[FAIL] For this hub's key: {PORT}/csr-hub.pem is not a request of this hub's key" in report
    assert run_hub("--generate-csr").returncode == 0
    assert "All checks passed." in inspect((tmp_path / "certs/hub-cari-request.zip").read_bytes())

    request = (tmp_path / "certs" / PORT / "csr-hub.pem").read_bytes()
    files = {f"{PORT}/csr-hub.pem": request, "cert1/issuer/iss-1.pem": ca.certificate_pem}
    for_another_hub = zipped(files | {f"{PORT}/opr-hub.pem": ca.issue("another").certificate_pem})
    report = inspect(for_another_hub)
    assert "[WARN] Signed by this hub's CA" in report
    # The hub has no issuer yet, so none is one it distrusts.
    assert "[INFO] One of this hub's issuers: not yet - the hub has no issuer installed\n" in report
    # Both ways to install it, for this hub's folder, and which of them needs a restart.
    command = f"Vornholt-BACnet-SC-Hub --sc-cert-dir {tmp_path}/certs --import-cari <response.zip>"
    assert report.count(f"step 4), which needs no restart, or with {command} and then restart the hub") == 2
    # The report says what the import says of it.
    assert "[FAIL] Installs on this hub: --import-cari would refuse it: " in report
    assert run_hub("--import-cari", "f").returncode == 1
    # This hub's own response that lacks its CA is mended in the zip, as the install's check says: no other step is
    # given for its certificates.
    other_ca = Authority(tmp_path / "other", "Other CA").certificate_pem
    lacking = zipped(files | {f"{PORT}/opr-hub.pem": ca.sign_request(request), "cert1/issuer/iss-1.pem": other_ca})
    report = inspect(lacking)
    assert "[FAIL] Installs on this hub: --import-cari would refuse it: no issuer certificate in the zip signed" in report
    assert report.count('the check "Installs on this hub" above says what it lacks') == 2
    assert "install it on the hub's web page" not in report
    # A response that OpenSSL's security level holds too weak is refused before anything is installed, as TLS would.
    weak = Authority(tmp_path / "weak", "Weak CA", digest=hashes.SHA1)
    report = inspect(zipped(files | {f"{PORT}/opr-hub.pem": weak.sign_request(request),
                                     "cert1/issuer/iss-1.pem": weak.certificate_pem}))
    assert '[FAIL] Installs on this hub: --import-cari would refuse it: TLS refuses the certificate "CN=' in report
    assert 'it is signed with SHA1' in report and 'Have "CN=Weak CA" sign it again with SHA-256' in report
    assert "[FAIL] Signed by this hub's CA: against the CA in this zip, OpenSSL: \"CA signature digest" in report
    assert run_hub("--import-cari", "f").returncode == 1

    response = zipped(files | {f"{PORT}/opr-hub.pem": ca.sign_request(request)})
    report = inspect(response)
    assert report.startswith("f is a CARI response")
    assert "[PASS] Signed by this hub's CA: signed by the CA in this zip (CN=Test CA)." in report
    assert "[INFO] One of this hub's issuers: not yet - this zip is the CA's response" in report
    assert "[PASS] Installs on this hub: --import-cari would install it" in report
    # The CA may leave the request out, as the install allows.
    without_request = inspect(zipped({k: v for k, v in files.items() if "csr-" not in k} | {f"{PORT}/opr-hub.pem": ca.sign_request(request)}))
    assert without_request.startswith("f is a CARI response") and "All checks passed." in without_request
    assert "Has CSRs" not in without_request
    # Names that the install does not need warn, as the install takes the zip all the same.
    odd_names = inspect(zipped(files | {f"{PORT}/opr-hub.pem": ca.sign_request(request), "cert1/readme.txt": b"hi"}))
    assert "[WARN] CARI layout: cert1/readme.txt: not a CARI file name" in odd_names
    assert "[PASS] Installs on this hub" in odd_names
    # The hub's certificate file with the request signed twice, given to --inspect as the hub holds it: keep one.
    twice = inspect(ca.sign_request(request) + ca.sign_request(request, days=400))
    assert ("[WARN] One certificate for the hub's key: it is for the same key as f (block 1: CERTIFICATE): the CA "
            "signed the hub's request twice, and both are this hub's\n         -> Keep one of them") in twice
    assert "One certificate for the hub's key" not in inspect(ca.sign_request(request) + ca.issue("d").certificate_pem)
    # A zip that a Mac made holds the Mac's own files beside cert1/, and copies of its folders under __MACOSX/, which
    # the install leaves alone. So does the report, and names them.
    apple_double = b"\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        "
    mac_files = {"cert1/.DS_Store": b"\x00\x00\x00\x01Bud1", "__MACOSX/cert1/._.DS_Store": apple_double,
                 "__MACOSX/cert1/issuer/._iss-1.pem": apple_double, f"__MACOSX/{PORT}/._opr-hub.pem": apple_double,
                 f"{PORT}/._csr-hub.pem": apple_double}
    from_a_mac = inspect(zipped(files | {f"{PORT}/opr-hub.pem": ca.sign_request(request)} | mac_files))
    assert from_a_mac.startswith("f is a CARI response (ANSI/ASHRAE 135-2024 Annex AA.2). All checks passed.")
    assert (f"[INFO] The Mac's own files: __MACOSX/cert1/._.DS_Store, __MACOSX/{PORT}/._opr-hub.pem, "
            "__MACOSX/cert1/issuer/._iss-1.pem and 2 more: macOS adds these") in from_a_mac
    assert "the hub leaves them alone\n" in from_a_mac and "._" not in "".join(headings(from_a_mac))
    assert "[PASS] CARI layout" in from_a_mac and "[PASS] Installs on this hub" in from_a_mac

    assert run_hub("--import-cari", "f").returncode == 0
    # A response is judged by what it installs, and its CA is now the hub's.
    assert "[PASS] One of this hub's issuers: the hub trusts devices this CA signed" in inspect(response)
    # Nor is the CA of such a response to be added as an issuer over BACnet once the hub has one.
    report = inspect(lacking)
    assert "[INFO] One of this hub's issuers: not yet - this zip answers this hub's request" in report
    assert "To accept devices it signed" not in report


@pytest.fixture
def export_pfx(ca):
    """Makes a .pfx with the openssl command."""
    device = ca.issue("device")
    (ca.folder / "set.pem").write_bytes(device.key_pem() + device.certificate_pem + ca.certificate_pem)

    def export(options, password=""):
        command = f"openssl pkcs12 -export -in set.pem -passout pass:{password} {options}"
        return subprocess.run(command.split(), cwd=ca.folder, check=True, capture_output=True).stdout

    return export


def test_a_pfx_opens_only_with_the_empty_password(inspect, run_hub, installed_ca, export_pfx, tmp_path):
    device = installed_ca.issue("device")
    plain = pkcs12.serialize_key_and_certificates(
        b"", device.key, device.certificate, [installed_ca.certificate], NoEncryption()
    )
    for pfx in [plain, export_pfx(""), export_pfx("-certpbe PBE-SHA1-3DES -keypbe PBE-SHA1-3DES")]:
        report = inspect(pfx)
        assert report.startswith("f is a PKCS#12 / .pfx file. All checks passed.")
        assert headings(report) == [
            "f (PKCS#12 / .pfx) (pkcs12)",
            "f: certificate (certificate)",
            "f: chain certificate 1 (certificate)",
            "f: private key (private-key)",
        ]
    report = inspect(export_pfx("", "secret"))
    assert checks(report) == ["[FAIL] Opens with an empty password"]
    assert report.startswith("f is a PKCS#12 / .pfx file. 1 problem found")
    # The line that the report gives takes the certificates out, for the inspector to judge.
    take_out = "openssl pkcs12 -in file.pfx -nokeys -out certificates.pem"
    assert f"The inspector opens only a .pfx with an empty password, and asks for none. To check its certificates here, take them out with {take_out} (it asks" in report
    (installed_ca.folder / "file.pfx").write_bytes(export_pfx("", "secret"))
    subprocess.run([*take_out.split(), "-passin", "pass:secret"], cwd=installed_ca.folder, check=True)
    assert headings(inspect((installed_ca.folder / "certificates.pem").read_bytes())) == [
        "f (block 1: CERTIFICATE) (certificate)", "f (block 2: CERTIFICATE) (certificate)"]
    # A .pfx that has a name of its own is named in that line, as a shell takes it.
    (tmp_path / "Site device.P12").write_bytes(export_pfx("", "secret"))
    named = run_hub("--inspect", "Site device.P12").stdout
    assert "take them out with openssl pkcs12 -in 'Site device.P12' -nokeys -out certificates.pem" in named, named


def test_pfx_iterations_are_limited_for_the_whole_upload(inspect, export_pfx):
    too_many = "its MACs and key derivations add up to more than 200000 iterations"
    at_the_limit = export_pfx("-iter 100000 -certpbe NONE")
    assert "[PASS] Opens" in inspect(at_the_limit)
    assert too_many in inspect(export_pfx("-iter 100000 -nomaciter"))
    assert "not opened: its integrity MAC uses 100001 iterations - more than the 100000" in inspect(
        export_pfx("-iter 100001 -certpbe NONE -keypbe NONE")
    )
    report = inspect(zipped({"a.pem": at_the_limit, "b.pem": at_the_limit}))
    assert (report.count("[PASS] Opens"), report.count(too_many)) == (1, 1)


def der(tag, *parts):
    body = b"".join(parts)
    size = len(body).to_bytes(max(1, (len(body).bit_length() + 7) // 8), "big")
    return bytes([tag]) + (size if len(body) < 0x80 else bytes([0x80 | len(size)]) + size) + body


def sequence(*parts):
    return der(0x30, *parts)


def pkcs_oid(arcs):
    return der(0x06, bytes.fromhex("2a864886f70d01" + arcs))


def pbes2(derivation, count):
    parameters = sequence(der(0x04, b"salt"), der(0x02, count))
    return sequence(sequence(derivation, parameters), sequence(pkcs_oid("0500")))


def data_content(*parts):
    return sequence(pkcs_oid("0701"), der(0xA0, der(0x04, sequence(*parts))))


def pfx_of(*bags, mac=b""):
    return sequence(der(0x02, b"\x03"), data_content(data_content(*bags)), mac)


def bag(last_arc, value):
    return sequence(pkcs_oid("0c0a01" + last_arc), der(0xA0, value))


def shrouded_key(*algorithm):
    return bag("02", sequence(sequence(*algorithm), der(0x04, bytes(16))))


def nested(depth, *bags):
    return nested(depth - 1, bag("06", sequence(*bags))) if depth else b"".join(bags)


def pbmac1(*parameters):
    return sequence(sequence(sequence(pkcs_oid("050e"), *parameters), der(0x04, bytes(32))), der(0x04, b"salt"))


PBES2, PBKDF2, SCRYPT = pkcs_oid("050d"), pkcs_oid("050c"), der(0x06, bytes.fromhex("2b06010401da47040b"))
HUGE = b"\x7f\xff\xff\xff"


@pytest.mark.parametrize(
    "pfx, problem",
    [
        (pfx_of(nested(3, shrouded_key(PBES2, pbes2(PBKDF2, HUGE)))), "key in it uses 2147483647 iterations"),
        (pfx_of(nested(4)), "it nests safe contents too deeply"),
        (pfx_of(shrouded_key(PBES2, pbes2(PBKDF2, b"\xff"))), "has an iteration count that isn't a valid number"),
        (pfx_of(shrouded_key(PBES2, pbes2(SCRYPT, HUGE))), "uses a key derivation other than PBKDF2"),
        (pfx_of(shrouded_key(PBES2)), "has no encryption parameters"),
        (pfx_of(shrouded_key(PBES2, sequence())), "has PBES2 parameters the inspector can't read"),
        (pfx_of(shrouded_key(pkcs_oid("0c0103"), sequence())), "uses an encryption the inspector doesn't know"),
        (pfx_of(mac=pbmac1(pbes2(PBKDF2, HUGE))), "its PBMAC1 integrity MAC uses 2147483647 iterations"),
        (pfx_of(mac=pbmac1()), "its PBMAC1 integrity MAC has parameters the inspector can't read"),
        (sequence(der(0x02, b"\x03"), data_content(sequence(pkcs_oid("0706")))), "an encrypted part of it can't be read"),
        (pfx_of(bag("02", b"\x30\x05")), "a part of it can't be read"),
        (sequence(der(0x02, b"\x03"), data_content(der(0x04, b"x"))), "its contents can't be read"),
    ],
    ids=lambda value: value[:40] if isinstance(value, str) else "",
)
def test_a_hostile_pfx_is_refused_before_anything_is_derived(inspect, pfx, problem):
    report = inspect(pfx)
    assert checks(report) == ["[FAIL] Iteration counts"]
    assert problem in report


def test_a_key_that_would_take_minutes_to_decode_is_left_alone(inspect):
    huge = der(0x02, b"\x7f" * 16384)
    dsa = sequence(der(0x06, bytes.fromhex("2a8648ce380401")), sequence(huge, der(0x02, b"\x07"), huge))
    key = sequence(der(0x02, b"\x00"), dsa, der(0x04, huge))

    salt, vector = bytes(8), bytes(16)
    cipher = Cipher(AES(hashlib.pbkdf2_hmac("sha1", b"", salt, 1, 16)), CBC(vector)).encryptor()
    padding = 16 - len(key) % 16
    aes = sequence(der(0x06, bytes.fromhex("608648016503040102")), der(0x04, vector))
    scheme = sequence(PBES2, sequence(sequence(PBKDF2, sequence(der(0x04, salt), der(0x02, b"\x01"))), aes))
    encrypted = sequence(scheme, der(0x04, cipher.update(key + bytes([padding]) * padding)))

    for content in [key, pfx_of(bag("01", key)), pfx_of(bag("02", encrypted))]:
        assert checks(inspect(content)) == ["[FAIL] Inspected in full"]
