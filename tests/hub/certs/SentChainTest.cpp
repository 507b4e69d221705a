/*
 * Loads a hub's certificate file into a TLS context, has SendIssuersOnPath add to it from an
 * issuers file, and reads back which CA certificates the context would send. Each case compares
 * their common names in order, so a missing, doubled or misplaced CA fails it.
 */
#include "hub/certs/SentChain.h"

#include <gmock/gmock.h>

#include <vector>

#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace CertStore {
namespace {

// A subject without a common name leaves the zeroed buffer as it is and gives an empty string; a
// name longer than 255 bytes is cut.
std::string CommonName(X509* certificate) {
  char name[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof name);
  return name;
}

// What a context sends after its certificate, once that comes from `certificateFile` and the issuers file is read.
std::vector<std::string> SentAfter(const std::string& certificateFile, const std::string& issuersFile) {
  const OpenSsl::Handle<SSL_CTX, SSL_CTX_free> context(SSL_CTX_new(TLS_method()));
  // The certificate file goes first: loading it clears the chain that the context holds, so it
  // would drop issuers that had been added before.
  EXPECT_EQ(SSL_CTX_use_certificate_chain_file(context.get(), certificateFile.c_str()), 1);
  SendIssuersOnPath(context.get(), issuersFile);
  STACK_OF(X509)* chain = nullptr;
  // The stack is only lent by the context, so the names are copied out before the context is
  // freed. With no chain it stays null, for which sk_X509_num gives -1, and the result is empty.
  SSL_CTX_get0_chain_certs(context.get(), &chain);
  std::vector<std::string> names;
  for (int index = 0; index < sk_X509_num(chain); ++index) names.push_back(CommonName(sk_X509_value(chain, index)));
  return names;
}

TEST(SentChain, SendsTheIssuersOnTheHubsPathThatItsFileLacksAndNoOther) {
  const TestPki::Identity root = TestPki::Authority("Root");
  const TestPki::Identity issuing = TestPki::Certify(TestPki::NewKey(), &root, {.name = "Issuing", .isCa = true});
  const TestPki::Identity below = TestPki::Certify(TestPki::NewKey(), &issuing, {.name = "Below", .isCa = true});
  const TestPki::Identity other = TestPki::Authority("Other");
  const std::string hub = TestPki::Issue(issuing, "hub").CertificatePem();
  const std::string rootsHub = TestPki::Issue(root, "hub").CertificatePem();
  const std::string belowsHub = TestPki::Issue(below, "hub").CertificatePem();
  // In the case of three levels, the hub's file brings Below, whose issuer Issuing is found in the
  // issuers file and follows it. Root issued Issuing but signs itself, so it is left out, just as
  // it is when it signs the hub directly.
  const struct {
    const char* shape;
    std::string certificateFile;
    std::string issuers;
    std::vector<std::string> sent;
  } cases[] = {
      {"issuing CA as the issuer", hub, issuing.CertificatePem(), {"Issuing"}},
      {"issuing CA beside its root and another CA",
       hub,
       other.CertificatePem() + root.CertificatePem() + issuing.CertificatePem(),
       {"Issuing"}},
      {"issuing CA after the hub's", hub + issuing.CertificatePem(), root.CertificatePem(), {"Issuing"}},
      {"issuing CA in both", hub + issuing.CertificatePem(), issuing.CertificatePem(), {"Issuing"}},
      {"three levels, the lowest after the hub's",
       belowsHub + below.CertificatePem(),
       root.CertificatePem() + issuing.CertificatePem(),
       {"Below", "Issuing"}},
      {"a root that signs the hub", rootsHub, other.CertificatePem() + root.CertificatePem(), {}},
      {"no issuer on the path", hub, other.CertificatePem(), {}},
      {"no issuers file", hub, "", {}},
  };
  for (const auto& each : cases) {
    TemporaryFolder folder;
    // An empty `issuers` stands for a file that does not exist, not for an empty one: none.pem is
    // never written.
    const std::string issuers = each.issuers.empty() ? folder.Path("none.pem") : folder.Write("iss.pem", each.issuers);
    EXPECT_EQ(SentAfter(folder.Write("opr-hub.pem", each.certificateFile), issuers), each.sent) << each.shape;
  }
}

}  // namespace
}  // namespace CertStore
