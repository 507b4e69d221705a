/*
 * Drives a real HTTP server over loopback sockets, with server and client sharing one thread. The
 * server gets to work only while a helper calls Service(), so client calls must not block on it,
 * and a request usually goes through Exchange: connect, send, then read until the server closes.
 * Time for rate limits, body timeouts and log limits comes from a clock that stands still until a
 * test moves it, while the helpers' own deadlines use real time. The fixture's handler records the
 * request that reached it, which lets tests tell a refusal by the server from an answer by the
 * handler. Tests that change the settings must start the server again and go on with the port it
 * then has.
 */
#include "hub/http/HttpServer.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libwebsockets.h>
#include <sys/socket.h>

#include "hub/http/Answers.h"
#include "hub/support/FreePort.h"
#include "hub/support/LoopbackEnds.h"
#include "log/PeerDrivenLimit.h"
#include "platform/Descriptor.h"
#include "platform/net/PollList.h"

namespace QVRSc {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Matches HTTP/1.1 answers alone; the tests that send HTTP/1.0 spell out their status line, since
// the answer comes back as HTTP/1.0.
auto HasStatus(int status) { return StartsWith("HTTP/1.1 " + std::to_string(status)); }
// The blank line is part of the match, so the body must be exact: with an empty body the answer
// has to end right after its headers.
auto Answers(int status, const std::string& body) { return AllOf(HasStatus(status), EndsWith("\r\n\r\n" + body)); }

sockaddr_in Address(const char* host, uint16_t port) { return {AF_INET, htons(port), {inet_addr(host)}, {}}; }

// Whether some socket listens where a listener with SO_REUSEADDR, as the server's, could not.
bool IsListenedOnByAnother(const char* host, uint16_t port) {
  const Descriptor probe(socket(AF_INET, SOCK_STREAM, 0));
  const int reuse = 1;
  setsockopt(probe.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  const sockaddr_in address = Address(host, port);
  // Another bind error, such as an address this machine lacks, counts as no. The probe is bound
  // but not put to listening, and it is gone on return, so it does not hold the port itself.
  return bind(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
}

// Each header passed in must end with its own CRLF, as the function adds just the blank line.
// Passing "" gives a request without a Host.
std::string Get(const std::string& target, const std::string& headers = "Host: hub\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

// Gives the head alone, so a test can declare a length that it does not send, or leave out the
// framing altogether.
std::string PostHead(const std::string& path, const std::string& headers) {
  return "POST " + path + " HTTP/1.1\r\nHost: hub\r\n" + headers + "\r\n";
}

std::string Length(size_t size) { return "Content-Length: " + std::to_string(size) + "\r\n"; }

std::string Post(const std::string& path, const std::string& body, const std::string& headers = "") {
  return PostHead(path, Length(body.size()) + headers) + body;
}

// A real server on loopback with a clock that the test moves, and a client that takes turns with it.
class HttpServerTest : public testing::Test {
 protected:
  HttpServerTest() {
    // Silences the library's own log, so that stderr captured by WarningsOf is not mixed with its
    // lines.
    lws_set_log_level(0, nullptr);
    // The clock is a static that outlives the fixture, so a time moved by an earlier test must be
    // set back here.
    now_ = {};
    QVRLog::LimitPeerDrivenLogLines([] { return TestNow(); });
    settings_.port = FreePort();
    settings_.hostCheck = [](const std::string& host) { return host == "hub"; };
    settings_.handlerPrefixes = {"/api/"};
    // Paths other than /api/small get no limit of their own, so what stops them is the server's
    // cap, 4259840 bytes by the 413 answer expected below.
    settings_.bodyLimit = [](const std::string& path) -> uint64_t { return path == "/api/small" ? 10 : UINT64_MAX; };
    // These show up in the answers to methods such as PATCH and OPTIONS: /api/small lists GET,
    // HEAD, POST, and /api/none, which takes neither, gives 404. They do not gate a GET: GET
    // /api/echo is expected to reach the handler although .get is false for it.
    settings_.handlerMethods = [](const std::string& path) {
      return AllowedMethods{.get = path == "/api/small", .post = path != "/api/none"};
    };
    settings_.handler = [this](const HttpRequest& request, HttpResponse& response) {
      // Kept before any branch, so seen_ tells of the request whichever answer follows.
      seen_ = request;
      if (request.path == "/api/later") {
        // The body is copied into the callback because it runs on later passes, after this handler
        // has returned.
        response.later = [this, body = request.body](HttpResponse& ready) {
          // Not ready on the first and second ask, ready on the third, so a finished answer leaves
          // asked_ at 3.
          if (++asked_ < 3) return false;
          CertPortal::SendJson(ready, 200, "worked out: " + body);
          return true;
        };
        return true;
      }
      CertPortal::SendJson(response, 200, request.path == "/api/large" ? std::string(8 << 20, 'x') : request.body);
      // Returning false disowns the path even though the response is already filled in: the client
      // must get the plain 404, with nothing of that answer left in it.
      return request.path != "/api/other";
    };
    settings_.uploadToken = "secret";
    settings_.uploadSlotPath = [](const std::string& slot, std::string&) { return slot == "csr"; };
    // A file that starts with '!' stands for one that the store turns down. The line break in the
    // message lets a test compare what the client gets with what the log gets.
    settings_.stageUpload = [](const std::string&, const std::string& content, std::string& message) {
      message = "two\nlines";
      return content.starts_with('!') ? 409 : 200;
    };
  }

  // Undoes the constructor's call, so the log limit does not go on reading the test clock after
  // this test.
  ~HttpServerTest() override { QVRLog::LimitPeerDrivenLogLines(nullptr); }

  void SetUp() override { ASSERT_TRUE(server_.Start(settings_)); }

  Descriptor Connect(const char* host = "127.0.0.1", const char* source = nullptr) const {
    Descriptor client(socket(AF_INET, SOCK_STREAM, 0));
    if (const sockaddr_in from = Address(source ? source : "0.0.0.0", 0);
        source && bind(client.Get(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
      client.Reset();
    }
    const sockaddr_in address = Address(host, settings_.port);
    if (connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) client.Reset();
    return client;
  }

  // Sending must not block, because the server that would drain the socket runs in this same
  // thread. MSG_NOSIGNAL turns a connection closed by the server into an error instead of a
  // SIGPIPE that would end the test program.
  void Send(const Descriptor& client, std::string_view data) {
    while (!data.empty()) {
      const ssize_t sent = send(client.Get(), data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      // Giving up quietly is right here: the server may refuse a request from its head and close
      // before the body is through, and Receive then shows what it answered.
      if (sent < 0 && errno != EAGAIN) return;
      if (sent > 0) data.remove_prefix(sent);
      server_.Service();
    }
  }

  // Serves until the condition holds, for 10 s at most, and not at all once the test has failed.
  bool ServeUntil(const std::function<bool()>& condition) {
    // The condition is looked at before the first Service(), so one that already holds costs no
    // pass. The deadline is real time, since the test clock would not advance by itself.
    for (const auto deadline = std::chrono::steady_clock::now() + 10s; !condition();) {
      if (HasFailure() || std::chrono::steady_clock::now() > deadline) return false;
      server_.Service();
    }
    return true;
  }

  // Lets the server take in all that the clients have sent: it waits for that to reach the server, which on a busy
  // machine can be some time after the send returned, and then lets the server serve a while.
  testing::AssertionResult Settle(std::span<const Descriptor> clients = {}) {
    if (!ServeUntil([&] {
          return std::ranges::all_of(clients,
                                     [](const Descriptor& client) { return LoopbackEnds::Delivered(client.Get()); });
        })) {
      return testing::AssertionFailure() << "what was sent never reached the server";
    }
    // A fixed number of passes, as there is no sign from outside that the server has nothing left
    // to do with the bytes it was given.
    for (int pass = 0; pass < 5000; ++pass) server_.Service();
    return testing::AssertionSuccess();
  }
  // Views the one descriptor as a span of length 1, without copying or taking it over.
  testing::AssertionResult Settle(const Descriptor& client) { return Settle({&client, 1}); }

  // All that the server writes until it closes the connection.
  std::string Receive(const Descriptor& client) {
    std::string answer;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         !HasFailure() && std::chrono::steady_clock::now() < deadline;) {
      server_.Service();
      char buffer[65536];
      const ssize_t size = recv(client.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
      // Size 0 is an orderly close; an error other than EAGAIN, such as a reset, also ends the
      // answer, and what had come by then is returned.
      if (size == 0 || (size < 0 && errno != EAGAIN)) return answer;
      if (size > 0) answer.append(buffer, size);
    }
    // The prefix makes a match on the start of the answer fail and shows in the message how far it
    // got. After a failed check the loop does not run at all, so later exchanges end here at once
    // instead of waiting 30 s each.
    return "never closed: " + answer;
  }

  // Once the server has let go of its port, another program may listen on it, on every address: then, and only
  // then, the server starts on another port, which the settings then hold.
  bool Restart(HttpServerSettings& settings) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (server_.Start(settings)) return true;
      // A start that failed for another reason is reported at once, since a new port would hide
      // it.
      if (!IsListenedOnByAnother(settings.bindAddress.c_str(), settings.port)) return false;
      // The new port can be taken in turn before Start binds it, hence several attempts.
      settings.port = FreePort();
    }
    return false;
  }

  std::string Exchange(const std::string& request) {
    const Descriptor client = Connect();
    Send(client, request);
    return Receive(client);
  }

  // The action must do the serving itself, as just what is written to stderr while it runs is
  // returned. Calls cannot be nested: GoogleTest allows one stderr capture at a time.
  std::string WarningsOf(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
  }

  // The server's clock, and the log limit's.
  static std::chrono::steady_clock::time_point& TestNow() {
    static std::chrono::steady_clock::time_point now;
    return now;
  }

  std::chrono::steady_clock::time_point& now_ = TestNow();
  // The last request the handler got. Tests reset it first where they must show that a request did
  // not arrive, as its path then stays empty.
  HttpRequest seen_;
  int asked_ = 0;  // how often the answer of /api/later was asked for
  HttpServerSettings settings_;
  // Declared before the server, which holds on to it: members are destroyed in reverse order, so
  // the server goes first, while the list and the state used by its handlers still exist.
  PollList pollList_;
  HttpServer server_{pollList_, [this] { return now_; }};
};

TEST_F(HttpServerTest, ListensOnlyWhereItIsToldTo) {
  EXPECT_FALSE(Connect("127.0.0.2"));
  HttpServer second(pollList_);
  EXPECT_THAT(
      WarningsOf([&] { EXPECT_FALSE(second.Start(settings_)); }),
      ContainsRegex(
          "failed to start on 127\\.0\\.0\\.1:[0-9]+ \\(port [0-9]+ is already in use by another program\\)\\. .* "
          "another program, perhaps another hub, holds port [0-9]+, so a page there is that program's, not "
          "this hub's"));

  settings_.bindAddress = "127.0.0.2";
  bool started = false;
  // The second server above failed on a port in use; this start succeeds on another address, and
  // the warning it must give is about serving without TLS.
  const std::string warnings = WarningsOf([&] { started = Restart(settings_); });
  ASSERT_TRUE(started) << warnings;
  EXPECT_THAT(warnings, HasSubstr("over PLAIN HTTP"));
  EXPECT_TRUE(Connect("127.0.0.2"));
  EXPECT_FALSE(Connect("127.0.0.1"));
}

TEST_F(HttpServerTest, RoutesRequestsAndGivesEveryAnswerTheSameHeaders) {
  // The sizes sit on the limits: /api/small takes 10 bytes and refuses 11, and 4259841 is one over
  // the server's cap, refused from the head with no body sent. A length that is no number, 12abc
  // or -1, counts as too large (413), while a missing one gives 411. The HTTP/1.0 request lacks a
  // Host, which that version allows, so it fails the host check with 403 and not the framing check
  // with 400.
  const std::pair<std::string, testing::Matcher<std::string>> cases[] = {
      {Get("/health"), Answers(200, "{}")},
      {"HEAD /health HTTP/1.1\r\nHost: hub\r\n\r\n",
       AllOf(HasStatus(200), HasSubstr("content-length: 2\r\n"), EndsWith("\r\n\r\n"))},
      {"PUT /metrics HTTP/1.1\r\nHost: hub\r\n\r\n",
       AllOf(Answers(405, "method not allowed: PUT; this path takes GET, HEAD.\n"), HasSubstr("allow: GET, HEAD\r\n"))},
      {Post("/health", "x"), AllOf(HasStatus(405), HasSubstr("allow: GET, HEAD\r\n"))},
      {"DELETE /certs/csr HTTP/1.1\r\nHost: hub\r\n\r\n", AllOf(HasStatus(405), HasSubstr("allow: POST\r\n"))},
      {"PATCH /api/small HTTP/1.1\r\nHost: hub\r\n\r\n", HasSubstr("allow: GET, HEAD, POST\r\n")},
      {"OPTIONS /api/none HTTP/1.1\r\nHost: hub\r\n\r\n", Answers(404, "not found.\n")},
      {Post("/nope", "x"), Answers(404, "not found. Try GET /, GET /health, GET /metrics, or POST /certs/<slot>.\n")},
      {Get("/"), Answers(404, "not found. Try GET /, GET /health, GET /metrics, or POST /certs/<slot>.\n")},
      {Get("/api/other"), AllOf(Answers(404, "not found.\n"), Not(HasSubstr("no-store")))},
      {Post("/api/small", "0123456789"), Answers(200, "0123456789")},
      {Post("/api/small", ""), Answers(200, "")},
      {Post("/api/small", "0123456789A"), Answers(413, "request body too large (limit 10 bytes)\n")},
      {PostHead("/api/echo", Length(4259841)), Answers(413, "request body too large (limit 4259840 bytes)\n")},
      {PostHead("/api/echo", "Content-Length: 12abc\r\n"), HasStatus(413)},
      {PostHead("/api/echo", "Content-Length: -1\r\n"), HasStatus(413)},
      {PostHead("/api/echo", ""), HasStatus(411)},
      {"GET /health HTTP/1.0\r\n\r\n", StartsWith("HTTP/1.0 403")},
      {"POST /api/echo HTTP/1.1\r\nHost: evil\r\nContent-Length: 1\r\n\r\nx", HasStatus(403)},
  };
  for (const auto& [request, expected] : cases) {
    SCOPED_TRACE(request);
    const std::string answer = Exchange(request);
    EXPECT_THAT(answer, AllOf(expected, HasSubstr("x-content-type-options: nosniff"), HasSubstr("connection: close")));
    // First and last find agree, so the header is there once and not added twice on some path
    // through the server.
    EXPECT_EQ(answer.find("nosniff"), answer.rfind("nosniff"));
  }
}

// RFC 9112 sections 3.2, 6.1 and 6.3; RFC 9110 section 8.6 lets one value repeated count once.
TEST_F(HttpServerTest, RefusesARequestThatIsNotFramedSoundlyAndReadsNoBody) {
  const auto refused = [](const std::string& fault) {
    return Answers(400, "bad request: " + fault + " (RFC 9112).\n");
  };
  // An unknown coding wins over a Content-Length sent along with it: the gzip and the identity
  // case below both get 501.
  const auto unknownCoding =
      Answers(501, "not implemented: the server knows no transfer coding but chunked (RFC 9112).\n");
  // Equal lengths, repeated or listed as "3, 3", count as one, but "3, x" is no number and gives
  // 413. Sound chunked framing still gets 411 on a handler path, which wants a length; uploads
  // under /certs/ do take it. The x-screened-fault case shows that a client sending this header
  // itself changes nothing.
  const std::pair<std::string, testing::Matcher<std::string>> cases[] = {
      {Get("/health", ""), refused("an HTTP/1.1 request must carry a Host header")},
      {Get("/health", "Host: hub\r\nHost: hub\r\n"), refused("the request carries more than one Host header")},
      {Get("/health", "Host: hub\r\nHost:\r\n"), refused("the request carries more than one Host header")},
      {PostHead("/api/echo", Length(2) + Length(3)) + "abc", refused("the request's Content-Length values differ")},
      {PostHead("/certs/csr", "Content-Length: 2, 3\r\n") + "abc",
       refused("the request's Content-Length values differ")},
      {Get("/health", "Host: hub\r\n" + Length(0) + Length(1)), refused("the request's Content-Length values differ")},
      {PostHead("/api/echo", Length(3) + "Transfer-Encoding: chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n",
       refused("the request carries both Transfer-Encoding and Content-Length")},
      {PostHead("/api/echo", "Transfer-Encoding: gzip\r\n") + "abc", unknownCoding},
      {PostHead("/api/echo", Length(3) + "Transfer-Encoding: identity\r\n") + "abc", unknownCoding},
      {PostHead("/api/echo", "Transfer-Encoding: chunked,\r\n") + "3\r\nabc\r\n0\r\n\r\n", HasStatus(411)},
      {"POST /certs/csr HTTP/1.0\r\nHost: hub\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       AllOf(StartsWith("HTTP/1.0 400"), HasSubstr("an HTTP/1.0 request may not carry Transfer-Encoding"))},
      {Get("/health", "Host: hub\r\nX-A: a\r\n b\r\n"), refused("a header line is folded (obs-fold)")},
      {PostHead("/api/echo", Length(3) + "X-A: a\r\n\tb\r\n") + "abc", refused("a header line is folded (obs-fold)")},
      {Get("/health", "Host: hub\r\nX-A\r\n"), refused("a header line has no colon")},
      {Get("/health", "Host : hub\r\n"), refused("a header name is followed by whitespace before its colon")},
      {Get("/health", "Host: hub\r\nX-A\t: a\r\n"),
       refused("a header name is followed by whitespace before its colon")},
      {Get("/health", "Host: hub\r\nFoo: a b\r\n"), Answers(200, "{}")},
      {Get("/health", "Host: hub\r\nx-screened-fault: 1\r\n"), Answers(200, "{}")},
      {PostHead("/api/echo", Length(3) + Length(3)) + "abc", Answers(200, "abc")},
      {PostHead("/api/echo", "Content-Length: 3, 3\r\n") + "abc", Answers(200, "abc")},
      {PostHead("/api/echo", "Content-Length: 3, x\r\n") + "abc", HasStatus(413)},
      {PostHead("/api/echo", "Transfer-Encoding: Chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n", HasStatus(411)},
      {"GET /health HTTP/1.0\r\nHost: hub\r\n\r\n", AllOf(StartsWith("HTTP/1.0 200"), EndsWith("{}"))},
  };
  for (const auto& [request, expected] : cases) {
    SCOPED_TRACE(request);
    EXPECT_THAT(Exchange(request), expected);
  }
  // A refused body must not be handed on in part: with lengths 2 and 3 in dispute the handler is
  // not called, so the path stays empty.
  seen_ = {};
  Exchange(PostHead("/api/echo", Length(2) + Length(3)) + "abc");
  EXPECT_EQ(seen_.path, "") << "reached the handler";

  // The cases above have already caused such log lines; a minute on, the limit lets one be written
  // in full again. The logged target ends before the query, so "?a" is missing from it.
  now_ += 60s;
  EXPECT_THAT(
      WarningsOf([&] { Exchange(Get("/api/echo?a", "")); }),
      HasSubstr("HTTP: answered 400 Bad Request to GET /api/echo from 127.0.0.1 - an HTTP/1.1 request must carry "
                "a Host header"));
}

TEST_F(HttpServerTest, JudgesAHeadThatComesInPiecesOnceItIsWhole) {
  // In the second case the first piece ends with a complete header line; that it is folded shows
  // only when the next piece starts with a space.
  for (const auto& [pieces, status] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"GET /health HTTP/1.1\r\nHo", "st: hub\r\n", "\r\n"}, 200},
           {{"GET /health HTTP/1.1\r\nHost: hub\r\nFoo: a\r\n", " b\r\n\r\n"}, 400},
       }) {
    const Descriptor client = Connect();
    for (const std::string& piece : pieces) {
      Send(client, piece);
      // Without a pause here the pieces could reach the server together and be read as one.
      ASSERT_TRUE(Settle(client));
    }
    EXPECT_THAT(Receive(client), HasStatus(status)) << pieces.front();
  }
}

// The library cannot read these as they come, and is given the same request in a form that it can.
TEST_F(HttpServerTest, GivesTheLibraryTheHeadsThatItWouldMisread) {
  const std::pair<std::string, testing::Matcher<std::string>> cases[] = {
      {PostHead("/api/echo", "X-A: 1\r\n" + Length(3) + "Acc: 2\r\n") + "abc", Answers(200, "abc")},
      {"\n\r\nPOST http://hub/api/echo?a=1 HTTP/1.1\r\nHost: evil\r\n" + Length(3) + "\r\nabc", Answers(200, "abc")},
      {"GET http://hub HTTP/1.1\r\nHost: hub\r\nHost: hub\r\n\r\n", HasSubstr("more than one Host header")},
      {"GET http://evil/api/echo HTTP/1.1\r\nHost: hub\r\n\r\n", HasStatus(403)},
      // Changed far into a long head.
      {Get("/api/echo", "Host: hub\r\nX-B: " + std::string(4000, 'b') + "\r\nX-A: 1\r\n"), HasStatus(200)},
      {Get("/api/echo", "Host: hub\r\nX-A: 1\r\nX-B: " + std::string(4000, 'b') + "\r\n"), HasStatus(200)},
  };
  for (const auto& [request, expected] : cases) {
    // Some of these heads run past 4000 characters, so the trace shows just their start.
    SCOPED_TRACE(request.substr(0, 100));
    EXPECT_THAT(Exchange(request), expected);
  }
  // No Host header at all: the handler must still see the host that the target named, and the
  // query must survive the change of form.
  Exchange("POST http://hub/api/echo?a=1 HTTP/1.1\r\n" + Length(0) + "\r\n");
  EXPECT_EQ(seen_.host, "hub");
  EXPECT_EQ(seen_.query, (decltype(seen_.query){{"a", "1"}}));
}

// Looked at once, a head that has come in part wakes the main loop again only when more of it comes.
TEST_F(HttpServerTest, HalfSentHeadsDoNotKeepWakingTheLoop) {
  std::vector<Descriptor> clients;
  for (int i = 0; i < 200; ++i) Send(clients.emplace_back(Connect()), "GET /health HTTP/1.1\r\nHo");
  // The waits below count wake-ups, so the bytes must have been taken in beforehand; otherwise
  // their arrival would be counted too.
  ASSERT_TRUE(Settle(clients));
  int wakeUps = 0;
  for (int pass = 0; pass < 100; ++pass) {
    server_.Service();
    // A wait of 0 ms just reports whether something is ready now.
    wakeUps += pollList_.SocketWait(0ms, true);
  }
  // A head left unread in its socket would make that socket ready on each of the 100 passes. The
  // margin below 10 allows for a few unrelated wake-ups.
  EXPECT_LT(wakeUps, 10);
  // Still held, and looked at again once the rest has come.
  Send(clients.front(), "st: hub\r\nFoo: a\r\n b\r\n\r\n");
  EXPECT_THAT(Receive(clients.front()), HasSubstr("a header line is folded"));
  // The last client kept its place as well, and its head is judged by itself: sound, so it is
  // served.
  Send(clients.back(), "st: hub\r\n\r\n");
  EXPECT_THAT(Receive(clients.back()), HasStatus(200));
}

// Such as a TLS handshake sent to the plain port.
TEST_F(HttpServerTest, DoesNotWaitForTheHeadOfWhatIsNoRequest) {
  // Real time, as the point is how long the client is kept waiting and the test clock does not
  // move.
  const auto started = std::chrono::steady_clock::now();
  // The length is passed because the bytes contain NULs, at which a string built from the literal
  // alone would end.
  EXPECT_THAT(Exchange(std::string("\x16\x03\x01\x00\x2f\x01\x00\x00\x2b\x03\x03\r\n:", 13)),
              Not(HasSubstr("bad request")));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(HttpServerTest, DecodesQueryArgumentsExactlyOnce) {
  Exchange(Get("/api/echo?a=1&a=2&flag&q=a+b%21&name=a%2Bb%2541=.pem"));
  EXPECT_EQ(seen_.path, "/api/echo");
  // A repeated name keeps its last value, and a name without '=' gets an empty one. The value of
  // name is split off at the first '=' and decoded once: %2B becomes '+', and %2541 becomes the
  // text %41, where a second pass would make it A.
  EXPECT_EQ(seen_.query, (decltype(seen_.query){{"a", "2"}, {"flag", ""}, {"q", "a b!"}, {"name", "a+b%41=.pem"}}));
}

TEST_F(HttpServerTest, AProxiedRequestIsNeverLoopback) {
  Exchange(Get("/api/echo"));
  EXPECT_TRUE(seen_.loopback);
  for (const std::string header : {"X-Forwarded-For: 10.0.0.1", "X-Real-IP: 10.0.0.1", "Forwarded: for=10.0.0.1"}) {
    // Cleared so that the flags come from this request and not the one before; if it did not
    // arrive, proxied would be false and the check would fail.
    seen_ = {};
    Exchange(Get("/api/echo", "Host: hub\r\n" + header + "\r\n"));
    EXPECT_TRUE(seen_.proxied && !seen_.loopback) << header;
  }
  // A proxy that passes the browser's Host on is told what to send instead.
  EXPECT_THAT(Exchange(Get("/api/echo", "Host: evil\r\nX-Forwarded-For: 10.0.0.1\r\n")),
              AllOf(HasStatus(403), HasSubstr("This request came through a proxy: a reverse proxy must send a Host "
                                              "that names the hub")));
  // Sent directly, the same wrong Host gets no advice about proxies.
  EXPECT_THAT(Exchange(Get("/api/echo", "Host: evil\r\n")), Not(HasSubstr("proxy")));
}

// An upgrade is ignored, and the request answered as HTTP/1.1 once its Host has been checked.
TEST_F(HttpServerTest, NeverUpgradesAConnection) {
  for (const std::string protocol : {"websocket", "h2c"}) {
    const std::string headers = "Connection: Upgrade\r\nUpgrade: " + protocol +
                                "\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "HTTP2-Settings: AAMAAABkAAQAAP__\r\n";
    // The path / would give 404, so a 403 shows that the Host was checked although an upgrade was
    // asked for.
    EXPECT_THAT(Exchange(Get("/", "Host: evil\r\n" + headers)), HasStatus(403));
    EXPECT_THAT(Exchange(Get("/health", "Host: hub\r\n" + headers)), Answers(200, "{}"));
  }
  // The answer is about the method: this request has no Host header either, yet gets 501 and not
  // 400.
  EXPECT_THAT(Exchange("CONNECT evil:443 HTTP/1.1\r\n\r\n"), HasStatus(501));
}

TEST_F(HttpServerTest, LogsRefusedHostsOnceAMinuteWithTheirCount) {
  const auto refuse = [this] { Exchange(Get("/", "Host: evil\r\n")); };
  EXPECT_THAT(WarningsOf(refuse), HasSubstr("with Host \"evil\" - not this hub's address or name (DNS rebinding?)"));
  // Still inside the minute that the first refusal opened, so this one is counted instead of
  // written.
  now_ += 59s;
  EXPECT_EQ(WarningsOf(refuse), "");
  // Another kind of refusal is written in full meanwhile.
  EXPECT_THAT(WarningsOf([this] { Exchange(Get("/health", "Host: hub\r\nHost: hub\r\n")); }),
              HasSubstr("more than one Host header"));
  // Now 60 s after the first. The count reported is 1, the refusal at 59 s: the one made now
  // starts a new minute and is not among those held back.
  now_ += 1s;
  const std::string warnings = WarningsOf([&] {
    refuse();
    QVRLog::WriteHeldBackLogLineCounts();
  });
  EXPECT_THAT(warnings, HasSubstr("1 more like \"HTTP: REFUSED a request from 127.0.0.1 with Host \"evil\""));
  EXPECT_THAT(warnings, HasSubstr("in the last minute, not written one by one, from 127.0.0.1\n"));
}

TEST_F(HttpServerTest, LimitsThePostRateBeforeAnythingElse) {
  // The clock stands still, so these 60 all fall within one minute and use up what one address may
  // post.
  for (int i = 0; i < 60; ++i) ASSERT_THAT(Exchange(Post("/api/echo", "x")), HasStatus(200));
  EXPECT_THAT(Exchange(Post("/api/echo", "x")), HasStatus(429));
  // By itself this head would get 411 for its missing length; 429 shows that the rate is checked
  // first. The GET after it is not counted as a post.
  EXPECT_THAT(Exchange(PostHead("/api/echo", "")), HasStatus(429));
  EXPECT_THAT(Exchange(Get("/api/echo")), HasStatus(200));
}

// Each connection over HTTPS would cost a handshake: one that comes too soon is closed before anything is read.
TEST_F(HttpServerTest, ClosesNewConnectionsOverTheirRatesFromOneAddressOrFromAll) {
  settings_.rateLimit = 2;
  settings_.rateLimitTotal = 3;
  ASSERT_TRUE(Restart(settings_));
  // Each call opens a connection of its own, which is what these limits count. An empty result
  // means that it was closed without an answer.
  const auto health = [this](const char* source) {
    const Descriptor client = Connect("127.0.0.1", source);
    Send(client, Get("/health"));
    return Receive(client);
  };
  EXPECT_THAT(health("127.0.0.1"), HasStatus(200));
  EXPECT_THAT(health("127.0.0.1"), HasStatus(200));
  // Built after the restart, which may have moved the server to another port.
  const std::string uri = "http://127.0.0.1:" + std::to_string(settings_.port);
  EXPECT_THAT(WarningsOf([&] { EXPECT_EQ(health("127.0.0.1"), ""); }),
              HasSubstr("HTTP rate limit: refusing a new connection from 127.0.0.1 on " + uri +
                        " - per-address limit of 2 attempt(s)/sec reached (refused before its request was read; see "
                        "--http-rate-limit)"));
  EXPECT_THAT(health("127.0.0.2"), HasStatus(200));
  EXPECT_THAT(WarningsOf([&] { EXPECT_EQ(health("127.0.0.3"), ""); }),
              HasSubstr("from 127.0.0.3 on " + uri + " - total limit of 3 attempt(s)/sec reached"));
  // One second later both counts start afresh.
  now_ += 1s;
  EXPECT_THAT(health("127.0.0.1"), HasStatus(200));
}

TEST_F(HttpServerTest, ClosesABodyThatTakesOverAMinute) {
  const Descriptor client = Connect();
  Send(client, PostHead("/api/echo", Length(3)) + "a");
  // The server must have read the head and the first byte before the clock moves, or the body's
  // time would start only after the jump and would not run out.
  ASSERT_TRUE(Settle(client));
  now_ += 61s;
  const std::string warnings = WarningsOf([&] {
    Send(client, "bc");
    // The connection is just closed, with no error answer.
    EXPECT_EQ(Receive(client), "");
  });
  EXPECT_THAT(warnings,
              HasSubstr("closing POST /api/echo from 127.0.0.1 - its body took longer than 60 s (1 bytes in)"));
}

TEST_F(HttpServerTest, HoldsAtMost16MiBOfBodiesAndFreesThoseOfClosedConnections) {
  std::vector<Descriptor> unfinished;
  for (int i = 0; i < 4; ++i) {
    // Declares more than the 4 MiB that follow, so the body stays unfinished and the server must
    // hold it. Four of them come to 16 MiB.
    Send(unfinished.emplace_back(Connect()), PostHead("/api/echo", Length(kMaxHandlerBody)));
    Send(unfinished.back(), std::string(4 << 20, 'x'));
    ASSERT_TRUE(Settle(unfinished.back()));
  }
  // With that much held even a body of one byte is turned away, with a hint when to try again.
  EXPECT_THAT(Exchange(Post("/api/echo", "x")), AllOf(HasStatus(503), HasSubstr("retry-after: 10")));
  // Taken while the socket is open, as its address is needed after pop_back has closed it.
  const sockaddr_in closed = LoopbackEnds::SourceOf(unfinished.back().Get());
  unfinished.pop_back();
  // Waits until the server has dropped its end of that connection, since that is when the held
  // bytes are given back.
  ASSERT_TRUE(ServeUntil([&] { return LoopbackEnds::ServerEnd(closed) < 0; }));
  EXPECT_THAT(Exchange(Post("/api/echo", "x")), HasStatus(200));
}

TEST_F(HttpServerTest, AClientThatDoesNotReadHoldsUpNobody) {
  const Descriptor slow = Connect();
  Send(slow, Get("/api/large"));
  // The answer of 8 MiB does not fit into the socket's buffers, so the server is left with a part
  // it cannot send while it must serve others.
  ASSERT_TRUE(Settle(slow));
  EXPECT_THAT(Exchange(Get("/health")), HasStatus(200));
  // A plain true-or-false check keeps a failure from printing 8 MiB.
  EXPECT_TRUE(Receive(slow).ends_with("\r\n\r\n" + std::string(8 << 20, 'x')));
}

TEST_F(HttpServerTest, GivesNoLargeAnswerWhile16MiBWaitToBeRead) {
  // Two unread answers of 8 MiB reach the limit of 16 MiB, so a third large one gets 503, while
  // the few bytes of /health still pass.
  const Descriptor slow[] = {Connect(), Connect()};
  for (const Descriptor& client : slow) Send(client, Get("/api/large"));
  ASSERT_TRUE(Settle(slow));
  EXPECT_TRUE(Exchange(Get("/api/large")).starts_with("HTTP/1.1 503"));
  EXPECT_THAT(Exchange(Get("/health")), HasStatus(200));
  // Reading one answer to its end gives back its share, which makes room for the next large one.
  Receive(slow[0]);
  EXPECT_TRUE(Exchange(Get("/api/large")).starts_with("HTTP/1.1 200"));
}

// As an answer worked out away from the main loop: the server asks for it once a pass, to the end.
TEST_F(HttpServerTest, GivesAnAnswerWorkedOutLaterOnceItIsReadyAndAsksForItAfterTheClientHasGone) {
  // The later answer gets the same common headers as one given at once.
  EXPECT_THAT(Exchange(Post("/api/later", "abc")), AllOf(Answers(200, "worked out: abc"), HasSubstr("nosniff")));
  EXPECT_EQ(asked_, 3);

  asked_ = 0;
  {
    // Closed at the end of this block, after the server has asked at least once, so the client
    // leaves while the answer is still being worked out.
    const Descriptor leaving = Connect();
    Send(leaving, Post("/api/later", "x"));
    ASSERT_TRUE(ServeUntil([this] { return asked_ > 0; }));
  }
  // The work goes on without its client: the server asks until the callback reports that it is
  // ready.
  EXPECT_TRUE(ServeUntil([this] { return asked_ == 3; }));
  ASSERT_TRUE(Settle());
  // Still 3 after many more passes, so a callback that has returned true is not called again.
  EXPECT_EQ(asked_, 3);
  EXPECT_THAT(Exchange(Get("/health")), HasStatus(200));
}

// One request a connection: the new connections that the rate limits count are the requests.
TEST_F(HttpServerTest, IgnoresWhatFollowsTheRequest) {
  // Three ways for a request to end: at its head, at a declared length of 0, and after a body of
  // three bytes.
  for (const std::string& request : {Get("/api/echo"), Post("/api/echo", ""), Post("/api/echo", "abc")}) {
    const std::string answer = Exchange(request + Get("/health"));
    EXPECT_THAT(answer, HasStatus(200)) << request;
    // The search starts at 1 to pass over the answer's own status line; a further match would be
    // an answer to the second request.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << answer;
  }
}

TEST_F(HttpServerTest, ChecksAnUploadsTokenThenItsSlotThenItsSize) {
  const std::string token = "Authorization: Bearer secret\r\n";
  const std::string chunked = "Transfer-Encoding: chunked\r\n" + token;
  const std::string file(64, 'x');
  // A file may have 64 to 65536 bytes: 63 and 65537 are refused. Chunk sizes are hex, so 40 is 64
  // bytes, one more makes 65, and 10001 is 65537. An unknown slot with a wrong token gives 401 and
  // not 404, as the token comes first, and the scheme must be spelled Bearer. Here a missing
  // length gives 413, unlike the 411 of handler paths.
  const std::pair<std::string, testing::Matcher<std::string>> cases[] = {
      {Post("/certs/csr", file, token), Answers(200, R"({"status":"ok","slot":"csr","bytes":64})")},
      {Post("/certs/csr", std::string(65536, 'x'), token), HasStatus(200)},
      {PostHead("/certs/csr", chunked) + "40\r\n" + file + "\r\n1\r\nx\r\n0\r\n\r\n", EndsWith(R"("bytes":65})")},
      {PostHead("/certs/csr", "Transfer-Encoding:  Chunked \r\n" + token) + "40\r\n" + file + "\r\n0\r\n\r\n",
       EndsWith(R"("bytes":64})")},
      {Post("/certs/nope", "", "Authorization: Bearer secreT\r\n"), HasStatus(401)},
      {Post("/certs/csr", file, "Authorization: bearer secret\r\n"), HasStatus(401)},
      {Post("/certs/nope", "", token), Answers(404, "unknown certificate slot.\n")},
      {Post("/csr", file, token), HasStatus(404)},
      {Post("/certs/csr", std::string(63, 'x'), token), HasStatus(413)},
      {Post("/certs/csr", std::string(65537, 'x'), token), HasStatus(413)},
      {PostHead("/certs/csr", chunked) + "10001\r\n" + std::string(65537, 'x') + "\r\n0\r\n\r\n", HasStatus(413)},
      {PostHead("/certs/csr", token), HasStatus(413)},
      {PostHead("/certs/csr", token + "Content-Length: -5\r\n"), HasStatus(413)},
  };
  for (const auto& [request, expected] : cases) {
    // Uploads are limited to 5 attempts, as the last test shows, and there are more cases than
    // that; moving the clock keeps the limit out of them.
    now_ += 1min;
    EXPECT_THAT(Exchange(request), expected) << request.substr(0, 200);
  }
}

TEST_F(HttpServerTest, PassesOnTheStoresRefusalButLogsItSafely) {
  // The leading '!' makes the fixture's store refuse the file with 409.
  const std::string upload = Post("/certs/csr", std::string(64, '!'), "Authorization: Bearer secret\r\n");
  // The client gets the message with its line break as it is, but in the log the break becomes
  // \x0a, so the text cannot start a line of its own there.
  EXPECT_THAT(WarningsOf([&] { EXPECT_THAT(Exchange(upload), Answers(409, "upload rejected: two\nlines\n")); }),
              HasSubstr("slot=\"csr\" (64 bytes) - two\\x0alines"));
}

TEST_F(HttpServerTest, UploadsAreOffWithoutATokenAndEveryAttemptCounts) {
  // A copy, so that settings_ keeps the token for the second start.
  HttpServerSettings withoutToken = settings_;
  withoutToken.uploadToken.clear();
  ASSERT_TRUE(Restart(withoutToken));
  // Connect reads the port from settings_, so it must follow when the restart chose another one.
  settings_.port = withoutToken.port;
  // These five are refused because uploads are off, yet they count as attempts.
  for (int i = 0; i < 5; ++i) EXPECT_THAT(Exchange(Post("/certs/csr", std::string(64, 'x'))), HasStatus(503));

  ASSERT_TRUE(Restart(settings_));
  // Token, slot and size are right this time, but it is the sixth attempt with the clock unmoved:
  // the count has outlived the restart.
  EXPECT_THAT(Exchange(Post("/certs/csr", std::string(64, 'x'), "Authorization: Bearer secret\r\n")), HasStatus(429));
}

}  // namespace
}  // namespace QVRSc
