/*
 * Calls the route functions of the about area and the portal with hand-made requests, with no
 * socket between, and checks status and body. A route function returns whether it took the
 * request, so false means that later routes may have it. AboutArea takes its clock as a function,
 * which lets the rate limit be tested without waiting, and the update client is a stub that
 * returns an empty result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hub/portal/about/AboutArea.h"
#include "hub/portal/page/Page.h"
#include "hub/portal/setup/Portal.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "hub/update/FeedbackSender.h"
#include "hub/update/UpdateChecker.h"

namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

TEST(AboutArea, ChecksForUpdatesOnlyForItsOwnPageAndTwiceAMinute) {
  const WebUi::Page page({}, "", {});
  UpdateChecker updates([](const auto&...) { return HttpsClientResult(); });
  FeedbackSender feedback;
  // Captured by reference below, so adding to it moves the clock that AboutArea reads.
  std::chrono::steady_clock::time_point now;
  AboutArea about(page, updates, feedback, [&now] { return now; });

  // Joins status and body into one string, such as 409 and its error, so one matcher can hold
  // both.
  const auto ask = [&about](const char* authorization, const char* contentType) {
    QVRSc::HttpRequest request;
    request.method = "POST";
    request.path = "/api/updates/check";
    request.host = "localhost";
    request.loopback = true;
    request.authorization = authorization;
    request.contentType = contentType;
    QVRSc::HttpResponse response;
    EXPECT_TRUE(about.AboutRoute(request, response));
    return std::to_string(response.status) + " " + response.body;
  };

  // A build without an update service names no switch that nobody turned.
  updates.Disable("");
  EXPECT_THAT(ask("HubKey -", "application/json"), AllOf(StartsWith("409"), HasSubstr("names no update service")));
  updates.Disable("http://127.0.0.1");
  EXPECT_THAT(ask("HubKey -", "application/json"), HasSubstr("started with --no-update-check"));
  updates.Start({"http://127.0.0.1", "1.2.1", "test"});
  EXPECT_THAT(ask("", "application/json"), StartsWith("403"));
  EXPECT_THAT(ask("HubKey -", "text/plain"), StartsWith("415"));
  // The refused requests before this one used up nothing of the limit, and a charset parameter
  // does not spoil the content type.
  EXPECT_EQ(ask("HubKey -", "application/json; charset=utf-8"), R"(202 {"ok":true,"state":"checking"})");
  // Ten seconds after the accepted check, 20 of 30 remain and the answer says 21, so a client that
  // waits that long is past the limit.
  now += 10s;
  EXPECT_THAT(ask("HubKey -", "application/json"), AllOf(StartsWith("429"), HasSubstr("wait 21 s")));
  // Now 30 s after the accepted check: the refusal at 10 s did not start the wait again.
  now += 20s;
  EXPECT_THAT(ask("HubKey -", "application/json"), StartsWith("202"));
}

TEST(AboutArea, TakesEachRouteOnlyForItsMethod) {
  const WebUi::Page page({}, "", {});
  UpdateChecker updates([](const auto&...) { return HttpsClientResult(); });
  FeedbackSender feedback;
  AboutArea about(page, updates, feedback);

  // A status of 0 stands for a request left to the later routes.
  const std::vector<std::tuple<const char*, const char*, int, std::string>> cases{
      {"HEAD", "/about", 405, "use GET"},
      {"PUT", "/api/feedback/info", 405, "unknown feedback API path /api/feedback/info"},
      {"DELETE", "/api/feedback", 405, "unknown feedback API path /api/feedback"},
      {"GET", "/api/feedback", 404, "unknown feedback API path /api/feedback"},
      {"POST", "/api/feedback/info", 404, "unknown feedback API path /api/feedback/info"},
      {"PUT", "/api/updates/check", 0, ""},
      {"GET", "/api/updates/check", 0, ""},
      {"POST", "/feedback", 0, ""}};
  for (const auto& [method, path, status, error] : cases) {
    QVRSc::HttpRequest request;
    request.method = method;
    request.path = path;
    QVRSc::HttpResponse response;
    ASSERT_EQ(about.AboutRoute(request, response), status != 0) << method << " " << path;
    if (status == 0) continue;
    EXPECT_EQ(response.status, status) << method << " " << path;
    EXPECT_THAT(response.body, HasSubstr(R"("error":")" + error + "\"")) << method << " " << path;
  }
}

TEST(Portal, HandsOutConnectionEventsFromACursorAndInTheReport) {
  const WebUi::Page page({}, "", {});
  CertPortal::Config config;
  config.hubCertPaths = [] { return CertLayout::HubCertPaths(); };
  config.hubUris = [] { return std::vector<std::string>(); };
  // Read through the reference when the portal asks, so a later assignment shows in the next
  // answer.
  std::string unnamedHost;
  config.unnamedDialledHost = [&unnamedHost] { return unnamedHost; };
  CertPortal::Portal portal(config, page);

  const auto get = [&portal](const char* path, const std::string& after = "") {
    QVRSc::HttpRequest request;
    request.method = "GET";
    request.path = path;
    request.query["after"] = after;
    QVRSc::HttpResponse response;
    EXPECT_TRUE(portal.Route(request, response));
    return response.body;
  };

  RecordConnectionEvent("tcp", "10.0.0.1", "", "", "first");
  RecordConnectionEvent("tls-refused", "", "Device", "Other CA", "second");
  // The log belongs to the process and may hold events of other tests, so the cursor is taken from
  // it and not assumed to be 2.
  const uint64_t newest = ConnectionEventsSince(0).back().sequence;
  // A cursor that is no number holds nothing back: both events are in the answer.
  EXPECT_THAT(get("/api/diagnostics", "abc"), AllOf(HasSubstr("first"), HasSubstr("second")));
  // A cursor names the last event already seen: one below the newest returns the newest, and the
  // newest itself returns none.
  EXPECT_THAT(get("/api/diagnostics", std::to_string(newest - 1)),
              AllOf(StartsWith(R"({"events":[{"sequence":)" + std::to_string(newest)),
                    HasSubstr(R"("kind":"tls-refused","address":"","subject":"Device","issuer":"Other CA")")));
  EXPECT_EQ(get("/api/diagnostics", std::to_string(newest)), R"({"events":[],"connected":[],"unnamedHost":""})");
  // While the checklist warns of it, the log can name it as a cause of failed handshakes.
  unnamedHost = "192.0.2.7";
  EXPECT_THAT(get("/api/diagnostics", std::to_string(newest)), HasSubstr(R"("unnamedHost":"192.0.2.7")"));
  // An empty field leaves its separators, hence the four spaces where the first event has no
  // subject and the second no address.
  EXPECT_THAT(get("/api/report"), AllOf(HasSubstr("Z  tcp  10.0.0.1    first\n"),
                                        HasSubstr("Z  tls-refused    Device (issuer Other CA)  second\n")));
}

}  // namespace
