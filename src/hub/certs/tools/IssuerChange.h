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

  bool DropsIssuers() const { return !dropped.empty() && !incoming.empty(); }
  // "\"CN=A\" and \"CN=B\"", each name once; a device holds a certificate from one CA "or" another.
  std::string DroppedNames(const char* conjunction = " and ") const;
  std::string IncomingNames(const char* conjunction = " and ") const;
};

IssuerChange JudgeIssuerChange(const CertLayout::HubCertPaths& paths, const ResponseFiles& files);

// "installing it replaces the trusted issuer "CN=A" with "CN=B": <connected>, but any device with a certificate from
// "CN=A" will be refused until it gets one from "CN=B"", where `connected` says what is known of the connected devices;
// without it the sentence goes on at "any device".
std::string IssuerChangeWarning(const IssuerChange& change, const std::string& connected = {});

}  // namespace CertTool
