#include "hub/portal/setup/ResponseAcceptance.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "hub/certs/cari/CariZip.h"
#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace CertPortal {
namespace {

using testing::HasSubstr;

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

  std::string Response(const TestPki::Identity& ca) const {
    return Cari::WriteZip({{{"cert1/device-7/port-2/opr-hub.pem", TestPki::Certify(key_, &ca, {}).CertificatePem()},
                            {"cert1/issuer/iss-1.pem", ca.CertificatePem()},
                            {"cert1/issuer/iss-2.pem", keptCa_.CertificatePem()}},
                           {"cert1"}});
  }

  TemporaryFolder root_;
  CertLayout::HubCertPaths paths_ = CertLayout::DefaultCariPaths(root_.Path(), 7);
  TestPki::Identity key_ = TestPki::NewKey();
  TestPki::Identity oldCa_ = TestPki::Authority("Old CA");
  TestPki::Identity keptCa_ = TestPki::Authority("Kept CA");
  AcceptanceHooks hooks_{.checkResponse = {}, .connectedIssuers = [] {
                           return std::vector<std::string>{"CN = Old CA", "CN = Kept CA", "CN = Old CA"};
                         }};
};

TEST_F(ResponseAcceptanceTest, NamesTheDroppedIssuerAndCountsOnlyItsDevices) {
  const ResponseVerdict verdict = AcceptResponse(paths_, Response(TestPki::Authority("New CA")), hooks_);
  EXPECT_TRUE(verdict.Installs());
  EXPECT_EQ(verdict.devicesRefused, 2U);
  EXPECT_THAT(verdict.warning, HasSubstr("replaces the trusted issuer \"CN = Old CA\" with \"CN = New CA\" and "
                                         "\"CN = Kept CA\": 2 of the 3 connected devices hold certificates from "
                                         "\"CN = Old CA\""));

  EXPECT_EQ(AcceptResponse(paths_, Response(oldCa_), hooks_).warning, "");
}

TEST_F(ResponseAcceptanceTest, RefusesAsTheInstallWould) {
  AcceptanceHooks waiting = hooks_;
  waiting.checkResponse = [](const CertTool::ResponseFiles&, std::string& message) {
    message = "a change made over BACnet is waiting";
    return 409;
  };
  const ResponseVerdict staged = AcceptResponse(paths_, Response(oldCa_), waiting);
  EXPECT_EQ(staged.ErrorText(/*preview=*/true),
            "the certificate would not be installed: a change made over BACnet is "
            "waiting");
  EXPECT_EQ(staged.fix, "Nothing was changed. Fix the problem above and try again.");

  const ResponseVerdict empty = AcceptResponse(paths_, "", hooks_);
  EXPECT_TRUE(empty.zipRefused);
  EXPECT_THAT(empty.ErrorText(/*preview=*/false), testing::StartsWith("this file can't be installed: "));
}

}  // namespace
}  // namespace CertPortal
