// The inspector's answers to the web page. Its checks are tested through --inspect, in e2e/test_inspect.py.

#include <gmock/gmock.h>
#include <openssl/err.h>

#include "hub/certs/Pem.h"
#include "hub/certs/cari/CariZip.h"
#include "hub/certs/inspect/CertInspect.h"
#include "hub/certs/inspect/CrossChecks.h"
#include "hub/certs/inspect/Recognition.h"
#include "hub/certs/inspect/Report.h"
#include "hub/certs/tools/HubRequest.h"
#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace {

using CertInspect::InspectInstalledFile;
using CertInspect::InspectUploadJson;
using testing::HasSubstr;
using testing::StartsWith;

// Makes a self-signed certificate that is wrong for a hub in two ways: it allows clientAuth alone
// and it is not valid yet. Each call generates a new key, so two calls give certificates for
// different keys, which the tests on duplicate blocks rely on.
std::string ClientOnlyCertificate() {
  const OpenSsl::KeyPtr key = CertTool::GenerateP256Key();
  const OpenSsl::X509Ptr certificate(X509_new());
  const OpenSsl::ExtensionPtr usage(X509V3_EXT_conf_nid(nullptr, nullptr, NID_ext_key_usage, "clientAuth"));
  X509_set_version(certificate.get(), X509_VERSION_3);
  // The offsets are seconds from now: validity starts in one hour and ends in two, so the
  // certificate is still in the future whenever the test runs.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7200);
  X509_set_pubkey(certificate.get(), key.get());
  X509_add_ext(certificate.get(), usage.get(), -1);
  // Signing comes last because the signature covers the fields set above; changing one afterwards
  // would invalidate it.
  X509_sign(certificate.get(), key.get(), EVP_sha256());
  return CertStore::CertificatePem(certificate.get());
}

class InspectJson : public testing::Test {
 protected:
  // Must stay above paths_: members are initialised in the order they are declared, and paths_ is
  // worked out from this folder's path.
  TemporaryFolder folder_;
  const CertLayout::HubCertPaths paths_ = CertLayout::Detect(folder_.Path(), 1);
};

TEST_F(InspectJson, DescribesAnUpload) {
  EXPECT_THAT(InspectUploadJson("", "f", paths_), StartsWith(R"({"detected":"nothing",)"));
  // Pins the whole answer. A block of unknown type gives a check of status "info", which does not
  // count against the file, so the summary still says that all checks passed.
  EXPECT_EQ(InspectUploadJson("-----BEGIN X-----\nAAAA\n-----END X-----\n", "", paths_),
            R"({"detected":"an unrecognised file","summary":"All checks passed.","items":[{"kind":"unknown",)"
            R"("label":"the file","fields":[{"name":"PEM block","value":"X"}],"checks":[{"name":"Recognised",)"
            R"("status":"info","detail":"a \"X\" block - not a certificate, CSR, key or CRL","fix":""}]}]})");
  // OpenSSL keeps a queue of errors per thread. Failed attempts to parse the upload must not leave
  // entries there, or a later OpenSSL call could seem to have failed for their reason.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(InspectJson, SummarisesAZip) {
  Cari::Tree tree;
  // One file is added, yet the listing also shows its parent folders. With no device folder under
  // cert1/ the zip is still recognised as a response, but reported as not valid.
  Cari::AddFile(tree, "cert1/issuer/iss-1.pem", "abc");
  const std::string zip = Cari::WriteZip(tree);
  EXPECT_THAT(
      InspectUploadJson(zip, "f", paths_),
      StartsWith(R"j({"cari":{"valid":false,"response":true,"csrCount":0,)j"
                 R"j("files":["cert1/","cert1/issuer/","cert1/issuer/iss-1.pem (3 bytes)"],)j"
                 R"j("problems":["cert1/: there is no device-<instance> folder"]},"detected":"a CARI response)j"));
  // A zip keeps its directory at the end, so the first 40 bytes still look like a zip but cannot
  // be listed. The "cari" object is then empty.
  EXPECT_THAT(InspectUploadJson(zip.substr(0, 40), "f", paths_),
              StartsWith(R"({"cari":{},"detected":"a zip file that)"));
}

TEST_F(InspectJson, CutsAnEndlessNote) {
  Cari::Tree tree;
  // 1 << 20 is 1,048,576 characters of note, while the whole report must stay below 70,000, so the
  // note has to be cut before it goes into the answer.
  Cari::AddFile(tree, "cert1/errors.txt", std::string(1 << 20, 'x'));
  EXPECT_LT(InspectUploadJson(Cari::WriteZip(tree), "f", paths_).size(), 70'000u);
}

TEST_F(InspectJson, FailsAFileThatTakesTooLong) {
  // Serves as the clock given to Findings. It is static so that the lambda can read it without a
  // capture, and it moves only when the test adds to it, so no real time has to pass.
  static std::chrono::microseconds used;
  CertInspect::Findings findings([] { return used; });
  CertInspect::InspectBytes(findings, ClientOnlyCertificate(), "in time");
  // Three seconds go by between the two files, which exceeds the time allowed. The first file
  // keeps its findings; the second and the cross-checks after it add none, and one failed
  // "Inspected in full" row says so.
  used += std::chrono::seconds(3);
  CertInspect::InspectBytes(findings, ClientOnlyCertificate(), "too late");
  CertInspect::CrossCheckItems(findings, CertInspect::HubTrust(paths_), /*asHub=*/false);

  const std::string report = CertInspect::ItemsToText(findings.Finish("f"));
  EXPECT_THAT(report, testing::AllOf(HasSubstr("in time"), HasSubstr("[FAIL] Inspected in full")));
  EXPECT_THAT(report, testing::Not(testing::AnyOf(HasSubstr("too late"), HasSubstr("Signed by"))));
}

TEST_F(InspectJson, JudgesAnInstalledFileByItsRole) {
  const std::string path = folder_.Write("installed.pem", ClientOnlyCertificate());
  // As the hub's own certificate it fails on usage, since serverAuth is missing, and separately on
  // its start date. The advice must blame the date the CA chose and not mention a clock.
  EXPECT_THAT(InspectInstalledFile(path, "hub", true, paths_),
              testing::AllOf(HasSubstr(R"("status":"fail","detail":"serverAuth NO, clientAuth yes")"),
                             HasSubstr(R"("status":"fail","detail":"not valid until )"),
                             // By a clock that looks right, the CA dated it ahead.
                             HasSubstr(R"(,"fix":"Its CA dated it ahead: it serves from that date on. Wait until )"
                                       R"(then, or have the CA sign it again, dated from today, from the hub's same )"),
                             testing::Not(HasSubstr("clock"))));
  // The same file judged as a device's passes the usage check, because clientAuth is enough there.
  EXPECT_THAT(InspectInstalledFile(path, "device", false, paths_),
              HasSubstr(R"("status":"pass","detail":"clientAuth yes")"));
  // The hub's file with its certificate twice, as when the CA signed its request twice: keep one, sign nothing.
  const std::string twice = folder_.Write("twice.pem", ClientOnlyCertificate() + ClientOnlyCertificate());
  EXPECT_THAT(InspectInstalledFile(twice, "hub", true, paths_), testing::Not(HasSubstr("hub's key")));
  // One certificate repeated gives two blocks for the same key, which draws the warning. The file
  // above joined two separate calls, hence two keys, and draws none.
  const std::string copied = ClientOnlyCertificate();
  const std::string copies = folder_.Write("copies.pem", copied + copied);
  EXPECT_THAT(InspectInstalledFile(copies, "hub", true, paths_),
              HasSubstr(R"({"name":"One certificate for the hub's key","status":"warn","detail":"it is a copy of )"
                        R"(hub (block 1: CERTIFICATE), this hub's certificate","fix":"Keep one of them in the file)"));
  EXPECT_THAT(InspectInstalledFile(copies, "device", false, paths_), testing::Not(HasSubstr("hub's key")));
  // A missing issuer slot beside one that holds a CA is the other's to fill, by a copy: nothing needs signing.
  CertLayout::HubCertPaths slots = paths_;
  // Nothing exists at this path and the other slot is an empty file, so at first no CA is
  // installed at all and the missing slot is a failure.
  slots.issuer1 = folder_.Path() + "/iss-1.pem";
  slots.issuer2 = folder_.Write("iss-2.pem", "");
  EXPECT_THAT(InspectInstalledFile(slots.issuer1, "iss-1", false, slots), HasSubstr(R"("status":"fail")"));
  const TestPki::Identity ca = TestPki::Certify(TestPki::NewKey(), nullptr, {.name = "Site CA", .isCa = true});
  // Fills the file that slots.issuer2 already points to. The same question about issuer1 now gives
  // a warning with a cp command from the filled slot to the missing one.
  folder_.Write("iss-2.pem", ca.CertificatePem());
  EXPECT_THAT(InspectInstalledFile(slots.issuer1, "iss-1", false, slots),
              testing::AllOf(HasSubstr(R"("status":"warn","detail":"\")" + slots.issuer1 +
                                       R"(\" is missing or empty; )"
                                       R"(the hub trusts the CA in iss-2.pem alone","fix":"Where the site has one CA, )"
                                       R"(both issuer slots hold it: cp )" +
                                       slots.issuer2 + " " + slots.issuer1),
                             testing::Not(HasSubstr("generate-csr"))));
  // An empty file is reported as missing, just like one that does not exist. The last argument is
  // repeated in each suggested command, so that the commands work on the folder this hub uses.
  const std::string missing =
      InspectInstalledFile(folder_.Write("empty.pem", ""), "hub", true, paths_, "--sc-cert-dir /h");
  EXPECT_THAT(
      missing,
      StartsWith(R"([{"kind":"missing","label":"hub","fields":[],"checks":[{"name":"Present","status":"fail")"));
  EXPECT_THAT(missing, HasSubstr("Run Vornholt-BACnet-SC-Hub --sc-cert-dir /h --generate-csr, have your Certificate "
                                 "Authority sign the request, then install its response on the hub's web page (Hub "
                                 "certificate, step 4), which needs no restart, or with Vornholt-BACnet-SC-Hub "
                                 "--sc-cert-dir /h --import-cari <response.zip> and then restart the hub."));
}

// No row promises what another row of the same certificate refutes.
TEST_F(InspectJson, AnInstalledIssuerIsSaidToBeTrustedOnlyWhileItCanBe) {
  const TestPki::Identity key = TestPki::NewKey();
  // Installs a CA certificate in the hub's issuer slot and returns its inspection. Both calls use
  // the same key and name, so the end date, given in days from today, is the one thing that
  // differs: 365 is valid, -1 ran out yesterday.
  const auto issuerChecks = [&](int validToDay) {
    const TestPki::Identity issuer =
        TestPki::Certify(key, nullptr, {.name = "CA", .isCa = true, .validToDay = validToDay});
    // Write takes a path relative to the folder, while paths_ holds full ones. Cutting the
    // folder's length plus one also drops the slash, so a folder /a with /a/b/c.pem gives b/c.pem.
    const std::string relative = paths_.issuer1.substr(folder_.Path().size() + 1);
    return InspectInstalledFile(folder_.Write(relative, issuer.CertificatePem()), "iss-1", false, paths_);
  };
  EXPECT_THAT(issuerChecks(365),
              HasSubstr(R"x("detail":"the hub trusts devices this CA signed (Issuer_Certificate_Files)")x"));
  // Only the CA can renew its own certificate.
  EXPECT_THAT(issuerChecks(-1),
              testing::AllOf(HasSubstr(R"x("detail":"installed as one (Issuer_Certificate_Files)")x"),
                             HasSubstr(R"("status":"fail","detail":"expired )"),
                             HasSubstr("This CA's own certificate has run out, so no certificate that it signed "
                                       "verifies: the CA must renew it"),
                             testing::Not(HasSubstr("device's CSR"))));
}

// The hub does not check itself against its revocation lists: one that keeps its CA's devices out is no fault of the
// hub's certificate, which a device's certificate of the same CA would have.
TEST_F(InspectJson, ARevocationListWithoutTheHubsCaWarnsOnTheHubsCertificateAndFailsADevices) {
  const TestPki::Identity site = TestPki::Authority("Site CA");
  folder_.Write(paths_.issuer1.substr(folder_.Path().size() + 1), site.CertificatePem());
  // The list comes from a CA that did not issue the certificate, so OpenSSL finds no list for Site
  // CA. That warns for the hub and fails for a device.
  folder_.Write("issuer-crl.pem", TestPki::RevocationListPem(TestPki::Authority("Other CA"), {}));
  const std::string certificate = folder_.Write("hub.pem", TestPki::Issue(site, "hub").CertificatePem());
  // Ends just after an opening quote so that the expected status can be appended directly.
  const std::string refused = R"x("name":"Not revoked (issuer-crl.pem)","status":")x";
  EXPECT_THAT(InspectInstalledFile(certificate, "hub", true, paths_),
              testing::AllOf(HasSubstr(refused + R"x(warn","detail":"OpenSSL: \"unable to get certificate CRL\"")x"),
                             HasSubstr("This certificate needs no change")));
  EXPECT_THAT(InspectInstalledFile(certificate, "device", false, paths_), HasSubstr(refused + "fail"));
}

// Each CA of a chain is checked against the list of the CA above it: a device below a revoked CA fails, and so does
// every device while a CA of its chain has no list.
TEST_F(InspectJson, ADeviceBelowARevokedOrUnlistedCaFailsTheRevocationCheck) {
  const TestPki::Identity root = TestPki::Authority("Site Root");
  const auto subCa = [](const TestPki::Identity& above, const char* name) {
    return TestPki::Certify(TestPki::NewKey(), &above, {.name = name, .isCa = true});
  };
  // The chain is Site Root, then Site Policy CA, then Issuing A and Issuing B side by side. The
  // hub's certificate comes from A.
  const TestPki::Identity policy = subCa(root, "Site Policy CA");
  const TestPki::Identity a = subCa(policy, "Issuing A");
  const TestPki::Identity b = subCa(policy, "Issuing B");
  const TestPki::Identity hub = TestPki::Issue(a, "hub");
  folder_.Write(paths_.issuer1.substr(folder_.Path().size() + 1), root.CertificatePem());
  // The hub's file also carries A and the policy CA. The device of A is written as a lone
  // certificate, so its path up to the root has to be completed from here.
  folder_.Write(paths_.opr.substr(folder_.Path().size() + 1),
                hub.CertificatePem() + a.CertificatePem() + policy.CertificatePem());
  const std::string ofA = folder_.Write("a.pem", TestPki::Issue(a, "device of A").CertificatePem());
  const std::string ofB =
      folder_.Write("b.pem", TestPki::Issue(b, "device of B").CertificatePem() + b.CertificatePem());
  const std::string check = R"x("name":"Not revoked (issuer-crl.pem)","status":")x";
  const std::string everyList =
      TestPki::RevocationListPem(root, {}) + TestPki::RevocationListPem(a, {}) + TestPki::RevocationListPem(b, {});
  // The fourth list, from the policy CA, revokes B. The device of A has a list for each CA above
  // it and passes. The device of B fails although its own certificate is not revoked, because the
  // CA that issued it is.
  folder_.Write("issuer-crl.pem", everyList + TestPki::RevocationListPem(policy, {&b}));
  EXPECT_THAT(InspectInstalledFile(ofA, "device", false, paths_), HasSubstr(check + "pass"));
  EXPECT_THAT(
      InspectInstalledFile(ofB, "device", false, paths_),
      HasSubstr(check +
                R"x(fail","detail":"A CA of the device's chain, CN=\"Issuing B\", is revoked by the list )x"
                R"x(of CN=\"Site Policy CA\" in issuer-crl.pem, so the hub refuses every device below it )x"
                R"x((OpenSSL: \"certificate revoked\")","fix":"Get the device a certificate from a CA that is )x"
                R"x(not revoked.")x"));
  // Replaces the file with lists from the policy CA and A alone. Nothing is revoked now, but the
  // policy CA's own certificate can be checked only against the root's list, so even the device of
  // A fails.
  folder_.Write("issuer-crl.pem", TestPki::RevocationListPem(policy, {}) + TestPki::RevocationListPem(a, {}));
  EXPECT_THAT(
      InspectInstalledFile(ofA, "device", false, paths_),
      HasSubstr(
          check +
          R"x(fail","detail":"The hub has issuer-crl.pem but no CRL from CN=\"Site Root\", the CA that issued )x"
          R"x(CN=\"Site Policy CA\" in the device's chain, so it refuses it (OpenSSL: \"unable to get certificate )x"
          R"x(CRL\")","fix":"issuer-crl.pem must hold a current list from every CA of the chain, up to the one )x"
          R"x(that the hub trusts: add the CRL of CN=\"Site Root\" to it, or remove the file.")x"));
}

}  // namespace
