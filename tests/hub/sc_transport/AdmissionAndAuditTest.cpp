#include <gmock/gmock.h>

#include <functional>
#include <sstream>

#include "common/Text.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "hub/sc_transport/ScAdmission.h"
#include "hub/sc_transport/ScAudit.h"
#include "hub/sc_transport/ScTransportStats.h"
#include "log/PeerDrivenLimit.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace testing;

constexpr ScAdmission::TimePoint kStart;

ScAdmission::TimePoint limitNow = kStart;
ScAdmission::TimePoint LimitClock() { return limitNow; }

// Each kind of refusal once a minute, then a count that names who was refused.
TEST(Admission, WarnsOnceAMinuteWithACountOfTheRest) {
  QVRLog::LimitPeerDrivenLogLines(LimitClock);
  ScAdmission admission;
  admission.SetRateLimits(0, 1);
  admission.SetSocketCap(2);
  internal::CaptureStderr();
  for (const auto& [at, address] :
       {std::pair{0s, "a"}, {0s, "a"}, {0s, "b"}, {0s, "b"}, {30s, "a"}, {30s, "a"}, {60s, "a"}, {60s, "a"}}) {
    limitNow = kStart + at;
    admission.Admit(address, 0, "uri", limitNow);
  }
  for (const auto at : {0s, 1s, 60s}) {
    limitNow = kStart + at;
    admission.Admit("c", 2, "uri", limitNow);
  }
  QVRLog::LimitPeerDrivenLogLines(nullptr);
  std::vector<std::string> lines;
  std::istringstream written(internal::GetCapturedStderr());
  for (std::string line; std::getline(written, line);) lines.push_back(line.substr(line.find("] ") + 2));
  const auto rate = [](const char* address) {
    return std::string("SC rate limit: refusing a new connection from ") + address +
           " on uri - total limit of 1 attempt(s)/sec reached (refused before the TLS handshake; see "
           "--sc-rate-limit-total)";
  };
  const std::string busy =
      "SC: refusing a new connection from c - 2 BACnet/SC sockets are open, the most the hub keeps. Raise "
      "sc-max-hub-connections, or disconnect a device";
  const std::string counted = " in the last minute, not written one by one, from ";
  // Each address's first refusal is a text of its own.
  EXPECT_THAT(lines, ElementsAre(rate("a"), rate("b"),
                                 "2 more like \"" + rate("b") + "\" (2 different texts)" + counted + "b and a",
                                 rate("a"), busy, "1 more like \"" + busy + "\"" + counted + "c", busy));
}

// What a fresh admission writes, at one instant, while `admit` uses it.
std::string WrittenWhile(const std::function<void(ScAdmission&)>& admit) {
  QVRLog::LimitPeerDrivenLogLines(LimitClock);
  limitNow = kStart;
  ScAdmission admission;
  internal::CaptureStderr();
  admit(admission);
  QVRLog::LimitPeerDrivenLogLines(nullptr);
  return internal::GetCapturedStderr();
}

// A flood that one address's limit refuses hides no refusal by the total limit, which every client meets.
TEST(Admission, RefusalsByTheTotalLimitAreNotCountedAsRefusalsByAnAddresssLimit) {
  const std::string written = WrittenWhile([](ScAdmission& admission) {
    admission.SetRateLimits(1, 0);
    for (int attempt = 0; attempt < 3; ++attempt) admission.Admit("a", 0, "uri", kStart);
    admission.SetRateLimits(0, 1);
    for (int attempt = 0; attempt < 3; ++attempt) admission.Admit("b", 0, "uri", kStart);
  });
  EXPECT_THAT(written, HasSubstr("from a on uri - per-address limit of 1 attempt(s)/sec reached"));
  // The setting alone does not say that devices behind a NAT all arrive from its one address.
  EXPECT_THAT(written, HasSubstr("see --sc-rate-limit) - every connection from a counts against this one limit, so "
                                 "devices behind one address (a NAT, a TCP forward) share it: raise sc-rate-limit"));
  EXPECT_THAT(written, Not(HasSubstr("from b counts")));
  EXPECT_THAT(written, HasSubstr("from b on uri - total limit of 1 attempt(s)/sec reached"));
}

// An IPv6 host may take any address of its /64, so the limit is the network's: the refusal names it, not the address.
TEST(Admission, AnIpv6AddressesLimitIsItsNetworksAndTheRefusalSaysSo) {
  const std::string written = WrittenWhile([](ScAdmission& admission) {
    admission.SetRateLimits(1, 0);
    EXPECT_EQ(admission.Admit("2001:db8::5", 0, "uri", kStart), ScAdmission::Verdict::admitted);
    EXPECT_EQ(admission.Admit("2001:db8::6", 0, "uri", kStart), ScAdmission::Verdict::perAddressLimit);
  });
  EXPECT_THAT(written,
              HasSubstr("from 2001:db8::6 on uri - per-address limit of 1 attempt(s)/sec reached (refused before the "
                        "TLS handshake; see --sc-rate-limit) - every connection from 2001:db8::/64, the /64 of "
                        "2001:db8::6, counts against this one limit, so devices on that IPv6 network, as those behind "
                        "one address (a NAT, a TCP forward), share it: raise sc-rate-limit"));
}

TEST(Audit, HeaderLengthStaysInsideTheFrame) {
  const std::vector<uint8_t> header = {6,    0x0f, 0, 1, 1,   1,   1, 1, 1, 1, 2, 2, 2, 2, 2, 2,  // both addresses
                                       0x81, 0x22, 0, 2, 'h', 'i',                                // destination options
                                       0x3f, 0,    1, 0};                                         // a data option
  EXPECT_EQ(BvlcHeaderLength(header), header.size());
  for (size_t length = 0; length < header.size(); ++length) {
    EXPECT_EQ(BvlcHeaderLength(std::vector(header.begin(), header.begin() + length)), 0U) << length;
  }
}

// Only a frame addressed to the broadcast VMAC may be left out for a slow reader: a relayed unicast names no
// destination, and a VMAC cut short is none.
TEST(Audit, ABroadcastIsAFrameForTheBroadcastVmac) {
  const std::vector<uint8_t> all(6, 0xFF);
  const std::vector<uint8_t> sender = {4, 0, 0, 0, 0, 2};
  const auto frame = [](uint8_t control, std::initializer_list<std::vector<uint8_t>> vmacs) {
    std::vector<uint8_t> octets = {1, control, 0, 1};
    for (const std::vector<uint8_t>& vmac : vmacs) octets.insert(octets.end(), vmac.begin(), vmac.end());
    octets.push_back(0x01);  // the NPDU's version
    return octets;
  };
  EXPECT_TRUE(IsBroadcast(frame(0x0C, {sender, all})));  // relayed from a device
  EXPECT_TRUE(IsBroadcast(frame(0x04, {all})));          // the hub's own
  EXPECT_FALSE(IsBroadcast(frame(0x08, {sender})));      // relayed to one device
  EXPECT_FALSE(IsBroadcast(frame(0x0C, {sender, {1, 2, 3, 4, 5, 6}})));
  EXPECT_FALSE(IsBroadcast(frame(0x08, {all})));  // from the broadcast VMAC, to this device
  EXPECT_FALSE(IsBroadcast(std::vector<uint8_t>{1, 0x04, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_THAT(OriginatingVmac(frame(0x0C, {sender, all})), Optional(ElementsAre(4, 0, 0, 0, 0, 2)));
  EXPECT_EQ(OriginatingVmac(frame(0x04, {all})), std::nullopt);
}

TEST(Audit, ATruncatedConnectRequestNamesNobody) {
  std::vector<uint8_t> request = {6, 0, 0, 1};
  request.resize(4 + 21);
  ScPeerInfo peer;
  ScTransportStats stats;
  PeekConnectRequest(peer, request);
  LogAudit(peer, std::vector<uint8_t>{7}, stats);
  EXPECT_EQ(peer.vmac, "");
  EXPECT_FALSE(peer.accepted);
}

struct Refusal {
  std::string logged;
  std::string closeReason;
};

// A peer that sent a Connect-Request and was answered with a Result NAK: class 7 (communication) and the code given.
Refusal RefuseWith(uint8_t code, const std::string& details, uint8_t errorClass = 7) {
  ScPeerInfo peer;
  peer.uuid = "0";
  ScTransportStats stats;
  // BVLC-Result for Connect-Request (6): NAK, no error header marker, class and code, then the details.
  std::vector<uint8_t> result = {0, 0, 0, 1, 6, 1, 0, 0, errorClass, 0, code};
  result.insert(result.end(), details.begin(), details.end());
  internal::CaptureStderr();
  std::string closeReason = LogAudit(peer, result, stats);
  return {internal::GetCapturedStderr(), std::move(closeReason)};
}

TEST(Audit, OnlyARefusalForALackingHelloNamesTheSettingThatAdmitsTheDevice) {
  const std::string withoutHello = RefuseWith(7, "Connect messages require the Hello destination option").logged;
  EXPECT_THAT(withoutHello, HasSubstr("Connect-Request refused by the hub: \"Connect messages require the Hello "
                                      "destination option\", error class 7 code 7 - to admit a device that leaves "
                                      "the Hello option out, set sc-accept-device-without-hello = true in the hub's "
                                      "configuration file (or start it with --sc-accept-device-without-hello on)"));
  const std::string otherRefusal = RefuseWith(7, "Connect messages shall not include data options").logged;
  EXPECT_THAT(otherRefusal, HasSubstr("error class 7 code 7\n"));
  EXPECT_THAT(otherRefusal, Not(HasSubstr("without-hello")));
}

// The log and the connection log give the same next step, where the hub knows one.
TEST(Audit, ARefusalThatTheOperatorCanMendSaysHow) {
  const struct {
    uint8_t errorClass, code;
    std::string details, fix;
  } cases[] = {
      {7, 7, "Connect messages require the Hello destination option",
       "To admit a device that leaves the Hello option out, set sc-accept-device-without-hello = true in the hub's "
       "configuration file (or start it with --sc-accept-device-without-hello on) and restart the hub."},
      {7, 151, "Hub function duplicate VMAC",
       "Another connected device already uses this VMAC: give each device its own VMAC (or restart the duplicate)."},
      {3, 19, "Hub function peer table full",
       "The hub holds as many devices as it takes: raise sc-max-hub-connections, or disconnect a device."},
      {7, 7, "Connect messages shall not include data options", ""},
  };
  for (const auto& [errorClass, code, details, fix] : cases) {
    const std::string logged = RefuseWith(code, details, errorClass).logged;
    EXPECT_EQ(ConnectionEventsSince(0).back().fix, fix) << details;
    if (fix.empty()) continue;
    std::string inLine = fix.substr(0, fix.size() - 1);
    inLine.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(inLine.front())));
    EXPECT_THAT(logged, HasSubstr(" - " + inLine + "\n")) << details;
  }
}

// The close that follows a refusal says it, within the 123 octets that a close frame's reason may have.
TEST(Audit, ARefusalGivesTheReasonForTheCloseThatFollows) {
  EXPECT_EQ(RefuseWith(19, "Hub function peer table full").closeReason,
            "Connect-Request refused: \"Hub function peer table full\", error class 7 code 19");
  EXPECT_THAT(RefuseWith(7, std::string(200, 'x')).closeReason,
              AllOf(StartsWith("Connect-Request refused: \"xx"), SizeIs(123)));
  // Cut within a two-octet character, and with an octet that is no UTF-8: the reason stays UTF-8 all the same.
  std::string accented;
  for (int i = 0; i < 60; ++i) accented += "\xC3\xA9";
  for (const std::string& details : {accented, "Hub \xFF full"s}) {
    const std::string closeReason = RefuseWith(7, details).closeReason;
    EXPECT_TRUE(IsWellFormedUtf8(closeReason)) << closeReason;
    EXPECT_LE(closeReason.size(), 123U);
  }

  ScPeerInfo peer;
  peer.uuid = "0";
  ScTransportStats stats;
  EXPECT_EQ(LogAudit(peer, std::vector<uint8_t>{7, 0, 0, 1}, stats), "");
  EXPECT_TRUE(peer.accepted);
}

TEST(ConnectionEventLog, KeepsTheNewestHundred) {
  for (int number = 1; number <= 150; ++number) RecordConnectionEvent("tcp", "", "", "", std::to_string(number));
  const auto kept = ConnectionEventsSince(0);
  ASSERT_THAT(kept, SizeIs(100));
  EXPECT_EQ(kept.front().detail, "51");
  EXPECT_THAT(ConnectionEventsSince(kept.back().sequence - 1), ElementsAre(Field(&ScConnectionEvent::detail, "150")));
  EXPECT_THAT(ConnectionEventsSince(kept.back().sequence), IsEmpty());
}

}  // namespace
