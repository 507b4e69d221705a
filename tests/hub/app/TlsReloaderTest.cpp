#include "hub/app/TlsReloader.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace {

using namespace std::chrono_literals;

struct TlsReloaderTest : testing::Test {
  TlsReloaderTest() { reloader.WatchRevocationList(list, {}); }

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
  EXPECT_EQ(ReloadsBy(30999ms), 1);
  EXPECT_EQ(ReloadsBy(31s), 2);
  EXPECT_EQ(ReloadsBy(99s), 2);
}

TEST_F(TlsReloaderTest, SaysOnceWhenARevocationListRunsOutAndReadsEachNewList) {
  const auto authority = TestPki::Authority("Site CA");
  auto wallNow = std::chrono::system_clock::now();
  TlsReloader watcher([] { return true; }, [&wallNow] { return wallNow; });
  folder.Write("crl.pem", TestPki::RevocationListPem(authority, {}));
  watcher.WatchRevocationList(list, {});
  ASSERT_EQ(watcher.RevocationLists().lists.size(), 1U);
  EXPECT_EQ(watcher.RevocationLists().lists.front().issuer, "CN=Site CA");

  const auto warningsBy = [&](std::chrono::seconds time) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    watcher.Service(TlsReloader::TimePoint(time));
    const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return output.find("has EXPIRED") == std::string::npos ? 0 : 1;
  };
  EXPECT_EQ(warningsBy(5s), 0);
  wallNow += std::chrono::days(366);
  EXPECT_EQ(warningsBy(10s), 1);
  EXPECT_EQ(warningsBy(15s), 0);

  // A list that has run out when it is put in place is reported by the TLS set-up that loads it.
  folder.Write("crl.pem", TestPki::RevocationListDer(authority, {}));
  EXPECT_EQ(warningsBy(20s), 0);
  EXPECT_TRUE(watcher.RevocationLists().present);
  folder.Write("crl.pem", "junk");
  EXPECT_EQ(warningsBy(25s), 0);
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
  asksAgain.Service(TlsReloader::TimePoint(2s));
  EXPECT_EQ(reloads, 1);
}

}  // namespace
