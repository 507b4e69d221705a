"""A throwaway public-key infrastructure, made anew by each test."""

import datetime
import ssl
from dataclasses import dataclass

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

PEM = serialization.Encoding.PEM


def _in_days(days):
    return datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=days)


def _name(common_name):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])


def _new_key():
    return ec.generate_private_key(ec.SECP256R1())


def _key_usage(*granted):
    usages = ["digital_signature", "content_commitment", "key_encipherment", "data_encipherment", "key_agreement"]
    usages += ["key_cert_sign", "crl_sign", "encipher_only", "decipher_only"]
    return x509.KeyUsage(**{usage: usage in granted for usage in usages})


@dataclass
class Identity:
    """A certificate with its private key."""

    certificate: x509.Certificate
    key: ec.EllipticCurvePrivateKey
    issuer: "Authority"

    @property
    def certificate_pem(self):
        return self.certificate.public_bytes(PEM)

    def key_pem(self, password=None):
        protection = serialization.BestAvailableEncryption(password.encode()) if password else None
        return self.key.private_bytes(PEM, serialization.PrivateFormat.PKCS8, protection or serialization.NoEncryption())

    def install_as_hub(self, folder, password=None, trusting=None):
        """Makes `folder` a hub's certificate folder, with the flat file names, that trusts this identity's issuer, or
        the authority `trusting` above it, which then gets the CAs between them after the hub's certificate."""
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "operational-certificate.pem").write_bytes(self.chain_pem if trusting else self.certificate_pem)
        (folder / "private-key.pem").write_bytes(self.key_pem(password))
        (folder / "issuer-certificate.pem").write_bytes((trusting or self.issuer).certificate_pem)

    @property
    def chain_pem(self):
        """The certificate, then the issuing CAs up to the root, which TLS leaves out."""
        return self.certificate_pem + self.issuer.intermediates_pem

    def tls_context(self, server=False, trusting=None, send_chain=False):
        """For mutual TLS 1.3 with peers of this identity's issuer, or of the authority `trusting`. With `send_chain`
        the issuing CAs go with the certificate."""
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER if server else ssl.PROTOCOL_TLS_CLIENT)
        context.minimum_version = ssl.TLSVersion.TLSv1_3
        context.check_hostname = False
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(cadata=(trusting or self.issuer).certificate_pem.decode())
        path = self.issuer.folder / f"{self.certificate.serial_number:x}.pem"
        path.write_bytes((self.chain_pem if send_chain else self.certificate_pem) + self.key_pem())
        context.load_cert_chain(path)
        return context


class Authority:
    """A certificate authority. `folder` takes the files that Python's TLS library insists on."""

    def __init__(self, folder, name="Test CA", days=3650, parent=None, digest=hashes.SHA256):
        """Its certificate has expired when `days` is negative. With a `parent`, it is an issuing CA that the parent
        signed; else a root. It signs with `digest`."""
        self.folder = folder
        self.digest = digest
        self.folder.mkdir(parents=True, exist_ok=True)
        self.name = _name(name)
        self.key = _new_key()
        self.parent = parent
        self.certificate = (parent or self)._certify(
            self.name,
            self.key.public_key(),
            days,
            [x509.BasicConstraints(ca=True, path_length=None), _key_usage("key_cert_sign", "crl_sign")],
        )

    @property
    def certificate_pem(self):
        return self.certificate.public_bytes(PEM)

    @property
    def intermediates_pem(self):
        """The certificates of this CA and those above it, but for the root's."""
        return self.certificate_pem + self.parent.intermediates_pem if self.parent else b""

    def issue(self, common_name, days=365, starts=None):
        """A new key and its certificate, which has expired when `days` is negative, and is valid from `starts` days
        after today where that is given, as a CA that dates it ahead makes it."""
        key = _new_key()
        return Identity(self._certify_node(_name(common_name), key.public_key(), days, starts=starts), key, self)

    def certify_again(self, identity, days=400):
        """Another PEM certificate for the identity's key, as a CA that signs the same request twice makes it."""
        return self._certify_node(identity.certificate.subject, identity.key.public_key(), days).public_bytes(PEM)

    def sign_request(self, request_pem, days=365):
        """The PEM certificate for a PEM signing request."""
        request = x509.load_pem_x509_csr(request_pem)
        names = [each.value for each in request.extensions if isinstance(each.value, x509.SubjectAlternativeName)]
        return self._certify_node(request.subject, request.public_key(), days, names).public_bytes(PEM)

    def revocation_list(self, *revoked, days=30, encoding=PEM, issued=None, delta_of=None):
        """A list that revokes the given identities, and has expired when `days` is negative. `issued` is the day of
        its last update, counted from today. With `delta_of`, the number of a full list, it is a delta list to it."""
        issued = min(days, 0) - 1 if issued is None else issued
        builder = x509.CertificateRevocationListBuilder(
            issuer_name=self.name, last_update=_in_days(issued), next_update=_in_days(days)
        )
        if delta_of is not None:
            builder = builder.add_extension(x509.DeltaCRLIndicator(delta_of), critical=True)
        for identity in revoked:
            entry = x509.RevokedCertificateBuilder(identity.certificate.serial_number, _in_days(-1))
            builder = builder.add_revoked_certificate(entry.build())
        return builder.sign(self.key, self.digest()).public_bytes(encoding)

    def _certify_node(self, subject, public_key, days, further_extensions=(), starts=None):
        extensions = [
            x509.BasicConstraints(ca=False, path_length=None),
            _key_usage("digital_signature"),
            x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH, ExtendedKeyUsageOID.CLIENT_AUTH]),
        ]
        return self._certify(subject, public_key, days, [*extensions, *further_extensions], starts)

    def _certify(self, subject, public_key, days, extensions, starts=None):
        builder = x509.CertificateBuilder(
            issuer_name=self.name,
            subject_name=subject,
            public_key=public_key,
            serial_number=x509.random_serial_number(),
            not_valid_before=_in_days(min(days, 0) - 1 if starts is None else starts),
            not_valid_after=_in_days(days),
        )
        key_identifiers = [
            x509.SubjectKeyIdentifier.from_public_key(public_key),
            x509.AuthorityKeyIdentifier.from_issuer_public_key(self.key.public_key()),
        ]
        for extension in [*extensions, *key_identifiers]:
            builder = builder.add_extension(extension, isinstance(extension, (x509.BasicConstraints, x509.KeyUsage)))
        return builder.sign(self.key, self.digest())
