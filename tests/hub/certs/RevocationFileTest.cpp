#include "hub/certs/RevocationFile.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <tuple>

#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace {

// "CN=A in 30 days, CN=B never": what the checklist and the expiry warning judge the file by.
std::string Summary(const CertStore::RevocationFile& file) {
  const auto now = std::chrono::system_clock::now();
  std::string summary = file.present ? file.instead : "absent";
  for (const CertStore::RevocationListDates& list : file.lists) {
    if (!summary.empty()) summary += ", ";
    summary += list.issuer;
    if (!list.nextUpdate) {
      summary += " never";
    } else {
      const auto days = std::chrono::round<std::chrono::days>(*list.nextUpdate - now).count();
      summary += " in " + std::to_string(days) + " days";
    }
  }
  return summary;
}

TEST(RevocationFile, JudgesEachCaByTheListThatOpenSslChecksAgainst) {
  const auto a = TestPki::Authority("A");
  const auto b = TestPki::Authority("B");
  const std::string listA = TestPki::RevocationListPem(a, {}, 30);
  const std::string listB = TestPki::RevocationListPem(b, {}, 365);
  const std::string expiredA = TestPki::RevocationListPem(a, {}, -2);
  std::string damaged = listA;
  damaged.replace(damaged.find('\n') + 5, 4, "!!!!");

  TemporaryFolder folder;
  const struct {
    std::string content;
    std::string summary;
  } cases[] = {
      {listA + listB, "CN=A in 30 days, CN=B in 365 days"},
      {TestPki::RevocationListDer(b, {}), "CN=B in 365 days"},
      {TestPki::RevocationListDer(a, {}) + TestPki::RevocationListDer(b, {}), "CN=A in 365 days, CN=B in 365 days"},
      // A damaged list, or text around the lists, does not hide the lists that follow.
      {damaged + listB, "CN=B in 365 days"},
      {listA + damaged + "notes from the CA\n" + listB, "CN=A in 30 days, CN=B in 365 days"},
      // A new list added beside an expired one of the same CA, in either order.
      {expiredA + listA, "CN=A in 30 days"},
      {listA + expiredA, "CN=A in 30 days"},
      {expiredA, "CN=A in -2 days"},
      // OpenSSL takes "a" for the same CA as "A".
      {TestPki::RevocationListPem(TestPki::Authority("a"), {}, 30) + expiredA, "CN=a in 30 days"},
      // A file of no list says what it holds instead, as a CA's certificate saved in its place.
      {"", "it is empty"},
      {"junk", "it holds no revocation list (CRL) in PEM or DER form"},
      {a.CertificatePem(), "it holds the certificate of the CA \"CN=A\", not its revocation list"},
      {TestPki::Issue(a, "Device").CertificatePem(), "it holds the certificate \"CN=Device\", not a revocation list"},
      {a.KeyPem(), "it holds a private key, not a revocation list"},
  };
  for (const auto& [content, summary] : cases) {
    EXPECT_EQ(Summary(CertStore::ReadRevocationFile(folder.Write("crl.pem", content))), summary) << content;
  }
  EXPECT_EQ(Summary(CertStore::ReadRevocationFile(folder.Path("none.pem"))), "absent");
}

// A list saved beside the file under the name its CA gave it is found; the file itself, and files of other kinds, are
// not.
TEST(RevocationFile, FindsTheListsThatTheHubDoesNotRead) {
  const auto a = TestPki::Authority("A");
  const auto device = TestPki::Issue(a, "Device");
  TemporaryFolder folder;
  const std::string listPath = folder.Write("issuer-crl.pem", TestPki::RevocationListPem(a, {}));
  folder.Write("ca-crl.pem", TestPki::RevocationListPem(a, {&device}) + TestPki::RevocationListPem(a, {}));
  folder.Write("cert1/issuer/revoked.crl", TestPki::RevocationListDer(a, {}));
  folder.Write("cert1/issuer/iss-1.pem", a.CertificatePem());
  folder.Write("notes.txt", TestPki::RevocationListPem(a, {}));  // not named as a list

  CertStore::LookedAtFiles looked;
  const std::vector<CertStore::UnreadRevocationList> unread = CertStore::FindUnreadRevocationLists(listPath, looked);
  ASSERT_EQ(unread.size(), 2U);
  EXPECT_EQ(unread[0].Text("issuer-crl.pem"),
            folder.Path("ca-crl.pem") +
                " holds a revocation list from \"CN=A\" (1 certificate revoked), but the hub reads revocation lists "
                "only from issuer-crl.pem");
  EXPECT_EQ(unread[1].path, folder.Path("cert1/issuer/revoked.crl"));
  EXPECT_THAT(unread[0].Fix(listPath, false), testing::StartsWith("Move it there: mv "));
  EXPECT_THAT(unread[0].Fix(listPath, true),
              testing::StartsWith("If it is the newer list, copy it over that file: cp "));

  // The hub looks every few seconds: a file as it was is not read again, one that changed is, one removed is gone.
  looked.at(folder.Path("cert1/issuer/revoked.crl")).list->revoked = 7;
  folder.Write("ca-crl.pem", a.CertificatePem());
  folder.Write("cert1/issuer/old.crl", TestPki::RevocationListDer(a, {&device}));
  std::filesystem::remove(folder.Path("cert1/issuer/iss-1.pem"));
  const std::vector<CertStore::UnreadRevocationList> again = CertStore::FindUnreadRevocationLists(listPath, looked);
  ASSERT_EQ(again.size(), 2U);
  EXPECT_EQ(again[0].path, folder.Path("cert1/issuer/old.crl"));
  EXPECT_EQ(again[0].revoked, 1U);
  EXPECT_EQ(again[1].revoked, 7U);
  EXPECT_FALSE(looked.contains(folder.Path("cert1/issuer/iss-1.pem")));
}

// A list counts for a CA only when it names that CA, carries its signature and is in its dates by the clock given.
TEST(RevocationFile, JudgesEachTrustedCaByItsOwnCurrentList) {
  const auto site = TestPki::Authority("Site CA");
  const auto two = TestPki::Authority("Two");
  const auto impostor = TestPki::Authority("Two");  // the name, with another key
  const auto other = TestPki::Authority("Other CA");
  CertStore::CertificateList trusted;
  trusted.emplace_back(X509_dup(site.certificate.get()));
  trusted.emplace_back(X509_dup(two.certificate.get()));
  trusted.emplace_back(X509_dup(site.certificate.get()));  // one issuer fills both slots

  const auto now = std::chrono::system_clock::now();
  using enum CertStore::ListVerdict;
  const struct {
    std::vector<const TestPki::Identity*> lists;
    std::chrono::system_clock::time_point now;
    CertStore::ListVerdict site, two;
    std::vector<std::string> others;
  } cases[] = {
      {{&site, &two}, now, current, current, {}},
      {{&other}, now, none, none, {"CN=Other CA"}},
      {{&site, &impostor}, now, current, badSignature, {}},
      {{&site, &two}, now - std::chrono::days(365), notYetValid, notYetValid, {}},
      {{&site, &two}, now + std::chrono::days(400), expired, expired, {}},
  };
  for (const auto& test : cases) {
    CertStore::RevocationLists lists;
    for (const TestPki::Identity* authority : test.lists) lists.push_back(TestPki::RevocationList(*authority, {}));
    const CertStore::IssuerRevocation revocation = CertStore::ListsOfIssuers(lists, trusted);
    ASSERT_EQ(revocation.issuers.size(), 2U);
    EXPECT_EQ(revocation.issuers[0].issuer, "CN=Site CA");
    EXPECT_EQ(std::tuple(revocation.issuers[0].Verdict(test.now), revocation.issuers[1].Verdict(test.now),
                         revocation.otherIssuers),
              std::tuple(test.site, test.two, test.others));
  }
}

// Below the CA that the hub trusts, each CA is linked to the one that issued it, whose list is read for it: a CA that
// list revokes, or one without a list, keeps out every CA below it.
TEST(RevocationFile, LinksEachCaBelowTheTrustedOneToTheListOfItsIssuer) {
  const auto root = TestPki::Authority("Root");
  const auto policy = TestPki::Certify(TestPki::NewKey(), &root, {.name = "Policy", .isCa = true});
  const auto issuing = TestPki::Certify(TestPki::NewKey(), &policy, {.name = "Issuing", .isCa = true});
  CertStore::CertificateList cas;
  for (const TestPki::Identity* ca : {&root, &policy, &issuing}) cas.emplace_back(X509_dup(ca->certificate.get()));
  const auto judge = [&](std::vector<std::pair<const TestPki::Identity*, std::vector<const TestPki::Identity*>>> from) {
    CertStore::RevocationLists lists;
    for (const auto& [ca, revoked] : from) lists.push_back(TestPki::RevocationList(*ca, revoked));
    return CertStore::ListsOfIssuers(lists, cas);
  };
  const auto now = std::chrono::system_clock::now();
  const auto keptOutBy = [&](const CertStore::IssuerRevocation& revocation) {
    const CertStore::IssuerLists* by = revocation.KeptOutBy(revocation.issuers[2], now);
    return by ? by->issuer : "none";
  };
  const CertStore::IssuerRevocation all = judge({{&root, {}}, {&policy, {}}, {&issuing, {}}});
  ASSERT_EQ(all.issuers.size(), 3U);
  EXPECT_EQ(std::tuple(all.issuers[0].above, all.issuers[1].above, all.issuers[2].above),
            std::tuple("", "CN=Root", "CN=Policy"));
  EXPECT_EQ(keptOutBy(all), "none");

  const CertStore::IssuerRevocation revoked = judge({{&root, {&policy}}, {&policy, {}}, {&issuing, {}}});
  EXPECT_EQ(keptOutBy(revoked), "CN=Policy");
  EXPECT_EQ(CertStore::ListRefusalText(revoked.issuers[1], now),
            "\"CN=Policy\", a CA below one that the hub trusts, is revoked by the list from \"CN=Root\", so the hub "
            "refuses every device of that CA or of a CA below it (\"certificate revoked\")");
  // Trusted beside the root, the policy CA is still revoked by the root's list, and told as one that the hub trusts.
  CertStore::CertificateList trusted;
  for (const TestPki::Identity* ca : {&policy, &root}) trusted.emplace_back(X509_dup(ca->certificate.get()));
  CertStore::RevocationLists lists;
  lists.push_back(TestPki::RevocationList(root, {&policy}));
  const CertStore::IssuerRevocation beside = CertStore::ListsOfIssuers(lists, cas, trusted);
  EXPECT_EQ(std::tuple(beside.issuers[1].trusted, beside.issuers[2].trusted), std::tuple(true, false));
  EXPECT_EQ(CertStore::ListRefusalText(beside.issuers[1], now),
            "\"CN=Policy\", a CA that the hub trusts, is revoked by the list from \"CN=Root\", so the hub refuses "
            "every device of that CA or of a CA below it (\"certificate revoked\")");
  // A list that another key signed revokes nothing.
  const auto impostor = TestPki::Authority("Root");
  EXPECT_EQ(keptOutBy(judge({{&root, {}}, {&impostor, {&policy}}, {&policy, {}}, {&issuing, {}}})), "none");

  EXPECT_EQ(keptOutBy(judge({{&policy, {}}, {&issuing, {}}})), "CN=Root");
  // A CA above the one that the hub trusts is read only where the hub holds it: without the root, the policy CA is
  // the top, and the root's list that names it is of a CA the hub does not know.
  cas.erase(cas.begin());
  const CertStore::IssuerRevocation top = judge({{&root, {&policy}}, {&policy, {}}, {&issuing, {}}});
  ASSERT_EQ(top.issuers.size(), 2U);
  EXPECT_EQ(std::tuple(top.issuers[0].above, top.issuers[0].revokedBy), std::tuple("", ""));
  EXPECT_EQ(top.otherIssuers, std::vector<std::string>{"CN=Root"});
}

}  // namespace
