/*
 * Checks the status records of BACnet/SC hub, hub function and direct connections and of failed
 * connection requests. Expected octets are joined from shared hex pieces, so one piece serves
 * under the different tag numbers that each record gives the same field. Each record is decoded
 * and encoded again, offered malformed input, and then built through its setters to reach the same
 * octets. The records differ in which fields may be absent, in when they count as valid and in
 * whether a refused setter logs a line, and the table-driven test sets those differences side by
 * side.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"
#include "support/Hex.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

// An application-tagged date and time with every octet FF, which is how BACnet writes an
// unspecified date and time. The spaces at both ends let the pieces be joined without running
// octets together.
const std::string kNever = " A4 FF FF FF FF B4 FF FF FF FF ";
const std::string kTimes = "1E" + kNever + "1F 2E" + kNever + "2F";
// A host of choice 0 with no content (08), followed by port 0.
const std::string kNoHost = " 0E 08 0F 19 00 ";
// The leading 06 is the extended length that follows a tag octet ending in D, not part of the
// address. Callers that want the bare address drop it with substr(3); the same holds for the 10
// (16 octets) that starts the UUID below.
const std::string kVmac = " 06 01 02 03 04 05 06";
const std::string kUuid = " 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";

TEST(SCHubConnection, CarriesAnErrorOnlyInTheErrorStates) {
  const std::string error = " 3E 91 07 91 B2 3F 4A 00 78";
  ExpectRoundTrips<BACnetSCHubConnection>({"09 00 " + kTimes, "09 03 " + kTimes + error});
  ExpectRefusals<BACnetSCHubConnection>({
      {"09 04 " + kTimes, "reject 6", "BACnetSCHubConnection: connection-state [4] is not"},
      {"09 02 " + kTimes + " 39 01", "reject 4"},
      {"09 02 " + kTimes + " 3E 91 07 3F", "reject 4"},
  });

  BACnetSCHubConnection status;
  // The error is accepted and held in state 0 but is not encoded there. It appears in the octets
  // once the state becomes 2, without being set again.
  status.SetError(ErrorClass::communication, ErrorCode{178});
  status.SetErrorDetails("x");
  EXPECT_EQ(Encoded(status), "09 00 " + kTimes);
  status.SetConnectionState(SCConnectionState::disconnectedWithErrors);
  EXPECT_EQ(Encoded(status), "09 02 " + kTimes + error);
  // Passing through connected discards the held error, so the later failure is encoded without the
  // old one.
  status.SetConnectionState(SCConnectionState::connected);
  status.SetConnectionState(SCConnectionState::failedToConnect);
  EXPECT_EQ(Encoded(status), "09 03 " + kTimes);

  LogCapture log;
  // An error that arrives with state 1 does not fail the decoding: it is dropped, and a log line
  // says so.
  EXPECT_FALSE(Decoded<BACnetSCHubConnection>("09 01 " + kTimes + error).GetError());
  EXPECT_THAT(log.Take(), HasSubstr("connectionState=[1] (cl. 12.56.88: shall be absent) - dropped"));
}

TEST(SCHubFunctionConnection, NeedsAWholePeer) {
  const std::string head = kTimes + " 3E" + kNoHost + "3F";
  const std::string peer = " 4D" + kVmac + " 5D" + kUuid;
  ExpectRoundTrips<BACnetSCHubFunctionConnection>(
      {"09 01 " + head + peer, "09 02 " + head + peer + " 6E 91 07 91 B2 6F 7A 00 78"});
  ExpectRefusals<BACnetSCHubFunctionConnection>({
      {"09 01 " + head + " 49 01 5D" + kUuid, "reject 6", "peer-vmac"},
      {"09 02 " + head + peer + " 6F", "reject 4"},  // a closing tag where its error may begin
  });

  BACnetSCHubFunctionConnection status;
  {
    LogCapture log;
    // This kind refuses an unknown state without logging, unlike the hub and direct connections.
    EXPECT_FALSE(status.SetConnectionState(SCConnectionState{4}));
    EXPECT_EQ(log.Take(), "");
  }
  status.SetConnectionState(SCConnectionState::connected);
  status.SetConnectTimestamp(status.GetUnspecifiedDateTime());
  status.SetDisconnectTimestamp(status.GetUnspecifiedDateTime());
  status.SetPeerAddress(BACnetHostNPort(0));
  // With its length octet included this makes seven octets, so it is refused; the next line passes
  // the six of the address.
  EXPECT_FALSE(status.SetPeerVmac(Hex(kVmac)));
  status.SetPeerVmac(Hex(kVmac.substr(3)));
  status.SetPeerUuid(Hex(kUuid.substr(3)));
  // Filling every field does not make this record valid. The caller has to declare it so with
  // SetAsValid once the fields are in place.
  EXPECT_FALSE(status.IsValid());
  status.SetAsValid();
  EXPECT_EQ(Encoded(status), "09 01 " + head + peer);
}

TEST(SCDirectConnection, MayLackItsPeer) {
  const std::string times = " 2E" + kNever + "2F 3E" + kNever + "3F";
  const std::string peer = " 4E" + kNoHost + "4F 5D" + kVmac + " 6D" + kUuid;
  ExpectRoundTrips<BACnetSCDirectConnection>(
      {"09 00 19 01" + times, "0A 00 77 19 03" + times + peer + " 7E 91 07 91 B2 7F 8A 00 78"});
  ExpectRefusals<BACnetSCDirectConnection>({
      {"09 00 19 04" + times, "reject 6", "connection-state [4]"},
      {"09 00 19 01" + times + " 69 01", "reject 6", "peer-uuid 16"},
      {"09 00 19 01" + times + " 4E 21 01 4F", "reject 4"},
  });

  // Neither the timestamps nor the peer are set: the timestamps are encoded as unspecified, the
  // peer is left out, and no separate call is needed to make the record valid.
  BACnetSCDirectConnection accepted;
  accepted.SetConnectionUri("");
  accepted.SetConnectionState(SCConnectionState::connected);
  EXPECT_EQ(Encoded(accepted), "09 00 19 01" + times);
}

// The three share their setters' code, but each refuses, reports and validates by its own rules.
TEST(SCConnectionStatus, EachKindRefusesAndReportsByItsOwnRules) {
  const BACnetDateTime unreadable;  // never set
  ASSERT_FALSE(unreadable.IsValid());
  const std::string tooLong(256, 'x');
  BACnetSCHubConnection hub;
  BACnetSCHubFunctionConnection function;
  BACnetSCDirectConnection direct;
  // Each row calls one setter and states both its result and who logs the refusal. A null reporter
  // demands an empty log, so a setter that starts to log also fails here.
  const struct {
    const char* name;
    std::function<bool()> set;
    bool accepted;
    const char* reporter;  // of the refusal's line; none when it is silent
  } cases[] = {
      {"hub state", [&] { return hub.SetConnectionState(SCConnectionState{4}); }, false,
       "BACnetSCHubConnection::SetConnectionState"},
      {"direct state", [&] { return direct.SetConnectionState(SCConnectionState{4}); }, false,
       "BACnetSCDirectConnection::SetConnectionState"},
      {"hub time", [&] { return hub.SetConnectTimestamp(unreadable); }, false,
       "BACnetSCHubConnection::SetConnectTimestamp"},
      {"direct time", [&] { return direct.SetDisconnectTimestamp(unreadable); }, false,
       "BACnetSCDirectConnection::SetDisconnectTimestamp"},
      {"function time", [&] { return function.SetConnectTimestamp(unreadable); }, true, nullptr},
      {"hub details", [&] { return hub.SetErrorDetails(tooLong); }, false, "BACnetSCHubConnection::SetErrorDetails"},
      {"function details", [&] { return function.SetErrorDetails(tooLong); }, false, nullptr},
      {"direct details", [&] { return direct.SetErrorDetails(tooLong); }, false, nullptr},
  };
  LogCapture log;
  for (const auto& [name, set, accepted, reporter] : cases) {
    EXPECT_EQ(set(), accepted) << name;
    // Taking the lines after each call empties the capture, so a row is judged by its own output
    // alone.
    const std::string lines = log.Take();
    if (!reporter) {
      EXPECT_EQ(lines, "") << name;
    } else {
      EXPECT_EQ(ReporterOf(lines, ""), std::string("QVRBACnetStack::") + reporter) << name << ": " << lines;
    }
  }
  // The hub function connection did store the unset time that the other two kinds refused.
  EXPECT_FALSE(function.GetConnectTimestamp().IsValid());

  // A hub connection that failed to decode is valid again once it is told of an error.
  for (const auto& set : std::initializer_list<std::function<bool()>>{
           [&] { return hub.SetError(ErrorClass::communication, ErrorCode{178}); },
           [&] { return hub.SetErrorDetails("refused"); }}) {
    // The failure is repeated for each setter, so each has to restore validity by itself and the
    // second cannot profit from the first.
    DecodeFailure(hub, "09 04");
    ASSERT_FALSE(hub.IsValid());
    EXPECT_TRUE(set() && hub.IsValid());
  }
}

TEST(SCFailedConnectionRequest, LeavesOutWhatIsEmpty) {
  // The time is midnight on 1 January 1970: year octet 46 is 70, counted from 1900. A default
  // request carries this time and the error of class 5, code 0, so both are encoded even when
  // nothing was set.
  const std::string head = "0E A4 46 01 01 04 B4 00 00 00 00 0F 1E" + kNoHost + "1F";
  const std::string error = " 4E 91 05 91 00 4F";
  const std::string whole = head + " 2D" + kVmac + " 3D" + kUuid + error + " 5A 00 78";
  ExpectRoundTrips<BACnetSCFailedConnectionRequest>({head + error, whole});
  ExpectRefusals<BACnetSCFailedConnectionRequest>({{head + " 29 01" + error, "reject 6", "peerVmac length=[1]"}});
  EXPECT_EQ(Encoded(BACnetSCFailedConnectionRequest()), head + error);

  auto request = Decoded<BACnetSCFailedConnectionRequest>(whole);
  // Both setters run, because the second operand is evaluated when the first returns false. A UUID
  // of one octet is refused, whereas an empty one is accepted below and removes the field.
  EXPECT_FALSE(request.SetPeerUuid(Hex("01")) || request.SetErrorDetails(std::string(256, 'x')));
  EXPECT_EQ(Encoded(request), whole);
  EXPECT_TRUE(request.SetPeerVmac({}) && request.SetPeerUuid({}) && request.SetErrorDetails(""));
  EXPECT_EQ(Encoded(request), head + error);
}

}  // namespace
}  // namespace QVRBACnetStack
