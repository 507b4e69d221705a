/*
 * Tests who may act on the hub, by the password rule and by the rule for a local page, and how
 * wrong passwords block addresses. A check builds a request from a place and a header and folds
 * the answer into one string, "allowed" or the status and body. Times are passed in, so a minute's
 * block ends without waiting. A rule remembers wrong passwords between checks, so the order of
 * lines within a test matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hub/http/LocalAccess.h"
#include "hub/portal/setup/KeyPasswordRule.h"

namespace CertPortal {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

constexpr char kRight[] = "HubKey c2VzYW1l";  // "sesame"
constexpr char kWrong[] = "HubKey Z3Vlc3M=";

enum class From { here, hereUnderAnotherName, network, networkOverTls, proxyHere };

QVRSc::HttpRequest Request(From from, const std::string& authorization, const std::string& peer = "peer") {
  QVRSc::HttpRequest request;
  request.authorization = authorization;
  request.peer = peer;
  // The other name begins like the loopback address but is a different host, so comparing only its
  // beginning would let it in.
  request.host = from == From::hereUnderAnotherName ? "127.0.0.1.example" : "localhost:8080";
  request.loopback = from == From::here || from == From::hereUnderAnotherName;
  request.https = from == From::networkOverTls;
  // A proxy on the hub's own computer: its address is loopback, whoever is behind it.
  request.proxied = from == From::proxyHere;
  return request;
}

std::string Outcome(bool allowed, const QVRSc::HttpResponse& response) {
  return allowed ? "allowed" : std::to_string(response.status) + " " + response.body;
}

std::string Check(KeyPasswordRule& rule, const QVRSc::HttpRequest& request, std::chrono::seconds time = 0s) {
  QVRSc::HttpResponse response;
  return Outcome(rule.CheckKeyPassword(request, response, "act", RateTable::TimePoint(time)), response);
}

auto Refused(int status, const std::string& error) {
  // The error's closing quote is left off, so a test can give just the beginning of the message.
  return testing::StartsWith(std::to_string(status) + R"( {"ok":false,"error":")" + error);
}

// The rule takes a function that gives the password; an empty one, as in the next test, means that
// none is set.
const char* Sesame() { return "sesame"; }

TEST(KeyPasswordRule, WithoutAPasswordOnlyTheHubsOwnPageMayAct) {
  KeyPasswordRule rule({});
  EXPECT_EQ(Check(rule, Request(From::here, "HubKey -")), "allowed");
  EXPECT_THAT(Check(rule, Request(From::here, "hubkey -")), Refused(403, "this request didn't come from"));
  EXPECT_THAT(Check(rule, Request(From::networkOverTls, "HubKey -")), Refused(403, "not allowed from this computer"));
  EXPECT_THAT(Check(rule, Request(From::hereUnderAnotherName, "HubKey -")), Refused(403, "open this page as"));
  testing::internal::CaptureStdout();
  EXPECT_THAT(Check(rule, Request(From::proxyHere, "HubKey -", "127.0.0.1")),
              testing::AllOf(Refused(403, "not allowed through a proxy"),
                             HasSubstr("This request came through a proxy (it carries X-Forwarded-For")));
  // The proxy's address is loopback: the line must not call the request one from off it.
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::AllOf(HasSubstr("the request came through a proxy"), Not(HasSubstr("not on loopback"))));
}

TEST(KeyPasswordRule, APasswordIsNeededEverywhereAndNeverTakenInClear) {
  KeyPasswordRule rule(Sesame);
  // Six rounds go past the five wrong passwords that block an address. If one of these kinds
  // counted, the right password from the same peer would get 429 at the end.
  for (int i = 0; i < 6; ++i) {  // None of these counts as a wrong password.
    EXPECT_THAT(Check(rule, Request(From::network, kWrong)), Refused(403, "the password can't be sent"));
    EXPECT_THAT(Check(rule, Request(From::here, "HubKey -")), Refused(401, "the hub key's password is needed"));
    EXPECT_THAT(Check(rule, Request(From::here, "HubKey")), Refused(401, "the hub key's password is needed"));
  }
  // In clear, the connection is judged before the password, so even the right one gets 403.
  EXPECT_THAT(Check(rule, Request(From::network, kRight)), Refused(403, "the password can't be sent"));
  EXPECT_EQ(Check(rule, Request(From::networkOverTls, kRight)), "allowed");
  EXPECT_EQ(Check(rule, Request(From::hereUnderAnotherName, kRight)), "allowed");
}

TEST(KeyPasswordRule, GuessingBlocksAnAddressAndThenEveryoneForAMinute) {
  KeyPasswordRule rule(Sesame);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 5; ++i) EXPECT_THAT(Check(rule, Request(From::here, kWrong)), Refused(401, "wrong password"));
  // At 60 s the wrong passwords from 0 s still count, at 61 s no longer; meanwhile another address
  // gets through.
  EXPECT_THAT(Check(rule, Request(From::here, kRight), 60s), Refused(429, "too many wrong passwords"));
  EXPECT_EQ(Check(rule, Request(From::here, kRight, "other"), 60s), "allowed");
  EXPECT_EQ(Check(rule, Request(From::here, kRight), 61s), "allowed");

  // Each address guesses once, so none reaches its own five. The 30 together block everyone, even
  // peer, which was let in at this same second.
  for (int i = 0; i < 30; ++i) Check(rule, Request(From::here, kWrong, std::to_string(i)), 61s);
  EXPECT_THAT(Check(rule, Request(From::here, kRight), 61s), Refused(429, "too many wrong passwords"));
  // The log names the action and the address, but neither the right password nor the encoded text
  // from the header.
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::AllOf(HasSubstr("web page: REFUSED act - wrong password (from peer)"), Not(HasSubstr("guess")),
                             Not(HasSubstr("Z3Vlc3M")), Not(HasSubstr("sesame"))));
}

TEST(RateTable, AFullTableForgetsTheAddressThatWasActiveLongestAgo) {
  // With a limit of 1, a single record blocks, so IsBlocked tells whether an address is
  // remembered; 1000 keeps the total out of it. Recording 0 again at 1 s leaves 1, last active at
  // 1 ms, as the oldest, and it gives way to new.
  RateTable table({.perAddress = 1, .total = 1000});
  const RateTable::TimePoint start;
  for (int i = 0; i < 256; ++i) table.Record(std::to_string(i), start + i * 1ms);
  table.Record("0", start + 1s);
  table.Record("new", start + 1s);
  for (const char* kept : {"0", "2", "new"}) EXPECT_TRUE(table.IsBlocked(kept, start + 1s)) << kept;
  EXPECT_FALSE(table.IsBlocked("1", start + 1s));
}

TEST(AuthorizeLocalPage, NeedsTheHeaderALocalPeerAndALocalName) {
  const auto authorize = [](From from, const char* authorization) {
    QVRSc::HttpResponse response;
    return Outcome(AuthorizeLocalPage(Request(from, authorization), response, "act", "about"), response);
  };
  EXPECT_EQ(authorize(From::here, "HubKey -"), "allowed");
  EXPECT_THAT(authorize(From::here, ""), Refused(403, "this request didn't come from the about page"));
  // Neither TLS nor the right password helps here: this rule lets in only the hub's own computer.
  EXPECT_THAT(authorize(From::networkOverTls, kRight), Refused(403, "only from the hub's own computer"));
  EXPECT_THAT(authorize(From::hereUnderAnotherName, "HubKey -"), Refused(403, "open this page as"));
  EXPECT_THAT(authorize(From::proxyHere, "HubKey -"), HasSubstr("(http://127.0.0.1), without the proxy."));
}

}  // namespace
}  // namespace CertPortal
