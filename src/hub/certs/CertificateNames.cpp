/*
 * Collects the names that a certificate or a signing request carries, and judges whether a dialled
 * host is among them. NamesOf fills a CertificateNames, UnnamedDialledHost cuts the host out of a
 * hub URI and asks Name about it, and the other functions put the outcome and the remedy into
 * words. IP addresses are held and compared as raw octets, and become text only for messages. An
 * empty result from UnnamedDialledHost or UnnamedDialledHostText means there is nothing to report.
 */
#include "hub/certs/CertificateNames.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>

#include "common/AdapterChoice.h"
#include "common/OpenSslHandles.h"
#include "common/Text.h"

namespace {

constexpr size_t kIpv4Octets = 4;

std::string TextOf(const ASN1_STRING* text) {
  return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)), static_cast<size_t>(ASN1_STRING_length(text))};
}

// Names compare without regard to case (RFC 4343) and to a final dot.
std::string Folded(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  std::string folded(name);
  // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
  // char may hold.
  std::ranges::transform(folded, folded.begin(), [](unsigned char octet) { return std::tolower(octet); });
  return folded;
}

// RFC 6125 section 6.4.3: a wildcard is the whole leftmost label, and stands for exactly one label.
bool MatchesDnsName(std::string_view pattern, std::string_view host) {
  const std::string wanted = Folded(pattern);
  const std::string dialled = Folded(host);
  if (!wanted.starts_with("*.")) return wanted == dialled;
  const size_t labelEnd = dialled.find('.');
  // For "*.example.com", "hub.example.com" has its first dot at 3 and leaves ".example.com", a
  // match. "a.b.example.com" leaves ".b.example.com" and "example.com" leaves ".com", so both
  // fail. An empty first label fails too.
  return labelEnd != std::string::npos && labelEnd > 0 && dialled.substr(labelEnd) == wanted.substr(1);
}

// The octets of an address, or empty for a name.
std::string AddressOctets(std::string_view host) {
  // a2i_IPADDRESS reads an IPv6 address without the brackets that a URI puts around it.
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  const OpenSsl::Handle<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> octets(a2i_IPADDRESS(std::string(host).c_str()));
  // A host name is an expected failure here, and its error must not stay in the thread's queue for
  // a later OpenSSL call to be blamed for.
  ERR_clear_error();
  return octets ? TextOf(octets.get()) : std::string();
}

// IPv6 comes out as eight hexadecimal groups with no "::" shortening, so ::1 reads
// 0:0:0:0:0:0:0:1.
std::string AddressText(const std::string& octets) {
  const auto at = [&octets](size_t index) { return static_cast<unsigned>(static_cast<unsigned char>(octets[index])); };
  if (octets.size() == kIpv4Octets) return Format("%u.%u.%u.%u", at(0), at(1), at(2), at(3));
  std::string text;
  for (size_t index = 0; index + 1 < octets.size(); index += 2) {
    text += Format(index == 0 ? "%x" : ":%x", at(index) << 8 | at(index + 1));
  }
  return text;
}

std::string CommonNameOf(const X509* certificate) {
  const X509_NAME* subject = X509_get_subject_name(certificate);
  int last = -1;
  // Each search resumes after the entry found before, so `last` ends on the final CN, or stays -1
  // when there is none.
  for (int index = -1; (index = X509_NAME_get_index_by_NID(subject, NID_commonName, index)) >= 0;) last = index;
  return last < 0 ? std::string() : TextOf(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, last)));
}

// `entries` may be null, when there is no readable extension: OpenSSL then counts -1 entries and
// the loop does not run.
void AddAlternativeNames(const GENERAL_NAMES* entries, CertificateNames& names) {
  for (int index = 0; index < sk_GENERAL_NAME_num(entries); ++index) {
    const GENERAL_NAME* const entry = sk_GENERAL_NAME_value(entries, index);
    if (entry->type == GEN_DNS) names.dnsNames.push_back(TextOf(entry->d.dNSName));
    if (entry->type == GEN_IPADD) names.ipAddresses.push_back(TextOf(entry->d.iPAddress));
  }
}

// Frees the extensions along with their stack, in the one-argument form that the handle calls.
void FreeExtensions(STACK_OF(X509_EXTENSION) * stack) { sk_X509_EXTENSION_pop_free(stack, X509_EXTENSION_free); }

// The host of "wss://<host>:<port>/", brackets and all for an IPv6 address.
std::string_view UriHost(std::string_view uri) {
  const size_t start = uri.find("://");
  if (start == std::string_view::npos) return {};
  uri.remove_prefix(start + 3);
  if (uri.starts_with('[')) return uri.substr(0, uri.find(']') + 1);
  return uri.substr(0, uri.find_first_of(":/?#"));
}

}  // namespace

bool CertificateNames::Name(std::string_view host) const {
  // An address is settled here and never falls through to the names, so one written as a DNS name
  // or a common name does not count.
  if (const std::string address = AddressOctets(host); !address.empty()) {
    return std::ranges::find(ipAddresses, address) != ipAddresses.end();
  }
  const auto matches = [host](const std::string& pattern) { return MatchesDnsName(pattern, host); };
  // A subjectAltName rules out the common name even when it holds no DNS name.
  if (hasSubjectAltName) return std::ranges::any_of(dnsNames, matches);
  return !commonName.empty() && matches(commonName);
}

std::string CertificateNames::ListText() const {
  if (!hasSubjectAltName) {
    if (commonName.empty()) return "no name at all";
    return "only its common name \"" + commonName + "\" (it has no subjectAltName)";
  }
  std::string list;
  for (const std::string& name : dnsNames) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  for (const std::string& address : ipAddresses) list += (list.empty() ? "" : ", ") + AddressText(address);
  // Reached with an empty list when the extension holds only other kinds of name, such as e-mail
  // addresses, or could not be decoded.
  return list.empty() ? "no DNS name and no IP address" : list;
}

CertificateNames NamesOf(const X509* certificate) {
  CertificateNames names;
  names.commonName = CommonNameOf(certificate);
  const OpenSsl::Handle<GENERAL_NAMES, GENERAL_NAMES_free> entries(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  ERR_clear_error();
  // Asked apart from the decoding, which also gives null for a malformed extension: such a
  // certificate still has one, so its common name stays unused.
  names.hasSubjectAltName = X509_get_ext_by_NID(certificate, NID_subject_alt_name, -1) >= 0;
  AddAlternativeNames(entries.get(), names);
  return names;
}

CertificateNames NamesOf(X509_REQ* request) {
  CertificateNames names;
  const OpenSsl::Handle<STACK_OF(X509_EXTENSION), FreeExtensions> extensions(X509_REQ_get_extensions(request));
  const OpenSsl::Handle<GENERAL_NAMES, GENERAL_NAMES_free> entries(
      static_cast<GENERAL_NAMES*>(X509V3_get_d2i(extensions.get(), NID_subject_alt_name, nullptr, nullptr)));
  ERR_clear_error();
  // Unlike for a certificate, an extension that does not decode counts as absent here.
  names.hasSubjectAltName = entries != nullptr;
  AddAlternativeNames(entries.get(), names);
  return names;
}

std::string UnnamedDialledHost(std::string_view hubUri, const CertificateNames& names) {
  const std::string host(UriHost(hubUri));
  // A URI without a readable host gives the same empty result as a host that is named.
  return host.empty() || names.Name(host) ? std::string() : host;
}

std::string UnnamedDialledHostText(std::string_view hubUri, const CertificateNames& names,
                                   std::string_view certificate) {
  const std::string host = UnnamedDialledHost(hubUri, names);
  if (host.empty()) return {};
  return "Devices are told to dial " + std::string(hubUri) + ", but " + std::string(certificate) + " does not name " +
         host +
         ", so a device that checks the hub's name refuses the connection. The "
         "certificate names " +
         names.ListText() + ".";
}

std::string AdapterAddressNamed(const CertificateNames& names, std::span<const NetworkAdapter> adapters) {
  for (const NetworkAdapter& adapter : adapters) {
    const std::string octets(adapter.address.begin(), adapter.address.end());
    // Compared as octets, the form in which NamesOf stores addresses. The first match in the order
    // of `adapters` wins.
    if (adapter.address[0] != 127 && std::ranges::find(names.ipAddresses, octets) != names.ipAddresses.end()) {
      return FormatIPv4Address(adapter.address);
    }
  }
  return {};
}

std::string DialledNameFix(std::string_view host, std::string_view namedAdapter) {
  // With a named adapter a change of configuration is enough; otherwise the dialled name or the
  // certificate has to change.
  if (!namedAdapter.empty()) {
    const std::string address(namedAdapter);
    return "The certificate names " + address + ", an address of this computer: set ip-address = " + address +
           " in the hub's config file (or --ip-address " + address +
           ") and restart the hub, and devices are told to dial it. Or have devices dial another name that the "
           "certificate holds.";
  }
  return "Have devices dial a name that the certificate holds, or get a certificate that names " + std::string(host) +
         ": the manual says how in section 3, \"A request with other names\".";
}
