#include "hub/app/TlsReloader.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "hub/support/TemporaryFolder.h"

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
