#include "hub/certs/Validation.h"

#include <gmock/gmock.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "CertFolder.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "platform/FileReading.h"
#include "platform/ProcessorTime.h"

namespace CertStore {
namespace {

using testing::HasSubstr;

constexpr char kDamagedBlock[] = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";

class Validation : public testing::Test, protected CertFolder {
 protected:
  // Empty when the stage is valid.
  std::string Refusal() { return ValidateStage(stage, message_, fault_) ? "" : message_; }

  // The hub's CA with other dates.
  std::string CaCertificate(TestPki::Options dates) const {
    dates.name = "Test CA";
    dates.isCa = true;
    return TestPki::Certify(ca.Key().identity, nullptr, dates).CertificatePem();
  }

  std::string message_;
  StageFault fault_;
};

TEST_F(Validation, RefusesASetThatTheHubCouldNotRunWith) {
  // A CA of three levels, below the hub's CA.
  const TestCa policy("Policy CA", &ca);
  const TestCa issuing("Issuing CA", &policy);
  const struct {
    uint32_t file;
    std::string content;
    const char* reason;
    uint32_t unusableIssuer = 0;  // the issuer File that the advice must name as the one to mend
  } cases[] = {
      {kIssuer1File, " \r\n", "no issuer certificate - both Issuer_Certificate_Files would be empty"},
      {kIssuer1File, key.Pem(),
       "File 3 (issuer certificate): holds a \"PRIVATE KEY\" PEM block (only CERTIFICATE is allowed here)",
       kIssuer1File},
      {kIssuer2File, "# comment\n" + ca.Pem(), "File 4 (issuer certificate): has text outside a PEM block",
       kIssuer2File},
      {kIssuer2File, ca.Pem() + "trailer", "has text outside a PEM block", kIssuer2File},
      {kIssuer2File, "-----BEGIN CERT", "has an unterminated PEM header", kIssuer2File},
      {kIssuer2File, "-----BEGIN \x1b" + std::string(50, 'L') + "-----", "\"?LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\"",
       kIssuer2File},
      {kIssuer2File, ca.Pem().substr(0, 100), "has a CERTIFICATE block with no END line", kIssuer2File},
      {kIssuer2File, kDamagedBlock, "holds a CERTIFICATE block that doesn't parse", kIssuer2File},
      {kIssuer2File, DemoCa().Issue(DemoCa().Key(), {.name = "Renamed", .isCa = true}), "it is a PUBLIC demo"},
      {kIssuer1File, TestCa("Other CA").Pem(),
       "as a TLS server certificate against the issuer certificates (unable to get local issuer certificate: it was "
       "issued by \"CN=Test CA\", and the issuer certificates are \"CN=Other CA\")"},
      // The File leaves out the middle one: the CA below it, and its issuer, are named.
      {kOperationalFile, issuing.Issue(key) + issuing.Pem(),
       "(unable to get local issuer certificate: the last CA certificate after it, \"CN=Issuing CA\", was issued by "
       "\"CN=Policy CA\", and the issuer certificates are \"CN=Test CA\")"},
      // The hub's own CA stays in File 3, so these would verify: only the kind of certificate is wrong.
      {kIssuer2File, ca.Issue(TestKey(), {.name = "Device 9"}),
       "File 4 (issuer certificate): \"CN=Device 9\" is not a CA certificate (it has no basicConstraints CA:TRUE) - an "
       "issuer file wants the certificate of a Certificate Authority",
       kIssuer2File},
      {kIssuer2File, ca.Pem() + ca.Issue(TestKey(), {.isCa = true, .keyUsage = "digitalSignature"}),
       "File 4 (issuer certificate): \"CN=Test Hub\" is not a CA certificate (its key usage lacks keyCertSign)",
       kIssuer2File},
      {kIssuer1File, ca.Issue(key), "File 3 (issuer certificate): \"CN=Test Hub\" is not a CA certificate",
       kIssuer1File},
      {kOperationalFile, "", "File 1 (operational certificate): empty"},
      {kOperationalFile, ca.Issue(TestKey()), "does not match this hub's private key"},
      {kOperationalFile, ca.Pem(), "is a CA certificate, not the hub's own: a CA's certificate goes in File 3"},
      // The hub's certificate is there, but TLS would send the CA's as the hub's.
      {kOperationalFile, ca.Pem() + certificate,
       "File 1 (operational certificate) holds the hub's certificate as certificate 2, after \"CN=Test CA\": the hub's "
       "certificate goes first, then the CA certificates above it"},
      {kOperationalFile, ca.Issue(key, {.isCa = true}), "is a CA certificate"},
      {kOperationalFile, ca.Issue(key, {.extendedKeyUsage = "serverAuth"}), "as a TLS client certificate"},
      {kOperationalFile, ca.Issue(key, {.extendedKeyUsage = "clientAuth"}),
       "purpose: its Extended Key Usage has no serverAuth; the CA must sign it with the line "
       "extendedKeyUsage=serverAuth,clientAuth"},
      {kOperationalFile, ca.Issue(key, {.validFromDay = 1}), "(certificate is not yet valid: it is valid from "},
      // The CA's own certificate, with its name and key, out of its dates: the refusal names it, not the hub's.
      {kIssuer1File, CaCertificate({.validFromDay = -30, .validToDay = -1}),
       "the CA certificate \"CN=Test CA\" expired on "},
      {kIssuer1File, CaCertificate({.validFromDay = 2}), "the CA certificate \"CN=Test CA\" is not valid until "},
  };
  for (const auto& test : cases) {
    stage.DiscardStage();
    StageFile(test.file, test.content);
    EXPECT_THAT(Refusal(), HasSubstr(test.reason));
    EXPECT_EQ(fault_.issuerFile, test.unusableIssuer) << test.reason;
    EXPECT_EQ(TellsIssuerOutOfDates(message_), std::string_view(test.reason).starts_with(kIssuerOutOfDates))
        << test.reason;
    if (test.unusableIssuer != 0) {
      EXPECT_THAT(message_, testing::EndsWith(fault_.issuerProblem));
    }
  }
}

// Sound files that OpenSSL's security level holds too weak: TLS would refuse to load them, or devices to verify them.
TEST_F(Validation, RefusesWhatTlsHoldsTooWeakNamingTheCertificateAndWhatTheCaMustDo) {
  const TestCa smallKey("Small Key CA", &ca, TestKey{TestPki::Identity{OpenSsl::KeyPtr(EVP_RSA_gen(512)), nullptr}});
  const struct {
    std::string content;
    const char* certificate;
    const char* cause;
    const char* fix;
  } cases[] = {
      {ca.Issue(key, {.digest = EVP_sha1}), "TLS refuses the certificate \"CN=Test Hub\" at OpenSSL's security level",
       "(CA signature digest algorithm too weak): it is signed with SHA1",
       "Have \"CN=Test CA\" sign it again with SHA-256"},
      {smallKey.Issue(key) + smallKey.Pem(), "TLS refuses the CA certificate \"CN=Small Key CA\"",
       "(CA certificate key too weak): its key of 512 bits", "The CA needs a new key, and a certificate for it, of at"},
  };
  for (const auto& test : cases) {
    stage.DiscardStage();
    StageFile(kOperationalFile, test.content);
    EXPECT_THAT(Refusal(),
                testing::AllOf(testing::StartsWith(test.certificate), HasSubstr(test.cause), HasSubstr(test.fix)));
    // A weak CA needs a new key or digest, not a renewal for its dates.
    EXPECT_FALSE(TellsIssuerOutOfDates(Refusal())) << test.certificate;
  }
}

TEST_F(Validation, AcceptsAnyWayFromTheCertificateToAnIssuer) {
  EXPECT_EQ(Refusal(), "");

  StageFile(kIssuer2File, ca.Issue(TestKey(), {.name = "Sub CA", .isCa = true, .keyUsage = "keyCertSign, cRLSign"}));
  EXPECT_EQ(Refusal(), "");

  // A namesake, of the hub's CA or of the demo CA, comes first.
  StageFile(kIssuer2File, ca.Pem());
  for (const char* name : {"Test CA", "Demo CA"}) {
    StageFile(kIssuer1File, TestCa(name).Pem());
    EXPECT_EQ(Refusal(), "") << name;
  }

  // An intermediate CA follows the certificate, or has an issuer File.
  const TestCa intermediate("Intermediate CA", &ca);
  StageFile(kOperationalFile, intermediate.Issue(key) + "\r\n" + intermediate.Pem());
  EXPECT_EQ(Refusal(), "");
  StageFile(kOperationalFile, intermediate.Issue(key));
  EXPECT_NE(Refusal(), "");
  StageFile(kIssuer1File, intermediate.Pem());
  EXPECT_EQ(Refusal(), "");
  // The issuing CA alone is what the site trusts: the root above it need not be there.
  StageFile(kIssuer2File, intermediate.Pem());
  EXPECT_EQ(Refusal(), "");

  // The folder's files are read as TLS reads them, past the lines that openssl writes before each certificate that it
  // takes out of a bundle or prints; a staged File is held to its blocks.
  stage.DiscardStage();
  const std::string printed = "subject=CN = Test CA\nissuer=CN = Test CA\n" + ca.Pem() + "\n";
  Write(paths.issuer1, printed);
  Write(paths.opr, "Certificate:\n    Data: ...\n" + certificate);
  EXPECT_EQ(Refusal(), "");
  ASSERT_TRUE(RefreshTrustBundle(stage, paths.trustedIssuers, message_));
  EXPECT_EQ(ReadWholeFile(paths.trustedIssuers), ca.Pem());
  StageFile(kIssuer1File, printed);
  EXPECT_EQ(Refusal(), "File 3 (issuer certificate): has text outside a PEM block");
  // As openssl x509 -trustout labels it, which TLS takes as the certificate.
  stage.DiscardStage();
  std::string trusted = ca.Pem();
  trusted.insert(trusted.rfind("CERTIFICATE"), "TRUSTED ").insert(trusted.find("CERTIFICATE"), "TRUSTED ");
  Write(paths.issuer1, trusted);
  EXPECT_EQ(Refusal(), "");
  StageFile(kIssuer1File, trusted);
  EXPECT_THAT(Refusal(), HasSubstr("holds a \"TRUSTED CERTIFICATE\" PEM block"));
}

// Each certificate costs a parse, and each issuer a signature check, on the main loop: past a bound the set is
// refused, whatever it holds.
TEST(ValidationTime, IssuersThatTakeTooLongToTryAreRefused) {
  std::chrono::microseconds used{};
  CertFolder folder({.processor = [&] { return used += std::chrono::milliseconds(10); }});
  std::string namesakes;
  for (int count = 0; count < 5; ++count) namesakes += TestCa("Test CA").Pem();
  folder.StageFile(kIssuer1File, namesakes);
  folder.StageFile(kIssuer2File, folder.ca.Pem());  // the one that signed, last
  std::string message;
  EXPECT_FALSE(ValidateStage(folder.stage, message));
  EXPECT_EQ(message,
            "the staged certificates take longer than 25 ms to check - keep only the issuers that devices need in the "
            "issuer Files, and only the hub's certificate and its chain in File 1");

  CertFolder onTime;
  onTime.StageFile(kIssuer1File, namesakes);
  onTime.StageFile(kIssuer2File, onTime.ca.Pem());
  EXPECT_TRUE(ValidateStage(onTime.stage, message)) << message;
}

// A File of 64 KB holds some 150 certificates, and one verification of a long chain in File 1 checks every link's
// signature: the check gives up within either. The looks at the clock that each takes are what passes its time.
TEST(ValidationTime, AFileOrAChainThatTakesTooLongIsRefusedWithinIt) {
  std::chrono::microseconds used{};
  std::chrono::microseconds eachLook{};
  CertFolder folder({.processor = [&] { return used += eachLook; }});
  std::vector<std::unique_ptr<TestCa>> links;
  links.push_back(std::make_unique<TestCa>("Link 0", &folder.ca));
  for (int count = 1; count < 30; ++count) {
    links.push_back(std::make_unique<TestCa>("Link " + std::to_string(count), links.back().get()));
  }
  std::string chain = links.back()->Issue(folder.key);
  for (const auto& link : links) chain += link->Pem();
  std::string unrelated = folder.certificate;
  for (int count = 0; count < 60; ++count) unrelated += TestCa("Unrelated " + std::to_string(count)).Pem();

  const struct {
    const char* what;
    std::string file1;
    std::chrono::microseconds eachLook;  // some 35 looks to read the chain, as many again to verify it
  } cases[] = {{"long chain", chain, std::chrono::microseconds(500)},
               {"many certificates", unrelated, std::chrono::milliseconds(1)}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    folder.StageFile(kOperationalFile, test.file1);
    std::string message;
    eachLook = test.eachLook;
    EXPECT_FALSE(ValidateStage(folder.stage, message));
    EXPECT_THAT(message, testing::StartsWith("the staged certificates take longer than 25 ms to check"));
    eachLook = {};
    EXPECT_TRUE(ValidateStage(folder.stage, message)) << message;
  }
}

// A site may lock the hub's key with a costly derivation of its password: its reading takes many times the check's
// time, which bounds only what was staged.
TEST(ValidationTime, AKeyWhosePasswordIsSlowToDeriveLeavesTheCheckItsTime) {
  CertFolder folder({.processor = ThreadProcessorTime});
  const OpenSsl::Handle<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> info(
      EVP_PKEY2PKCS8(folder.key.identity.key.get()));
  X509_ALGOR* derivation = PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), 300000, nullptr, 0, nullptr, NID_hmacWithSHA256);
  const std::string password = "0123456789";
  const OpenSsl::Handle<X509_SIG, X509_SIG_free> locked(
      PKCS8_set0_pbe(password.c_str(), static_cast<int>(password.size()), info.get(), derivation));
  const OpenSsl::BioPtr pem = OpenSsl::WritingBio();
  ASSERT_TRUE(locked && PEM_write_bio_PKCS8(pem.get(), locked.get()));
  folder.Write(folder.paths.key, OpenSsl::BioText(pem.get()));
  std::string message;
  ASSERT_TRUE(LoadHubKeyPassword(folder.paths.key, password, false, message)) << message;

  folder.StageFile(kOperationalFile, folder.certificate);
  EXPECT_TRUE(ValidateStage(folder.stage, message)) << message;
  EXPECT_TRUE(LoadHubKeyPassword(folder.root.Path("missing"), "unused", false, message));
}

TEST_F(Validation, NotesAfreshWhetherThePendingKeyIsNeeded) {
  const TestKey pending;
  Write(paths.pendingKey, pending.Pem());
  for (const bool forPending : {true, false}) {
    StageFile(kOperationalFile, ca.Issue(forPending ? pending : key));
    EXPECT_EQ(Refusal(), "");
    EXPECT_EQ(stage.PendingKeySwap(), forPending);
  }
}

TEST_F(Validation, AnEncryptedKeyServesOnlyOnceItsPasswordIsKnown) {
  Write(paths.key, key.Pem("0123456789"));
  // The refusal says which password is missing or wrong, not that the key cannot be read.
  const std::string encrypted = "the hub's private key " + Quoted(paths.key) + " is encrypted, and ";
  EXPECT_FALSE(LoadHubKeyPassword(paths.key, "", false, message_));
  EXPECT_THAT(message_, HasSubstr("there is no console to ask on"));
  EXPECT_EQ(Refusal(), encrypted +
                           "no password was given for it (sc-key-password is not set, and no password was entered at "
                           "a terminal)");
  EXPECT_FALSE(LoadHubKeyPassword(paths.key, "wrong", false, message_));
  EXPECT_THAT(message_, HasSubstr("does not unlock the private key"));
  EXPECT_EQ(HubKeyPassword(), nullptr);
  EXPECT_EQ(Refusal(), encrypted + "sc-key-password in the config file is not its password");
  Write(paths.key, "damaged");
  EXPECT_EQ(Refusal(), "could not read this hub's private key " + Quoted(paths.key));
  Write(paths.key, key.Pem("0123456789"));

  EXPECT_TRUE(LoadHubKeyPassword(paths.key, "0123456789", false, message_));
  EXPECT_EQ(Refusal(), "");
  char buffer[11];
  EXPECT_EQ(HubKeyPasswordCallback(buffer, 10, 0, nullptr), 0);
  EXPECT_EQ(HubKeyPasswordCallback(buffer, 11, 0, nullptr), 10);

  EXPECT_TRUE(LoadHubKeyPassword(root.Path("missing"), "unused", false, message_));
  EXPECT_EQ(HubKeyPassword(), nullptr);
}

TEST_F(Validation, TheTrustBundleHoldsEachIssuerOnceAndSkipsADamagedFile) {
  const TestCa second("Second CA");
  Write(paths.issuer2, second.Pem() + ca.Pem());
  ASSERT_TRUE(RefreshTrustBundle(stage, paths.trustedIssuers, message_));
  EXPECT_EQ(ReadWholeFile(paths.trustedIssuers), ca.Pem() + second.Pem());

  Write(paths.issuer2, second.Pem() + kDamagedBlock);
  ASSERT_TRUE(RefreshTrustBundle(stage, paths.trustedIssuers, message_));
  EXPECT_EQ(ReadWholeFile(paths.trustedIssuers), ca.Pem());

  Write(paths.issuer1, "");
  EXPECT_FALSE(RefreshTrustBundle(stage, paths.trustedIssuers, message_));
  EXPECT_EQ(message_, "no issuer certificate to trust");
}

TEST_F(Validation, AnInstalledDemoCaIsFoundHoweverItsFileIsDressed) {
  StageFile(kIssuer1File, DemoCa().Pem());
  EXPECT_FALSE(PublicDemoIssuerInstalled(stage));

  const std::string demo = DemoCa().Pem();
  std::string trusted = demo;
  trusted.insert(trusted.rfind("CERTIFICATE"), "TRUSTED ").insert(trusted.find("CERTIFICATE"), "TRUSTED ");
  for (const std::string& content :
       {demo, "# comment\n" + demo, ca.Pem() + kDamagedBlock + key.Pem() + demo, trusted}) {
    Write(paths.issuer2, content);
    EXPECT_TRUE(PublicDemoIssuerInstalled(stage)) << content;
  }
}

}  // namespace
}  // namespace CertStore
