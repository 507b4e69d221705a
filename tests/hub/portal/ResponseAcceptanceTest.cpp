/*
 * Feeds zipped CA responses to AcceptResponse against a hub folder on disk and checks the verdict:
 * whether the response installs, how many connected devices would lose trust, and the exact
 * warning or error. The fixture writes the hub's key, its certificate and two issuer files;
 * Response then builds a zip for the same key from the CA under test, beside the CA that is kept.
 * Several calls in one test share the folder, so their expectations hold only while AcceptResponse
 * leaves the installed files as they are.
 */
#include "hub/portal/setup/ResponseAcceptance.h"

#include <gmock/gmock.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>

#include "hub/certs/cari/CariZip.h"
#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace CertPortal {
namespace {

using testing::HasSubstr;

// Creates the parent folders first: an ofstream makes none, and would fail here without a word,
// since its state is not looked at.
void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A hub that trusts two CAs, its certificate from the first.
class ResponseAcceptanceTest : public testing::Test {
 protected:
  ResponseAcceptanceTest() {
    WriteFile(paths_.key, key_.KeyPem());
    WriteFile(paths_.opr, TestPki::Certify(key_, &oldCa_, {}).CertificatePem());
    WriteFile(paths_.issuer1, oldCa_.CertificatePem());
    WriteFile(paths_.issuer2, keptCa_.CertificatePem());
  }

  // Certifies the hub's existing key, so the certificate fits the key on disk whichever CA is
  // given, and a verdict turns on the issuers alone. The folder device-7 matches the 7 given to
  // DefaultCariPaths.
  std::string Response(const TestPki::Identity& ca) const {
    return Cari::WriteZip({{{"cert1/device-7/port-2/opr-hub.pem", TestPki::Certify(key_, &ca, {}).CertificatePem()},
                            {"cert1/issuer/iss-1.pem", ca.CertificatePem()},
                            {"cert1/issuer/iss-2.pem", keptCa_.CertificatePem()}},
                           {"cert1"}});
  }

  // Must stay above paths_, which is initialised from its path: members are set up in the order of
  // declaration.
  TemporaryFolder root_;
  CertLayout::HubCertPaths paths_ = CertLayout::DefaultCariPaths(root_.Path(), 7);
  TestPki::Identity key_ = TestPki::NewKey();
  TestPki::Identity oldCa_ = TestPki::Authority("Old CA");
  TestPki::Identity keptCa_ = TestPki::Authority("Kept CA");
  // Two of the three names are Old CA once case and spacing are folded, so dropping that CA
  // refuses 2 of 3.
  AcceptanceHooks hooks_{.checkResponse = {}, .connectedIssuers = [] {
                           return std::vector<std::string>{NameDer("Old CA"), NameDer("Kept CA"), NameDer("old  ca")};
                         }};

  // A device's issuer as the transport records it. Names are compared as chains are built: "old  ca" is "Old CA".
  static std::string NameDer(const char* commonName) {
    const OpenSsl::NamePtr name(X509_NAME_new());
    X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                               -1, 0);
    // A null pointer makes i2d_X509_NAME allocate the buffer, which is why it is freed with
    // OPENSSL_free once its octets are copied.
    unsigned char* der = nullptr;
    const int length = i2d_X509_NAME(name.get(), &der);
    std::string octets(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return octets;
  }
};

TEST_F(ResponseAcceptanceTest, NamesTheDroppedIssuerAndCountsOnlyItsDevices) {
  const ResponseVerdict verdict = AcceptResponse(paths_, Response(TestPki::Authority("New CA")), hooks_);
  EXPECT_TRUE(verdict.Installs());
  EXPECT_EQ(verdict.devicesRefused, 2U);
  EXPECT_THAT(verdict.warning, HasSubstr("replaces the trusted issuer \"CN = Old CA\" with \"CN = New CA\" and "
                                         "\"CN = Kept CA\": 2 of the 3 connected devices hold certificates from "
                                         "\"CN = Old CA\" and will be refused until they get certificates from "
                                         "\"CN = New CA\" or \"CN = Kept CA\""));

  EXPECT_EQ(AcceptResponse(paths_, Response(oldCa_), hooks_).warning, "");

  // With none of its devices connected, the warning still says who will be refused, and counts nobody.
  hooks_.connectedIssuers = [] { return std::vector<std::string>{}; };
  EXPECT_THAT(AcceptResponse(paths_, Response(TestPki::Authority("New CA")), hooks_).warning,
              HasSubstr("no device is connected now, but any device with a certificate from \"CN = Old CA\" will be "
                        "refused until it gets one from \"CN = New CA\""));
}

// Trusting an issuing CA where its root was trusted keeps the issuing CA's devices; the root's own are refused.
TEST_F(ResponseAcceptanceTest, NarrowingFromARootToItsIssuingCaSaysWhoseDevicesStay) {
  TestPki::Identity issuing = TestPki::NewKey();
  issuing = TestPki::Certify(issuing, &oldCa_, {.name = "Issuing CA", .isCa = true, .validToDay = 3650});
  const ResponseVerdict verdict = AcceptResponse(paths_, Response(issuing), hooks_);
  EXPECT_EQ(verdict.devicesRefused, 2U);
  EXPECT_THAT(verdict.warning, HasSubstr("replaces the trusted issuer \"CN = Old CA\" with \"CN = Issuing CA\" and "
                                         "\"CN = Kept CA\" (\"CN = Old CA\" signed \"CN = Issuing CA\", whose "
                                         "devices stay trusted): 2 of the 3 connected devices hold certificates from "
                                         "\"CN = Old CA\""));
}

// Comparing names alone would see no change here. The new authority has its own key, so
// certificates signed with the old key no longer verify, and both devices of the old one count as
// refused.
TEST_F(ResponseAcceptanceTest, ACaOfTheSameNameWithAnotherKeyIsANewIssuer) {
  const ResponseVerdict verdict = AcceptResponse(paths_, Response(TestPki::Authority("Old CA")), hooks_);
  EXPECT_EQ(verdict.devicesRefused, 2U);
  EXPECT_THAT(verdict.warning, HasSubstr("replaces the trusted issuer \"CN = Old CA\" with \"CN = Old CA\""));

  // The same CA's certificate renewed for its key keeps its devices.
  TestPki::Options renewal{.name = "Old CA", .isCa = true, .validToDay = 3650};
  const std::string renewed = TestPki::Certify(oldCa_, nullptr, renewal).CertificatePem();
  // Built by hand, since Response would put the certificate that oldCa_ already has into slot 1
  // instead of the renewed one.
  const std::string zip =
      Cari::WriteZip({{{"cert1/device-7/port-2/opr-hub.pem", TestPki::Certify(key_, &oldCa_, {}).CertificatePem()},
                       {"cert1/issuer/iss-1.pem", renewed},
                       {"cert1/issuer/iss-2.pem", keptCa_.CertificatePem()}},
                      {"cert1"}});
  EXPECT_EQ(AcceptResponse(paths_, zip, hooks_).warning, "");
}

TEST_F(ResponseAcceptanceTest, RefusesAsTheInstallWould) {
  // A copy, so that hooks_ still has no objection for the empty file below.
  AcceptanceHooks waiting = hooks_;
  waiting.checkResponse = [](const CertTool::ResponseFiles&, std::string& message) {
    message = "a change made over BACnet is waiting";
    return 409;
  };
  // This response raises no warning with hooks_, so the refusal can come from checkResponse alone.
  const ResponseVerdict staged = AcceptResponse(paths_, Response(oldCa_), waiting);
  EXPECT_EQ(staged.ErrorText(/*preview=*/true),
            "the certificate would not be installed: a change made over BACnet is "
            "waiting");
  EXPECT_EQ(staged.fix, "Nothing was changed. Fix the problem above and try again.");

  // Zero octets are no zip archive, which zipRefused tells apart from a refusal by the hook.
  const ResponseVerdict empty = AcceptResponse(paths_, "", hooks_);
  EXPECT_TRUE(empty.zipRefused);
  EXPECT_THAT(empty.ErrorText(/*preview=*/false), testing::StartsWith("this file can't be installed: "));
}

}  // namespace
}  // namespace CertPortal
