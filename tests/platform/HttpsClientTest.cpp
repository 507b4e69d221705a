/*
 * Runs the HTTP client against a one-request server on loopback, and checks how URLs are split,
 * which are refused, what is sent and what comes back. HttpsClientSend blocks until it has a
 * result, so a test calls Serve first, which answers from another thread; Request then waits for
 * that thread and yields what arrived.
 */
#include "platform/HttpsClient.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <sys/socket.h>

#include <future>

#include "platform/Descriptor.h"
#include "platform/HttpUrl.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// A listening socket on loopback that can serve one request.
class StubServer {
 public:
  explicit StubServer(const char* address = "127.0.0.1") : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address, &local.sin_addr);
    socklen_t size = sizeof local;
    EXPECT_EQ(bind(listener_.Get(), reinterpret_cast<sockaddr*>(&local), size), 0);
    EXPECT_EQ(listen(listener_.Get(), 1), 0);
    // The bind left the port at 0, so the kernel chose a free one; this reads it back for Url.
    getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
  }
  // Wakes an accept that still waits for a client. The future is destroyed next and joins its
  // thread, which would otherwise block here for good; the listener, declared first, closes last.
  ~StubServer() { shutdown(listener_.Get(), SHUT_RDWR); }

  // Sends `answer` once the request has arrived up to `requestEnd`.
  void Serve(std::string answer, std::string requestEnd = "\r\n\r\n") {
    request_ = std::async(std::launch::async, [this, answer, requestEnd] {
      const Descriptor client(accept(listener_.Get(), nullptr, nullptr));
      std::string request;
      // Reading one byte at a time stops exactly at `requestEnd`, or when the client closes or the
      // read fails.
      for (char byte; !request.ends_with(requestEnd) && recv(client.Get(), &byte, 1, 0) == 1;) request += byte;
      send(client.Get(), answer.data(), answer.size(), MSG_NOSIGNAL);
      return request;
    });
  }

  std::string Url(const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_);
  }
  // A future gives up its value once, so call this once for each Serve.
  std::string Request() { return request_.get(); }

 private:
  Descriptor listener_;
  uint16_t port_ = 0;
  std::future<std::string> request_;
};

HttpsClientRequest Get(const std::string& url) {
  HttpsClientRequest request;
  request.method = "GET";
  request.url = url;
  // The tests of the size limit rely on this: a body of 8 bytes passes, one of 9 fails.
  request.maxAnswerBytes = 8;
  return request;
}

HttpsClientResult GetAnswer(const std::string& answer) {
  StubServer server;
  server.Serve(answer);
  return HttpsClientSend(Get(server.Url()));
}

TEST(HttpUrl, SplitsWhatItAccepts) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://Host.Example", "https Host.Example 443 /"},
      {"http://h?q=1#part", "http h 80 /?q=1"},
      {"http://h:#part", "http h 80 /"},
      {"https://[::1]:65535/a/\xC3\xA9", "https ::1 65535 /a/\xC3\xA9"},
      {"http://h/a@b:c", "http h 80 /a@b:c"},
  };
  for (const auto& [text, expected] : cases) {
    const HttpUrl url = ParseHttpUrl(text).value();
    EXPECT_EQ(url.scheme + " " + url.host + " " + std::to_string(url.port) + " " + url.path, expected);
  }
  // An origin puts the brackets back around an IPv6 host and leaves out the scheme's default port.
  EXPECT_EQ(ParseHttpUrl("http://[::1]:8080/x")->Origin(), "http://[::1]:8080");
  EXPECT_EQ(ParseHttpUrl("https://h:443/x")->Origin(), "https://h");
}

TEST(HttpsClient, RefusesBadUrls) {
  for (const std::string url : {"", "localhost", "ftp://localhost", "http://", "http:///x", "http://me@localhost",
                                "http://[::1", "http://[::1]x", "http://[]", "http://:80", "http://localhost:0",
                                "http://localhost:65536", "http://localhost:80x", "http://local host",
                                "http://localhost\\x", "http://localhost/a b", "http://localhost/\x7F"}) {
    EXPECT_EQ(HttpsClientSend(Get(url)).error, "not an http(s) URL: " + url);
  }
}

TEST(HttpsClient, SpeaksPlainHttpOnlyToThisComputer) {
  for (const char* host : {"LocalHost", "::1", "127.9.9.9"}) EXPECT_TRUE(IsLocalHostName(host)) << host;
  // A name that only begins like a loopback address must not pass, nor a shortened address, a part
  // above 255 or one of four digits.
  for (const char* host : {"10.0.0.1", "127.0.0.1.example", "localhost.", "127.1", "127.0.0.256", "127.0.0.0001"}) {
    EXPECT_FALSE(IsLocalHostName(host)) << host;
  }
  // This form would reach loopback, so a lapse cannot send anything elsewhere.
  EXPECT_EQ(HttpsClientSend(Get("http://127.1")).error,
            "plain http is only allowed to this computer (127.0.0.1); use https");
}

TEST(HttpsClient, PostsHeadersAndBodyAsGivenAndReadsTheAnswer) {
  StubServer server;
  // "end" closes the body, so the server answers only after reading past the headers to the last
  // byte.
  server.Serve("HTTP/1.1 401 No\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Length: 8\r\n\r\n12345678", "end");
  HttpsClientRequest request = Get(server.Url() + "/a/../b?c#d");
  request.method = "POST";
  request.userAgent = "Agent/1";
  request.headers = {{"X-B", "2"}, {"Accept", "text/plain"}};
  // The explicit length keeps the zero byte and what follows it; a plain literal would stop after
  // "a".
  request.body = std::string("a\0b end", 7);

  const HttpsClientResult result = HttpsClientSend(request);
  ASSERT_TRUE(result.answered) << result.error;
  EXPECT_EQ(result.status, 401);
  EXPECT_EQ(result.body, "12345678");
  // The Date header above in seconds since 1970.
  EXPECT_EQ(result.serverTime, 784111777);
  EXPECT_THAT(server.Request(),
              testing::AllOf(StartsWith("POST /a/../b?c HTTP/1.1\r\n"), HasSubstr("\r\nUser-Agent: Agent/1\r\n"),
                             HasSubstr("\r\nX-B: 2\r\nAccept: text/plain\r\n"), Not(HasSubstr("Content-Type")),
                             EndsWith("Content-Length: 7\r\n\r\n" + request.body)));
}

TEST(HttpsClient, HandsBackARedirect) {
  const auto result = GetAnswer("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(result.status, 302);
  EXPECT_EQ(result.serverTime, 0);
}

TEST(HttpsClient, SaysWhyThereIsNoAnswer) {
  // Without a Content-Length the excess shows only as the ninth byte arrives. The status and date
  // already read must then be cleared too.
  const auto tooLarge = GetAnswer("HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n123456789");
  EXPECT_EQ(tooLarge.error, "the answer is larger than 8 bytes");
  EXPECT_FALSE(tooLarge.answered || tooLarge.status || tooLarge.serverTime);
  // Five bytes are promised, but the connection closes after two.
  EXPECT_EQ(GetAnswer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n12").error, "the connection was reset");

  // The temporary server is gone once this statement ends, so nothing listens on its port any
  // more.
  const std::string closedPort = StubServer().Url();
  EXPECT_EQ(HttpsClientSend(Get(closedPort)).error, "could not connect to the server");

  // It listens but never serves: the kernel completes the connection from the backlog, and the
  // wait for an answer runs out.
  const StubServer silent;
  HttpsClientRequest request = Get(silent.Url());
  request.timeoutMs = 50;
  EXPECT_EQ(HttpsClientSend(request).error, "timed out");
}

TEST(HttpsClient, ReachesLoopbackInDecimalAndWithoutTheProxy) {
  StubServer server("127.0.0.10");
  server.Serve("HTTP/1.1 204 Empty\r\n\r\n");
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  // Read as octal, the last part would be 8 and miss the server; in decimal it is 10, the server's
  // address.
  const HttpsClientResult result = HttpsClientSend(Get(server.Url("127.0.0.010")));
  unsetenv("http_proxy");
  EXPECT_EQ(result.status, 204) << result.error;
}

}  // namespace
