#pragma once

#include <string>

#include "hub/certs/CertLayout.h"
#include "hub/certs/Pem.h"
#include "hub/certs/tools/CariResponse.h"

namespace CertTool {

// What installing a response does to the CAs that the hub trusts. The install replaces both issuer files, so an issuer
// that the response does not bring is no longer trusted, and each device whose certificate it signed is refused at
// its next connection.
struct IssuerChange {
  CertStore::CertificateList dropped;   // installed issuers that the response does not bring
  CertStore::CertificateList incoming;  // the response's issuers
  // Incoming issuers that a dropped one signed, and the dropped ones that signed them: the trust narrows from a root
  // to its issuing CA, whose devices stay.
  CertStore::CertificateList below;
  CertStore::CertificateList above;
  bool throughOthers = false;  // some of them only through a CA between them, as with three levels

  bool DropsIssuers() const { return !dropped.empty() && !incoming.empty(); }
  // "\"CN=A\" and \"CN=B\"", each name once; a device holds a certificate from one CA "or" another.
  std::string DroppedNames(const char* conjunction = " and ") const;
  std::string IncomingNames(const char* conjunction = " and ") const;
  // What the change keeps, said before who is refused: " ("CN=A" signed "CN=B", whose devices stay trusted)", or
  // "is above" in place of "signed", or "".
  std::string KeptText() const;
  // Who else the dropped issuers' refusal reaches, after their names: " itself or from another CA below it", or "".
  const char* RefusedBelowText() const { return below.empty() ? "" : " itself or from another CA below it"; }
};

IssuerChange JudgeIssuerChange(const CertLayout::HubCertPaths& paths, const ResponseFiles& files);

// "installing it replaces the trusted issuer "CN=A" with "CN=B": <connected>, but any device with a certificate from
// "CN=A" will be refused until it gets one from "CN=B"", where `connected` says what is known of the connected devices;
// without it the sentence goes on at "any device". Where "CN=A" signed "CN=B", the sentence says that the devices of
// "CN=B" stay, and that those refused are of "CN=A" itself or of another CA below it.
std::string IssuerChangeWarning(const IssuerChange& change, const std::string& connected = {});

}  // namespace CertTool
