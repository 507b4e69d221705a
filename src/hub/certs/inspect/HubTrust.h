#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hub/certs/CertLayout.h"
#include "hub/certs/Pem.h"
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
  enum class Purpose { server = X509_PURPOSE_SSL_SERVER, client = X509_PURPOSE_SSL_CLIENT };
  enum class Revocation { ignore, check };

  explicit HubTrust(const CertLayout::HubCertPaths& paths, HubFacts facts = {});

  // While the hub has no issuer, the CA in a zip that answers its request stands in for one.
  void ConsiderResponse(const CertLayout::HubCertPaths& paths, std::string_view zip);

  bool HasIssuers() const { return !issuers_.empty(); }
  bool HasCrlFile() const { return hasCrlFile_; }
  bool InResponseMode() const { return !response_.certificates.empty(); }
  bool IsResponseHubCertificate(const std::string& label) const { return label == response_.certificateEntry; }

  // Whether it is one of the issuers installed now.
  bool TrustsNow(const X509* certificate) const;

  // How a revocation list stands to the issuers installed now: OpenSSL takes a list for the CA it names, and refuses
  // that CA's devices when its key did not sign the list.
  enum class ListIssuer { noIssuers, notTrusted, trusted, otherKey };
  ListIssuer IssuerOf(X509_CRL* list) const;
  // The installed issuers, each once, on one line and in double quotes.
  std::string IssuerNames() const;
  // The installed issuers, each once and on one line, that none of `lists` names.
  std::vector<std::string> IssuersWithoutList(const std::vector<X509_CRL*>& lists) const;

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
  int VerifyCertificate(X509* certificate, STACK_OF(X509) * otherCertificates, Purpose purpose, Revocation revocation,
                        std::string* shortfall = nullptr) const;

 private:
  const CertStore::CertificateList& Anchors() const { return InResponseMode() ? response_.certificates : issuers_; }

  CertStore::CertificateList issuers_;
  std::vector<OpenSsl::CrlPtr> crls_;
  bool hasCrlFile_;
  ResponseTrust response_;
  HubFacts facts_;
  CertTool::HubKeys hubKeys_;  // read only when the dialled URI is known
};

// What to do about a verification error. `shortfall` tells what a certificate refused for its purpose lacks.
std::string VerifyAdvice(int code, const std::string& shortfall = {});

}  // namespace CertInspect
