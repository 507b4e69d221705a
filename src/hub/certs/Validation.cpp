#include "hub/certs/Validation.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "common/CertText.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "hub/certs/AtomicFile.h"
#include "hub/certs/CertificateUsage.h"
#include "hub/certs/Commit.h"
#include "hub/certs/DemoIssuers.h"
#include "hub/certs/FileAccessAdvice.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/RefusalCause.h"
#include "platform/FileReading.h"

namespace CertStore {
namespace {

using Certificates = std::span<const OpenSsl::X509Ptr>;

// A set that the hub can use is checked in a millisecond or two, on the main loop. Files full of certificates take
// OpenSSL some 130 us each to read, and issuers that are namesakes of the signer, with keys on a slow curve, some 3 ms
// each to try: the check gives up once it has used this much processor time, which a busy computer does not stretch.
constexpr std::chrono::milliseconds kLongestCheck{25};

struct Deadline {
  const Stage& stage;
  std::chrono::microseconds end = stage.ProcessorTimeNow() + kLongestCheck;

  bool Expired() const { return stage.ProcessorTimeNow() > end; }
  // The hub's own key is no part of what was staged: the time that reading it takes, which the derivation of its
  // password sets, is not charged to the check.
  template <typename Work>
  bool Uncharged(const Work& work) {
    const std::chrono::microseconds start = stage.ProcessorTimeNow();
    const bool done = work();
    end += stage.ProcessorTimeNow() - start;
    return done;
  }
  bool Passed(std::string& message) const {
    if (!Expired()) return false;
    message = Format(
        "the staged certificates take longer than %lld ms to check - keep only the issuers that devices "
        "need in the issuer Files, and only the hub's certificate and its chain in File 1",
        static_cast<long long>(kLongestCheck.count()));
    return true;
  }
};

// The hub accepts connections and dials other hubs with the one certificate.
struct Purpose {
  int id;
  const char* name;
};
constexpr Purpose kPurposes[] = {{X509_PURPOSE_SSL_SERVER, "TLS server"}, {X509_PURPOSE_SSL_CLIENT, "TLS client"}};

std::string UnreadableKeyText(const FileMap& map) {
  if (std::string locked = LockedHubKeyText(map.keyPath); !locked.empty()) return locked;
  const std::string text = "could not read this hub's private key " + Quoted(map.keyPath);
  // The key is sound, and the certificate for it: only who may read it is wrong.
  if (const std::optional<FileAccessAdvice> denied = AdviseOnReadDenial(map.keyPath, /*secret=*/true)) {
    return text + ": " + denied->reason + ". " + denied->fix;
  }
  return text;
}

bool HasPublicDemoIssuer(Certificates certificates) {
  return std::ranges::any_of(certificates,
                             [](const auto& issuer) { return CertTool::IsPublicDemoIssuer(issuer.get()); });
}

// OpenSSL's error, with what it leaves out: which certificate failed, its dates, and which CAs are installed.
std::string RefusalText(X509_STORE_CTX* context, X509* certificate, Certificates issuers, int purpose, int code) {
  if (std::string weak = TooWeakForTlsText(context, code); !weak.empty()) return weak;
  // Past the first link the certificate at fault is a CA's, which the CA must renew.
  if (std::string issuer = IssuerOutOfDatesText(context, code); !issuer.empty()) return issuer;
  std::string text = X509_verify_cert_error_string(code);
  const bool own = X509_STORE_CTX_get_error_depth(context) == 0;
  // Most often the clock is what is behind, as the certificate was made today.
  if (code == X509_V_ERR_CERT_NOT_YET_VALID && own) {
    std::tm start{};
    const bool known = ASN1_TIME_to_tm(X509_get0_notBefore(certificate), &start) == 1;
    text +=
        Format(": it is valid from %s, and this computer's clock says it is %s", known ? DateText(start).c_str() : "?",
               DateTimeText(std::time(nullptr), /*withSeconds=*/false).c_str());
  }
  // A certificate of another CA than the one installed: both are named, as the error names neither. Past the first
  // link the chain in the hub's File ends below a CA that is held nowhere.
  if (code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT) {
    std::string installed;
    for (const OpenSsl::X509Ptr& issuer : issuers) {
      // One issuer often fills both files.
      const std::string name = Quoted(NameText(X509_get_subject_name(issuer.get())));
      if (installed.find(name) == std::string::npos) installed += (installed.empty() ? "" : ", ") + name;
    }
    const X509* end = own ? nullptr : X509_STORE_CTX_get_current_cert(context);
    if (own) {
      text += Format("%s%s, and the issuer certificates are %s", kIssuedByOther,
                     Quoted(NameText(X509_get_issuer_name(certificate))).c_str(), installed.c_str());
    } else if (end) {
      text += Format("%s%s, was issued by %s, and the issuer certificates are %s", kChainEndIssuedByOther,
                     Quoted(NameText(X509_get_subject_name(end))).c_str(),
                     Quoted(NameText(X509_get_issuer_name(end))).c_str(), installed.c_str());
    }
  }
  // The one error stands for a missing Extended Key Usage and a missing Key Usage alike.
  if (code == X509_V_ERR_INVALID_PURPOSE) {
    if (const UsageShortfall shortfall = PurposeShortfallOf(context, purpose); shortfall.Found()) {
      text += ": " + shortfall.Text();
      // The hub's own certificate lacks the usage: the line that gives it both is what the CA must use.
      if (own && shortfall.OfExtendedKeyUsage()) text += "; " + UsageLineAdvice(kHubUsageLine);
    }
  }
  return text;
}

// A file of the folder is read as the hub's TLS reads it, which passes over text between the blocks, such as the
// subject and issuer lines that openssl writes before each certificate that it takes out of a bundle, and takes a
// TRUSTED CERTIFICATE block as a certificate; what is staged, over BACnet or by an upload, is held to the blocks alone.
std::string TextAsTlsReadsIt(const Stage& stage, uint32_t file) {
  std::string text = stage.ReadFileText(file);
  return stage.ReadsStaged(file) ? text : AsTlsReadsIt(text);
}

// As ParsePemCertificates, looking at the deadline before each certificate: a File of 64 KB holds some 150. False,
// leaving `message` as it was, once the deadline has passed.
bool ParseWithin(const Deadline& deadline, std::string_view text, CertificateList& certificates, std::string& message) {
  std::vector<std::string_view> blocks;
  if (!SplitPemBlocks(text, "CERTIFICATE", blocks, message)) return false;
  for (const std::string_view block : blocks) {
    if (deadline.Expired() || !ParsePemCertificates(block, certificates, message)) return false;
  }
  return true;
}

// OpenSSL calls it once it has checked each certificate of the chain: one verification of a long chain of costly keys
// would take many times the whole check's time.
int StopPastDeadline(int ok, X509_STORE_CTX* context) {
  const auto* deadline = static_cast<const Deadline*>(X509_STORE_CTX_get_app_data(context));
  if (!ok || !deadline || !deadline->Expired()) return ok;
  X509_STORE_CTX_set_error(context, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

bool Verify(X509* certificate, Certificates chain, Certificates issuers, int purpose, const Deadline& deadline,
            std::string& message, RefusalCause& cause) {
  const OpenSsl::BorrowedX509StackPtr untrusted(sk_X509_new_null());
  const OpenSsl::StorePtr store(X509_STORE_new());
  const OpenSsl::StoreContextPtr context(X509_STORE_CTX_new());
  if (!untrusted || !store || !context) return Fail(message, "out of memory");
  for (const OpenSsl::X509Ptr& link : chain) sk_X509_push(untrusted.get(), link.get());
  for (const OpenSsl::X509Ptr& issuer : issuers) X509_STORE_add_cert(store.get(), issuer.get());
  TrustIssuersAsAnchors(store.get());
  HoldToTlsSecurityLevel(store.get());
  if (X509_STORE_CTX_init(context.get(), store.get(), certificate, untrusted.get()) != 1) {
    return Fail(message, "out of memory");
  }
  X509_STORE_CTX_set_purpose(context.get(), purpose);
  X509_STORE_CTX_set_app_data(context.get(), const_cast<Deadline*>(&deadline));
  X509_STORE_CTX_set_verify_cb(context.get(), StopPastDeadline);
  if (X509_verify_cert(context.get()) == 1) return true;
  const int code = X509_STORE_CTX_get_error(context.get());
  message = RefusalText(context.get(), certificate, issuers, purpose, code);
  cause = CauseOfCode(code, X509_STORE_CTX_get_error_depth(context.get()));
  return false;
}

// Each issuer is tried alone first: of two with the same name, as during a CA's renewal, OpenSSL may pick the wrong
// one.
bool VerifyAgainstIssuers(X509* certificate, Certificates chain, Certificates issuers, int purpose,
                          const Deadline& deadline, std::string& message, RefusalCause& cause) {
  message = "no issuer certificate";
  for (size_t index = 0; index < issuers.size(); ++index) {
    if (index > 0 && deadline.Passed(message)) return false;
    if (Verify(certificate, chain, issuers.subspan(index, 1), purpose, deadline, message, cause)) return true;
  }
  return issuers.size() > 1 && !deadline.Passed(message) &&
         Verify(certificate, chain, issuers, purpose, deadline, message, cause);
}

bool UnusableIssuerFile(uint32_t file, std::string problem, std::string& message, StageFault& fault) {
  message = Format("File %u (issuer certificate): %s", file, problem.c_str());
  fault.issuerFile = file;
  fault.issuerProblem = std::move(problem);
  return false;
}

bool ReadIssuers(const Stage& stage, const Deadline& deadline, CertificateList& issuers, std::string& message,
                 StageFault& fault) {
  for (const uint32_t file : stage.Map().issuerFiles) {
    std::string problem;
    const size_t first = issuers.size();
    if (!ParseWithin(deadline, TextAsTlsReadsIt(stage, file), issuers, problem)) {
      if (deadline.Passed(message)) return false;
      return UnusableIssuerFile(file, std::move(problem), message, fault);
    }
    for (size_t index = first; index < issuers.size(); ++index) {
      if (problem = NotACertificateAuthority(issuers[index].get()); !problem.empty()) {
        return UnusableIssuerFile(file, std::move(problem), message, fault);
      }
    }
    if (deadline.Passed(message)) return false;
  }
  if (issuers.empty()) return Fail(message, "no issuer certificate - both Issuer_Certificate_Files would be empty");
  if (HasPublicDemoIssuer(issuers)) {
    return Fail(message, Format("refused an issuer certificate: %s", CertTool::kPublicDemoIssuerReason));
  }
  return true;
}

bool ReadOperational(const Stage& stage, const Deadline& deadline, CertificateList& certificates,
                     std::string& message) {
  const uint32_t file = stage.Map().operationalFile;
  std::string problem = "empty";
  if (ParseWithin(deadline, TextAsTlsReadsIt(stage, file), certificates, problem) && !certificates.empty()) return true;
  if (deadline.Passed(message)) return false;
  return Fail(message, Format("File %u (operational certificate): %s", file, problem.c_str()));
}

bool CheckKey(Stage& stage, Certificates operational, std::string& message) {
  X509* certificate = operational.front().get();
  stage.SetPendingKeySwap(false);
  const OpenSsl::KeyPtr key = LoadPrivateKey(stage.Map().keyPath);
  if (CertificateMatchesKey(certificate, key)) return true;
  if (CertificateMatchesKey(certificate, LoadPrivateKey(stage.Map().pendingKeyPath))) {
    stage.SetPendingKeySwap(true);
    return true;
  }
  if (!key) return Fail(message, UnreadableKeyText(stage.Map()));
  // TLS takes the first certificate of the File as the hub's: one of this key after a CA's is only out of order.
  for (size_t index = 1; index < operational.size(); ++index) {
    if (!CertificateMatchesKey(operational[index].get(), key)) continue;
    return Fail(message, Format("File %u (operational certificate) holds the hub's certificate as certificate %zu, "
                                "after %s: the hub's certificate goes first, then the CA certificates above it",
                                stage.Map().operationalFile, index + 1,
                                Quoted(NameText(X509_get_subject_name(certificate))).c_str()));
  }
  // A CA's certificate is of another key too, but signing a request would not make it fit: it has a place of its own.
  if (X509_check_ca(certificate) != 0) {
    return Fail(message, Format("the operational certificate is a CA certificate, not the hub's own: a CA's "
                                "certificate goes in File %u (issuer certificate)",
                                stage.Map().issuerFiles.empty() ? kIssuer1File : stage.Map().issuerFiles.front()));
  }
  return Fail(message,
              "the operational certificate does not match this hub's private key (sign the Certificate Signing Request "
              "File instead)");
}

bool CheckUse(const Deadline& deadline, Certificates operational, Certificates issuers, std::string& message,
              RefusalCause& cause) {
  X509* certificate = operational.front().get();
  if (X509_check_ca(certificate) != 0) {
    return Fail(message,
                "the operational certificate is a CA certificate (basicConstraints CA:TRUE or keyCertSign), not the "
                "hub's own");
  }
  for (const Purpose& purpose : kPurposes) {
    std::string problem;
    if (VerifyAgainstIssuers(certificate, operational.subspan(1), issuers, purpose.id, deadline, problem, cause)) {
      cause = RefusalCause::none;
      continue;
    }
    if (deadline.Passed(message)) return false;
    if (cause == RefusalCause::caOutOfDates || cause == RefusalCause::tooWeak) return Fail(message, problem);
    return Fail(message, Format("the operational certificate does not verify as a %s certificate against the issuer "
                                "certificates (%s)",
                                purpose.name, problem.c_str()));
  }
  return true;
}

// The one self-signed request of an upload.
bool ReadUploadedRequest(std::string_view content, OpenSsl::RequestPtr& request, std::string& message) {
  const bool olderLabel = content.find("-----BEGIN NEW CERTIFICATE REQUEST-----") != std::string_view::npos;
  std::vector<std::string_view> blocks;
  std::string problem;
  if (!SplitPemBlocks(content, olderLabel ? "NEW CERTIFICATE REQUEST" : "CERTIFICATE REQUEST", blocks, problem)) {
    return Fail(message, "the certificate signing request " + problem);
  }
  if (blocks.size() != 1) return Fail(message, "expected exactly one PEM certificate signing request");
  request = ParseRequest(blocks.front());
  if (!request) return Fail(message, "not a PEM certificate signing request");

  EVP_PKEY* key = X509_REQ_get0_pubkey(request.get());
  const bool verified = key && X509_REQ_verify_ex(request.get(), key, nullptr, nullptr) == 1;
  ERR_clear_error();
  return verified || Fail(message, "the certificate signing request's signature doesn't verify");
}

// The hub sets no level of its own: a new context holds the one that OpenSSL and its configuration give.
int TlsSecurityLevel() {
  static const int level = [] {
    const OpenSsl::Handle<SSL_CTX, SSL_CTX_free> context(SSL_CTX_new(TLS_method()));
    ERR_clear_error();
    return context ? SSL_CTX_get_security_level(context.get()) : 1;
  }();
  return level;
}

}  // namespace

void TrustIssuersAsAnchors(X509_STORE* store) { X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN); }

void HoldToTlsSecurityLevel(X509_STORE* store) {
  X509_VERIFY_PARAM_set_auth_level(X509_STORE_get0_param(store), TlsSecurityLevel());
}

std::string TooWeakForTlsText(X509_STORE_CTX* context, int code) {
  if (code != X509_V_ERR_CA_MD_TOO_WEAK && code != X509_V_ERR_EE_KEY_TOO_SMALL && code != X509_V_ERR_CA_KEY_TOO_SMALL) {
    return {};
  }
  X509* certificate = X509_STORE_CTX_get_current_cert(context);
  if (!certificate) return {};
  // The bits of security that each level asks for, and the RSA key that gives them.
  constexpr int kLevelBits[] = {0, 80, 112, 128, 192, 256};
  constexpr int kLevelRsaBits[] = {0, 1024, 2048, 3072, 7680, 15360};
  const int level = std::clamp(TlsSecurityLevel(), 0, 5);
  const std::string name = Quoted(NameText(X509_get_subject_name(certificate)));
  const char* what = X509_STORE_CTX_get_error_depth(context) == 0 ? "the certificate " : "the CA certificate ";
  std::string text = Format("%s%s%s at OpenSSL's security level %d (%s): ", kTooWeakForTls, what, name.c_str(), level,
                            X509_verify_cert_error_string(code));
  if (code == X509_V_ERR_CA_MD_TOO_WEAK) {
    int digest = NID_undef;
    int bits = 0;
    X509_get_signature_info(certificate, &digest, nullptr, &bits, nullptr);
    const char* digestName = digest == NID_undef ? "an unknown digest" : OBJ_nid2sn(digest);
    text += Format(
        "it is signed with %s, which gives %d bits of security where the level asks for %d. Have %s sign "
        "it again with SHA-256 (openssl's -sha256)",
        digestName, bits, kLevelBits[level], Quoted(NameText(X509_get_issuer_name(certificate))).c_str());
  } else {
    const EVP_PKEY* key = X509_get0_pubkey(certificate);
    const int keyBits = key ? EVP_PKEY_get_bits(key) : 0;
    const bool rsa = key && (EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "DSA"));
    text += Format("its key of %d bits gives %d bits of security where the level asks for %d. %s", keyBits,
                   key ? EVP_PKEY_get_security_bits(key) : 0, kLevelBits[level],
                   code == X509_V_ERR_EE_KEY_TOO_SMALL ? "Its holder needs a new key, and a certificate for it, "
                                                       : "The CA needs a new key, and a certificate for it, ");
    text += rsa ? Format("of at least %d bits", kLevelRsaBits[level])
                : Format("of at least %d bits (an elliptic curve such as P-256)", 2 * kLevelBits[level]);
  }
  ERR_clear_error();
  return text;
}

std::string IssuerOutOfDatesText(X509_STORE_CTX* context, int code) {
  const bool expired = code == X509_V_ERR_CERT_HAS_EXPIRED;
  if ((!expired && code != X509_V_ERR_CERT_NOT_YET_VALID) || X509_STORE_CTX_get_error_depth(context) == 0) return {};
  X509* issuer = X509_STORE_CTX_get_current_cert(context);
  if (!issuer || X509_check_ca(issuer) == 0) return {};
  std::tm date{};
  const ASN1_TIME* time = expired ? X509_get0_notAfter(issuer) : X509_get0_notBefore(issuer);
  const std::string when = ASN1_TIME_to_tm(time, &date) == 1 ? DateText(date) : "?";
  return Format("%s%s %s %s (%s)%s", kIssuerOutOfDates, Quoted(NameText(X509_get_subject_name(issuer))).c_str(),
                expired ? "expired on" : "is not valid until", when.c_str(), X509_verify_cert_error_string(code),
                kIssuerOutOfDatesEnd);
}

// A device's own certificate is no issuer: OpenSSL would still trust it as an anchor, and the page would hand it to
// devices as the CA to install.
std::string NotACertificateAuthority(X509* certificate) {
  const uint32_t flags = X509_get_extension_flags(certificate);
  const char* lack = nullptr;
  if ((flags & EXFLAG_CA) == 0) {
    lack = "it has no basicConstraints CA:TRUE";
  } else if ((flags & EXFLAG_KUSAGE) != 0 && (X509_get_key_usage(certificate) & KU_KEY_CERT_SIGN) == 0) {
    lack = "its key usage lacks keyCertSign";
  }
  ERR_clear_error();
  if (!lack) return "";
  return Format(
      "%s is not a CA certificate (%s) - an issuer file wants the certificate of a Certificate Authority, "
      "such as the one that signed the hub's certificate, not a device's or the hub's own",
      Quoted(NameText(X509_get_subject_name(certificate))).c_str(), lack);
}

bool ValidateStage(Stage& stage, std::string& message) {
  StageFault ignored;
  return ValidateStage(stage, message, ignored);
}

bool ValidateStage(Stage& stage, std::string& message, StageFault& fault) {
  fault = {};
  CertificateList issuers;
  CertificateList operational;
  Deadline deadline{stage};
  const bool valid = ReadIssuers(stage, deadline, issuers, message, fault) &&
                     ReadOperational(stage, deadline, operational, message) && !deadline.Passed(message) &&
                     deadline.Uncharged([&] { return CheckKey(stage, operational, message); }) &&
                     CheckUse(deadline, operational, issuers, message, fault.cause);
  ERR_clear_error();
  return valid;
}

bool ReplaceCsr(const Stage& stage, uint32_t file, std::string_view content, std::string& message) {
  const std::string path = stage.InstalledPath(file);
  if (path.empty()) return Fail(message, "not a certificate File object");
  OpenSsl::RequestPtr request;
  if (!ReadUploadedRequest(content, request, message)) return false;

  const OpenSsl::KeyPtr key = LoadPrivateKey(stage.Map().keyPath);
  if (!key) return Fail(message, UnreadableKeyText(stage.Map()));
  const EVP_PKEY* requested = X509_REQ_get0_pubkey(request.get());
  if (!SameKey(requested, key.get()) && !SameKey(requested, LoadPrivateKey(stage.Map().pendingKeyPath).get())) {
    return Fail(message, "the certificate signing request is not for this hub's private key");
  }
  FileLock lock;  // as every write into the folder, beside the tools
  return LockFolderForCommit(stage.Map(), lock, message) && WriteFileAtomic(path, content, FileAccess::usual, message);
}

bool RefreshTrustBundle(const Stage& stage, const std::string& bundlePath, std::string& message) {
  std::string bundle;
  std::set<std::string> taken;
  for (const uint32_t file : stage.Map().issuerFiles) {
    CertificateList issuers;
    std::string ignored;
    if (!ParsePemCertificates(TextAsTlsReadsIt(stage, file), issuers, ignored)) continue;
    for (const OpenSsl::X509Ptr& issuer : issuers) {
      const std::string pem = CertificatePem(issuer.get());
      if (pem.empty()) return Fail(message, "could not write an issuer certificate into the bundle (out of memory?)");
      if (taken.insert(pem).second) bundle += pem;
    }
  }
  if (bundle.empty()) return Fail(message, "no issuer certificate to trust");
  // Each TLS set-up refreshes it, and most find it as it should be.
  if (std::string current; ReadWholeFile(bundlePath, current) && current == bundle) return true;
  return WriteFileAtomic(bundlePath, bundle, FileAccess::usual, message);
}

// Reads leniently, because the transport may be given an issuer file that the strict parser has refused.
bool PublicDemoIssuerInstalled(const Stage& stage) {
  return std::ranges::any_of(stage.Map().issuerFiles, [&](uint32_t file) {
    return HasPublicDemoIssuer(FindPemCertificates(ReadWholeFile(stage.EffectivePath(file))));
  });
}

}  // namespace CertStore
