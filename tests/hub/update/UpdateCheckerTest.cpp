/*
 * Checks version ordering, the reading of one update answer, and the background checker. The fetch
 * tests call UpdateChecker::Fetch with a function that answers at once, so they need no thread.
 * The checker tests use a FakeService, whose hanging requests let them look at a check while it
 * runs.
 */
#include "hub/update/UpdateChecker.h"

#include <gmock/gmock.h>

#include "hub/update/FakeService.h"
#include "hub/update/SemVer.h"
#include "hub/update/UpdateService.h"

namespace {

const UpdateCheckSettings kSettings{"http://127.0.0.1:9/base", "1.2.1", "Agent"};
const std::string kFolder = "http://127.0.0.1:9/base/vornholt-bacnet-sc-hub/" + UpdatePlatformPath();

UpdateStatus FetchWith(const HttpsClientResult& answer) {
  return UpdateChecker::Fetch(kSettings, [&](const HttpsClientRequest&) { return answer; });
}

// The value goes into the JSON as it is, so it must need no escaping. Version 2 is newer than the
// 1.2.1 in kSettings.
UpdateStatus FetchWithMember(const std::string& name, const std::string& value) {
  return FetchWith(Answer(200, R"({"version":"2",")" + name + R"(":")" + value + R"("})"));
}

HttpsClientResult Version(const std::string& version) { return Answer(200, R"({"version":")" + version + R"("})"); }

std::string NextVersion(UpdateChecker& checker) {
  std::optional<UpdateStatus> result;
  // TakeResult hands out a result only once, so the condition has to keep what it took.
  EXPECT_TRUE(Eventually([&] { return (result = checker.TakeResult()).has_value(); }));
  return result.value().latestVersion;
}

TEST(SemVer, OrdersVersions) {
  // Each is newer than all before it. Numeric parts compare as numbers, also past 64 bits, and
  // come before words; a pre-release comes before its release, and a fourth part counts.
  const std::vector<std::string> ascending{"0.9",          "1.0.0-9",       "1.0.0-99999999999999999999",
                                           "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                                           "v1",           "1.0.0.1",       "1.2",
                                           "V1.10",        "999999999"};
  for (size_t current = 0; current < ascending.size(); ++current) {
    for (size_t latest = 0; latest < ascending.size(); ++latest) {
      EXPECT_EQ(IsNewerVersion(ascending[current], ascending[latest]), latest > current) << current << " " << latest;
    }
  }
  // Missing parts count as zero, leading zeros do not matter, and the build text after the plus
  // sign is ignored even with a hyphen in it.
  for (const auto& [one, same] : {std::pair{"1.2", "01.2.0+build-7"}, {"1-007", "1-7"}}) {
    EXPECT_FALSE(IsNewerVersion(one, same) || IsNewerVersion(same, one)) << one;
  }
  // A part may have nine digits, as in the list above, but not ten, and there may be four parts
  // but not five.
  for (const char* text : {"", "v", "vv1", "1.", "1..2", "1.2.3.4.5", "1234567890", "1-", "1-a..b", "1-a.", "1-a_b"}) {
    EXPECT_FALSE(ParseSemVer(text)) << text;
  }
}

TEST(UpdateFetch, TellsEachOutcome) {
  const std::string noVersion = "the update service's answer has no usable version number";
  // The current version is 1.2.1, so its own release candidate is no update. The third version has
  // the right form but is 41 characters long.
  const std::tuple<HttpsClientResult, UpdateState, std::string> cases[] = {
      {Version("v1.2.2"), UpdateState::available, ""},
      {Version("1.2.1-rc.1"), UpdateState::upToDate, ""},
      {Version("2+" + std::string(39, 'x')), UpdateState::failed, noVersion},
      {Answer(200, "{}"), UpdateState::failed, noVersion},
      {Answer(200, "<html>"), UpdateState::failed, "the update service's answer is not a JSON object"},
      {Answer(302), UpdateState::failed, "the update service answered HTTP 302"},
      {Answer(404), UpdateState::failed,
       "the update service answered HTTP 404 (no version published for this platform yet)"},
      {NoAnswer("timed out"), UpdateState::failed, "timed out"},
  };
  for (const auto& [answer, state, error] : cases) {
    const UpdateStatus status = FetchWith(answer);
    EXPECT_EQ(status.state, state) << answer.body;
    EXPECT_EQ(status.error, error);
    // Any HTTP answer counts as reached, also an error or one that cannot be used.
    EXPECT_EQ(status.reached, answer.answered);
  }
}

TEST(UpdateFetch, ShowsOnlyDownloadAddressesOfTheVendorOrTheService) {
  const std::string domain = VendorWebDomain();
  // Accepted are the vendor's domain and its subdomains over https, in any case and with a final
  // dot or a port, the service's own host over https, and what lies below the base address even
  // over plain http.
  for (const std::string& url :
       std::vector<std::string>{"https://" + domain + "/x", "https://Get." + domain + ".:8443?x", "https://127.0.0.1/x",
                                kSettings.baseUrl + "/x"}) {
    EXPECT_EQ(FetchWithMember("url", url).downloadUrl, url);
  }
  // The domain has to be the whole end of the host name: it does not count inside a longer name,
  // before an @ or in the path. The last address only begins like the base, without a slash
  // between.
  for (const std::string& url : std::vector<std::string>{
           "", "http://" + domain, "https://evil" + domain, "https://." + domain, "https://" + domain + ".evil.example",
           "https://" + domain + ":1@evil.example", "https://evil.example/." + domain, "https://" + domain + ":123456",
           "https://" + domain + "/<", "https://" + domain + "/a b", "https://" + domain + "/" + std::string(512, 'x'),
           kSettings.baseUrl + "x"}) {
    // A refused address is replaced by the service's own link, so there is still something to
    // show.
    EXPECT_EQ(FetchWithMember("url", url).downloadUrl, kFolder + "/latest") << url;
  }
}

TEST(UpdateFetch, DropsAFileNameOrDigestThatIsOutOfShape) {
  EXPECT_EQ(FetchWithMember("file", std::string(200, 'f')).fileName, std::string(200, 'f'));
  EXPECT_EQ(FetchWithMember("file", std::string(201, 'f')).fileName, "");
  EXPECT_EQ(FetchWithMember("file", "a b").fileName, "");
  // The digest keeps the case that the service sent.
  EXPECT_EQ(FetchWithMember("sha256", std::string(64, 'A')).sha256, std::string(64, 'A'));
  EXPECT_EQ(FetchWithMember("sha256", std::string(63, 'A')).sha256, "");
  EXPECT_EQ(FetchWithMember("sha256", std::string(64, 'g')).sha256, "");
}

TEST(UpdateChecker, ChecksAtStartAndOnRequest) {
  FakeService service;
  UpdateChecker checker(service.SendFunction());
  checker.Start(kSettings);
  // The first check has to be hanging before CheckNow, or there would be no running check to
  // absorb the call.
  ASSERT_TRUE(service.WaitForRequests(1));
  EXPECT_TRUE(checker.CheckNow());  // Absorbed by the running check.
  EXPECT_TRUE(checker.GetStatus().checking);
  service.Queue(Version("2"));
  EXPECT_EQ(NextVersion(checker), "2");
  EXPECT_FALSE(checker.GetStatus().checking);
  EXPECT_FALSE(checker.TakeResult());

  // A failed check is handed out as a result too, with an empty version.
  service.Queue(Answer(500));
  EXPECT_TRUE(checker.CheckNow());
  EXPECT_EQ(NextVersion(checker), "");
  // True here, as no request hangs; the thread left running below makes Stop return false.
  EXPECT_TRUE(checker.Stop());
  EXPECT_FALSE(checker.CheckNow());
  EXPECT_EQ(service.Requests().size(), 2u);
}

TEST(UpdateChecker, ChecksAgainAfterThePeriod) {
  FakeService service;
  UpdateChecker checker(service.SendFunction());
  UpdateCheckSettings settings = kSettings;
  settings.periodSeconds = 1;
  // One answer serves the first check only, so the second request hangs and the count stays at two
  // while the test looks.
  service.Queue(Version("2"));
  checker.Start(settings);
  EXPECT_TRUE(service.WaitForRequests(2));
  // Lets the hanging request return, so that its thread can end.
  service.Queue(Version("3"));
}

TEST(UpdateChecker, AThreadLeftRunningPublishesNothingAndEnds) {
  FakeService service;
  // Only the first run's requests hang; the second run is told apart by its user agent and
  // answered at once.
  UpdateChecker checker([hanging = service.SendFunction()](const HttpsClientRequest& request) {
    return request.userAgent == "Second" ? Version("2") : hanging(request);
  });
  checker.Start(kSettings);
  ASSERT_TRUE(service.WaitForRequests(1));
  EXPECT_FALSE(checker.Stop());
  checker.Start({kSettings.baseUrl, "1", "Second"});
  EXPECT_EQ(NextVersion(checker), "2");

  // Counted before the answer is queued: the number falls when the old thread ends and gives up
  // its copy, and only then does an unchanged version show that the late 9 was not published.
  const long users = service.Users();
  service.Queue(Version("9"));
  ASSERT_TRUE(Eventually([&] { return service.Users() < users; }));
  EXPECT_EQ(checker.GetStatus().latestVersion, "2");
}

TEST(UpdateChecker, ReadsOffWhenDisabled) {
  // The service is gone after this line, but its send function keeps the state alive.
  UpdateChecker checker(FakeService().SendFunction());
  // The extra slashes do not show up in the address checked below.
  checker.Disable(kSettings.baseUrl + "//");
  EXPECT_EQ(checker.GetStatus().state, UpdateState::off);
  EXPECT_EQ(checker.GetStatus().checkedUrl, kFolder + "/version.json");
  EXPECT_FALSE(checker.CheckNow());
}

}  // namespace
