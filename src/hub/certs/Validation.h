#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "hub/certs/RefusalCause.h"
#include "hub/certs/Stage.h"

// Nothing reaches the certificate folder unless the hub could run with it.
namespace CertStore {

// An issuer certificate is what the site trusts, be it the CA's root or an issuing CA below one: a chain is complete
// once it reaches a certificate of the store, self-signed or not. Every store that holds the hub's issuers gets it.
void TrustIssuersAsAnchors(X509_STORE* store);

// Why a certificate cannot be a trusted issuer (basicConstraints CA:TRUE, and keyCertSign where a key usage is
// given); empty when it can.
std::string NotACertificateAuthority(X509* certificate);

// How a refusal begins when a CA certificate is out of its dates: only the CA can mend that, so it is named.
inline constexpr char kIssuerOutOfDates[] = "the CA certificate ";
// How it goes on after the CA's name and date, which no other refusal says.
inline constexpr char kIssuerOutOfDatesEnd[] = ", so no certificate that it signed verifies";
// Whether a refusal, alone or within a longer text, tells of a CA certificate out of its dates. A CA certificate too
// weak for TLS is told with kIssuerOutOfDates's words too, and is mended otherwise.
inline bool TellsIssuerOutOfDates(std::string_view reason) {
  return reason.find(kIssuerOutOfDatesEnd) != std::string_view::npos;
}
inline constexpr char kIssuerOutOfDatesFix[] =
    "The CA must renew its own certificate (for the same key, with a later end date) and send a new response that "
    "holds the renewed one as cert1/issuer/iss-1.pem; the hub's certificate that it signed can stay as it is. Where "
    "the CA's certificate is not valid yet, check this computer's clock first.";

// What OpenSSL's security level holds too weak, a digest or a key, TLS refuses to load or to verify: every store
// that judges the hub's files holds them to the level that the hub's TLS runs at, which the system's OpenSSL
// configuration may raise.
void HoldToTlsSecurityLevel(X509_STORE* store);

// How a refusal begins when a certificate's digest or key is below that level.
inline constexpr char kTooWeakForTls[] = "TLS refuses ";

// For a verification that failed on the security level: the certificate at fault, its digest or key, and what the CA
// must do; empty for any other failure.
std::string TooWeakForTlsText(X509_STORE_CTX* context, int code);

// How a refusal of the hub's certificate goes on when the issuers lead to none of the CAs above it: the CA that signed
// it is named, and its certificate, not a new one, is what the folder lacks.
inline constexpr char kIssuedByOther[] = ": it was issued by ";
// The same where the CAs after the hub's certificate in its File end below a CA that neither the File nor the issuers
// hold, as when a level of a CA of three is left out.
inline constexpr char kChainEndIssuedByOther[] = ": the last CA certificate after it, ";

// For a verification that failed on a date past the first link: the CA certificate at fault and its date, beginning
// with kIssuerOutOfDates; empty for any other failure.
std::string IssuerOutOfDatesText(X509_STORE_CTX* context, int code);

// Checks the Files as the hub would use them after the staged change (with nothing staged, the installed set), and
// notes in the stage whether the certificate is for the pending key.
bool ValidateStage(Stage& stage, std::string& message);

// What a failed check found, beside its message, for those who choose what to advise.
struct StageFault {
  RefusalCause cause = RefusalCause::none;  // why a certificate failed verification; none for any other failure
  uint32_t issuerFile = 0;                  // the issuer File that holds no certificate that can be used; 0 if none
  std::string issuerProblem;                // what is wrong with that File, without its name
};
// The same, with what was found.
bool ValidateStage(Stage& stage, std::string& message, StageFault& fault);

// Writes a certificate signing request to a File at once, if it is sound and for the hub's key or its pending key.
bool ReplaceCsr(const Stage& stage, uint32_t file, std::string_view content, std::string& message);

// Rewrites the bundle of distinct issuer certificates that the transport trusts.
bool RefreshTrustBundle(const Stage& stage, const std::string& bundlePath, std::string& message);

// Whether an issuer file on disk holds a public demo CA.
bool PublicDemoIssuerInstalled(const Stage& stage);

}  // namespace CertStore
