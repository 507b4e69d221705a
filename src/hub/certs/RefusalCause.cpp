/*
 * Turns a failed OpenSSL verification into a cause, a sentence on what happened and advice on what
 * to do. JudgeRefusal reads the store context and copies what the texts need into a
 * CertificateRefusal, so that RefusalWhat, RefusalFix and RefusedChainText work from that record
 * after the context is gone. CauseOfCode maps the code and depth to a cause, which JudgeRefusal
 * refines with whether the peer sent CA certificates. The cause then selects both the details
 * gathered and the words used.
 */
#include "hub/certs/RefusalCause.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "common/CertText.h"
#include "common/ClockSense.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "hub/certs/CertificateUsage.h"
#include "hub/certs/RevocationCheck.h"
#include "hub/certs/Validation.h"

namespace CertStore {
namespace {

// The getter passed as `part` picks the subject or the issuer, so one function serves both names.
// A null certificate gives "?" and the getter is not called.
std::string NameOf(const X509* certificate, X509_NAME* (*part)(const X509*)) {
  return certificate ? CertificateLabel(part(certificate)) : "?";
}

// The date at which a certificate out of its dates ends or starts.
std::string DateShortfall(const X509* certificate, int code) {
  if (!certificate) return {};
  // JudgeRefusal calls this for the causes expired and notYetValid alone, so a code other than the
  // expiry one means that the start date lies ahead.
  return code == X509_V_ERR_CERT_HAS_EXPIRED
             ? "it expired on " + CertDateText(X509_get0_notAfter(certificate))
             : "it is not valid until " + CertDateText(X509_get0_notBefore(certificate));
}

// The role is spliced into sentences, as in "device's" and "devices", so a new role has to read
// well with both endings.
const std::string& Who(const CertificateRefusal& refusal) { return refusal.peerRole; }

// "the CA that issued the device's certificate", or, past it, the CA that issued a CA of its chain.
std::string WhoseIssuer(const CertificateRefusal& refusal) {
  // For a device at depth 0 this gives "the CA that issued the device's certificate". At depth 1,
  // with failedAt CN="Site Issuing CA" that the store does not trust, it gives "the CA that issued
  // CN="Site Issuing CA" in the device's chain".
  if (refusal.depth == 0) return "the CA that issued the " + Who(refusal) + "'s certificate";
  if (refusal.failedAtTrusted) return "the CA that issued " + refusal.failedAt + " (a CA that this hub trusts)";
  return "the CA that issued " + refusal.failedAt + " in the " + Who(refusal) + "'s chain";
}

// The ways in which a CA becomes the hub's second issuer.
constexpr char kSecondIssuer[] =
    "the hub's second issuer, iss-2.pem (over BACnet to File 4, with POST /certs/issuer2, or copied into the "
    "certificate folder: the manual's section 3, \"Changing certificates over BACnet\")";

bool IsHub(const CertificateRefusal& refusal) { return refusal.peerRole == kHubPeer; }

// The page's Add a device tells how a device gets its certificate; another hub gets its own as this one did.
std::string FromTheHubsCa(const CertificateRefusal& refusal) {
  return IsHub(refusal) ? "the same CA as this hub" : "the same CA as the hub (Add a device, step 2)";
}

}  // namespace

std::string CertificateLabel(const X509_NAME* name) {
  char text[256];
  // OpenSSL returns -1 when the name has no common name, and cuts a long one to fit the buffer, so
  // at most 255 bytes of it are used. A null name takes the same -1 path without the call.
  const int length = name ? X509_NAME_get_text_by_NID(name, NID_commonName, text, sizeof text) : -1;
  // An empty common name has length 0 and falls through to the whole name, as a missing one does.
  if (length > 0) return "CN=\"" + LogSafeText({text, static_cast<size_t>(length)}) + "\"";
  return name ? "\"" + LogSafeText(NameText(name)) + "\"" : "\"?\"";
}

// Depth 0 is the peer's own certificate and higher numbers are the CAs above it. A caller that
// leaves the depth out therefore gets the peer's variant of the codes that split by depth:
// X509_V_ERR_CERT_REVOKED gives revoked at 0 and caRevoked at 1.
RefusalCause CauseOfCode(int code, int depth) {
  switch (code) {
    case X509_V_OK:
      return RefusalCause::none;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      // At depth 0 the issuer of the peer's own certificate was not found. Further up, at least
      // one CA was found and the chain breaks off above it.
      return depth == 0 ? RefusalCause::notFromTrustedCa : RefusalCause::chainEndsUntrusted;
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return RefusalCause::chainEndsUntrusted;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      return RefusalCause::selfSigned;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
      return RefusalCause::noListFromCa;
    case X509_V_ERR_CRL_HAS_EXPIRED:
      return RefusalCause::listExpired;
    case X509_V_ERR_CRL_NOT_YET_VALID:
      return RefusalCause::listNotYetValid;
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
      return RefusalCause::listSignatureFailure;
    case X509_V_ERR_CERT_REVOKED:
      return depth == 0 ? RefusalCause::revoked : RefusalCause::caRevoked;
    case X509_V_ERR_CERT_HAS_EXPIRED:
      // For a CA, expired and not yet valid share one cause; RefusalFix tells them apart again by
      // refusal.code.
      return depth == 0 ? RefusalCause::expired : RefusalCause::caOutOfDates;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return depth == 0 ? RefusalCause::notYetValid : RefusalCause::caOutOfDates;
    case X509_V_ERR_INVALID_PURPOSE:
      // The depth plays no part here: refusal.usage, filled by JudgeRefusal, tells whether the
      // peer's certificate or a CA's lacks the usage.
      return RefusalCause::wrongUsage;
    case X509_V_ERR_CA_MD_TOO_WEAK:
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
      return RefusalCause::tooWeak;
    default:
      return RefusalCause::other;
  }
}

CertificateRefusal JudgeRefusal(X509_STORE_CTX* verification, bool peerSentCas, int purpose) {
  CertificateRefusal refusal;
  // Any other purpose leaves the default role, kDevicePeer.
  if (purpose == X509_PURPOSE_SSL_SERVER) refusal.peerRole = kHubPeer;
  refusal.code = X509_STORE_CTX_get_error(verification);
  refusal.openSslText = X509_verify_cert_error_string(refusal.code);
  refusal.depth = X509_STORE_CTX_get_error_depth(verification);
  refusal.chainSent = peerSentCas;
  const X509* peer = X509_STORE_CTX_get0_cert(verification);
  const X509* failed = X509_STORE_CTX_get_current_cert(verification);
  // OpenSSL gives no current certificate when none is tied to the error; the peer's own then
  // stands in. Both may still be null, which is why NameOf and the date lines below check for it.
  if (!failed) failed = peer;
  refusal.peer = NameOf(peer, X509_get_subject_name);
  refusal.peerIssuer = NameOf(peer, X509_get_issuer_name);
  refusal.failedAt = NameOf(failed, X509_get_subject_name);
  refusal.failedAtIssuer = NameOf(failed, X509_get_issuer_name);
  // The depth test comes first, so the peer's own certificate is never described as a CA that the
  // hub trusts.
  refusal.failedAtTrusted = refusal.depth > 0 && TrustedByStore(verification, failed);

  // The clock is judged against the program's build date. For a certificate dated ahead, this
  // decides whether the texts point at the clock or at the CA.
  refusal.clockLooksRight = ReadClock(std::time(nullptr), ProgramBuildDate()) == ClockReading::plausible;
  // For example, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY at depth 0 gives notFromTrustedCa.
  // It stays so when the peer sent CA certificates and becomes chainNotSent when it sent none.
  refusal.cause = CauseOfCode(refusal.code, refusal.depth);
  // Its CA may well be below one that the hub trusts: the hub cannot tell without the CA's certificate.
  if (refusal.cause == RefusalCause::notFromTrustedCa && !peerSentCas) refusal.cause = RefusalCause::chainNotSent;
  // Causes without a case here leave shortfall empty, and the texts for them use the names alone.
  switch (refusal.cause) {
    case RefusalCause::wrongUsage:
      // The structured form is kept beside its text because RefusalFix chooses its advice by which
      // usage is missing and from whose certificate.
      refusal.usage = PurposeShortfallOf(verification, purpose);
      refusal.shortfall = refusal.usage.Text();
      break;
    case RefusalCause::caOutOfDates:
      refusal.shortfall = IssuerOutOfDatesText(verification, refusal.code);
      break;
    case RefusalCause::notYetValid:
      // The bare date is kept because RefusalWhat builds its own sentence around it. The
      // fall-through then fills shortfall as for an expired certificate.
      if (failed) refusal.validFrom = CertDateText(X509_get0_notBefore(failed));
      [[fallthrough]];
    case RefusalCause::expired:
      refusal.shortfall = DateShortfall(failed, refusal.code);
      break;
    case RefusalCause::tooWeak:
      refusal.shortfall = TooWeakForTlsText(verification, refusal.code);
      break;
    case RefusalCause::caRevoked:
    case RefusalCause::noListFromCa:
    case RefusalCause::listExpired:
    case RefusalCause::listNotYetValid:
    case RefusalCause::listSignatureFailure:
      // Past the first link: the CA of the chain at fault, and the CA whose list it was.
      refusal.shortfall = ListAboveText(verification, refusal.code);
      break;
    default:
      break;
  }
  return refusal;
}

const char* RefusalCauseName(RefusalCause cause) {
  // There is no default case, so a compiler that warns about unhandled enumerators points out a
  // new cause without a name. RefusalWhat and RefusalFix are built the same way.
  switch (cause) {
    case RefusalCause::none:
      return "none";
    case RefusalCause::notFromTrustedCa:
      return "not-from-trusted-ca";
    case RefusalCause::chainNotSent:
      return "chain-not-sent";
    case RefusalCause::chainEndsUntrusted:
      return "chain-ends-untrusted";
    case RefusalCause::selfSigned:
      return "self-signed";
    case RefusalCause::noListFromCa:
      return "no-list-from-ca";
    case RefusalCause::listExpired:
      return "list-expired";
    case RefusalCause::listNotYetValid:
      return "list-not-yet-valid";
    case RefusalCause::listSignatureFailure:
      return "list-signature-failure";
    case RefusalCause::revoked:
      return "revoked";
    case RefusalCause::caRevoked:
      return "ca-revoked";
    case RefusalCause::caOutOfDates:
      return "ca-out-of-dates";
    case RefusalCause::expired:
      return "expired";
    case RefusalCause::notYetValid:
      return "not-yet-valid";
    case RefusalCause::wrongUsage:
      return "wrong-usage";
    case RefusalCause::tooWeak:
      return "too-weak";
    case RefusalCause::other:
      break;
  }
  return "other";
}

std::string RefusalWhat(const CertificateRefusal& refusal) {
  // This may be empty even for the causes that fill it, so the cases that use it test for that
  // first and no sentence ends in a bare colon.
  const std::string& shortfall = refusal.shortfall;
  switch (refusal.cause) {
    case RefusalCause::none:
      return "The " + Who(refusal) + "'s certificate verified";
    case RefusalCause::notFromTrustedCa:
      return "The " + Who(refusal) + "'s certificate wasn't signed by a CA that this hub trusts: it was issued by " +
             refusal.peerIssuer + ", and the CA certificates that the " + Who(refusal) + " sent do not lead to it";
    case RefusalCause::chainNotSent:
      return "The " + Who(refusal) + "'s certificate was issued by " + refusal.peerIssuer +
             ", a CA that this hub does not hold, and the " + Who(refusal) +
             " sent it alone, without the CA certificates that lead to one that the hub trusts";
    case RefusalCause::chainEndsUntrusted:
      // A root is its own issuer.
      if (refusal.code == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN) {
        // Only the root is named, since its issuer would be the same name again.
        return "The chain that the " + Who(refusal) + " sent ends at " + refusal.failedAt +
               ", a root CA that this hub does not trust";
      }
      // Here the issuer was not found, so both names are given: the last certificate of the chain
      // and the CA missing above it.
      return "The chain that the " + Who(refusal) + " sent ends at " + refusal.failedAt + ", issued by " +
             refusal.failedAtIssuer + ", which is not a CA that this hub trusts";
    case RefusalCause::selfSigned:
      return "The " + Who(refusal) + "'s certificate is self-signed: no CA that this hub trusts signed it";
    case RefusalCause::noListFromCa:
      // The missing list is that of failedAtIssuer, not of failedAt, because a certificate is
      // looked up in the list of the CA that issued it.
      return "The hub has issuer-crl.pem but no CRL from " + refusal.failedAtIssuer + ", " + WhoseIssuer(refusal) +
             ", so it refuses it";
    case RefusalCause::listExpired:
      return "The revocation list of " + refusal.failedAtIssuer +
             " in issuer-crl.pem is out of date, so the hub refuses every " + Who(refusal) + " of that CA";
    case RefusalCause::listNotYetValid:
      return "The revocation list of " + refusal.failedAtIssuer +
             " in issuer-crl.pem was issued after the hub's clock, so the hub refuses every " + Who(refusal) +
             " of that CA";
    case RefusalCause::listSignatureFailure:
      return "The revocation list in issuer-crl.pem that names " + refusal.failedAtIssuer +
             " was not signed by that CA";
    case RefusalCause::revoked:
      return "The " + Who(refusal) + "'s certificate is revoked: the list of " + refusal.failedAtIssuer +
             " in issuer-crl.pem names it";
    case RefusalCause::caRevoked:
      // Trusted beside the CA above it, a CA is checked against that one's list all the same.
      return (refusal.failedAtTrusted ? "A CA that this hub trusts, " : "A CA of the " + Who(refusal) + "'s chain, ") +
             refusal.failedAt + ", is revoked by the list of " + refusal.failedAtIssuer +
             " in issuer-crl.pem, so the hub refuses every " + Who(refusal) + " below it";
    case RefusalCause::caOutOfDates:
      return "The certificate of the " + Who(refusal) + "'s CA is out of its dates, so the hub refuses every " +
             Who(refusal) + " of that CA" + (shortfall.empty() ? std::string() : ": " + shortfall);
    case RefusalCause::expired:
      return "The " + Who(refusal) + "'s certificate has expired" +
             (shortfall.empty() ? std::string() : ": " + shortfall);
    case RefusalCause::notYetValid:
      // Without a certificate to read there is no date, so the sentence makes no claim about the
      // clock or the CA either.
      if (refusal.validFrom.empty()) return "The " + Who(refusal) + "'s certificate isn't valid yet";
      // By a clock that looks right, its CA dated it ahead; the clock is named only where it may be at fault.
      if (refusal.clockLooksRight) {
        return "The " + Who(refusal) + "'s certificate is not valid until " + refusal.validFrom +
               ": its CA dated it ahead";
      }
      // The time is read as the sentence is written, so it can be later than the moment at which
      // JudgeRefusal judged the clock.
      return "The " + Who(refusal) + "'s certificate is not valid until " + refusal.validFrom +
             ", and this computer's clock, which says it is " +
             DateTimeText(std::time(nullptr), /*withSeconds=*/false) + ", does not look right";
    case RefusalCause::wrongUsage:
      // The wording follows the peer's role in TLS: a hub that was dialled acts as the server, a
      // device as the client.
      return "The " + Who(refusal) + "'s certificate isn't allowed for " +
             (IsHub(refusal) ? "TLS servers" : "TLS clients") + (shortfall.empty() ? std::string() : ": " + shortfall);
    case RefusalCause::tooWeak:
      // Here shortfall is the whole sentence, not an addition after a colon.
      return shortfall.empty() ? "The " + Who(refusal) + "'s certificate or its CA's is too weak for TLS" : shortfall;
    case RefusalCause::other:
      break;
  }
  return "The hub refused the " + Who(refusal) + "'s certificate: " + refusal.openSslText;
}

std::string RefusalFix(const CertificateRefusal& refusal) {
  switch (refusal.cause) {
    case RefusalCause::none:
      return "";
    case RefusalCause::notFromTrustedCa:
    case RefusalCause::selfSigned:
      return "Get the " + Who(refusal) + " a certificate from " + FromTheHubsCa(refusal) + ", or add the CA that " +
             "signed it as " + kSecondIssuer + ".";
    case RefusalCause::chainNotSent:
      // This cause covers two situations that need different remedies, so the advice gives both,
      // with the condition that separates them.
      return "If " + refusal.peerIssuer + " is below a CA that the hub trusts, have the " + Who(refusal) +
             " send its chain: its certificate, then that of " + refusal.peerIssuer +
             " and of each CA between it and the one the hub trusts. Otherwise get the " + Who(refusal) +
             " a certificate from " + FromTheHubsCa(refusal) + ", or add " + refusal.peerIssuer + " as " +
             kSecondIssuer + ".";
    case RefusalCause::chainEndsUntrusted:
      // For a chain that ends at a self-signed root, failedAtIssuer is the root itself, so this
      // wording fits both codes behind the cause.
      return "Get the " + Who(refusal) + " a certificate from a CA that the hub trusts" +
             (IsHub(refusal) ? "" : " (Add a device names it)") + ", or add " + refusal.failedAtIssuer + " as " +
             kSecondIssuer + ".";
    case RefusalCause::noListFromCa:
      // A missing list above the first link shows that the CAs are checked too. Adding just the
      // one named could leave the next CA's list missing, so the advice asks for the whole
      // chain's.
      if (refusal.depth > 0) {
        return "issuer-crl.pem must hold a current list from every CA of the chain, up to the one that the hub "
               "trusts: add the CRL of " +
               refusal.failedAtIssuer + " to it, or remove the file.";
      }
      return "Add the CRL of " + refusal.failedAtIssuer + " to issuer-crl.pem, or remove the file.";
    case RefusalCause::listExpired:
      return "Get a fresh CRL from " + refusal.failedAtIssuer + ". If the hub's clock is ahead, set it right instead.";
    case RefusalCause::listNotYetValid:
      return "The hub's clock is most likely behind: set it (Status, \"Clock looks right\"). If it is right, have "
             "the CA issue the list again.";
    case RefusalCause::listSignatureFailure:
      return "Copy the list that " + refusal.failedAtIssuer + " issued itself into issuer-crl.pem, or remove the file.";
    case RefusalCause::revoked:
      return "Get the " + Who(refusal) + " a new certificate from your CA.";
    case RefusalCause::caRevoked:
      return "Get the " + Who(refusal) + " a certificate from a CA that is not revoked.";
    case RefusalCause::caOutOfDates:
      // This cause comes from two codes, so anything but not yet valid means expired. The renewed
      // certificate must keep its key because the signatures that the CA has already made verify
      // only with that key.
      if (refusal.code != X509_V_ERR_CERT_NOT_YET_VALID) {
        return "Have the CA renew its own certificate (for the same key, with a later end date), and install its "
               "response with the renewed one on the hub (Hub certificate, step 4) and the renewed CA on the " +
               Who(refusal) + "s.";
      }
      // A clock that runs behind makes a good certificate look dated ahead, so a doubtful clock is
      // to be set before the CA is asked for anything.
      if (!refusal.clockLooksRight) {
        return "Set this computer's date and time if they are behind (Status, \"Clock looks right\"). If they are "
               "right, have the CA make its own certificate again, dated from today.";
      }
      return "The CA dated its own certificate ahead: wait until then, or have it make its certificate again, dated "
             "from today, and install it on the hub (Hub certificate, step 4) and on the " +
             Who(refusal) + "s.";
    case RefusalCause::expired:
      return "Get the " + Who(refusal) + " a new certificate from your CA.";
    case RefusalCause::notYetValid:
      if (!refusal.clockLooksRight) {
        return "Set this computer's date and time if they are behind (Status, \"Clock looks right\"). If they are "
               "right, have the CA sign the " +
               Who(refusal) + "'s certificate again, dated from today.";
      }
      // The same request carries the same public key, so the peer needs no new key for the
      // certificate that is signed again.
      return "The hub lets it in from that date on: wait until then, or have the CA sign it again from the same "
             "request, dated from today.";
    case RefusalCause::wrongUsage: {
      const UsageShortfall& lacks = refusal.usage;
      // The full usage line is advised when nothing specific was found, or when the peer's own
      // certificate falls short in its extended key usage. A shortfall of the issuer goes to the
      // CA's advice below, whatever the extension. What remains is another extension of the peer's
      // own certificate, named together with the missing usage.
      if (!lacks.Found() || (!lacks.OfIssuer() && lacks.OfExtendedKeyUsage())) {
        return "Ask your CA for a new one: " + UsageLineAdvice(IsHub(refusal) ? kHubUsageLine : kDeviceUsageLine) + ".";
      }
      if (lacks.OfIssuer()) return "The CA's own certificate must allow " + lacks.usage + " too: ask your CA.";
      return "Ask your CA for a new one with " + lacks.usage + " in its " + ToLower(lacks.extension) + ".";
    }
    case RefusalCause::tooWeak:
      // The opening "Then" leans on the sentence of RefusalWhat, so this text is meant to be read
      // after it.
      return "Then install the new certificates; until then TLS refuses them.";
    case RefusalCause::other:
      break;
  }
  // Reached for RefusalCause::other, where no specific remedy is known.
  return "Check the " + Who(refusal) + "'s certificate with the hub's inspector (Inspect on the page, or --inspect).";
}

std::string RefusedChainText(const CertificateRefusal& refusal) {
  std::string text = "certificate " + refusal.peer + " issued by " + refusal.peerIssuer;
  // At depth 0 verification stopped at the peer's own certificate, which the text has already
  // named with its issuer.
  if (refusal.depth > 0)
    text += "; verification stopped at " + refusal.failedAt + " issued by " + refusal.failedAtIssuer;
  // A device refused at depth 0 without CA certificates gives, for example: certificate CN="dev"
  // issued by CN="Site Issuing CA", sent alone.
  return text + (refusal.chainSent ? ", sent with its chain" : ", sent alone");
}

}  // namespace CertStore
