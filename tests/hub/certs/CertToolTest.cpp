#include <gmock/gmock.h>

#include <filesystem>

#include "CertFolder.h"
#include "hub/certs/Pem.h"
#include "hub/certs/cari/CariZip.h"
#include "hub/certs/tools/CariResponse.h"
#include "hub/certs/tools/HubRequest.h"

namespace CertTool {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

constexpr char kCertificate[] = "cert1/device-7/port-2/opr-hub.pem";
constexpr char kIssuer1[] = "cert1/issuer/iss-1.pem";
constexpr char kIssuer2[] = "cert1/issuer/iss-2.pem";

// A PKCS#7 bundle of no certificates, as openssl crl2pkcs7 -nocrl makes it.
constexpr char kEmptyBundle[] =
    "-----BEGIN PKCS7-----\nMCMGCSqGSIb3DQEHAqAWMBQCAQExADALBgkqhkiG9w0BBwExAA==\n-----END PKCS7-----\n";

class ResponseCheckTest : public testing::Test, protected CertFolder {
 protected:
  using Entries = std::map<std::string, std::string>;

  // Empty when the response passes.
  std::string Refusal(const Entries& entries) {
    std::string error;
    return CheckResponse(paths, Cari::WriteZip({entries, {"cert1"}}), files_, error) ? "" : error;
  }

  ResponseFiles files_;
};

TEST_F(ResponseCheckTest, NamesTheFirstProblem) {
  const std::string other = TestCa("Other CA").Pem();
  const std::pair<Entries, const char*> cases[] = {
      {{{kIssuer1, ca.Pem()}}, "the zip has no certificate (no opr-*.pem)"},
      // Packed from the folder that holds cert1/, and from inside cert1/.
      {{{std::string("resp/") + kCertificate, certificate}, {std::string("resp/") + kIssuer1, ca.Pem()}},
       "the zip is packed one folder off: its cert1/ folder is inside \"resp/\", where it belongs at the top of the "
       "zip. Unpack it, and in the folder \"resp\" that holds cert1/, run python3 -m zipfile -c response.zip cert1"},
      // As a Mac packs it, with a copy of the folders under __MACOSX/ that comes first.
      {{{std::string("resp/") + kCertificate, certificate}, {"__MACOSX/resp/cert1/issuer/._iss-1.pem", "AppleDouble"}},
       "the zip is packed one folder off: its cert1/ folder is inside \"resp/\""},
      {{{std::string(kCertificate).substr(6), certificate}, {std::string(kIssuer1).substr(6), ca.Pem()}},
       "the zip is packed one folder off: it holds what goes inside cert1/ (issuer/, device-<n>/) without that folder. "
       "Unpack it into a folder named cert1"},
      {{{kCertificate, ca.Issue(TestKey())}, {"opr-x", "junk"}}, "none of the 2 certificate(s) in the zip is for"},
      // A CA's PKCS#7 bundle of the hub's certificate and its own is for this hub all the same.
      {{{kCertificate, kEmptyBundle}, {kIssuer1, ca.Pem()}},
       "\"cert1/device-7/port-2/opr-hub.pem\" in the zip holds a \"PKCS7\" PEM block (only CERTIFICATE is allowed "
       "here) - take its certificates out with \"openssl pkcs7 -print_certs -in file.p7b | sed -n "
       "'/-----BEGIN/,/-----END/p' > file.pem\", and put "
       "them back in its place"},
      // A request signed twice, or its certificate copied twice: both are the hub's, and nothing is to be signed.
      {{{kCertificate, certificate + ca.Issue(key, {.validToDay = 400})}, {kIssuer1, ca.Pem()}},
       "\"cert1/device-7/port-2/opr-hub.pem\" holds two certificates for this hub's key, \"CN=Test Hub\", one valid "
       "from "},
      {{{kCertificate, certificate + certificate}, {kIssuer1, ca.Pem()}},
       "\"cert1/device-7/port-2/opr-hub.pem\" holds two certificates for this hub's key, and they are one and the "
       "same"},
      {{{kCertificate, ca.Issue(key, {.validFromDay = -2, .validToDay = -1})}},
       "the hub's certificate in the zip expired on 2"},
      // The CA that the zip lacks is named: the hub's certificate's issuer, or that of the last CA after it.
      {{{kCertificate, certificate}, {"cert1/issuer/notes.txt", ""}},
       "the zip has no issuer certificate (cert1/issuer/iss-*.pem): the hub's certificate is issued by \"CN=Test CA\""},
      {{{kCertificate, certificate + ca.Pem()}},
       "the zip has no issuer certificate (cert1/issuer/iss-*.pem): the last CA certificate after the hub's in "
       "\"cert1/device-7/port-2/opr-hub.pem\", \"CN=Test CA\", is issued by \"CN=Test CA\""},
      {{{kCertificate, certificate}, {kIssuer1, ca.Pem()}, {kIssuer2, "junk"}},
       "\"cert1/issuer/iss-2.pem\" in the zip is not a certificate"},
      // A CA's chain as a PKCS#7 bundle holds the certificates that belong there.
      {{{kCertificate, certificate}, {kIssuer1, kEmptyBundle}},
       "\"cert1/issuer/iss-1.pem\" in the zip is not a certificate: it is a PKCS#7 (.p7b) bundle - take its "
       "certificates out with \"openssl pkcs7 -print_certs -in file.p7b | sed -n '/-----BEGIN/,/-----END/p' > "
       "file.pem\", and put them back in its "
       "place"},
      {{{kCertificate, certificate}, {kIssuer1, ca.Pem()}, {kIssuer2, DemoCa().Pem()}},
       "refused: the zip's issuer certificate is not safe to trust - it is a PUBLIC demo"},
      {{{kCertificate, certificate}, {kIssuer1, ca.Pem()}, {kIssuer2, ca.Issue(TestKey(), {.name = "Device 9"})}},
       "\"cert1/issuer/iss-2.pem\" in the zip: \"CN=Device 9\" is not a CA certificate"},
      {{{kCertificate, certificate}, {kIssuer1, TestCa("Test CA").Pem()}},
       "no issuer certificate in the zip signed the hub's certificate (issued by \"CN=Test CA\")"},
      {{{kCertificate, certificate}, {kIssuer1, ca.Pem()}, {kIssuer2, other}, {"cert1/issuer/iss-3.pem", other}},
       "the zip has 3 issuer certificates"},
  };
  for (const auto& [entries, reason] : cases) EXPECT_THAT(Refusal(entries), StartsWith(reason));
}

// A root as the issuer, with the chain after the hub's certificate one CA short of it: the missing CA goes into the
// chain, not in the root's place.
TEST_F(ResponseCheckTest, SendsAMissingMiddleCaToTheChainAndKeepsTheRoot) {
  const TestCa root("Root CA");
  const TestCa policy("Policy CA", &root);
  const TestCa issuing("Issuing CA", &policy);
  const std::string refusal =
      Refusal({{kCertificate, issuing.Issue(key, {.name = "Hub"}) + issuing.Pem()}, {kIssuer1, root.Pem()}});
  EXPECT_THAT(refusal,
              StartsWith("no issuer certificate in the zip signed the last CA certificate after the hub's in"));
  EXPECT_THAT(refusal, HasSubstr("\"CN=Issuing CA\" (issued by \"CN=Policy CA\")"));
  EXPECT_THAT(ResponseRefusalFix(refusal), HasSubstr("where it is a CA below the root, after the last one in the hub's "
                                                     "certificate file, with the root as cert1/issuer/iss-1.pem"));
}

TEST_F(ResponseCheckTest, PrefersTheExpectedEntryButFindsTheCertificateAnywhere) {
  Entries entries = {{"cert1/device-1/port-1/opr-a.pem", ca.Issue(TestKey())},
                     {"cert1/device-1/port-1/opr-b.pem", ca.Issue(key, {.name = "B\xC3\xBCro"})},
                     {kIssuer1, ca.Pem()}};
  ASSERT_EQ(Refusal(entries), "");
  EXPECT_EQ(files_.zipName, "cert1/device-1/port-1/opr-b.pem");
  EXPECT_EQ(files_.subject, "CN=B\xC3\xBCro");

  entries[kCertificate] = certificate;
  ASSERT_EQ(Refusal(entries), "");
  EXPECT_EQ(files_.certificatePem, certificate);
  EXPECT_THAT(files_.issuerPems, testing::ElementsAre(ca.Pem()));

  // A CA that puts its own certificate before the hub's made the response for this hub all the same: TLS sends the
  // first one of the file as the hub's, so that one goes first.
  const TestCa root("Root CA");
  const TestCa issuing("Issuing CA", &root);
  const std::string hub = issuing.Issue(key, {.name = "Hub"});
  ASSERT_EQ(Refusal({{kCertificate, issuing.Pem() + hub}, {kIssuer1, root.Pem()}}), "");
  EXPECT_EQ(files_.certificatePem, hub + issuing.Pem());
  EXPECT_EQ(files_.subject, "CN=Hub");

  // A chain of three levels listed from the top down is kept as TLS sends it, each CA after the one that it signed.
  const TestCa lower("Lower CA", &issuing);
  const std::string below = lower.Issue(key, {.name = "Hub"});
  ASSERT_EQ(Refusal({{kCertificate, below + issuing.Pem() + lower.Pem()}, {kIssuer1, root.Pem()}}), "");
  EXPECT_EQ(files_.certificatePem, below + lower.Pem() + issuing.Pem());
}

TEST_F(ResponseCheckTest, MatchesThePendingKeyTooAndTheRequestOnlyWithoutAnyKey) {
  const TestKey another;
  const Entries entries = {{kCertificate, ca.Issue(another)}, {kIssuer1, ca.Pem()}};
  Write(paths.csr, RequestPemFor(another));
  EXPECT_THAT(Refusal(entries), StartsWith("none of the 1"));
  Write(paths.pendingKey, another.Pem());
  EXPECT_EQ(Refusal(entries), "");

  Write(paths.key, "damaged");
  Write(paths.pendingKey, another.Pem("unknown password"));
  EXPECT_EQ(Refusal(entries), "");
  Write(paths.csr, "damaged");
  EXPECT_THAT(Refusal(entries), StartsWith("could not read the hub's certificate signing request"));
  std::filesystem::remove(paths.csr);
  EXPECT_THAT(Refusal(entries), EndsWith("run --generate-csr first"));
}

// A certificate dropped without its zip is recognised as the hub's by the same keys that the response check takes.
TEST_F(ResponseCheckTest, TellsWhichOfTheHubsKeysACertificateIsFor) {
  const auto keyOf = [this](const std::string& pem) {
    const char* which = HubKeyOf(paths, CertStore::ParseCertificate(pem).get());
    return std::string(which ? which : "none");
  };
  const TestKey pending;
  Write(paths.pendingKey, pending.Pem());
  Write(paths.csr, RequestPemFor(pending));
  EXPECT_EQ(keyOf(certificate), "current");
  EXPECT_EQ(keyOf(ca.Issue(pending)), "pending");
  EXPECT_EQ(keyOf(ca.Issue(TestKey())), "none");
  EXPECT_EQ(keyOf(ca.Pem()), "none");

  // Keys that stay locked leave the request.
  Write(paths.key, key.Pem("unknown password"));
  Write(paths.pendingKey, pending.Pem("unknown password"));
  EXPECT_EQ(keyOf(ca.Issue(pending)), "request");
  EXPECT_EQ(keyOf(certificate), "none");
}

TEST(HubRequest, TheHubUriAddsItsHostToTheNamesOnce) {
  std::string own;
  std::string error;
  ASSERT_TRUE(SubjectAltNames("", own, error));
  EXPECT_THAT(own, StartsWith("DNS:localhost,IP:127.0.0.1"));

  const std::pair<const char*, const char*> accepted[] = {
      {"wss://hubhost:4443/path", ",DNS:hubhost"}, {"hubhost/x", ",DNS:hubhost"}, {"wss://10.0.0.1", ",IP:10.0.0.1"},
      {"wss://[fe80::1]:4443/", ",IP:fe80::1"},    {"wss://localhost:4443/", ""}, {"wss://127.0.0.1:4443/", ""}};
  std::string names;
  for (const auto& [uri, added] : accepted) {
    EXPECT_TRUE(SubjectAltNames(uri, names, error)) << uri;
    EXPECT_EQ(names, own + added);
  }

  const std::pair<const char*, const char*> refused[] = {{"wss://10.1:4443/", "is not a full IPv4 address"},
                                                         {"wss://[192.168.1.1]:4443/", "[brackets]"},
                                                         {"wss://[::1:4443/", "[brackets]"}};
  for (const auto& [uri, reason] : refused) {
    EXPECT_FALSE(SubjectAltNames(uri, names, error)) << uri;
    EXPECT_THAT(error, HasSubstr(reason));
  }
}

}  // namespace
}  // namespace CertTool
