#include "hub/sc_transport/ScTls.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/CertText.h"
#include "common/Log.h"
#include "common/OpenSslHandles.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "hub/certs/CertificateUsage.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/RevocationFile.h"
#include "hub/certs/Validation.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "platform/FileReading.h"
#include "platform/net/ListeningSocket.h"

namespace {

constexpr int kExpiryWarningDays = 30;

std::string CommonName(const X509_NAME* name, const char* fallback) {
  char text[256];
  const int length = X509_NAME_get_text_by_NID(name, NID_commonName, text, sizeof text);
  return length > 0 ? LogSafeText({text, static_cast<size_t>(length)}) : fallback;
}

OpenSsl::X509Ptr FirstCertificate(const std::string& path) {
  const std::string pem = ReadWholeFile(path);
  return OpenSsl::X509Ptr(PEM_read_bio_X509(OpenSsl::ReadingBio(pem).get(), nullptr, OpenSsl::RefusePassword, nullptr));
}

bool ExpiresSoon(const X509* certificate) {
  int days = 0;
  int seconds = 0;
  return ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(certificate)) && days < kExpiryWarningDays;
}

// The hub checks no names itself, but a device may check that the hub's certificate names the address it dials. A CA
// certificate has no names to check.
void LogAlternativeNames(const std::string& label, const X509* certificate, bool isHubCertificate) {
  const OpenSsl::GeneralNamesPtr names(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  if (!names) {
    if (isHubCertificate) {
      Log(LogLevel::info,
          "cert diagnostics: %s has no Subject Alternative Name extension - a device that checks the hub's name may "
          "refuse it; the hub itself checks no names",
          label.c_str());
    }
    return;
  }
  const OpenSsl::BioPtr entries = OpenSsl::WritingBio();
  for (int index = 0; index < sk_GENERAL_NAME_num(names.get()); ++index) {
    if (index != 0) BIO_puts(entries.get(), ", ");
    GENERAL_NAME_print(entries.get(), sk_GENERAL_NAME_value(names.get(), index));
  }
  Log(LogLevel::info, "cert diagnostics: %s SAN entries: %s", label.c_str(), OpenSsl::BioText(entries.get()).c_str());
}

void LogCertificateDiagnostics(const std::string& label, const X509* certificate, bool isHubCertificate) {
  const bool expiring = ExpiresSoon(certificate);
  // A certificate that starts in the future is most often one read by a clock that is behind.
  const bool early = X509_cmp_current_time(X509_get0_notBefore(certificate)) > 0;
  const std::string clock = early ? " - NOT VALID YET (notBefore): this computer's clock, which says it is " +
                                        DateTimeText(std::time(nullptr), /*withSeconds=*/false) + ", may be behind"
                                  : std::string();
  Log(expiring || early ? LogLevel::warning : LogLevel::info,
      "cert diagnostics: %s subject CN=\"%s\" issuer CN=\"%s\" notBefore=(%s) notAfter=(%s)%s%s", label.c_str(),
      CommonName(X509_get_subject_name(certificate), "<none>").c_str(),
      CommonName(X509_get_issuer_name(certificate), "<none>").c_str(),
      DaysFromNowText(X509_get0_notBefore(certificate)).c_str(),
      DaysFromNowText(X509_get0_notAfter(certificate)).c_str(),
      expiring ? " - EXPIRING SOON OR ALREADY EXPIRED (notAfter)" : "", clock.c_str());
  LogAlternativeNames(label, certificate, isHubCertificate);
}

void LogIdentity(const ScTlsFiles& files, const X509* certificate, bool keyWasRead, bool mismatch) {
  if (!certificate) {
    Log(LogLevel::warning,
        "cert diagnostics: could not parse \"%s\" as a PEM X.509 certificate - skipping self-diagnosis "
        "(lws_create_context will report whether this actually blocks startup)",
        files.certificate.c_str());
    return;
  }
  LogCertificateDiagnostics("operational certificate (\"" + files.certificate + "\")", certificate, true);
  if (const std::string locked = keyWasRead ? "" : LockedHubKeyText(files.key); !locked.empty()) {
    Log(LogLevel::error, "cert diagnostics: %s. %s", locked.c_str(), kLockedHubKeyFix);
    return;
  }
  if (!keyWasRead) {
    Log(LogLevel::warning,
        "cert diagnostics: could not parse \"%s\" as a PEM private key - cannot check it against \"%s\"",
        files.key.c_str(), files.certificate.c_str());
    return;
  }
  Log(mismatch ? LogLevel::error : LogLevel::info, "cert diagnostics: private key \"%s\" %s the public key in \"%s\"",
      files.key.c_str(), mismatch ? "DOES NOT MATCH" : "MATCHES", files.certificate.c_str());
}

void LogFirstIssuer(const std::string& path) {
  if (const OpenSsl::X509Ptr issuer = FirstCertificate(path)) {
    LogCertificateDiagnostics("CA certificate (\"" + path + "\")", issuer.get(), false);
    return;
  }
  Log(LogLevel::warning,
      "cert diagnostics: could not parse \"%s\" as a PEM X.509 certificate - skipping self-diagnosis", path.c_str());
}

// OpenSSL would wait on a FIFO for ever, and read a device without end.
std::string IrregularFile(const ScTlsFiles& files) {
  for (const std::string& path : {files.certificate, files.key, files.issuers}) {
    ReadFailure failure = ReadFailure::none;
    if (!OpenRegularFile(path, failure) && failure == ReadFailure::notRegular) return ReadFailureText(failure, path);
  }
  return "";
}

// What is wrong with the files; empty when the context took them all.
std::string LoadIntoContext(SSL_CTX* context, const ScTlsFiles& files) {
  SSL_CTX_set_default_passwd_cb(context, HubKeyPasswordCallback);
  if (SSL_CTX_use_certificate_chain_file(context, files.certificate.c_str()) != 1) {
    return "the certificate \"" + files.certificate + "\" can't be read";
  }
  const std::string mismatch =
      "the key \"" + files.key + "\" is not the key of the certificate \"" + files.certificate + "\"";
  if (SSL_CTX_use_PrivateKey_file(context, files.key.c_str(), SSL_FILETYPE_PEM) != 1) {
    const int cause = ERR_GET_REASON(ERR_peek_last_error());
    if (cause == X509_R_KEY_TYPE_MISMATCH || cause == X509_R_KEY_VALUES_MISMATCH) return mismatch;
    if (std::string locked = LockedHubKeyText(files.key); !locked.empty()) return locked;
    return "the key \"" + files.key + "\" can't be read (or its password is wrong)";
  }
  if (SSL_CTX_check_private_key(context) != 1) return mismatch;
  if (SSL_CTX_load_verify_locations(context, files.issuers.c_str(), nullptr) != 1) {
    return "the CA certificate \"" + files.issuers + "\" can't be read";
  }
  return "";
}

bool HasExpired(const X509_CRL* list) {
  const ASN1_TIME* nextUpdate = X509_CRL_get0_nextUpdate(list);
  return nextUpdate && X509_cmp_current_time(nextUpdate) < 0;
}

// OpenSSL checks against a current list of the issuer where the file has one, so an old list left beside it refuses
// nobody.
bool HasCurrentNamesake(const CertStore::RevocationLists& lists, const X509_CRL* list) {
  return std::ranges::any_of(lists, [list](const OpenSsl::CrlPtr& other) {
    return X509_NAME_cmp(X509_CRL_get_issuer(other.get()), X509_CRL_get_issuer(list)) == 0 && !HasExpired(other.get());
  });
}

void LogRevocationList(X509_CRL* list, const CertStore::RevocationLists& lists, const char* role) {
  const bool expired = HasExpired(list);
  const bool replaced = expired && HasCurrentNamesake(lists, list);
  Log(expired && !replaced ? LogLevel::warning : LogLevel::info,
      "SC revocation (%s): CRL from \"%s\", %d certificate(s) revoked, next update %s%s", role,
      CommonName(X509_CRL_get_issuer(list), "?").c_str(), std::max(0, sk_X509_REVOKED_num(X509_CRL_get_REVOKED(list))),
      DaysFromNowText(X509_CRL_get0_nextUpdate(list)).c_str(),
      replaced  ? " - expired, and not used: the file holds a current list from this issuer"
      : expired ? " - EXPIRED: every certificate from this issuer is refused until a new CRL is installed"
                : "");
}

// Marks a session whose failed handshake is on record, so that it is recorded once.
int ReportedIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

bool MarkReported(SSL* session) {
  if (!session || SSL_get_ex_data(session, ReportedIndex())) return false;
  SSL_set_ex_data(session, ReportedIndex(), session);
  return true;
}

void FreeAddress(void*, void* address, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<std::string*>(address); }

// The source address, taken while the handshake starts: a device that gives up on the hub's certificate closes its
// end, and once the hub's next write is answered with a reset the socket no longer has a peer to name.
int AddressIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeAddress);
  return index;
}

// Source IP only, as the "tcp" event of the same connection gives it.
std::string SourceAddress(const SSL* session) {
  if (!session) return "?";
  if (const auto* address = static_cast<const std::string*>(SSL_get_ex_data(session, AddressIndex()))) return *address;
  return PeerAddressOf(SSL_get_fd(session)).host;
}

void RememberSourceAddress(SSL* session) {
  if (SSL_get_ex_data(session, AddressIndex())) return;
  auto address = std::make_unique<std::string>(PeerAddressOf(SSL_get_fd(session)).host);
  if (*address != PeerAddress{}.host && SSL_set_ex_data(session, AddressIndex(), address.get()) == 1) address.release();
}

// A peer can fail handshakes as fast as the rate limit lets it. Each cause of failure is written in full once a
// minute, then with a count of the rest; the connection log keeps every one. These two tell the kinds of line apart.
constexpr char kFailedBeforeCertificate[] = "SC TLS handshake with %s FAILED before the hub saw a certificate: %s%s";

// What OpenSSL's reason means, and what to do, as the connection log on the web page tells it. The first match counts.
struct HandshakeAdvice {
  std::initializer_list<std::string_view> reasons;
  const char* text;
};
const HandshakeAdvice kHandshakeAdvice[] = {
    {{"did not return a certificate", "certificate required"},
     "the device sent no certificate. Install the device's own certificate and private key on the device"},
    {{"alert unknown ca", "alert bad certificate", "alert certificate unknown", "alert certificate expired",
      "alert decrypt error"},
     "the device did not accept the hub's certificate. Install the hub's CA (iss-1.pem) on the device as the issuer "
     "it trusts, and check the device's clock"},
    {{"unsupported protocol", "no protocols available", "version too low", "wrong version number"},
     "the device does not speak TLS 1.3, which BACnet/SC needs. Update the device's software"},
    {{"http request"},
     "the device spoke plain HTTP, without TLS. Give the device the hub's wss:// URI, not ws:// or http://"},
    {{"unexpected eof"},
     "the connection closed during the handshake. Usual causes: the device sent no certificate (install its "
     "certificate and key), it only does TLS 1.2 (BACnet/SC needs TLS 1.3), or it did not trust the hub's "
     "certificate (install iss-1.pem as its issuer). The device's own log usually says which"},
};

std::string AdviceOn(const std::string& reason) {
  const std::string lower = ToLower(reason);
  for (const HandshakeAdvice& advice : kHandshakeAdvice) {
    if (std::ranges::any_of(advice.reasons, [&](std::string_view part) { return lower.find(part) != lower.npos; })) {
      return std::string(" - ") + advice.text;
    }
  }
  return {};
}
constexpr char kRejectedCertificate[] =
    "SC TLS handshake REJECTED - client certificate failed verification: \"%s\" (OpenSSL error code %d%s); "
    "presented cert subject CN=\"%s\" issuer CN=\"%s\"";

// OpenSSL calls this as each SSL_accept returns. A handshake that waits for octets leaves no error behind; one that
// failed leaves its reason, such as "peer did not return a certificate" or "tlsv1 alert unknown ca".
void OnHandshakeStep(const SSL* session, int where, int result) {
  if ((where & SSL_CB_HANDSHAKE_START) != 0) RememberSourceAddress(const_cast<SSL*>(session));
  if ((where & SSL_CB_ACCEPT_EXIT) == 0 || result > 0 || SSL_is_init_finished(session)) return;
  const unsigned long error = ERR_peek_error();
  if (error == 0 || !MarkReported(const_cast<SSL*>(session))) return;
  const char* reason = ERR_reason_error_string(error);
  const std::string detail = reason ? reason : Format("OpenSSL error %lX", error);
  const std::string address = SourceAddress(session);
  const QVRLog::LogSender sender(address);
  LogFromPeerAs({kFailedBeforeCertificate, error, kFailedBeforeCertificate}, &sender, LogLevel::warning,
                kFailedBeforeCertificate, address.c_str(), detail.c_str(), AdviceOn(detail).c_str());
  RecordConnectionEvent(ScEventKind::kTlsFailed, address, "", "", detail);
}

std::string NameOf(const X509* certificate, X509_NAME* (*part)(const X509*)) {
  return certificate ? CertificateNameText(part(certificate)) : "?";
}

}  // namespace

std::string CertificateSteps(const ScTlsFiles& files) {
  if (!files.olderLayout.empty()) {
    return "The folder uses the " + files.olderLayout + ": put the missing file in place, under that name, and " +
           "the hub takes it up (Vornholt-BACnet-SC-Hub " + ToolArguments(files.toolOptions, "--migrate-certs") +
           " then moves the files to the current names); or move them all away and make a new request with " +
           "Vornholt-BACnet-SC-Hub " + ToolArguments(files.toolOptions, "--generate-csr");
  }
  return "Get the hub certificate: run Vornholt-BACnet-SC-Hub " + ToolArguments(files.toolOptions, "--generate-csr") +
         ", have your Certificate Authority sign hub-cari-request.zip, then install its response " +
         InstallResponseWays(files.toolOptions);
}

std::string MissingCertificateFiles(const ScTlsFiles& files) {
  std::string missing;
  for (const auto& [label, path] : {std::pair{"cert", files.certificate}, {"key", files.key}, {"ca", files.issuers}}) {
    ReadFailure failure = ReadFailure::none;
    if (OpenRegularFile(path, failure)) continue;
    missing += Format("%s%s=\"%s\"%s", missing.empty() ? "" : ", ", label, path.c_str(),
                      failure == ReadFailure::notRegular ? " (not a regular file)" : "");
  }
  return missing;
}

bool DiagnoseCertificates(const ScTlsFiles& files, bool writeLines) {
  const OpenSsl::X509Ptr certificate = FirstCertificate(files.certificate);
  const OpenSsl::KeyPtr key = CertStore::LoadPrivateKey(files.key);
  const bool mismatch = certificate && key && !CertStore::CertificateMatchesKey(certificate.get(), key);
  if (writeLines) {
    LogIdentity(files, certificate.get(), key != nullptr, mismatch);
    LogFirstIssuer(files.issuers);
  }
  ERR_clear_error();
  return !mismatch;
}

bool PrecheckCertificates(const ScTlsFiles& files, std::string& reason) {
  const OpenSsl::Handle<SSL_CTX, SSL_CTX_free> context(SSL_CTX_new(TLS_method()));
  if (!context) {
    reason = "OpenSSL could not make a TLS context";
    return false;
  }
  ERR_clear_error();
  reason = IrregularFile(files);
  if (!reason.empty()) return false;
  reason = LoadIntoContext(context.get(), files);
  if (const unsigned long error = ERR_peek_last_error(); error != 0 && !reason.empty()) {
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    reason += Format(" (%s)", text);
  }
  ERR_clear_error();
  return reason.empty();
}

// A list from another CA, or one that the clock or a signature rules out, keeps out every device of a CA that the
// hub trusts, as surely as one that ran out.
void LogRefusedIssuers(const CertStore::RevocationLists& lists, const std::string& path, const std::string& issuersPath,
                       const char* role) {
  if (issuersPath.empty()) return;
  const CertStore::IssuerRevocation revocation =
      CertStore::ListsOfIssuers(lists, CertStore::FindPemCertificates(ReadWholeFile(issuersPath)));
  const auto now = std::chrono::system_clock::now();
  for (const CertStore::IssuerLists& issuer : revocation.issuers) {
    const CertStore::ListVerdict verdict = issuer.Verdict(now);
    // A list that ran out has a line of its own, which does not suspect the clock.
    if (verdict == CertStore::ListVerdict::current ||
        (verdict == CertStore::ListVerdict::expired && !issuer.ClockSuspect(now))) {
      continue;
    }
    Log(LogLevel::error, "SC revocation (%s): %s. %s", role,
        LogSafeText(CertStore::ListRefusalText(issuer, now, revocation.otherIssuers)).c_str(),
        LogSafeText(CertStore::ListRefusalFix(issuer, now, path)).c_str());
  }
}

bool LoadRevocationList(SSL_CTX* context, const std::string& path, const char* role, const std::string& issuersPath) {
  if (!context || path.empty()) return true;

  // A file that is there but cannot be read must not pass for none, nor may a FIFO or a device stop the hub.
  std::string content;
  const ReadFailure failure = ReadRegularFile(path, content);
  if (failure == ReadFailure::absent) return true;
  if (failure == ReadFailure::notRegular) {
    Log(LogLevel::error,
        "SC revocation (%s): %s - refusing to start TLS until it is replaced by a file of CRLs or removed", role,
        ReadFailureText(failure, path).c_str());
    return false;
  }

  bool anyAdded = false;
  const CertStore::RevocationLists lists = CertStore::ParseRevocationLists(content);
  for (const OpenSsl::CrlPtr& list : lists) {
    LogRevocationList(list.get(), lists, role);
    anyAdded |= X509_STORE_add_crl(SSL_CTX_get_cert_store(context), list.get()) == 1;
  }
  ERR_clear_error();

  if (!anyAdded) {
    Log(LogLevel::error,
        "SC revocation (%s): \"%s\" exists but holds no CRL (PEM or DER) - refusing to start TLS until it is fixed or "
        "removed",
        role, path.c_str());
    return false;
  }
  LogRefusedIssuers(lists, path, issuersPath, role);
  RequireRevocationCheck(context);
  return true;
}

void RequireRevocationCheck(SSL_CTX* context) {
  X509_STORE_set_flags(SSL_CTX_get_cert_store(context), X509_V_FLAG_CRL_CHECK);
}

void LogClientCertificateFailure(X509_STORE_CTX* verification) {
  const int code = verification ? X509_STORE_CTX_get_error(verification) : -1;
  const char* error =
      verification ? X509_verify_cert_error_string(code) : "unknown error (no X509_STORE_CTX available)";
  const X509* certificate = verification ? X509_STORE_CTX_get_current_cert(verification) : nullptr;
  constexpr const char* kUnknown = "<unknown>";
  const std::string subject = certificate ? CommonName(X509_get_subject_name(certificate), kUnknown) : kUnknown;
  const std::string issuer = certificate ? CommonName(X509_get_issuer_name(certificate), kUnknown) : kUnknown;

  // One error stands for a missing Extended Key Usage and a missing Key Usage alike, and one for a device's
  // certificate and its CA's out of their dates: the CA's keeps every device of that CA out.
  std::string shortfall =
      code == X509_V_ERR_INVALID_PURPOSE ? PurposeShortfallText(verification, X509_PURPOSE_SSL_CLIENT) : std::string();
  if (verification && shortfall.empty()) shortfall = CertStore::IssuerOutOfDatesText(verification, code);
  const std::string cause = shortfall.empty() ? std::string() : ": " + shortfall;
  auto* session =
      verification ? static_cast<SSL*>(X509_STORE_CTX_get_ex_data(verification, SSL_get_ex_data_X509_STORE_CTX_idx()))
                   : nullptr;
  const std::string address = SourceAddress(session);
  const QVRLog::LogSender sender(address);
  LogFromPeerAs({kRejectedCertificate, static_cast<uint64_t>(code), kRejectedCertificate}, &sender, LogLevel::warning,
                kRejectedCertificate, error, code, cause.c_str(), subject.c_str(), issuer.c_str());
  MarkReported(session);
  RecordConnectionEvent(ScEventKind::kTlsRefused, address, subject, issuer,
                        Format("%s (OpenSSL verify error %d)%s", error, code, cause.c_str()));
}

void RecordHandshakeFailures(SSL_CTX* context) {
  if (context) SSL_CTX_set_info_callback(context, OnHandshakeStep);
}

std::string CertificateNameText(const X509_NAME* name) { return OneLineNameText(name); }

std::string PeerCertificateSubject(SSL* session) {
  return NameOf(session ? SSL_get0_peer_certificate(session) : nullptr, X509_get_subject_name);
}

std::string PeerCertificateCommonName(SSL* session) {
  const X509* certificate = session ? SSL_get0_peer_certificate(session) : nullptr;
  return certificate ? CommonName(X509_get_subject_name(certificate), "?") : "?";
}

std::string PeerCertificateIssuerName(SSL* session) {
  const X509* certificate = session ? SSL_get0_peer_certificate(session) : nullptr;
  unsigned char* der = nullptr;
  const int length = certificate ? i2d_X509_NAME(X509_get_issuer_name(certificate), &der) : -1;
  if (length <= 0) return "";
  std::string name(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  return name;
}

std::string DaysFromNowText(const ASN1_TIME* time) {
  if (!time) return "<unknown>";
  int days = 0;
  int seconds = 0;
  if (!ASN1_TIME_diff(&days, &seconds, nullptr, time)) return "<unparseable>";
  return days < 0 || seconds < 0 ? Format("%d day(s) ago", -days) : Format("%d day(s) from now", days);
}
