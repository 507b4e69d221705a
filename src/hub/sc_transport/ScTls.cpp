#include "hub/sc_transport/ScTls.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "common/CertText.h"
#include "common/ClockSense.h"
#include "common/Log.h"
#include "common/OpenSslHandles.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "hub/certs/CertificateNames.h"
#include "hub/certs/CertificateUsage.h"
#include "hub/certs/FileAccessAdvice.h"
#include "hub/certs/HubChain.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/RefusalCause.h"
#include "hub/certs/RevocationCheck.h"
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
  // A certificate that starts in the future was dated ahead by its CA, where this computer's clock looks right, and
  // else most often read by a clock that is behind.
  const bool early = X509_cmp_current_time(X509_get0_notBefore(certificate)) > 0;
  const std::time_t now = std::time(nullptr);
  std::string clock;
  if (early && ReadClock(now, ProgramBuildDate()) == ClockReading::plausible) {
    clock = " - NOT VALID YET (notBefore): its CA dated it ahead, and it serves only from then on";
  } else if (early) {
    clock = " - NOT VALID YET (notBefore): this computer's clock, which says it is " +
            DateTimeText(now, /*withSeconds=*/false) + ", may be behind";
  }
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
        "(setting up TLS will say whether the hub can use it)",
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
  // TLS reads the CAs it trusts from this file alone, and sets up without any when it holds none in PEM.
  Log(LogLevel::warning,
      "cert diagnostics: could not parse \"%s\" as a PEM X.509 certificate - skipping self-diagnosis. TLS trusts no "
      "CA from it, so every device is refused: the Status page's checklist, \"Certificate chain valid\", says what "
      "to put there",
      path.c_str());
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

// As the checklist warns of it: a day is what an operator has to fetch the CA's next list.
bool IsDueWithinADay(const X509_CRL* list) {
  const ASN1_TIME* nextUpdate = X509_CRL_get0_nextUpdate(list);
  int days = 0;
  int seconds = 0;
  return nextUpdate && ASN1_TIME_diff(&days, &seconds, nullptr, nextUpdate) && days == 0;
}

struct RevocationListLine {
  LogLevel level;
  std::string text;
  bool operator==(const RevocationListLine&) const = default;
};

RevocationListLine DescribeRevocationList(X509_CRL* list, const CertStore::RevocationLists& lists, const char* role) {
  if (CertStore::IsDeltaList(list)) {
    return {LogLevel::warning,
            Format("SC revocation (%s): CRL from \"%s\" is a delta list, the changes since the CA's full list - not "
                   "read: the CA's full list counts, and what only this one revokes is let in until the CA's next full "
                   "list is installed",
                   role, CommonName(X509_CRL_get_issuer(list), "?").c_str())};
  }
  const bool expired = HasExpired(list);
  const bool replaced = expired && HasCurrentNamesake(lists, list);
  const bool dueSoon = !expired && IsDueWithinADay(list);
  return {(expired && !replaced) || dueSoon ? LogLevel::warning : LogLevel::info,
          Format("SC revocation (%s): CRL from \"%s\", %d certificate(s) revoked, next update %s%s", role,
                 CommonName(X509_CRL_get_issuer(list), "?").c_str(),
                 std::max(0, sk_X509_REVOKED_num(X509_CRL_get_REVOKED(list))),
                 DaysFromNowText(X509_CRL_get0_nextUpdate(list)).c_str(),
                 replaced  ? " - expired, and not used: the file holds a current list from this issuer"
                 : expired ? " - EXPIRED: every certificate from this issuer is refused until a new CRL is installed"
                 : dueSoon ? CertStore::kListDueWithinADay
                           : "")};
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

// What OpenSSL's reason means, and what to do, by the reason's code in the TLS library. The log line and the
// connection log on the web page take their words from here.
struct HandshakeAdvice {
  std::initializer_list<int> reasons;
  const char* what;
  const char* fix;            // none where the reason tells no more than that the handshake ended
  bool mayRefuseHub = false;  // the device may have refused the hub's certificate
};
// The causes that the hub can only guess at.
constexpr char kHandshakeCauses[] =
    "the device sent no certificate (install its certificate and key), it only does TLS 1.2 (BACnet/SC needs TLS 1.3), "
    "or it did not trust the hub's certificate (install the CA certificate that Add a device names, step 3, as its "
    "issuer). The device's own log usually says which.";
const HandshakeAdvice kHandshakeAdvice[] = {
    {{SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE, SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED},
     "the device sent no certificate",
     "Install the device's own certificate and private key on the device (Add a device, step 3)."},
    {{SSL_R_TLSV1_ALERT_UNKNOWN_CA, SSL_R_SSLV3_ALERT_BAD_CERTIFICATE, SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN,
      SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED, SSL_R_TLSV1_ALERT_DECRYPT_ERROR},
     "the device did not accept the hub's certificate",
     "Install the CA certificate that Add a device names (step 3: iss-1.pem, or the root above an issuing CA) on the "
     "device as the issuer it trusts, and check the device's clock.",
     true},
    {{SSL_R_UNSUPPORTED_PROTOCOL, SSL_R_NO_PROTOCOLS_AVAILABLE, SSL_R_VERSION_TOO_LOW, SSL_R_WRONG_VERSION_NUMBER},
     "the device does not speak TLS 1.3, which BACnet/SC needs",
     "Update the device's software, or use a client that does TLS 1.3."},
    {{SSL_R_HTTP_REQUEST},
     "the device spoke plain HTTP, without TLS",
     "Give the device the hub's wss:// URI (Add a device, step 4), not ws:// or http://."},
    {{SSL_R_UNEXPECTED_EOF_WHILE_READING}, "the connection closed during the handshake", nullptr, true},
};

// The hub's own names, where the hub knows them to be wrong, lead the causes that it can only guess at.
int UnnamedHostIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeAddress);
  return index;
}

std::string KnownCause(const SSL* session) {
  const auto* host =
      session ? static_cast<const std::string*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(session), UnnamedHostIndex()))
              : nullptr;
  if (!host || host->empty()) return {};
  return "The hub's certificate does not name " + *host +
         ", the address devices are told to dial, so a device that checks the hub's name refuses it (Status: "
         "\"Certificate names the address devices dial\").";
}

// What the hub knows comes first; the remedy of the reason follows it, or, without one, the causes that the hub can
// only guess at.
std::string AfterKnownCause(const std::string& known, const char* remedy) {
  if (!remedy) return (known.empty() ? std::string("Usual causes: ") : known + " Other causes: ") + kHandshakeCauses;
  if (known.empty()) return remedy;
  std::string otherwise(remedy);
  otherwise.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(otherwise.front())));
  return known + " Otherwise: " + otherwise;
}

// What OpenSSL's reason means and what to do about it; for a reason that the hub does not know, the usual causes.
struct HandshakeWords {
  std::string what;
  std::string fix;
};

HandshakeWords AdviceOn(unsigned long error, const SSL* session) {
  const int reason = ERR_GET_LIB(error) == ERR_LIB_SSL ? ERR_GET_REASON(error) : 0;
  for (const HandshakeAdvice& advice : kHandshakeAdvice) {
    if (std::ranges::find(advice.reasons, reason) != advice.reasons.end()) {
      return {advice.what, advice.mayRefuseHub ? AfterKnownCause(KnownCause(session), advice.fix) : advice.fix};
    }
  }
  return {"the handshake failed", AfterKnownCause(KnownCause(session), nullptr)};
}
// The cause, the certificates and OpenSSL's words, then what to do, as the page's connection log says them. A line is
// cut at 1023 octets: where the names of the certificates are so long that what to do would not fit, it follows on a
// line of its own.
constexpr char kRejectedCertificate[] =
    "SC TLS handshake REJECTED - the certificate of the device at %s failed verification: %s (%s; OpenSSL: \"%s\", "
    "error code %d).%s";
constexpr char kRejectedCertificateFix[] = "SC TLS handshake REJECTED - what to do for the device at %s: %s";
constexpr size_t kLongestLine = 1023;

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
  const HandshakeWords words = AdviceOn(error, session);
  const std::string advice = " - " + words.what + ". " + words.fix;
  LogFromPeerAs({kFailedBeforeCertificate, error, kFailedBeforeCertificate}, &sender, LogLevel::warning,
                kFailedBeforeCertificate, address.c_str(), detail.c_str(), advice.c_str());
  std::string cause = words.what;
  cause.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(cause.front())));
  RecordConnectionEvent(ScEventKind::kTlsFailed, address, "", "", detail, std::move(cause), words.fix);
}

void FreeHubChain(void*, void* chain, CRYPTO_EX_DATA*, int, long, void*) {
  OpenSsl::FreeOwnedCertificates(static_cast<STACK_OF(X509)*>(chain));
}

// The CAs after the hub's certificate in its file, kept with the context that sends them.
int HubChainIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeHubChain);
  return index;
}

// Whether the peer sent CA certificates with its own. The verification's untrusted certificates are what it sent, its
// own first, unless VerifyWithHubChain has added the hub's CAs: that marks what it was sent.
int SentCasIndex() {
  static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}
constinit char kSentAlone = 0;
constinit char kSentWithCas = 0;

void MarkSentCas(X509_STORE_CTX* verification, const STACK_OF(X509) * sent) {
  X509_STORE_CTX_set_ex_data(verification, SentCasIndex(), sk_X509_num(sent) > 1 ? &kSentWithCas : &kSentAlone);
}

bool SentCas(X509_STORE_CTX* verification) {
  const void* mark = X509_STORE_CTX_get_ex_data(verification, SentCasIndex());
  if (mark) return mark == &kSentWithCas;
  return sk_X509_num(X509_STORE_CTX_get0_untrusted(verification)) > 1;
}

// Each certificate of a chain is checked against its issuer's list, but for the CA that the hub trusts at the top.
int VerifyEveryLink(int ok, X509_STORE_CTX* verification) {
  return CertStore::SpareTrustedCaFromListAbove(ok, verification);
}

// A peer of the hub's own CA that sends its certificate alone is verified with the CAs that the hub sends: they are
// offered as the peer's own chain would be, untrusted, so the chain must still reach an issuer. Each certificate of
// the chain is checked against its issuer's list, but for the CA that the hub trusts at the top.
int VerifyWithHubChain(X509_STORE_CTX* verification, void* hubChain) {
  X509_STORE_CTX_set_verify_cb(verification, VerifyEveryLink);
  STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(verification);
  if (!X509_STORE_CTX_get_ex_data(verification, SentCasIndex())) MarkSentCas(verification, sent);
  const OpenSsl::BorrowedX509StackPtr untrusted(sent ? sk_X509_dup(sent) : sk_X509_new_null());
  if (!untrusted) return X509_verify_cert(verification);
  auto* chain = static_cast<STACK_OF(X509)*>(hubChain);
  for (int index = 0; index < sk_X509_num(chain); ++index) sk_X509_push(untrusted.get(), sk_X509_value(chain, index));
  X509_STORE_CTX_set0_untrusted(verification, untrusted.get());
  const int verified = X509_verify_cert(verification);
  X509_STORE_CTX_set0_untrusted(verification, sent);
  return verified;
}

std::string NameOf(const X509* certificate, X509_NAME* (*part)(const X509*)) {
  return certificate ? CertificateNameText(part(certificate)) : "?";
}

std::string Label(const X509* certificate, X509_NAME* (*part)(const X509*)) {
  return certificate ? CertStore::CertificateLabel(part(certificate)) : "\"?\"";
}

// A dialled hub's refusal is known only once the handshake has failed: its chain, which the session keeps, is verified
// again against the same store to tell where it stopped. Should that pass, the code alone is told.
CertStore::CertificateRefusal RefusalOfSentChain(SSL* session, int code) {
  CertStore::CertificateRefusal refusal;
  refusal.peerRole = CertStore::kHubPeer;
  refusal.code = code;
  refusal.openSslText = X509_verify_cert_error_string(code);
  refusal.cause = CertStore::CauseOfCode(code);
  STACK_OF(X509)* sent = SSL_get_peer_cert_chain(session);
  X509* certificate = sent && sk_X509_num(sent) > 0 ? sk_X509_value(sent, 0) : nullptr;
  refusal.peer = refusal.failedAt = Label(certificate, X509_get_subject_name);
  refusal.peerIssuer = refusal.failedAtIssuer = Label(certificate, X509_get_issuer_name);
  const OpenSsl::StoreContextPtr context(X509_STORE_CTX_new());
  if (!certificate || !context ||
      X509_STORE_CTX_init(context.get(), SSL_CTX_get_cert_store(SSL_get_SSL_CTX(session)), certificate, sent) != 1) {
    return refusal;
  }
  X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
  MarkSentCas(context.get(), sent);
  auto* hubChain = static_cast<STACK_OF(X509)*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(session), HubChainIndex()));
  // As the handshake verified it: with the hub's CAs to complete the chain, and each link against its issuer's list.
  const int verified = VerifyWithHubChain(context.get(), hubChain);
  if (verified != 1) refusal = CertStore::JudgeRefusal(context.get(), SentCas(context.get()), X509_PURPOSE_SSL_SERVER);
  ERR_clear_error();
  return refusal;
}

}  // namespace

std::string CertificateSteps(const ScTlsFiles& files) {
  if (!files.olderLayout.empty()) {
    return "The folder uses the " + files.olderLayout + ": put the missing file in place, under that name, and " +
           "the hub takes it up (Vornholt-BACnet-SC-Hub " + ToolArguments(files.toolOptions, "--migrate-certs") +
           " then moves the files to the current names); or move them all away and make a new request with " +
           "Vornholt-BACnet-SC-Hub " + ToolArguments(files.toolOptions, "--generate-csr");
  }
  // --generate-csr makes the key with the request: what is left is the CA's part and the install.
  if (IsRegularFile(files.key) && !IsRegularFile(files.certificate)) {
    return "The hub's request is made (--generate-csr wrote hub-cari-request.zip; Hub certificate on the web page "
           "offers it too): have your Certificate Authority sign it, then install its response " +
           InstallResponseWays(files.toolOptions);
  }
  return "Get the hub certificate: run Vornholt-BACnet-SC-Hub " + ToolArguments(files.toolOptions, "--generate-csr") +
         ", have your Certificate Authority sign hub-cari-request.zip, then install its response " +
         InstallResponseWays(files.toolOptions);
}

std::string DeniedCertificateFile(const ScTlsFiles& files) {
  for (const auto& [what, path, secret] : {std::tuple{"the hub's certificate", files.certificate, false},
                                           {"the hub's private key", files.key, true},
                                           {"the issuer (CA) certificate file", files.issuers, false}}) {
    if (const std::optional<FileAccessAdvice> advice = AdviseOnReadDenial(path, secret)) {
      return advice->Cause(what, path) + ". " + advice->fix;
    }
  }
  return {};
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

// TLS takes a certificate that its issuers do not lead to, and every device then refuses it: said once here, with
// what OpenSSL says. Dates have lines of their own, so they are left out.
void LogUnverifiedChain(const ScTlsFiles& files, X509* certificate) {
  const OpenSsl::StorePtr store(X509_STORE_new());
  const OpenSsl::StoreContextPtr context(X509_STORE_CTX_new());
  if (!store || !context || X509_STORE_load_file(store.get(), files.issuers.c_str()) != 1) return ERR_clear_error();
  CertStore::TrustIssuersAsAnchors(store.get());
  X509_STORE_set_flags(store.get(), X509_V_FLAG_NO_CHECK_TIME);
  const CertStore::CertificateList chain = CertStore::CertificatesAfterFirst(ReadWholeFile(files.certificate));
  const OpenSsl::BorrowedX509StackPtr untrusted(sk_X509_new_null());
  if (!untrusted) return;
  for (const OpenSsl::X509Ptr& link : chain) sk_X509_push(untrusted.get(), link.get());
  if (X509_STORE_CTX_init(context.get(), store.get(), certificate, untrusted.get()) != 1) return ERR_clear_error();
  X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
  if (X509_verify_cert(context.get()) == 1) return;
  const int code = X509_STORE_CTX_get_error(context.get());
  // A usage that the certificate lacks is mended by the CA alone, with the line that it must sign it with.
  std::string usage;
  if (code == X509_V_ERR_INVALID_PURPOSE) {
    const UsageShortfall shortfall = PurposeShortfallOf(context.get(), X509_PURPOSE_SSL_SERVER);
    if (shortfall.Found()) usage = ", since " + shortfall.Text();
    if (!shortfall.OfIssuer() && shortfall.OfExtendedKeyUsage()) usage += "; " + UsageLineAdvice(kHubUsageLine);
  }
  // Past the first link, the CA whose issuer is missing is one of those after the hub's certificate in its file.
  const bool issuerMissing =
      code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT;
  const X509* failed = issuerMissing && X509_STORE_CTX_get_error_depth(context.get()) > 0
                           ? X509_STORE_CTX_get_current_cert(context.get())
                           : nullptr;
  const std::string issuedBy =
      failed ? "the last CA certificate after it, \"" + LogSafeText(NameText(X509_get_subject_name(failed))) +
                   "\", issued by \"" + LogSafeText(NameText(X509_get_issuer_name(failed))) + "\""
             : "issued by \"" + LogSafeText(NameText(X509_get_issuer_name(certificate))) + "\"";
  Log(LogLevel::warning,
      "cert diagnostics: the hub's certificate (\"%s\") does not verify against the CA certificates in \"%s\" "
      "(%s, %s) - devices refuse it%s. The Status page's checklist, \"Certificate chain valid\", says what to put "
      "where",
      files.certificate.c_str(), files.issuers.c_str(), X509_verify_cert_error_string(code), issuedBy.c_str(),
      usage.c_str());
  ERR_clear_error();
}

// A CA may hand back its own certificate before the hub's: the hub's is in the file, but TLS takes the first one.
void LogHubCertificateOutOfPlace(const ScTlsFiles& files, const OpenSsl::KeyPtr& key) {
  const CertStore::CertificateList certificates = CertStore::FindPemCertificates(ReadWholeFile(files.certificate));
  for (size_t index = 1; index < certificates.size(); ++index) {
    if (!CertStore::CertificateMatchesKey(certificates[index].get(), key)) continue;
    Log(LogLevel::error,
        "cert diagnostics: \"%s\" holds the certificate of the private key \"%s\" as certificate %zu of the file, "
        "after \"%s\", and TLS takes the first one as the hub's. Put the hub's certificate first, and the CA "
        "certificates after it; installing the CA's response again on the Hub certificate page puts them in that "
        "order",
        files.certificate.c_str(), files.key.c_str(), index + 1,
        LogSafeText(NameText(X509_get_subject_name(certificates.front().get()))).c_str());
    break;
  }
  ERR_clear_error();
}

// An issuing CA that the hub sends with its certificate bounds its dates as much as the hub's own. A second
// certificate of the hub's key, as when the CA signed its request twice, is no CA: both are the hub's.
void LogCertificatesAfterFirst(const ScTlsFiles& files, const OpenSsl::KeyPtr& hubKey, bool keyMatchesFirst) {
  const CertStore::CertificateList links = CertStore::CertificatesAfterFirst(ReadWholeFile(files.certificate));
  for (size_t index = 0; index < links.size(); ++index) {
    if (keyMatchesFirst && hubKey && CertStore::CertificateMatchesKey(links[index].get(), hubKey)) {
      Log(LogLevel::warning,
          "cert diagnostics: \"%s\" holds, as certificate %zu, another certificate for the hub's key, as when the CA "
          "signed the hub's request twice: both are this hub's, and TLS sends the second as though it were a CA. "
          "Keep one of them in the file, either one (the one valid longest, where their dates differ), and restart "
          "the hub. The CA need not sign anything again",
          files.certificate.c_str(), index + 2);
      continue;
    }
    LogCertificateDiagnostics("CA certificate after the hub's (\"" + files.certificate + "\")", links[index].get(),
                              false);
  }
  ERR_clear_error();
}

bool DiagnoseCertificates(const ScTlsFiles& files, bool writeLines) {
  const OpenSsl::X509Ptr certificate = FirstCertificate(files.certificate);
  const OpenSsl::KeyPtr key = CertStore::LoadPrivateKey(files.key);
  const bool mismatch = certificate && key && !CertStore::CertificateMatchesKey(certificate.get(), key);
  if (writeLines) {
    LogIdentity(files, certificate.get(), key != nullptr, mismatch);
    if (mismatch) LogHubCertificateOutOfPlace(files, key);
    LogCertificatesAfterFirst(files, key, !mismatch);
    LogFirstIssuer(files.issuers);
    if (certificate && !mismatch) LogUnverifiedChain(files, certificate.get());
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
  // Told as such, not as a key that cannot be read or has another password.
  reason = DeniedCertificateFile(files);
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
                       const std::string& certificatePath, const char* role) {
  if (issuersPath.empty()) return;
  const CertStore::CertificateList issuers = CertStore::FindPemCertificates(ReadWholeFile(issuersPath));
  const CertStore::CertificateList cas =
      CertStore::CasNeedingLists(issuers, CertStore::CertificatesAfterFirst(ReadWholeFile(certificatePath)));
  const CertStore::IssuerRevocation revocation = CertStore::ListsOfIssuers(lists, cas, issuers);
  const auto now = std::chrono::system_clock::now();
  for (const CertStore::IssuerLists& issuer : revocation.issuers) {
    const CertStore::ListVerdict verdict = issuer.Verdict(now);
    // A list that ran out has a line of its own, which does not suspect the clock.
    if (!issuer.Revoked() && (verdict == CertStore::ListVerdict::current ||
                              (verdict == CertStore::ListVerdict::expired && !issuer.ClockSuspect(now)))) {
      continue;
    }
    Log(LogLevel::error, "SC revocation (%s): %s. %s", role,
        LogSafeText(CertStore::ListRefusalText(issuer, now, revocation.otherIssuers)).c_str(),
        LogSafeText(CertStore::ListRefusalFix(issuer, now, path)).c_str());
  }
}

namespace {

// The listener tries again every 5 s, and a hub connection at each attempt, with the file as it was: a refusal is
// written once for each role, and again when what it says changes, once a list was taken, or after a reload. So are
// the lines of the lists taken: a hub connection that cannot reach its hub would write them at every attempt.
struct RevocationRefusals {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> lastByRole;
  std::map<std::string, std::vector<RevocationListLine>, std::less<>> takenByRole;
};

RevocationRefusals& TheRevocationRefusals() {
  static RevocationRefusals refusals;
  return refusals;
}

void RefuseRevocationList(const char* role, const std::string& text) {
  RevocationRefusals& refusals = TheRevocationRefusals();
  {
    const std::lock_guard lock(refusals.mutex);
    std::string& last = refusals.lastByRole[role];
    if (last == text) return;
    last = text;
  }
  Log(LogLevel::error, "%s", text.c_str());
}

void ForgetRevocationRefusal(const char* role) {
  RevocationRefusals& refusals = TheRevocationRefusals();
  const std::lock_guard lock(refusals.mutex);
  refusals.lastByRole.erase(role);
}

// A line's text counts its days, so a list that comes due is told again, as a warning.
void TellTakenLists(const char* role, std::vector<RevocationListLine> lines) {
  RevocationRefusals& refusals = TheRevocationRefusals();
  {
    const std::lock_guard lock(refusals.mutex);
    std::vector<RevocationListLine>& last = refusals.takenByRole[role];
    if (last == lines) return;
    last = lines;
  }
  for (const RevocationListLine& line : lines) Log(line.level, "%s", line.text.c_str());
}

void ForgetTakenLists(const char* role) {
  RevocationRefusals& refusals = TheRevocationRefusals();
  const std::lock_guard lock(refusals.mutex);
  refusals.takenByRole.erase(role);
}

}  // namespace

void TellRevocationRefusalsAgain() {
  RevocationRefusals& refusals = TheRevocationRefusals();
  const std::lock_guard lock(refusals.mutex);
  refusals.lastByRole.clear();
  refusals.takenByRole.clear();
}

bool LoadRevocationList(SSL_CTX* context, const std::string& path, const char* role, const std::string& issuersPath,
                        const std::string& certificatePath) {
  if (!context || path.empty()) return true;

  // A file that is there but cannot be read must not pass for none, nor may a FIFO or a device stop the hub.
  std::string content;
  const ReadFailure failure = ReadRegularFile(path, content);
  if (failure == ReadFailure::absent) {
    ForgetRevocationRefusal(role);
    ForgetTakenLists(role);
    return true;
  }
  if (failure == ReadFailure::notRegular) {
    RefuseRevocationList(
        role, Format("SC revocation (%s): %s - refusing to start TLS until it is replaced by a file of CRLs or removed",
                     role, ReadFailureText(failure, path).c_str()));
    return false;
  }
  // The list is sound, most often: only who may read it is wrong.
  if (const std::optional<FileAccessAdvice> denied = AdviseOnReadDenial(path, /*secret=*/false)) {
    RefuseRevocationList(role,
                         Format("SC revocation (%s): %s - refusing to start TLS until the hub may read it. %s", role,
                                denied->Cause("the revocation-list file", path).c_str(), denied->fix.c_str()));
    return false;
  }

  bool anyAdded = false;
  const CertStore::RevocationLists lists = CertStore::ParseRevocationLists(content);
  std::vector<RevocationListLine> taken;
  for (const OpenSsl::CrlPtr& list : lists) {
    taken.push_back(DescribeRevocationList(list.get(), lists, role));
    // A file of delta lists alone is read as one that lacks the CAs' lists, which keeps their devices out.
    anyAdded |=
        CertStore::IsDeltaList(list.get()) || X509_STORE_add_crl(SSL_CTX_get_cert_store(context), list.get()) == 1;
  }
  ERR_clear_error();
  TellTakenLists(role, std::move(taken));

  if (!anyAdded) {
    RefuseRevocationList(role, Format("SC revocation (%s): \"%s\" exists but holds no CRL (PEM or DER) - refusing to "
                                      "start TLS until it is fixed or removed: %s. %s",
                                      role, path.c_str(), LogSafeText(CertStore::NoListText(content)).c_str(),
                                      CertStore::NoListFix(content, path).c_str()));
    return false;
  }
  ForgetRevocationRefusal(role);
  LogRefusedIssuers(lists, path, issuersPath, certificatePath, role);
  RequireRevocationCheck(context);
  return true;
}

void TrustIssuersAsAnchors(SSL_CTX* context, const std::string& certificatePath) {
  if (!context) return;
  CertStore::TrustIssuersAsAnchors(SSL_CTX_get_cert_store(context));
  SSL_CTX_set_cert_verify_callback(context, VerifyWithHubChain, nullptr);
  CertStore::CertificateList chain = CertStore::CertificatesAfterFirst(ReadWholeFile(certificatePath));
  if (chain.empty()) return;
  OpenSsl::X509StackPtr stack(sk_X509_new_null());
  if (!stack) return;
  for (OpenSsl::X509Ptr& link : chain) {
    if (sk_X509_push(stack.get(), link.get()) > 0) link.release();
  }
  FreeHubChain(nullptr, SSL_CTX_get_ex_data(context, HubChainIndex()), nullptr, 0, 0, nullptr);
  if (SSL_CTX_set_ex_data(context, HubChainIndex(), stack.get()) != 1) return;
  SSL_CTX_set_cert_verify_callback(context, VerifyWithHubChain, stack.release());
}

void RequireRevocationCheck(SSL_CTX* context) {
  CertStore::CheckRevocationOfEveryLink(SSL_CTX_get_cert_store(context));
}

void LogClientCertificateFailure(X509_STORE_CTX* verification) {
  auto* session =
      verification ? static_cast<SSL*>(X509_STORE_CTX_get_ex_data(verification, SSL_get_ex_data_X509_STORE_CTX_idx()))
                   : nullptr;
  CertStore::CertificateRefusal refusal;
  if (verification) {
    refusal = CertStore::JudgeRefusal(verification, SentCas(verification), X509_PURPOSE_SSL_CLIENT);
  } else {
    refusal.cause = CertStore::RefusalCause::other;
    refusal.code = -1;
    refusal.openSslText = "unknown error (no X509_STORE_CTX available)";
    refusal.peer = refusal.peerIssuer = refusal.failedAt = refusal.failedAtIssuer = "\"?\"";
  }
  const std::string address = SourceAddress(session);
  const std::string what = CertStore::RefusalWhat(refusal);
  const std::string fix = CertStore::RefusalFix(refusal);
  const std::string chain = CertStore::RefusedChainText(refusal);
  const QVRLog::LogSender sender(address);
  const std::string inLine = fix.empty() ? "" : " " + fix;
  const bool fits = Format(kRejectedCertificate, address.c_str(), what.c_str(), chain.c_str(),
                           refusal.openSslText.c_str(), refusal.code, inLine.c_str())
                        .size() <= kLongestLine;
  const auto code = static_cast<uint64_t>(refusal.code);
  LogFromPeerAs({kRejectedCertificate, code, kRejectedCertificate}, &sender, LogLevel::warning, kRejectedCertificate,
                address.c_str(), what.c_str(), chain.c_str(), refusal.openSslText.c_str(), refusal.code,
                fits ? inLine.c_str() : "");
  if (!fits) {
    LogFromPeerAs({kRejectedCertificateFix, code, kRejectedCertificateFix}, &sender, LogLevel::warning,
                  kRejectedCertificateFix, address.c_str(), fix.c_str());
  }
  MarkReported(session);
  const X509* certificate = verification ? X509_STORE_CTX_get0_cert(verification) : nullptr;
  constexpr const char* kUnknown = "<unknown>";
  RecordConnectionEvent(ScEventKind::kTlsRefused, address,
                        certificate ? CommonName(X509_get_subject_name(certificate), kUnknown) : kUnknown,
                        certificate ? CommonName(X509_get_issuer_name(certificate), kUnknown) : kUnknown,
                        Format("%s (OpenSSL verify error %d)%s; %s", refusal.openSslText.c_str(), refusal.code,
                               refusal.shortfall.empty() ? "" : (": " + refusal.shortfall).c_str(), chain.c_str()),
                        what, fix);
}

std::string DialledHubCertificateRefusal(SSL* session) {
  const long code = session ? SSL_get_verify_result(session) : X509_V_OK;
  if (code == X509_V_OK) return {};
  const CertStore::CertificateRefusal refusal = RefusalOfSentChain(session, static_cast<int>(code));
  return Format(
      "TLS handshake REJECTED - the certificate of the hub that it dialled failed verification: %s (%s; OpenSSL: "
      "\"%s\", error code %d). %s",
      CertStore::RefusalWhat(refusal).c_str(), CertStore::RefusedChainText(refusal).c_str(),
      refusal.openSslText.c_str(), refusal.code, CertStore::RefusalFix(refusal).c_str());
}

void RecordHandshakeFailures(SSL_CTX* context, const ScTlsFiles& files) {
  if (!context) return;
  SSL_CTX_set_info_callback(context, OnHandshakeStep);
  const OpenSsl::X509Ptr certificate = FirstCertificate(files.certificate);
  const std::string host = certificate ? UnnamedDialledHost(files.dialledUri, NamesOf(certificate.get())) : "";
  ERR_clear_error();
  auto known = std::make_unique<std::string>(host.empty() ? "" : LogSafeText(host));
  FreeAddress(nullptr, SSL_CTX_get_ex_data(context, UnnamedHostIndex()), nullptr, 0, 0, nullptr);
  if (SSL_CTX_set_ex_data(context, UnnamedHostIndex(), known.get()) == 1) known.release();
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
