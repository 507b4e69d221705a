/*
 * Drives the feedback handlers and FeedbackSender against a FakeService, and FeedbackLimiter by
 * itself. The fixture holds both clocks: the wall clock stands at kNow, while the steady clock
 * moves only when a test or Send moves it. Most tests queue answers, submit through Send and then
 * look at the record or at the request that the service saw. A test that queues no answer keeps
 * its message in the sending state, since the request hangs until one comes.
 */
#include <gmock/gmock.h>
#include <openssl/hmac.h>

#include "common/HexText.h"
#include "common/Text.h"
#include "hub/update/FakeService.h"
#include "hub/update/FeedbackRoutes.h"
#include "hub/update/FeedbackSender.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr int64_t kNow = 1800000000;
constexpr char kThumbsUp[] = R"({"rating":"up"})";
const std::string kKey(64, 'a');

// Throws when the header is missing, which fails the test.
std::string Header(const HttpsClientRequest& request, const std::string& name) {
  return std::map(request.headers.begin(), request.headers.end()).at(name);
}

class Feedback : public testing::Test {
 protected:
  Feedback() { Configure(kKey); }

  void Configure(const std::string& key) {
    sender_.Configure({"http://[::1]:8080/feedback", key, "1.2.1", "Agent", 15000, [] { return "report\n"; }, nullptr});
  }

  // A request that the handlers accept as it stands, so that a test can spoil one property at a
  // time.
  static QVRSc::HttpRequest LocalRequest(const std::string& body = kThumbsUp) {
    QVRSc::HttpRequest request;
    request.host = request.peer = "127.0.0.1";
    request.loopback = true;
    request.authorization = "HubKey -";
    request.contentType = "application/json; charset=utf-8";
    request.body = body;
    return request;
  }

  // "<status> <body>"
  std::string Call(auto handler, const QVRSc::HttpRequest& request) {
    QVRSc::HttpResponse response;
    handler(sender_, request, response);
    return std::to_string(response.status) + " " + response.body;
  }

  std::string StatusOf(const std::string& id) {
    QVRSc::HttpRequest request;
    request.query["id"] = id;
    return Call(HandleFeedbackStatus, request);
  }

  FeedbackRecord Send(const std::vector<HttpsClientResult>& answers, const std::string& body = kThumbsUp) {
    // An hour's step takes earlier sends out of the limiter's windows, so that tests with many
    // sends are not refused.
    steadyNow_ += 1h;
    for (const HttpsClientResult& answer : answers) service_.Queue(answer);
    // A refused submission holds no id, so std::get throws and the test fails here rather than
    // waiting for a record.
    const uint64_t id = std::get<uint64_t>(sender_.Submit(body, "127.0.0.1"));
    EXPECT_TRUE(Eventually([&] { return sender_.FindRecord(id)->state != FeedbackState::sending; }));
    return *sender_.FindRecord(id);
  }

  // The order matters: the sender is built from the service, and as the last member it is
  // destroyed first, while the clock that its function reads still exists.
  FakeService service_;
  std::chrono::steady_clock::time_point steadyNow_;
  FeedbackSender sender_{service_.SendFunction(), [this] { return steadyNow_; },
                         [] { return std::chrono::system_clock::from_time_t(kNow); }};
};

TEST_F(Feedback, GoesOutSignedAndOneAtATime) {
  // No answer is queued yet, so message 1 hangs in the sending state and the second post meets the
  // hub's own 409.
  EXPECT_EQ(Call(HandlePostFeedback, LocalRequest()), R"(202 {"ok":true,"id":1})");
  EXPECT_EQ(StatusOf("1"), R"(200 {"id":1,"state":"sending","message":""})");
  EXPECT_THAT(Call(HandlePostFeedback, LocalRequest()), HasSubstr(R"(409 {"ok":false,"error":"another message is)"));
  service_.Queue(Answer(201));
  ASSERT_TRUE(Eventually([&] { return StatusOf("1").ends_with(R"("sent","message":"Vornholt has your message."})"); }));

  const HttpsClientRequest request = service_.Requests().at(0);
  EXPECT_EQ(request.body.size(), 117u);
  EXPECT_THAT(Header(request, "X-Nonce"), testing::MatchesRegex("[0-9a-f]{32}"));
  // The signed text is put together here by hand, apart from the sender, so a change to its lines
  // or their order fails the test. The key goes into the HMAC as its 64 characters, not as the
  // bytes that they might spell in hex.
  const std::string signedText = "VORNHOLT-SIG-V2\nfeedback\n1800000000\n" + Header(request, "X-Nonce") +
                                 "\nvornholt-bacnet-sc-hub\n1.2.1\nhub-1800000000000\n"
                                 "c0b60d33eb1986464b0caf4140b33b273c25a562e2edbd821afcf19a38bfe56d";
  unsigned char signature[32];
  HMAC(EVP_sha256(), kKey.data(), 64, reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size(),
       signature, nullptr);
  EXPECT_EQ(Header(request, "X-Signature"), ToLower(HexText(signature)));
}

TEST_F(Feedback, CleansTheCommentAndAddsWhatWasTicked) {
  // A CRLF and a lone CR each become one line feed, the tab stays, the bell character is dropped
  // and the outer spaces are trimmed. A tick counts as true or as the text "true", and the report
  // loses its final line break.
  Send({Answer(200)}, R"({"message":" a\r\nb\rc\td\u0007 ","reply":true,"email":" a@b.c ","diagnostics":"true"})");
  EXPECT_EQ(service_.Requests().back().body,
            "Vornholt BACnet SC Hub feedback\nRating: not given\nResponse requested: yes, reply to a@b.c\n\n"
            "Comments:\na\nb\nc\td\n\nDiagnostics (the sender ticked \"Include diagnostics\"):\nreport");

  // Without a reply asked for, the address is left out. The 8000 characters are the longest
  // comment accepted; RefusesABadForm has one more.
  Send({Answer(200)}, R"({"email":"not asked for","message":")" + std::string(8000, 'x') + R"("})");
  EXPECT_THAT(service_.Requests().back().body, testing::Not(HasSubstr("not asked for")));
}

TEST_F(Feedback, RefusesABadForm) {
  // The steady clock stands still over all 18 cases, far more than the three that one address may
  // send in ten minutes, so a bad form has to be told as such and not run into the limit.
  std::vector<std::pair<std::string, std::string>> cases{
      {std::string(16385, ' '), "the message is too long"},
      {"[]", "the body is not a JSON object"},
      {R"({"rating":"Up"})", "the rating must be up, down or empty"},
      {R"({"message":")" + std::string(8001, 'x') + R"("})", "the comments are too long"},
      {R"({"message":" \r\n\u0007"})", "there is nothing to send"},
      {"{\"message\":\"\xC3\"}", "the comments are not UTF-8 text"},
      {R"({"rating":"up","reply":true,"email":" "})", "no email address"}};
  // The escapes become real control characters once the JSON is read, so a line break or a
  // vertical tab in an address is refused too. The last address is 255 characters long.
  for (const std::string& email :
       std::vector<std::string>{"a", "@b.c", "a@b@c.d", "a b@c.d", "a@.c", "a@b.", "a.b@c", "a@b.c\\nBcc:x", "<a@b.c>",
                                "\\u000ba@b.c", std::string(251, 'a') + "@b.c"}) {
    cases.emplace_back(R"({"rating":"up","reply":true,"email":")" + email + R"("})",
                       "that does not look like an email address");
  }
  for (const auto& [body, error] : cases) {
    EXPECT_THAT(Call(HandlePostFeedback, LocalRequest(body)), HasSubstr(R"("error":")" + error + "\"")) << body;
  }
  EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(Feedback, IsOnlyForALocalPageOfAHubWithAKey) {
  QVRSc::HttpRequest remote = LocalRequest();
  remote.loopback = false;
  // Only posting looks at the content type: the same request gets 415 there, and a full answer
  // from HandleFeedbackInfo below.
  QVRSc::HttpRequest form = LocalRequest();
  form.contentType = "text/plain";
  EXPECT_THAT(Call(HandlePostFeedback, remote), testing::StartsWith("403"));
  EXPECT_THAT(Call(HandlePostFeedback, form), testing::StartsWith("415"));
  EXPECT_THAT(Call(HandleFeedbackInfo, remote), HasSubstr(R"("available":false,"reason":"Feedback can be sent only)"));
  EXPECT_EQ(Call(HandleFeedbackInfo, form),
            R"(200 {"available":true,"reason":"","service":"http://[::1]:8080","app":"vornholt-bacnet-sc-hub",)"
            R"("version":"1.2.1","diagnostics":"report\n","maxMessageBytes":8000})");

  // Without a key even a good local request gets 503, and the info gives an empty reason, also to
  // a remote page that was told one before.
  Configure("");
  EXPECT_THAT(Call(HandlePostFeedback, LocalRequest()), testing::StartsWith("503"));
  EXPECT_THAT(Call(HandleFeedbackInfo, remote), HasSubstr(R"("available":false,"reason":"")"));
}

TEST_F(Feedback, TellsAndLogsHowEachSendEnded) {
  // A 409 from the service counts as sent, unlike the other refusals here.
  EXPECT_EQ(Send({Answer(409)}).state, FeedbackState::sent);
  // The message quotes the first line of the answer that is not empty, with its control character
  // written as an escape.
  EXPECT_EQ(Send({Answer(500, "\n<h1>\x1B\nmore")}).message,
            "Vornholt's feedback service refused it: HTTP 500 (<h1>\\x1b).");
  Send({NoAnswer("timed out")});

  testing::internal::CaptureStderr();
  sender_.LogFeedbackResults();
  sender_.LogFeedbackResults();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::ranges::count(log, '\n'), 2);
  EXPECT_THAT(log, HasSubstr("feedback: message 3 from 127.0.0.1 NOT sent - Couldn't reach Vornholt's feedback service "
                             "(timed out).\n"));
}

TEST_F(Feedback, SignsOnceMoreWithTheServicesTimeAndKeepsIt) {
  // A clock 239 seconds off is not taken as the cause of the 401, so there is no second try; 240
  // seconds, as between 630 and 390 below, is enough for one.
  EXPECT_EQ(Send({Answer(401, "", kNow + 239)}).message, "Vornholt's feedback service refused it: HTTP 401.");
  EXPECT_EQ(Send({Answer(401, "", kNow + 630), Answer(200)}).message,
            "Vornholt has your message. (This computer's clock is about 10 minutes off from Vornholt's service; the "
            "hub allowed for it. Set the clock right.)");
  EXPECT_EQ(Send({Answer(200)}).message, "Vornholt has your message.");
  // This send starts with the kept offset of 630, tries again with 390, and then fails: a second
  // 401 brings no third try.
  EXPECT_EQ(Send({Answer(401, "", kNow + 390), Answer(401, "", kNow - 9000)}).state, FeedbackState::failed);

  const auto requests = service_.Requests();
  std::vector<int64_t> offsets;
  for (const auto& request : requests) offsets.push_back(std::stoll(Header(request, "X-Timestamp")) - kNow);
  // By send: 0; then 0 and 630; then 630; then 630 and 390.
  ASSERT_THAT(offsets, testing::ElementsAre(0, 0, 630, 630, 630, 390));
  // These are the two tries of one message: signing again takes a new nonce.
  EXPECT_NE(Header(requests[1], "X-Nonce"), Header(requests[2], "X-Nonce"));
}

TEST_F(Feedback, RemembersTwentyMessages) {
  for (int count = 0; count < 21; ++count) Send({Answer(200)});
  EXPECT_THAT(StatusOf("1"), HasSubstr("no such message"));
  EXPECT_THAT(StatusOf("2"), testing::StartsWith("200"));
}

TEST_F(Feedback, CountsFailedSendsTowardTheLimit) {
  for (int count = 0; count < 3; ++count) {
    Send({Answer(500)});
    // Together with the hour that Send adds, each round moves the clock by one minute: the sends
    // fall at 60, 61 and 62 minutes, and the post below at 63, within ten minutes of all three.
    steadyNow_ -= 59min;
  }
  steadyNow_ += 1h;
  EXPECT_THAT(Call(HandlePostFeedback, LocalRequest()), testing::StartsWith("429"));
}

TEST_F(Feedback, StoppingDoesNotWaitForAHangingSend) {
  sender_.Submit(kThumbsUp, "127.0.0.1");
  // False tells that the send is still running. Its thread goes on after the stop and still
  // records the outcome once the answer comes.
  EXPECT_FALSE(sender_.Stop());
  service_.Queue(Answer(200));
  EXPECT_TRUE(Eventually([&] { return sender_.FindRecord(1)->state == FeedbackState::sent; }));
}

TEST(FeedbackLimiter, SlidesBothWindows) {
  FeedbackLimiter limiter;
  const FeedbackLimiter::TimePoint start;
  // One address may send three times in ten minutes. An entry exactly ten minutes old still
  // counts, and a refused try does not, or the one a second later would fail as well.
  for (const auto time : {0min, 1min, 2min}) EXPECT_TRUE(limiter.Admit("a", start + time));
  EXPECT_FALSE(limiter.Admit("a", start + 10min));
  EXPECT_TRUE(limiter.Admit("a", start + 10min + 1s));

  // With the four from "a" these make ten, the most admitted in an hour from all addresses
  // together; the first leaves the window just after 60 minutes.
  for (const char* address : {"b", "c", "d", "e", "f", "g"}) EXPECT_TRUE(limiter.Admit(address, start + 20min));
  EXPECT_FALSE(limiter.Admit("h", start + 60min));
  EXPECT_TRUE(limiter.Admit("h", start + 60min + 1s));
}

}  // namespace
