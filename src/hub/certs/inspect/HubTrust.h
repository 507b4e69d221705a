#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hub/certs/CertLayout.h"
#include "hub/certs/CertificateUsage.h"
#include "hub/certs/Pem.h"
#include "hub/certs/RefusalCause.h"
#include "hub/certs/tools/CariResponse.h"

namespace CertInspect {

// The CA of a response to this hub's request, and the zip entry that holds the hub's new certificate.
struct ResponseTrust {
  CertStore::CertificateList certificates;
  std::string certificateEntry;
};

// What the running hub, or the tool, knows of itself that the files do not say.
struct HubFacts {
  std::string dialledUri;  // the hub URI that devices are told to dial; empty when not known
  std::string hubOptions;  // what a tool run by hand needs to work on the hub's folder (ToolArguments)
  // Why the hub's certificate folder, named by the configuration or the command line, was not found, with what to do;
  // empty when it was.
  std::string missingFolder;
  std::string missingFolderFix;
};

// What certificates are judged against: the hub's issuers and revocation lists, read once for an inspection.
class HubTrust {
 public:
  // `any` checks the chain alone, as for a CA, whose own usages are those of a CA.
  enum class Purpose { server = X509_PURPOSE_SSL_SERVER, client = X509_PURPOSE_SSL_CLIENT, any = X509_PURPOSE_ANY };
  enum class Revocation { ignore, check };

  explicit HubTrust(const CertLayout::HubCertPaths& paths, HubFacts facts = {});

  // While the hub has no issuer, the CA in a zip that answers its request stands in for one.
  void ConsiderResponse(const CertLayout::HubCertPaths& paths, std::string_view zip);

  bool HasIssuers() const { return !issuers_.empty(); }
  bool HasCrlFile() const { return hasCrlFile_; }
  // For a revocation-list file that holds no list, what it holds instead ("it is empty"): the hub does not listen.
  const std::string& CrlFileHoldsNoList() const { return noListText_; }
  bool InResponseMode() const { return !response_.certificates.empty(); }
  // Whether the zip holds a certificate for the hub's key, made from its request, that does not install as it is: what
  // it lacks is the zip's to mend, as the install's check says, not the hub's issuers.
  bool RefusesOwnResponse() const { return refusesOwnResponse_; }
  bool IsResponseHubCertificate(const std::string& label) const { return label == response_.certificateEntry; }

  // Whether it is one of the issuers installed now.
  bool TrustsNow(const X509* certificate) const;

  // Whether it is a CA that the hub's certificate file, or the response's, holds after the hub's own.
  bool InHubChain(const X509* certificate) const;

  // How a revocation list stands to the CAs of the chains that the hub trusts (the issuers installed now, and the CAs
  // after the hub's certificate below them): OpenSSL takes a list for the CA it names, and refuses that CA's devices
  // when its key did not sign the list.
  enum class ListIssuer { noIssuers, notTrusted, trusted, otherKey };
  ListIssuer IssuerOf(X509_CRL* list) const;
  // The installed issuers, each once, on one line and in double quotes.
  std::string IssuerNames() const;
  // The CAs of those chains, each once and on one line, that none of `lists` names.
  std::vector<std::string> IssuersWithoutList(const std::vector<X509_CRL*>& lists) const;

  // Whether it is for one of the hub's keys, or the key of its request.
  bool IsHubCertificate(const X509* certificate) const;

  // Whether it is one of the hub's issuers or, in response mode, one of the response's.
  bool Trusts(const X509* certificate) const;

  // The host that devices are told to dial, when `certificate` is for one of the hub's keys and does not name it; else
  // empty.
  std::string UnnamedDialledHost(const X509* certificate) const;
  const std::string& DialledUri() const { return facts_.dialledUri; }
  const std::string& HubOptions() const { return facts_.hubOptions; }
  bool FolderIsMissing() const { return !facts_.missingFolder.empty(); }

  // OpenSSL's verification error, or X509_V_OK. `otherCertificates` may complete the chain but are not trusted. For
  // a certificate refused for its purpose, `shortfall` gets the usage that it, or an issuer in its chain, lacks.
  // On success `anchor` gets the name of the trusted CA that the chain reached; on failure `refusal` gets its cause, as
  // the hub's TLS tells it.
  int VerifyCertificate(X509* certificate, STACK_OF(X509) * otherCertificates, Purpose purpose, Revocation revocation,
                        std::string* shortfall = nullptr, std::string* anchor = nullptr,
                        CertStore::CertificateRefusal* refusal = nullptr) const;

 private:
  const CertStore::CertificateList& Anchors() const { return InResponseMode() ? response_.certificates : issuers_; }

  CertStore::CertificateList issuers_;
  std::vector<OpenSsl::CrlPtr> crls_;
  bool hasCrlFile_;
  std::string noListText_;
  ResponseTrust response_;
  bool refusesOwnResponse_ = false;
  HubFacts facts_;
  CertTool::HubKeys hubKeys_;
  CertStore::CertificateList hubChain_;
  CertStore::CertificateList listCas_;  // the CAs whose lists count: every one of the chains that the hub trusts
};

// What a certificate of the hub is signed from: its request, which --generate-csr keeps.
inline constexpr char kHubRequestAgain[] =
    "the hub's request (hub-cari-request.zip, which --generate-csr makes again from the same key).";

// What to do about a verification error. `shortfall` tells what `VerifyCertificate` found at fault, and `usage`, for a
// certificate refused for its purpose, what it or a CA of its chain lacks; `hubs` whether the certificate is the hub's
// own.
std::string VerifyAdvice(int code, const std::string& shortfall = {}, bool hubs = false,
                         const UsageShortfall& usage = {});

}  // namespace CertInspect
