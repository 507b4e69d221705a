#include "hub/certs/RevocationFile.h"

#include <gmock/gmock.h>

#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace {

// "CN=A in 30 days, CN=B never": what the checklist and the expiry warning judge the file by.
std::string Summary(const CertStore::RevocationFile& file) {
  const auto now = std::chrono::system_clock::now();
  std::string summary = file.present ? "" : "absent";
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
      {"", ""},
      {"junk", ""},
  };
  for (const auto& [content, summary] : cases) {
    EXPECT_EQ(Summary(CertStore::ReadRevocationFile(folder.Write("crl.pem", content))), summary) << content;
  }
  EXPECT_EQ(Summary(CertStore::ReadRevocationFile(folder.Path("none.pem"))), "absent");
}

}  // namespace
