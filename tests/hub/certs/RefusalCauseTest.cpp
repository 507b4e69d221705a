/*
 * Verifies a device's certificate with OpenSSL in a way that must fail, lets JudgeRefusal read the
 * failed context, and checks the two texts made from the result: what is wrong and how to mend it.
 * The first test takes this whole path, with certificates that lack a usage. The second fills in
 * the refusal by hand, since only the wording of the advice is in question there.
 */
#include "hub/certs/RefusalCause.h"

#include <gmock/gmock.h>
#include <openssl/x509_vfy.h>

#include "hub/support/TestPki.h"

namespace CertStore {
namespace {

using testing::HasSubstr;

// A device's certificate verified as the listener verifies it, with `ca` below the trusted root.
CertificateRefusal RefusalOf(const TestPki::Identity& root, const TestPki::Identity& ca,
                             const TestPki::Identity& device) {
  // X509_STORE_add_cert takes its own reference to the root, but sk_X509_push takes none, so `ca`
  // has to outlive the stack.
  const OpenSsl::StorePtr store(X509_STORE_new());
  const OpenSsl::StoreContextPtr context(X509_STORE_CTX_new());
  const OpenSsl::BorrowedX509StackPtr sent(sk_X509_new_null());
  X509_STORE_add_cert(store.get(), root.certificate.get());
  sk_X509_push(sent.get(), ca.certificate.get());
  EXPECT_EQ(X509_STORE_CTX_init(context.get(), store.get(), device.certificate.get(), sent.get()), 1);
  // The purpose makes OpenSSL check the usages; without it, a certificate for servers only would
  // verify and there would be no refusal to judge. It follows the init call, which gives the
  // context fresh parameters.
  X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_CLIENT);
  EXPECT_NE(X509_verify_cert(context.get()), 1);
  // The judging reads the error that the verification left in the context, so it comes before the
  // handles free it.
  return JudgeRefusal(context.get(), /*peerSentCas=*/true, X509_PURPOSE_SSL_CLIENT);
}

// What to do follows from the usage that is lacking and from whose certificate lacks it.
TEST(RefusalCause, AUsageThatIsLackingIsMendedByWhoeverLacksIt) {
  const TestPki::Identity root = TestPki::Authority("Root");
  const TestPki::Identity ca = TestPki::Certify(TestPki::NewKey(), &root, {.name = "Issuing", .isCa = true});
  // This CA is itself limited to servers. The case that uses it sets no usage for the device, so
  // that the text has to name the issuer.
  const TestPki::Identity serverOnlyCa =
      TestPki::Certify(TestPki::NewKey(), &root, {.name = "Server CA", .isCa = true, .extendedKeyUsage = "serverAuth"});
  const struct {
    const TestPki::Identity& ca;
    TestPki::Options device;
    const char* what;
    const char* fix;
  } cases[] = {
      {ca,
       {.name = "d", .extendedKeyUsage = "serverAuth"},
       "isn't allowed for TLS clients: its Extended Key Usage has no clientAuth",
       "Ask your CA for a new one: the CA must sign it with the line extendedKeyUsage=clientAuth"},
      {ca,
       {.name = "d", .keyUsage = "keyEncipherment"},
       "its Key Usage has no digitalSignature",
       "Ask your CA for a new one with digitalSignature in its key usage."},
      {serverOnlyCa,
       {.name = "d"},
       "the Extended Key Usage of its issuer \"CN=Server CA\" has no clientAuth",
       "The CA's own certificate must allow clientAuth too: ask your CA."},
  };
  for (const auto& test : cases) {
    // The device's certificate is a temporary that ends with this statement, so nothing in the
    // refusal may refer to it when the texts are made below.
    const CertificateRefusal refusal =
        RefusalOf(root, test.ca, TestPki::Certify(TestPki::NewKey(), &test.ca, test.device));
    EXPECT_EQ(refusal.cause, RefusalCause::wrongUsage) << test.what;
    EXPECT_THAT(RefusalWhat(refusal), HasSubstr(test.what));
    EXPECT_THAT(RefusalFix(refusal), HasSubstr(test.fix)) << test.what;
  }
}

// Add a device tells how a device gets its certificate; a hub that this hub dialled is sent to its CA alone.
TEST(RefusalCause, AnotherHubIsNotSentToAddADevice) {
  for (const RefusalCause cause : {RefusalCause::notFromTrustedCa, RefusalCause::selfSigned, RefusalCause::chainNotSent,
                                   RefusalCause::chainEndsUntrusted}) {
    CertificateRefusal refusal;
    refusal.cause = cause;
    refusal.peerIssuer = refusal.failedAtIssuer = "CN=Other CA";
    EXPECT_THAT(RefusalFix(refusal), HasSubstr("Add a device")) << static_cast<int>(cause);
    // Only the role changes between the two looks at one refusal, so the other advice comes from
    // it alone. The check for a device has to come first, as the role is not set back.
    refusal.peerRole = kHubPeer;
    EXPECT_THAT(RefusalFix(refusal), testing::Not(HasSubstr("Add a device"))) << static_cast<int>(cause);
    EXPECT_THAT(RefusalFix(refusal), HasSubstr("the other hub a certificate from")) << static_cast<int>(cause);
  }
}

}  // namespace
}  // namespace CertStore
