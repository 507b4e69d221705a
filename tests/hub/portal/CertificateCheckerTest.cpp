#include "hub/portal/status/CertificateChecker.h"

#include <gtest/gtest.h>

#include "hub/certs/Pem.h"
#include "hub/certs/tools/HubRequest.h"
#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace {

using namespace std::chrono_literals;

class CertificateCheckerTest : public testing::Test {
 protected:
  CertificateCheckerTest() {
    const TestPki::Identity authority = TestPki::Authority("CA");
    const TestPki::Identity hub = TestPki::Issue(authority, "Hub");
    folder_.Write("operational-certificate.pem", hub.CertificatePem());
    folder_.Write("private-key.pem", hub.KeyPem());
    folder_.Write("issuer-certificate.pem", authority.CertificatePem());
    paths_ = CertLayout::Detect(folder_.Path(), 1);
    stage_.SetFileMap(CertStore::BuildCertFileMap(paths_));
  }

  CertificateCheck Check() { return checker_.CheckHubCertificates(paths_); }

  TemporaryFolder folder_;
  CertLayout::HubCertPaths paths_;
  CertStore::Stage stage_;
  std::chrono::steady_clock::time_point steady_;
  std::chrono::hours clockError_{0};
  CertificateChecker checker_{
      stage_, {[this] { return steady_; }, [this] { return std::chrono::system_clock::now() + clockError_; }}};
};

TEST_F(CertificateCheckerTest, KeepsAResultForTenSecondsUnlessAFileChanges) {
  EXPECT_TRUE(Check().chainOk);
  clockError_ = -48h;
  steady_ += 9s;
  EXPECT_FALSE(Check().expiries.at(0).notYetValid);
  steady_ += 1s;
  EXPECT_TRUE(Check().expiries.at(0).notYetValid);

  folder_.Write("private-key.pem", "damaged");
  EXPECT_FALSE(Check().chainOk);
  EXPECT_NE(Check().problem, "");
}

TEST_F(CertificateCheckerTest, AResultFromDuringAStagedChangeIsNotKept) {
  CertStore::StageError error{};
  ASSERT_TRUE(stage_.StageWholeFile(CertStore::kOperationalFile, "half a file", error));
  EXPECT_FALSE(Check().chainOk);
  stage_.DiscardStage();
  EXPECT_TRUE(Check().chainOk);
}

// As the steps to a request with other names leave the folder: a new key and its request, beside the certificate of
// the key before it.
TEST_F(CertificateCheckerTest, TellsANewKeyWhoseRequestWaitsFromACertificateOfAnotherKey) {
  EXPECT_FALSE(Check().certificateForAnotherKey);
  const TestPki::Identity newKey = TestPki::NewKey();
  folder_.Write("private-key.pem", newKey.KeyPem());
  steady_ += 10s;
  EXPECT_TRUE(Check().certificateForAnotherKey);
  EXPECT_FALSE(Check().requestForKey);

  std::string error;
  folder_.Write("certificate-signing-request.pem",
                CertStore::RequestPem(CertTool::MakeCsr(newKey.key.get(), "Hub", "IP:192.0.2.7", error).get()));
  paths_ = CertLayout::Detect(folder_.Path(), 1);
  EXPECT_TRUE(Check().certificateForAnotherKey && Check().requestForKey);
}

}  // namespace
