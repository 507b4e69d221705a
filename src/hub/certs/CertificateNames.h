#pragma once

#include <openssl/x509.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NetworkAdapters.h"

// The names in a server's certificate that a TLS client holds the address it dialled against.
struct CertificateNames {
  bool hasSubjectAltName = false;
  std::vector<std::string> dnsNames = {};
  std::vector<std::string> ipAddresses = {};  // the 4 or 16 octets of each
  std::string commonName = {};                // the subject's most specific CN

  // Whether a client that dialled `host` (a name, a dotted quad or a bracketed IPv6 address) finds it named, as
  // RFC 6125 section 6 has it: an address among the IP addresses (RFC 2818 section 3.1), a name among the DNS names,
  // and the common name only in a certificate without a subjectAltName.
  bool Name(std::string_view host) const;

  // What a client could dial, for the operator: "\"hub.example.com\", 192.168.1.20".
  std::string ListText() const;
};

CertificateNames NamesOf(const X509* certificate);

// The names that a certificate signing request asks for.
CertificateNames NamesOf(X509_REQ* request);

// The host of the hub URI that devices are told to dial when the names of the hub's certificate leave it out; else
// empty. A device that checks the hub's name, as it should, fails TLS on such an address.
std::string UnnamedDialledHost(std::string_view hubUri, const CertificateNames& names);

// What that costs, for a certificate of the hub that `certificate` names ("the hub's certificate"); empty when the
// names hold the dialled host.
std::string UnnamedDialledHostText(std::string_view hubUri, const CertificateNames& names,
                                   std::string_view certificate);

// An address of one of this computer's adapters that the names hold, loopback aside; empty when they hold none. With
// ip-address set to it, the hub tells devices to dial an address that its certificate names.
std::string AdapterAddressNamed(const CertificateNames& names, std::span<const NetworkAdapter> adapters);

// What to do about it, for one that stands apart from the running hub: the checklist names the hub's own steps.
// `namedAdapter` is the address that AdapterAddressNamed finds, if any.
std::string DialledNameFix(std::string_view host, std::string_view namedAdapter = {});
