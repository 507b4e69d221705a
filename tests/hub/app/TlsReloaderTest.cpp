/*
 * Checks when the reloader calls its reload callback and what it prints about revocation lists.
 * The tests pass made-up times to Service, which does the work of one pass, so nothing waits for
 * real. The watched list lies in a temporary folder and is rewritten between passes, and the count
 * of callbacks shows what a pass did.
 */
#include "hub/app/TlsReloader.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace {

using namespace std::chrono_literals;

struct TlsReloaderTest : testing::Test {
  TlsReloaderTest() { reloader.WatchRevocationList(list, {}); }

  // Returns the total so far, so an unchanged number means that this pass reloaded nothing.
  int ReloadsBy(std::chrono::milliseconds time) {
    reloader.Service(TlsReloader::TimePoint(time));
    return reloads;
  }

  TemporaryFolder folder;
  std::string list = folder.Write("crl.pem", "one");
  int reloads = 0;
  bool reloadSucceeds = true;
  TlsReloader reloader{[this] {
    ++reloads;
    return reloadSucceeds;
  }};
};

TEST_F(TlsReloaderTest, EachChangeOfTheRevocationListCausesOneReload) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReloadsBy(5s), 0);
  folder.Write("crl.pem", "one more");
  // The file is looked at every five seconds: a change made after the pass at 5 s is seen at 10 s,
  // not at 9.999 s.
  EXPECT_EQ(ReloadsBy(9999ms), 0);
  EXPECT_EQ(ReloadsBy(10s), 1);
  EXPECT_EQ(ReloadsBy(15s), 1);
  std::remove(list.c_str());
  EXPECT_EQ(ReloadsBy(20s), 2);
  EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::ContainsRegex("\" changed - .*\" removed - "));
}

TEST_F(TlsReloaderTest, FailedReloadIsRetriedAfterThirtySeconds) {
  reloadSucceeds = false;
  reloader.RequestReload();
  EXPECT_EQ(ReloadsBy(1s), 1);
  reloadSucceeds = true;
  // The failure at 1 s puts the next try at 31 s, though a reload would now succeed earlier.
  EXPECT_EQ(ReloadsBy(30999ms), 1);
  EXPECT_EQ(ReloadsBy(31s), 2);
  EXPECT_EQ(ReloadsBy(99s), 2);
}

TEST_F(TlsReloaderTest, AReloadWaitsWhileTheFilesAreBeingSavedAndThenTakesPlace) {
  bool saving = true;
  reloader.WaitWhile([&saving] { return saving; });
  reloader.RequestReload();
  EXPECT_EQ(ReloadsBy(1s), 0);
  EXPECT_EQ(ReloadsBy(2s), 0);
  saving = false;
  // The request was kept, and the next pass carries it out without waiting for a five-second
  // check.
  EXPECT_EQ(ReloadsBy(2001ms), 1);
}

TEST_F(TlsReloaderTest, SaysOnceWhenARevocationListEntersItsLastDayAndWhenItRunsOutAndReadsEachNewList) {
  const auto authority = TestPki::Authority("Site CA");
  auto wallNow = std::chrono::system_clock::now();
  // The time given to Service paces the checks, while this wall clock decides whether a list is
  // due.
  TlsReloader watcher([] { return true; }, [&wallNow] { return wallNow; });
  folder.Write("crl.pem", TestPki::RevocationListPem(authority, {}));
  watcher.WatchRevocationList(list, {});
  ASSERT_EQ(watcher.RevocationLists().lists.size(), 1U);
  EXPECT_EQ(watcher.RevocationLists().lists.front().issuer, "CN=Site CA");

  // The warnings of a pass: "day" for the last day, "expired" for a list that has run out.
  const auto warningsBy = [&](std::chrono::seconds time) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    watcher.Service(TlsReloader::TimePoint(time));
    const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    std::string warnings;
    if (output.find("WARNING") != std::string::npos &&
        output.find(CertStore::kListDueWithinADay) != std::string::npos) {
      warnings += "day";
    }
    if (output.find("has EXPIRED") != std::string::npos) warnings += "expired";
    return warnings;
  };
  EXPECT_EQ(warningsBy(5s), "");
  // The list falls due about 365 days after it is made. At 363 days 23 hours there is no warning
  // yet, at 364 days 1 hour it is in its last day, and a day later it has run out.
  wallNow += std::chrono::days(363) + std::chrono::hours(23);
  EXPECT_EQ(warningsBy(10s), "");
  wallNow += std::chrono::hours(2);
  EXPECT_EQ(warningsBy(15s), "day");
  EXPECT_EQ(warningsBy(20s), "");
  wallNow += std::chrono::days(1);
  EXPECT_EQ(warningsBy(25s), "expired");
  EXPECT_EQ(warningsBy(30s), "");

  // A list that is in its last day, or has run out, when it is put in place is reported by the TLS set-up that loads
  // it.
  wallNow -= std::chrono::days(1);
  folder.Write("crl.pem", TestPki::RevocationListPem(authority, {}));
  EXPECT_EQ(warningsBy(35s), "");
  EXPECT_EQ(warningsBy(40s), "");
  folder.Write("crl.pem", TestPki::RevocationListDer(authority, {}));
  EXPECT_EQ(warningsBy(45s), "");
  EXPECT_TRUE(watcher.RevocationLists().present);
  folder.Write("crl.pem", "junk");
  EXPECT_EQ(warningsBy(50s), "");
  EXPECT_TRUE(watcher.RevocationLists().lists.empty());
}

// Readying the files for TLS can finish an interrupted certificate change, which asks for the reload under way.
TEST_F(TlsReloaderTest, AReloadAskedForDuringAReloadIsThatReload) {
  TlsReloader asksAgain{[this, &asksAgain] {
    ++reloads;
    asksAgain.RequestReload();
    return true;
  }};
  asksAgain.WatchRevocationList(list, {});
  asksAgain.RequestReload();
  asksAgain.Service(TlsReloader::TimePoint(1s));
  // Were the request made inside the callback kept, this pass would reload again, and so would
  // each one after it.
  asksAgain.Service(TlsReloader::TimePoint(2s));
  EXPECT_EQ(reloads, 1);
}

}  // namespace
