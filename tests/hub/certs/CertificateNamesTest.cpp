/*
 * Issues throwaway certificates with chosen names and checks which hosts CertificateNames accepts
 * for them and how it lists them. NamesFor makes the certificate and reads its names back, so each
 * case is a row of plain strings.
 */
#include "hub/certs/CertificateNames.h"

#include <gmock/gmock.h>

#include "hub/support/TestPki.h"

namespace {

// A null subjectAltName leaves the extension out, which is not the same as one without usable
// entries: only without it does the common name count.
CertificateNames NamesFor(const char* commonName, const char* subjectAltName) {
  const TestPki::Identity key = TestPki::NewKey();
  return NamesOf(
      TestPki::Certify(key, nullptr, {.name = commonName, .subjectAltName = subjectAltName}).certificate.get());
}

// As a TLS client matches the address it dialled: an address only against IP entries, a name against DNS entries,
// and the common name only when the certificate has no subjectAltName at all.
TEST(CertificateNames, NameTheAddressesThatAClientWouldAccept) {
  // Names compare without regard to case or a final dot, and a wildcard stands for exactly one
  // label: *.example.com covers hub.example.com, but neither a.hub.example.com nor example.com.
  const struct {
    const char* commonName;
    const char* subjectAltName;
    const char* host;
    bool named;
  } cases[] = {
      {"hub", "IP:192.0.2.7", "192.0.2.7", true},
      {"hub", "IP:192.0.2.7", "192.0.2.8", false},
      {"192.0.2.7", nullptr, "192.0.2.7", false},
      {"hub", "IP:2001:db8::1", "[2001:db8::1]", true},
      {"hub", "IP:2001:db8::1", "[2001:db8::2]", false},
      {"hub", "DNS:Hub.Example.com", "hub.example.COM.", true},
      {"hub", "DNS:hub.example.com", "192.0.2.7", false},
      {"hub", "DNS:*.example.com", "hub.example.com", true},
      {"hub", "DNS:*.example.com", "a.hub.example.com", false},
      {"hub", "DNS:*.example.com", "example.com", false},
      {"hub.example.com", nullptr, "hub.example.com", true},
      {"hub.example.com", "IP:192.0.2.7", "hub.example.com", false},
      {"hub.example.com", "IP:192.0.2.7", "hub.example.co", false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.subjectAltName ? test.subjectAltName : "CN=") + test.commonName + " " + test.host);
    EXPECT_EQ(NamesFor(test.commonName, test.subjectAltName).Name(test.host), test.named);
  }
}

TEST(CertificateNames, ListWhatAClientCouldDial) {
  // The e-mail entry is left out, as it is no address to dial, and the IPv6 address is written
  // without the "::" shorthand.
  EXPECT_EQ(NamesFor("hub", "DNS:hub.example.com,IP:192.0.2.7,IP:2001:db8::1,email:a@example.com").ListText(),
            "\"hub.example.com\", 192.0.2.7, 2001:db8:0:0:0:0:0:1");
  EXPECT_EQ(NamesFor("hub", "email:a@example.com").ListText(), "no DNS name and no IP address");
  EXPECT_EQ(NamesFor("hub", nullptr).ListText(), "only its common name \"hub\" (it has no subjectAltName)");
}

}  // namespace
