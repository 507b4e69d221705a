/*
 * Runs a HubCertificates object against real files in a certificate folder and checks both its
 * answers and what is left on disk. The fixture opens the hub on that folder, counts the TLS
 * reloads it asks for and turns each hook's status and message into one string. The tests follow a
 * change from upload or install through staging and commit to the moment TLS may read the folder.
 * They break in at chosen points: a staged BACnet change, a key still being made, a lock held
 * elsewhere, a rename that cannot succeed. Most then compare file contents, staged state and the
 * reload count, so a refusal has to be free of side effects as well as worded correctly.
 */
#include "hub/certs/HubCertificates.h"

#include <gmock/gmock.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>

#include <filesystem>

#include "CertFolder.h"
#include "common/OpenSslHandles.h"
#include "hub/certs/Install.h"
#include "platform/FileLock.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// CertFolder is a base class rather than a member, so it is constructed before hub_ and before the
// constructor body that opens the hub on its root.
class HubCertificatesTest : public testing::Test, protected CertFolder {
 protected:
  // The callback is registered before Open, so a reload asked for while opening would be counted
  // too. By then reloads_ has its initial 0, since members are initialised before this body runs.
  HubCertificatesTest() {
    hub_.OnTlsReloadWanted([this] { ++reloads_; });
    Open();
  }

  // Can be called again on the same object: the first test does so after removing a file, to make
  // the hub look at the folder afresh.
  void Open() { hub_.Open({root.Path(), kDeviceInstance, "", false, "wss://hub:4443/"}); }

  // Each gives "<HTTP status> <message>".
  std::string Upload(const char* slot, const std::string& body) {
    return Answer(hub_.StageUploadHook(slot, body, message_));
  }
  std::string Install(const std::string& certificatePem, const std::vector<std::string>& issuerPems) {
    return Answer(hub_.InstallResponseHook(Files(certificatePem, issuerPems), message_));
  }
  std::string Check(const std::string& certificatePem, const std::vector<std::string>& issuerPems) {
    return Answer(hub_.CheckResponseHook(Files(certificatePem, issuerPems), message_));
  }
  static CertTool::ResponseFiles Files(const std::string& certificatePem, const std::vector<std::string>& issuerPems) {
    CertTool::ResponseFiles files;
    files.certificatePem = certificatePem;
    files.issuerPems = issuerPems;
    return files;
  }
  // The hook call is the argument, so it has finished and filled message_ before this body reads
  // it. Each answer overwrites message_; a test that needs an earlier text must copy it.
  std::string Answer(int status) const { return std::to_string(status) + " " + message_; }

  HubCertificates hub_;
  int reloads_ = 0;
  std::string message_;
};

TEST_F(HubCertificatesTest, TheFirstInstallFillsBothIssuerFilesAndBringsTheBundleIntoUse) {
  // With issuer1 gone when the hub opens, TrustedIssuersPath names the issuer1 file itself. The
  // install below then switches it to the bundle, trustedIssuers.
  std::filesystem::remove(paths.issuer1);
  Open();
  EXPECT_EQ(hub_.TrustedIssuersPath(), paths.issuer1);

  const TestCa newCa("New CA");
  // The new CA certifies the fixture's existing key, so the certificate still matches the
  // installed private key although its issuer changes in the same step.
  EXPECT_EQ(Install(newCa.Issue(key), {newCa.Pem()}), "200 installed; reloading BACnet/SC TLS");
  EXPECT_EQ(reloads_, 1);
  EXPECT_EQ(hub_.TrustedIssuersPath(), paths.trustedIssuers);
  // One issuer is given and both slots get it, yet the bundle equals a single PEM: the same CA in
  // both slots is written to the bundle once.
  for (const std::string& path : {paths.issuer1, paths.issuer2, paths.trustedIssuers}) {
    EXPECT_EQ(ReadWholeFile(path), newCa.Pem());
  }
}

TEST_F(HubCertificatesTest, AnUploadIsJudgedTogetherWithTheInstalledFiles) {
  const TestCa second("Second CA");
  // In issuer1 the second CA would displace the one that signed the installed operational
  // certificate, so the resulting set fails. In issuer2 it stands beside that CA and the set still
  // verifies.
  EXPECT_THAT(Upload("issuer1", second.Pem()), StartsWith("400 the operational certificate does not verify"));
  EXPECT_EQ(Upload("issuer2", second.Pem()), "200 validated and saved; reloading BACnet/SC TLS");
  EXPECT_EQ(ReadWholeFile(paths.trustedIssuers), ca.Pem() + second.Pem());
  EXPECT_EQ(reloads_, 1);

  std::string path;
  // The path returned is relative to the certificate root. Slot names are matched by case:
  // "operational" is a slot elsewhere in these tests, "Operational" is not.
  EXPECT_TRUE(hub_.UploadSlotPath("issuer2", path));
  EXPECT_EQ(path, "cert1/issuer/iss-2.pem");
  EXPECT_FALSE(hub_.UploadSlotPath("Operational", path));
}

TEST_F(HubCertificatesTest, ARefusalChangesNothingAndLeavesNothingStaged) {
  // Creating a file below opr.tmp makes opr.tmp a directory, so the later save cannot write its
  // temporary file there. It is put in place before the snapshot so that it belongs to both sides
  // of the comparison.
  Write(paths.opr + ".tmp/in-the-way", "");
  const auto before = Snapshot();
  // At 70000 bytes this is refused while being staged, before its content is looked at; otherwise
  // the answer would complain about PEM rather than staging.
  const std::string huge(70000, 'x');
  EXPECT_EQ(Install(certificate, {}), "400 no issuer certificate");
  EXPECT_EQ(Install(certificate, {huge}), "400 could not stage File 3 (BACnet error code 128)");
  EXPECT_EQ(Upload("issuer1", huge), "400 could not stage the file (BACnet error code 128)");
  // TestKey() makes a fresh key, so the right CA signed this certificate but it does not belong to
  // the hub's private key.
  EXPECT_THAT(Install(ca.Issue(TestKey()), {ca.Pem()}), StartsWith("400 the operational certificate does not match"));
  // This certificate passes the checks and fails at the disk, hence 500 where refused content gets
  // 400.
  EXPECT_EQ(Upload("operational", ca.Issue(key)),
            "500 could not save it: could not write \"" + paths.opr + ".tmp\" (nothing of it was saved)");
  EXPECT_EQ(Snapshot(), before);
  // Staged leftovers would make later installs and uploads answer 409, so a failed attempt has to
  // withdraw what it staged.
  EXPECT_FALSE(hub_.Stage().HasStagedChanges());
  EXPECT_EQ(reloads_, 0);
}

// A preview must never pass what the install refuses.
TEST_F(HubCertificatesTest, TheCheckAnswersAsTheInstallWouldAndWritesNothing) {
  const auto before = Snapshot();
  const TestCa newCa("New CA");
  EXPECT_EQ(Check(newCa.Issue(key), {newCa.Pem()}), "200 would be installed");
  EXPECT_EQ(Check(certificate, {}), "400 no issuer certificate");
  EXPECT_THAT(Check(ca.Issue(TestKey()), {ca.Pem()}), StartsWith("400 the operational certificate does not match"));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(hub_.Stage().HasStagedChanges());
  EXPECT_EQ(reloads_, 0);

  CertStore::StageError error{};
  // Staging straight into the hub's stage stands for a BACnet write in progress. The check must
  // answer 409 and leave the half-written text as it was.
  ASSERT_TRUE(hub_.Stage().StageWholeFile(CertStore::kIssuer2File, "half written", error));
  EXPECT_THAT(Check(newCa.Issue(key), {newCa.Pem()}), StartsWith("409 a certificate change made over BACnet"));
  EXPECT_EQ(hub_.Stage().ReadFileText(CertStore::kIssuer2File), "half written");
}

TEST_F(HubCertificatesTest, ASetThatIsNotAllInPlaceIsReportedAndLeftForTheNextTlsSetUp) {
  // Here the obstacle sits at the final name, not at the .tmp name: the new content can be written
  // beside it, but a file cannot be renamed over a directory. The failure therefore comes while
  // files are being replaced, when the change is already under way, and the answer promises
  // completion instead of saying that nothing was saved.
  Write(paths.issuer2 + "/in-the-way", "");
  EXPECT_THAT(Install(ca.Issue(key), {ca.Pem()}),
              testing::AllOf(StartsWith("500 not all in place yet: could not replace"),
                             HasSubstr("completes at the hub's next start")));
  EXPECT_EQ(reloads_, 1);  // whose TLS set-up finishes the change first, when it can
  EXPECT_FALSE(hub_.Stage().HasStagedChanges());
}

TEST_F(HubCertificatesTest, AChangeStagedOverBacnetHoldsOffEverythingButARequest) {
  CertStore::StageError error{};
  // "half written" is not PEM, so a hub that went on to judge the set would answer 400. Getting
  // 409 shows that the staged change is noticed first.
  ASSERT_TRUE(hub_.Stage().StageWholeFile(CertStore::kIssuer2File, "half written", error));
  EXPECT_THAT(Install(certificate, {ca.Pem()}), StartsWith("409 a certificate change made over BACnet is waiting"));
  EXPECT_THAT(Upload("issuer2", ca.Pem()), StartsWith("409 "));
  // A request is not part of the set that is staged and judged together, so it goes through and
  // leaves the staged issuer alone.
  EXPECT_EQ(Upload("csr", RequestPemFor(key)), "200 certificate signing request replaced");
  EXPECT_EQ(hub_.Stage().ReadFileText(CertStore::kIssuer2File), "half written");
}

// The loop goes on while the key is made; until it has taken the result nothing may read the pending key or replace
// the request.
TEST_F(HubCertificatesTest, ANewKeyIsMadeOneAtATimeAndHoldsOffInstallsUntilTheLoopTakesItsResult) {
  const std::string before = ReadWholeFile(paths.csr);
  ASSERT_TRUE(hub_.StartKeyRequest(message_)) << message_;
  EXPECT_FALSE(hub_.StartKeyRequest(message_));
  EXPECT_EQ(message_,
            "the new key pair and certificate signing request of an earlier GENERATE_CSR_FILE are still being made - "
            "try again in a moment");
  // Copied now because the calls below overwrite message_. All four must give the very text that
  // the second StartKeyRequest gave.
  const std::string refusal = "409 " + message_;
  EXPECT_EQ(Upload("csr", RequestPemFor(key)), refusal);
  EXPECT_EQ(Upload("operational", certificate), refusal);
  EXPECT_EQ(Install(certificate, {ca.Pem()}), refusal);
  EXPECT_EQ(Check(certificate, {ca.Pem()}), refusal);

  // Waiting ends the work but not the state: MakingKeyRequest stays true and a new start is
  // refused until TakeKeyRequestResult has handed the result over.
  hub_.WaitForKeyRequest();
  EXPECT_TRUE(hub_.MakingKeyRequest());
  EXPECT_FALSE(hub_.StartKeyRequest(message_));
  const std::optional<CertStore::KeyRequestResult> result = hub_.TakeKeyRequestResult();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->made) << result->message;
  EXPECT_FALSE(hub_.MakingKeyRequest());
  EXPECT_THAT(ReadWholeFile(paths.csr), StartsWith("-----BEGIN CERTIFICATE REQUEST-----"));
  EXPECT_NE(ReadWholeFile(paths.csr), before);
  EXPECT_TRUE(PathExists(paths.pendingKey));
  // This request is for the installed key while a pending key exists too; a request for either of
  // them is accepted.
  EXPECT_EQ(Upload("csr", RequestPemFor(key)), "200 certificate signing request replaced");

  // What is refused before any work starts is refused at once.
  CertStore::StageError error{};
  // With a write staged, StartKeyRequest fails before it starts any work, so there is no result to
  // take and MakingKeyRequest stays false.
  ASSERT_TRUE(hub_.Stage().StageWholeFile(CertStore::kIssuer2File, ca.Pem(), error));
  EXPECT_FALSE(hub_.StartKeyRequest(message_));
  EXPECT_EQ(message_, "certificate writes are staged - activate or discard them first");
  EXPECT_FALSE(hub_.MakingKeyRequest());
}

// The key maker holds the folder's lock while it saves. The loop never waits for it: TLS is told to ask again.
TEST_F(HubCertificatesTest, TlsIsRefusedAtOnceWhileAKeyIsMadeAndReadiesTheFolderOnceItsResultIsTaken) {
  const std::string before = ReadWholeFile(paths.csr);
  ASSERT_TRUE(hub_.StartKeyRequest(message_)) << message_;
  FileLock hold;
  std::string reason;
  EXPECT_FALSE(hub_.ReadyForTls(hold, reason));
  EXPECT_EQ(reason, "a new key pair and certificate signing request (GENERATE_CSR_FILE) are being saved");

  hub_.WaitForKeyRequest();
  // The files may be complete by now, but TLS stays refused until the result has been taken, so
  // the answer does not depend on how fast the key was made.
  EXPECT_FALSE(hub_.ReadyForTls(hold, reason));
  const std::optional<CertStore::KeyRequestResult> result = hub_.TakeKeyRequestResult();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->made) << result->message;
  EXPECT_NE(ReadWholeFile(paths.csr), before);
  EXPECT_TRUE(hub_.ReadyForTls(hold, reason)) << reason;
}

TEST_F(HubCertificatesTest, AnUploadedRequestWaitsForNoOneAndWritesNothingWhileAToolSavesInTheFolder) {
  FileLock tool;
  // The test takes the commit lock through its own FileLock, as a separate tool would. The upload
  // must come back with an answer instead of blocking, as this same thread releases the lock
  // further down.
  ASSERT_EQ(tool.LockFolder(paths.commitLock), FileLock::Result::locked);
  const std::string before = ReadWholeFile(paths.csr);
  EXPECT_THAT(Upload("csr", RequestPemFor(key)), HasSubstr("right now; try again in a moment"));
  EXPECT_EQ(ReadWholeFile(paths.csr), before);
  tool.Release();
  EXPECT_EQ(Upload("csr", RequestPemFor(key)), "200 certificate signing request replaced");
}

TEST_F(HubCertificatesTest, AnUploadedRequestMustBeSoundAndForOneOfTheHubsKeys) {
  const std::string request = RequestPemFor(key);
  std::string forged = request;
  // Twelve characters before the END line lies in the base64 of the signature, which comes last in
  // a request. PEM wraps its lines, so that position may be a line break; then the character
  // before it is used. Swapping in another base64 letter, 'A' to 'B' or anything else to 'A',
  // keeps the text decodable, so the signature check is what refuses it.
  const size_t offset = forged.find("-----END") - 12;
  char& inSignature = forged[forged[offset] == '\n' ? offset - 1 : offset];
  inSignature = inSignature == 'A' ? 'B' : 'A';
  const TestKey pending;
  // The rows get further one by one: wrong block type, two blocks, a body that is no request, a
  // bad signature, and last a sound request for a key the hub does not have.
  const std::pair<std::string, const char*> refused[] = {
      {certificate, "the certificate signing request holds a \"CERTIFICATE\" PEM block"},
      {request + request, "expected exactly one"},
      {"-----BEGIN CERTIFICATE REQUEST-----\nAAAA\n-----END CERTIFICATE REQUEST-----", "not a PEM certificate signing"},
      {forged, "signature doesn't verify"},
      {RequestPemFor(pending), "is not for this hub's private key"},
  };
  for (const auto& [body, reason] : refused) {
    EXPECT_THAT(Upload("csr", body), testing::AllOf(StartsWith("400 "), HasSubstr(reason)));
  }

  // The request refused in the last row becomes acceptable once its key is the pending key on
  // disk.
  Write(paths.pendingKey, pending.Pem());
  std::string older = RequestPemFor(pending);
  // Turns both PEM lines into the older "NEW CERTIFICATE REQUEST" form. The END line is changed
  // first, which leaves the position of the BEGIN line as it was. The file must then hold the text
  // exactly as sent, not rewritten to the newer label.
  older.insert(older.rfind("CERTIFICATE"), "NEW ").insert(older.find("CERTIFICATE"), "NEW ");
  EXPECT_THAT(Upload("csr", older), StartsWith("200 "));
  EXPECT_EQ(ReadWholeFile(paths.csr), older);
}

namespace {

// A PEM PKCS#7 bundle of one certificate, as a CA may send its own.
std::string BundleOf(const std::string& certificatePem) {
  // The memory BIO reads the caller's string in place, without a copy, so the string must outlive
  // it.
  const OpenSsl::BioPtr in(BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())));
  const OpenSsl::X509Ptr certificate(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
  const OpenSsl::Handle<PKCS7, PKCS7_free> bundle(PKCS7_new());
  // The type has to be set before content or certificates can be added. No signer is added, so the
  // bundle merely carries the certificate. PKCS7_add_certificate takes its own reference, so both
  // handles may free theirs.
  PKCS7_set_type(bundle.get(), NID_pkcs7_signed);
  PKCS7_content_new(bundle.get(), NID_pkcs7_data);
  PKCS7_add_certificate(bundle.get(), certificate.get());
  const OpenSsl::BioPtr out = OpenSsl::WritingBio();
  PEM_write_bio_PKCS7(out.get(), bundle.get());
  return OpenSsl::BioText(out.get());
}

}  // namespace

// A file in DER gets the command that converts it only when the converted file would fit the slot.
TEST_F(HubCertificatesTest, AnUploadInDerIsNamedSoAndGetsTheCommandThatConvertsIt) {
  const std::string certificate = DerOf(TestCa("Second CA").Pem());
  const std::string request = DerOf(RequestPemFor(key));
  const TestPki::Identity authority = TestPki::Certify(key.identity, nullptr, {.name = "CA", .isCa = true});
  // The slot decides the advice: a DER certificate gets the x509 command for issuer2, but for csr
  // it is only named, because converting it would not make it a request. Strings with embedded
  // zero bytes are given an explicit length, as a plain literal would end at the first zero.
  const struct {
    const char* slot;
    std::string body;
    const char* says;
  } cases[] = {
      {"issuer2", certificate,
       "is in DER (binary) form, and only PEM (text) is taken here - convert it with "
       "\"openssl x509 -inform DER -in file.der -out file.pem\""},
      {"csr", request,
       "is in DER (binary) form, and only PEM (text) is taken here - convert it with "
       "\"openssl req -inform DER -in file.der -out file.pem\""},
      {"csr", certificate, "is a certificate in DER (binary) form, not a certificate request in PEM (text)"},
      {"issuer2", request, "is a certificate request in DER (binary) form, not a certificate in PEM (text)"},
      {"issuer2", DerOf(key.Pem()), "is a private key in DER (binary) form, not a certificate in PEM (text)"},
      {"issuer2", TestPki::RevocationListDer(authority, {}),
       "is a revocation list (CRL) in DER (binary) form, not a certificate"},
      {"issuer2", std::string("\x30\x03\x02\x01\x05", 5), "is binary (DER), not a certificate in PEM (text), which"},
      {"operational", std::string("PK\x03\x04\x14\0\0\0", 8) + certificate,
       "is a zip file, not a certificate in PEM (text): a CA's response zip is installed whole"},
      {"issuer2", BundleOf(TestCa("Second CA").Pem()),
       "holds a \"PKCS7\" PEM block (only CERTIFICATE is allowed here) - take its certificates out with \"openssl "
       "pkcs7 -print_certs -in file.p7b | sed -n '/-----BEGIN/,/-----END/p' > file.pem\""},
      {"issuer2", DerOf(BundleOf(TestCa("Second CA").Pem())),
       "is a PKCS#7 (.p7b) bundle in DER (binary) form, not a certificate in PEM (text), which is all that is taken "
       "here - take its certificates out with \"openssl pkcs7 -print_certs -inform DER -in file.p7b"},
      // Only a whole DER object is taken for one: binary rubbish is still text outside a PEM block.
      {"issuer2", certificate + "x", "has text outside a PEM block"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.says);
    EXPECT_THAT(Upload(test.slot, test.body), testing::AllOf(StartsWith("400 "), HasSubstr(test.says)));
  }
}

TEST_F(HubCertificatesTest, TlsReadsTheFolderOnlyOnceAnInterruptedChangeIsFinished) {
  const TestCa newCa("New CA");
  const std::string newCertificate = newCa.Issue(key);
  // Builds by hand what an interrupted commit leaves: the new contents in .tmp files and a journal
  // naming the final paths, one to a line.
  Write(paths.opr + ".tmp", newCertificate);
  Write(paths.issuer1 + ".tmp", newCa.Pem());
  Write(paths.commitJournal, paths.opr + "\n" + paths.issuer1 + "\n");
  std::filesystem::remove(paths.issuer1);
  Write(paths.issuer1 + "/in-the-way", "");  // the rename fails as an I/O error would

  std::string reason;
  {
    // The inner block ends this lock's life, so the failed attempt cannot leave it held during the
    // calls below.
    FileLock hold;
    EXPECT_FALSE(hub_.ReadyForTls(hold, reason));
  }
  EXPECT_EQ(reason, "an interrupted certificate change could not be finished: could not replace \"" + paths.issuer1 +
                        "\" (finishing an interrupted certificate change; the hub tries again before it next sets up "
                        "TLS, and at its next start)");
  // The journal and the .tmp file must survive the failure, since the next attempt finishes the
  // change from them.
  EXPECT_TRUE(PathExists(paths.commitJournal));
  EXPECT_TRUE(PathExists(paths.issuer1 + ".tmp"));
  EXPECT_EQ(reloads_, 0);
  // Until it is finished, a preview refuses a new set as the install does.
  const std::string refused =
      "500 could not save it: could not finish an earlier certificate change first: could not "
      "replace \"" +
      paths.issuer1 + "\"";
  EXPECT_THAT(Check(newCa.Issue(key), {newCa.Pem()}), StartsWith(refused));
  EXPECT_THAT(Install(newCa.Issue(key), {newCa.Pem()}), StartsWith(refused));

  // With the obstacle gone, the next call completes the change: it renames the files, rebuilds the
  // bundle from the new issuer, removes the journal and asks for one reload. The refused install
  // above added none.
  std::filesystem::remove_all(paths.issuer1);
  FileLock hold;
  EXPECT_TRUE(hub_.ReadyForTls(hold, reason));
  EXPECT_EQ(ReadWholeFile(paths.opr), newCertificate);
  EXPECT_EQ(ReadWholeFile(paths.trustedIssuers), newCa.Pem());
  EXPECT_FALSE(PathExists(paths.commitJournal));
  EXPECT_EQ(reloads_, 1);

  // While TLS reads the folder, no commit begins.
  CertStore::Stage other;
  // A second stage with the same file map acts as another program. The lock in hold, still alive
  // from the successful ReadyForTls, is what makes its commit fail.
  other.SetFileMap(hub_.Stage().Map());
  EXPECT_EQ(CertStore::InstallFiles(other, newCa.Issue(key), {newCa.Pem()}, message_),
            CertStore::InstallStatus::nothingSaved);
  EXPECT_EQ(message_, "could not save it: another program is saving certificates in \"" + paths.folder +
                          "\" right now; try again in a moment (nothing of it was saved)");
  EXPECT_EQ(ReadWholeFile(paths.opr), newCertificate);
}

TEST_F(HubCertificatesTest, TlsTrustsTheInstalledIssuersAsTheyAreWhenItReadsThem) {
  const TestCa second("Second CA");
  const TestCa staged("Staged CA");
  // Written behind the hub's back, so the bundle on disk does not have this CA yet. ReadyForTls
  // must bring it in from the installed files and leave out the CA that is merely staged. As TLS
  // is about to read the folder anyway, no reload is asked for.
  Write(paths.issuer2, second.Pem());  // as a tool beside the hub writes it
  CertStore::StageError error{};
  ASSERT_TRUE(hub_.Stage().StageWholeFile(CertStore::kIssuer1File, staged.Pem(), error));

  FileLock hold;
  std::string reason;
  EXPECT_TRUE(hub_.ReadyForTls(hold, reason)) << reason;
  EXPECT_EQ(ReadWholeFile(hub_.TrustedIssuersPath()), ca.Pem() + second.Pem());
  EXPECT_EQ(reloads_, 0);
}

TEST_F(HubCertificatesTest, ASecondHubOnTheFolderIsRefused) {
  // The claim holds against another object in the same process as well. The lock file keeps the
  // process id and a newline after the refused attempt.
  ASSERT_TRUE(hub_.ClaimFolder(root.Path()));
  HubCertificates second;
  EXPECT_FALSE(second.ClaimFolder(root.Path()));
  EXPECT_EQ(ReadWholeFile(paths.hubLock), std::to_string(getpid()) + "\n");
}

}  // namespace
