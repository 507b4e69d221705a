#include "hub/portal/status/CertificateChecker.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST_F(CertificateCheckerTest, KeepsAResultForTenSecondsUnlessAFileChangesOrAValidityBeginsOrEnds) {
  EXPECT_TRUE(Check().chainOk);
  const int32_t daysLeft = Check().expiries.at(0).daysLeft;
  clockError_ = 48h;
  steady_ += 9s;
  EXPECT_EQ(Check().expiries.at(0).daysLeft, daysLeft);
  steady_ += 1s;
  EXPECT_EQ(Check().expiries.at(0).daysLeft, daysLeft - 2);

  // The certificates were valid from yesterday, for a year: whichever way the clock passes an edge, it shows at once.
  clockError_ = -48h;
  EXPECT_TRUE(Check().expiries.at(0).notYetValid);
  EXPECT_THAT(Check().expiries.at(0).validFrom,
              testing::MatchesRegex("20[0-9][0-9]-[A-Z][a-z]{2}-[0-9]{2} [0-9:]{5} UTC"));
  clockError_ = 0h;
  EXPECT_FALSE(Check().expiries.at(0).notYetValid);
  clockError_ = 366 * 24h;
  EXPECT_LT(Check().expiries.at(0).daysLeft, 0);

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

// Copied by hand with the issuing CA first, the file holds the hub's certificate where TLS does not take it: it is
// neither another key's nor a new key's, and its names are the hub's.
TEST_F(CertificateCheckerTest, FindsTheHubsCertificateAfterTheCaBeforeIt) {
  const TestPki::Identity root = TestPki::Authority("Root");
  const TestPki::Identity issuing = TestPki::Certify(TestPki::NewKey(), &root, {.name = "Issuing", .isCa = true});
  const TestPki::Identity hub = TestPki::Issue(issuing, "Hub");
  folder_.Write("private-key.pem", hub.KeyPem());
  folder_.Write("operational-certificate.pem", issuing.CertificatePem() + hub.CertificatePem());
  folder_.Write("issuer-certificate.pem", root.CertificatePem());
  const CertificateCheck check = Check();
  EXPECT_FALSE(check.chainOk);
  EXPECT_FALSE(check.certificateForAnotherKey);
  EXPECT_EQ(check.hubCertificatePlace, 2u);
  EXPECT_EQ(check.firstInHubFile, "CN=Issuing");
  EXPECT_EQ(check.hubIssuer, "CN=Issuing");
  ASSERT_TRUE(check.hubNames);
  EXPECT_EQ(check.hubNames->commonName, "Hub");
}

// A root above an issuing CA, packed either way: the root as the issuer with the issuing CA after the hub's
// certificate, or the issuing CA alone as the issuer.
TEST_F(CertificateCheckerTest, ReadsATwoLevelCaPackedEitherWay) {
  const TestPki::Identity root = TestPki::Authority("Root");
  const TestPki::Identity issuing = TestPki::Certify(TestPki::NewKey(), &root, {.name = "Issuing", .isCa = true});
  const TestPki::Identity hub = TestPki::Issue(issuing, "Hub");
  folder_.Write("private-key.pem", hub.KeyPem());
  // OpenSSL checks each link of a device's chain against the list of the CA that issued it, up to the CA that the hub
  // trusts: with the root as the issuer both lists are read, and the root's is of a CA that the hub does not trust
  // otherwise.
  folder_.Write("issuer-crl.pem", TestPki::RevocationListPem(issuing, {}) + TestPki::RevocationListPem(root, {}));
  for (const bool rootIsIssuer : {true, false}) {
    folder_.Write("operational-certificate.pem",
                  hub.CertificatePem() + (rootIsIssuer ? issuing.CertificatePem() : std::string()));
    folder_.Write("issuer-certificate.pem", (rootIsIssuer ? root : issuing).CertificatePem());
    steady_ += 10s;
    const CertificateCheck check = Check();
    EXPECT_TRUE(check.chainOk) << check.problem;
    // The issuing CA's dates count as an issuer's, wherever it is.
    const auto issuingCa = std::ranges::find(check.expiries, "CN=Issuing", &CertificateExpiry::subject);
    ASSERT_NE(issuingCa, check.expiries.end()) << rootIsIssuer;
    EXPECT_EQ(issuingCa->name, rootIsIssuer ? "certificate of the issuing CA after the hub's (opr-hub.pem)"
                                            : "issuer certificate in slot 1");
    const auto now = std::chrono::system_clock::now();
    const std::vector<CertStore::IssuerLists>& cas = check.revocation.issuers;
    ASSERT_EQ(cas.size(), rootIsIssuer ? 2u : 1u);
    EXPECT_EQ(cas.back().issuer, "CN=Issuing");
    // Below the root, the issuing CA is let in only while the root's list is current too.
    EXPECT_EQ(cas.back().above, rootIsIssuer ? "CN=Root" : "");
    for (const CertStore::IssuerLists& ca : cas) EXPECT_EQ(ca.Verdict(now), CertStore::ListVerdict::current);
    EXPECT_EQ(check.revocation.otherIssuers,
              rootIsIssuer ? std::vector<std::string>() : std::vector<std::string>{"CN=Root"});
  }
  // Without the root's list, the issuing CA's devices are kept out by the root.
  folder_.Write("issuer-crl.pem", TestPki::RevocationListPem(issuing, {}));
  folder_.Write("operational-certificate.pem", hub.CertificatePem() + issuing.CertificatePem());
  folder_.Write("issuer-certificate.pem", root.CertificatePem());
  steady_ += 10s;
  {
    const CertificateCheck check = Check();
    ASSERT_EQ(check.revocation.issuers.size(), 2u);
    const CertStore::IssuerLists* by =
        check.revocation.KeptOutBy(check.revocation.issuers[1], std::chrono::system_clock::now());
    ASSERT_NE(by, nullptr);
    EXPECT_EQ(by->issuer, "CN=Root");
  }
  folder_.Write("operational-certificate.pem", hub.CertificatePem());
  folder_.Write("issuer-certificate.pem", issuing.CertificatePem());
  // The lists are judged once for each state of their files: a new list is judged anew.
  folder_.Write("issuer-crl.pem", TestPki::RevocationListPem(issuing, {}, -1));
  steady_ += 10s;
  const CertificateCheck check = Check();
  ASSERT_EQ(check.revocation.issuers.size(), 1u);
  EXPECT_EQ(check.revocation.issuers[0].Verdict(std::chrono::system_clock::now()), CertStore::ListVerdict::expired);
  EXPECT_EQ(check.revocation.otherIssuers, std::vector<std::string>());
}

}  // namespace
