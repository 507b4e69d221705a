#pragma once

#include <openssl/types.h>

#include <string>

#include "hub/sc_transport/ScTlsFiles.h"

// What the transport checks, loads and reports about certificates. Both roles trust alike: TLS 1.3 only, a peer
// certificate that chains to the issuers file and is not revoked, and no check of the names in it.

/// Why the hub may not read its certificate, key or issuers file, though it is there, and the commands that let it:
/// they are to be kept, not made anew. Empty when it may read them all.
std::string DeniedCertificateFile(const ScTlsFiles& files);

/// The list of the certificate, key and issuers files that cannot be opened; empty when all is well.
std::string MissingCertificateFiles(const ScTlsFiles& files);

/// The commands that get the hub its missing certificate, on the folder that the hub runs with.
std::string CertificateSteps(const ScTlsFiles& files);

/// False only when the key is not the certificate's. With `writeLines` it describes the files in the log.
bool DiagnoseCertificates(const ScTlsFiles& files, bool writeLines);

/// Whether TLS could be set up from the files, tried on a context that nothing uses.
bool PrecheckCertificates(const ScTlsFiles& files, std::string& reason);

/// Has a context check its peers against the lists in a file. No file means no check; a file without a list fails.
/// With `issuersPath`, the trusted CAs' file, it also says which CAs' devices the lists keep out, counting the CAs
/// after the hub's certificate in `certificatePath`.
bool LoadRevocationList(SSL_CTX* context, const std::string& path, const char* role,
                        const std::string& issuersPath = {}, const std::string& certificatePath = {});

/// Has the next refusal of each role's revocation list written again, though it says what the last one said: a run of
/// retries with the same file writes its refusal once.
void TellRevocationRefusalsAgain();

/// Has a context take a peer whose chain reaches any certificate of the issuers file, an issuing CA below a root
/// included, and complete a peer's chain with the CAs after the hub's certificate in `certificatePath`.
void TrustIssuersAsAnchors(SSL_CTX* context, const std::string& certificatePath);

/// Makes a context refuse every peer for whose issuer it holds no revocation list.
void RequireRevocationCheck(SSL_CTX* context);

/// Records why OpenSSL refused a device's certificate.
void LogClientCertificateFailure(X509_STORE_CTX* verification);

/// Why this hub refused the certificate of the hub that it dialled, as the refusal of a device's is told; empty when it
/// refused none.
std::string DialledHubCertificateRefusal(SSL* session);

/// Has a listening context record each handshake that fails before a device's certificate is checked: a device that
/// sends none, does not trust the hub, or speaks no TLS 1.3 leaves no other trace. Where the hub's certificate does
/// not name the host of `files.dialledUri`, that leads the causes of a device that refused the hub.
void RecordHandshakeFailures(SSL_CTX* context, const ScTlsFiles& files);

/// The subject of the peer's certificate, fit for a log line; "?" when there is none.
std::string PeerCertificateSubject(SSL* session);

/// The common name of the peer's certificate, fit for a log line; "?" when there is none.
std::string PeerCertificateCommonName(SSL* session);

/// The issuer name of the peer's certificate in DER, as `X509_NAME_cmp` compares names; empty when there is none.
std::string PeerCertificateIssuerName(SSL* session);

/// A certificate name written as `PeerCertificateSubject` writes it.
std::string CertificateNameText(const X509_NAME* name);

/// "3 day(s) ago" or "90 day(s) from now".
std::string DaysFromNowText(const ASN1_TIME* time);
