#pragma once

#include <openssl/types.h>

#include <string>

#include "hub/certs/CertificateUsage.h"

// Why a certificate chain was refused, in the hub's own terms: OpenSSL's codes say what broke, not what to do, and one
// code stands for causes that an operator mends apart (a device that sent its certificate without its CA, a chain that
// ends at a CA that the hub does not trust). The log, the connection log on the page, the checklist and the inspector
// all take their words from here, so that each says the same.
//
// A new cause is an enumerator, a case in `Classify`, and its words in `RefusalCauseName`, `RefusalWhat` and
// `RefusalFix`.
namespace CertStore {

enum class RefusalCause {
  none,                // verified
  notFromTrustedCa,    // the chain leads to no CA that the hub trusts
  chainNotSent,        // the peer sent its certificate alone, and the hub holds no certificate of the CA that issued it
  chainEndsUntrusted,  // the CAs that the peer sent end at one that the hub neither trusts nor holds the issuer of
  selfSigned,          // the peer's certificate is its own issuer
  noListFromCa,        // the revocation-list file has no list of the CA that issued a certificate of the chain
  listExpired,         // that CA's list is past its next-update date
  listNotYetValid,     // that CA's list starts after the hub's clock
  listSignatureFailure,  // the list that names that CA was not signed by it
  revoked,               // the peer's certificate is on its CA's list
  caRevoked,             // a CA of the peer's chain is on the list of the CA above it
  caOutOfDates,          // a CA's certificate of the chain has expired or is not valid yet
  expired,               // the peer's certificate has expired
  notYetValid,           // the peer's certificate is not valid yet
  wrongUsage,            // a usage that TLS needs is missing from the peer's certificate or a CA's
  tooWeak,               // a digest or key below OpenSSL's security level
  other,                 // anything else: OpenSSL's text is all there is
};

inline constexpr char kDevicePeer[] = "device";
inline constexpr char kHubPeer[] = "other hub";

// What the hub knows of one refusal: the cause, and the certificates it concerns.
struct CertificateRefusal {
  std::string peerRole = kDevicePeer;  // whose certificate it is: a device's, or a hub's that this hub dialled
  RefusalCause cause = RefusalCause::none;
  int code = 0;                  // OpenSSL's verification error
  std::string openSslText;       // OpenSSL's text for it
  int depth = 0;                 // where in the chain verification stopped: 0 is the peer's own certificate
  bool chainSent = false;        // the peer sent CA certificates with its own
  std::string peer;              // the peer's own certificate, as `CertificateLabel` writes it
  std::string peerIssuer;        // the CA that issued it
  std::string failedAt;          // the certificate at which verification stopped
  std::string failedAtIssuer;    // the CA that issued that one
  bool failedAtTrusted = false;  // that one is a CA that the hub trusts, checked against the list of one above it
  std::string shortfall;         // what the certificate at fault lacks (a usage, a date, a key size); may be empty
  UsageShortfall usage;          // for a usage that it lacks, which one, and of which certificate
  std::string validFrom;         // for a certificate that is not valid yet, the date from which it is
  // Whether this computer's clock looks right (Status, "Clock looks right"): a certificate that is not valid yet by a
  // clock that looks right was dated ahead by its CA.
  bool clockLooksRight = true;
};

// The common name of a certificate's name when it has one, else the whole name, each as CN="..." or "..." and fit for
// a log line.
std::string CertificateLabel(const X509_NAME* name);

// Judges a verification that failed. `peerSentCas` tells whether the peer sent CA certificates with its own; `purpose`
// is the one that the verification checked: a device is a TLS client, a hub that this hub dials a TLS server. Call it
// while the context still holds the failure.
CertificateRefusal JudgeRefusal(X509_STORE_CTX* verification, bool peerSentCas, int purpose);

// The cause that an OpenSSL code alone gives, for callers that know no more of the chain.
RefusalCause CauseOfCode(int code, int depth = 0);

// A short name of the cause for machines ("chain-not-sent").
const char* RefusalCauseName(RefusalCause cause);

// What happened, as a sentence without its full stop.
std::string RefusalWhat(const CertificateRefusal& refusal);

// What to do about it, as one or two sentences.
std::string RefusalFix(const CertificateRefusal& refusal);

// The certificates that the refusal concerns: the peer's, its issuer, and where verification stopped when that is
// another one. For example: certificate CN="dev" issued by CN="Site Issuing CA"; stopped at CN="Site Policy CA".
std::string RefusedChainText(const CertificateRefusal& refusal);

}  // namespace CertStore
