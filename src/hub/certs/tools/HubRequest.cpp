/*
 * Produces what a CA needs to certify the hub: a P-256 key, a certificate signing request signed
 * with it, and a zip that carries the request with instructions. SubjectAltNames turns the hub's
 * URI into a text of names, which MakeCsr passes on to AddHubExtensions before it signs.
 * BuildCariRequest stands apart from that chain: it works from the request already on disk, so a
 * request must have been saved there first. Functions that take `error` set it when they refuse
 * and return false or null.
 */
#include "hub/certs/tools/HubRequest.h"

#include <openssl/err.h>

#include <algorithm>
#include <vector>

#include "common/Ipv4Text.h"
#include "common/Text.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/cari/CariZip.h"
#include "platform/FileReading.h"
#include "platform/Files.h"
#include "platform/NetworkAdapters.h"

namespace CertTool {
namespace {

constexpr size_t kMaxCommonNameCharacters = 64;  // RFC 5280, ub-common-name
constexpr int kIpv6AddressSize = 16;
constexpr char kCannotMakeRequest[] = "could not make the certificate signing request";

// A printf format: BuildCariRequest supplies the device instance for %u and the install commands
// for %s, in that order. A literal percent sign added here would have to be doubled.
constexpr char kRequestNotes[] = R"(Certificate request for a Vornholt BACnet SC Hub.

Sign cert1/device-%u/port-2/csr-hub.pem. This port is a BACnet/SC hub
(see the hub/ folder): its certificate needs extendedKeyUsage serverAuth and
clientAuth. The request also lists the subjectAltName the hub wants.

Return a CARI response: this tree plus opr-hub.pem next to the CSR and your
issuer certificate(s) in cert1/issuer/.

Then install it %s.
)";

// Frees the stack but not the extensions in it. AddHubExtensions holds each extension in a handle
// of its own, so freeing the elements here too would free them twice.
void FreeExtensionList(STACK_OF(X509_EXTENSION) * list) { sk_X509_EXTENSION_free(list); }

bool IsIpv6Address(const std::string& text) {
  const OpenSsl::Handle<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> address(a2i_IPADDRESS(text.c_str()));
  // A failed parse leaves an entry in OpenSSL's error queue, which a later failure could otherwise
  // report as its own reason.
  ERR_clear_error();
  return address && ASN1_STRING_length(address.get()) == kIpv6AddressSize;
}

// The general name for the URI's host; left empty when the URI has none.
bool HostEntry(const std::string& hubUri, std::string& entry, std::string& error) {
  constexpr std::string_view kSchemeEnd = "://";
  const size_t schemeEnd = hubUri.find(kSchemeEnd);
  const std::string rest = schemeEnd == std::string::npos ? hubUri : hubUri.substr(schemeEnd + kSchemeEnd.size());

  if (rest.starts_with('[')) {
    const size_t close = rest.find(']');
    // For "[::1]:4443", `close` is 4 and the address is "::1". Without a closing bracket the
    // address is empty, which the check below refuses.
    const std::string address = close == std::string::npos ? "" : rest.substr(1, close - 1);
    if (!IsIpv6Address(address))
      return Fail(error, Quoted(hubUri) + " does not have a valid IPv6 address in [brackets]");
    entry = "IP:" + address;
    return true;
  }

  const std::string host = rest.substr(0, rest.find_first_of(":/"));
  if (host.empty()) return true;
  // Text of digits and dots alone is taken as an IPv4 address, so a partial one such as
  // "192.168.1" is refused instead of being requested as a DNS name.
  const bool numeric = host.find_first_not_of("0123456789.") == std::string::npos;
  if (numeric && !IsDottedQuadIpv4(host)) {
    return Fail(error, Quoted(host) + " in " + Quoted(hubUri) +
                           " is not a full IPv4 address (a.b.c.d, e.g. 192.168.1.10) or a host name");
  }
  entry = (numeric ? "IP:" : "DNS:") + host;
  return true;
}

bool SetCommonName(X509_REQ* request, std::string_view name) {
  // The -1 and 0 append the name as a new entry at the end of the subject. OpenSSL enforces the
  // length limit for CN here, so a longer name has to go through CommonName first.
  return !name.empty() && X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(request), "CN", MBSTRING_UTF8,
                                                     reinterpret_cast<const unsigned char*>(name.data()),
                                                     static_cast<int>(name.size()), -1, 0) == 1;
}

// Accepts a null request, so MakeCsr can pass on the result of X509_REQ_new unchecked.
bool FillRequest(X509_REQ* request, EVP_PKEY* key, std::string_view name, const std::string& sanText,
                 std::string& error) {
  if (!request || X509_REQ_set_version(request, X509_REQ_VERSION_1) != 1) return Fail(error, kCannotMakeRequest);
  if (!SetCommonName(request, name)) {
    return Fail(error, "could not put the device name " + Quoted(name) + " in the request's subject (CN)");
  }
  if (X509_REQ_set_pubkey(request, key) != 1) {
    return Fail(error, "could not put the public key in the certificate signing request");
  }
  // Signing comes last because the signature covers the subject, the public key and the
  // extensions; a change after it would make the signature invalid. X509_REQ_sign returns the
  // signature's size, hence the test for more than 0.
  return (AddHubExtensions(request, sanText) && X509_REQ_sign(request, key, EVP_sha256()) > 0) ||
         Fail(error, kCannotMakeRequest);
}

}  // namespace

OpenSsl::KeyPtr GenerateP256Key() { return OpenSsl::KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

bool SubjectAltNames(const std::string& hubUri, std::string& sanText, std::string& error) {
  sanText.clear();
  std::string host;
  if (!HostEntry(hubUri, host, error)) return false;

  const std::string computer = ComputerHostName();
  const std::vector<std::string> names = {"DNS:localhost", "IP:127.0.0.1", computer.empty() ? "" : "DNS:" + computer,
                                          host};
  for (auto name = names.begin(); name != names.end(); ++name) {
    if (name->empty() || std::find(names.begin(), name, *name) != name) continue;
    if (!sanText.empty()) sanText += ',';
    sanText += *name;
  }
  return true;
}

bool AddHubExtensions(X509_REQ* request, const std::string& sanText) {
  X509V3_CTX context{};
  X509V3_set_ctx(&context, nullptr, nullptr, request, nullptr, 0);
  const OpenSsl::ExtensionPtr names(X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, sanText.c_str()));
  const OpenSsl::ExtensionPtr usage(X509V3_EXT_conf_nid(nullptr, &context, NID_ext_key_usage, "serverAuth,clientAuth"));
  const OpenSsl::Handle<STACK_OF(X509_EXTENSION), FreeExtensionList> list(sk_X509_EXTENSION_new_null());
  // Each push returns the new element count, or 0 on failure. X509_REQ_add_extensions encodes the
  // list into the request, so the handles may free the list and both extensions on return.
  return names && usage && list && sk_X509_EXTENSION_push(list.get(), names.get()) > 0 &&
         sk_X509_EXTENSION_push(list.get(), usage.get()) > 0 && X509_REQ_add_extensions(request, list.get()) == 1;
}

// Counts UTF-8 characters, not bytes, and cuts just before the first byte of the 65th, so no
// character is split: 70 two-byte letters come back as 64 letters in 128 bytes. The result points
// into the caller's text and must not outlive it.
std::string_view CommonName(std::string_view deviceName) {
  size_t characters = 0;
  for (size_t offset = 0; offset < deviceName.size(); ++offset) {
    // In UTF-8, bytes of the form 10xxxxxx continue a character; the others start one.
    const bool continuation = (deviceName[offset] & 0xC0) == 0x80;
    if (!continuation && ++characters > kMaxCommonNameCharacters) return deviceName.substr(0, offset);
  }
  return deviceName;
}

OpenSsl::RequestPtr MakeCsr(EVP_PKEY* key, const std::string& deviceName, const std::string& sanText,
                            std::string& error) {
  OpenSsl::RequestPtr request(X509_REQ_new());
  if (!FillRequest(request.get(), key, CommonName(deviceName), sanText, error)) return nullptr;
  return request;
}

bool BuildCariRequest(const CertLayout::HubCertPaths& paths, std::string& zip, std::string& error,
                      std::string_view hubOptions) {
  if (paths.kind != CertLayout::LayoutKind::cari || paths.portFolder.empty()) {
    return Fail(error, "the certificate folder uses an older layout - run --migrate-certs first");
  }
  if (!PathExists(paths.csr)) {
    return Fail(error, "the hub has no certificate signing request yet - run the hub once with --generate-csr");
  }
  // Parsed before it is packed, so an empty or damaged file is refused here and not first at the
  // CA.
  const std::string request = ReadWholeFile(paths.csr);
  if (!CertStore::ParseRequest(request))
    return Fail(error, Quoted(paths.csr) + " is not a certificate signing request");

  Cari::Tree tree;
  // Stored under the same relative port folder as on disk, which is the tree that the notes ask
  // the CA to return.
  Cari::AddFile(tree, CertLayout::JoinPath(paths.portFolder, Cari::FileName(paths.csr)), request);
  Cari::AddFolder(tree, CertLayout::JoinPath(paths.portFolder, CertLayout::kHubMarker));
  Cari::AddFile(tree, "cert1/request-notes.txt",
                Format(kRequestNotes, paths.deviceInstance, InstallResponseWays(hubOptions).c_str()));
  zip = Cari::WriteZip(tree);
  return true;
}

}  // namespace CertTool
