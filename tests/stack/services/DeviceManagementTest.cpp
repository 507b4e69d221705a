/*
 * Puts the device management requests through both directions: octets are decoded and encoded
 * back, refused input is matched with its reject reason and log text, and requests are also built
 * from values. Passwords get a test of their own, which sends the same text through both requests
 * that carry one, under the tag number each expects. The time synchronization test covers two
 * types that differ in class but not in octets.
 */
#include <gtest/gtest.h>

#include "stack/services/device/BACnetDeviceCommunicationControlRequest.h"
#include "stack/services/device/BACnetReinitializeDeviceRequest.h"
#include "stack/services/device/BACnetTimeSynchronizationRequest.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(DeviceCommunicationControl, Coding) {
  // 0A FF FF is a duration of 65535, the largest accepted; the refusals below start at 65536.
  ExpectRoundTrips<BACnetDeviceCommunicationControlRequest>({"19 00", "0A FF FF 19 02", "09 05 19 01 2A 00 41"});
  ExpectRefusals<BACnetDeviceCommunicationControlRequest>({
      {"", "reject 5"},
      {"09 05", "reject 5", "Failed to decode enableDisable"},
      {"0B 01 00 00 19 00", "reject 6", "timeDuration=[65536]"},
      {"19 03", "reject 8", "value=[3]"},
  });
  const auto request = Decoded<BACnetDeviceCommunicationControlRequest>("09 05 19 01 2A 00 41");
  EXPECT_EQ(request.GetTimeDuration(), 5);
  EXPECT_EQ(request.GetEnableDisable(), EnableDisable::disable);
  EXPECT_EQ(request.GetPassword(), "A");
}

TEST(ReinitializeDevice, Coding) {
  ExpectRoundTrips<BACnetReinitializeDeviceRequest>({"09 07", "09 01 1A 00 41"});
  ExpectRefusals<BACnetReinitializeDeviceRequest>({{"", "reject 0"}, {"09 08", "reject 8"}});
  EXPECT_FALSE(BACnetReinitializeDeviceRequest(ReinitializedStateOfDevice{8}, std::nullopt).IsValid());

  BACnetReinitializeDeviceRequest request(ReinitializedStateOfDevice::warmstart, "A");
  EXPECT_EQ(Encoded(request), "09 01 1A 00 41");
  // Setting again without a password must remove the old one, so the encoding shrinks to the state
  // alone.
  request.SetReinitializeDevice(ReinitializedStateOfDevice::coldstart, std::nullopt);
  EXPECT_EQ(Encoded(request), "09 00");
}

// Encodes a password as a context-tagged field, since the two requests differ in its tag: 2 in
// one, 1 in the other.
std::string PasswordField(const std::string& text, uint8_t tagNumber) {
  BACnetPrimitiveCharSTRING field(text);
  field.SetContextTagNumber(tagNumber);
  return Encoded(field);
}

TEST(Password, IsOneToTwentyWellFormedCharactersAndNeverLogged) {
  std::string twentyUmlauts;
  // Two octets for each character: 20 characters in 40 octets must pass, which shows that the
  // limit counts characters. The lone C3 among the cases is a lead octet without its successor, so
  // that text is malformed UTF-8.
  for (int count = 0; count < 20; ++count) twentyUmlauts += "\xC3\xA4";
  const std::pair<std::string, bool> cases[] = {
      {"secret-of-20-letters", true}, {twentyUmlauts, true}, {"secret-of-21-letters!", false}, {"", false},
      {"secret\xC3", false},
  };
  for (const auto& [password, isAccepted] : cases) {
    SCOPED_TRACE(password);
    LogCapture log;
    BACnetDeviceCommunicationControlRequest control;
    BACnetReinitializeDeviceRequest reinitialize;
    const char* outcome = isAccepted ? "decoded" : "reject 0";
    EXPECT_EQ(DecodeFailure(control, "19 00 " + PasswordField(password, 2)), outcome);
    EXPECT_EQ(DecodeFailure(reinitialize, "09 00 " + PasswordField(password, 1)), outcome);
    EXPECT_EQ(BACnetReinitializeDeviceRequest(ReinitializedStateOfDevice::coldstart, password).IsValid(), isAccepted);
    // Refusals are logged too, and those lines must not quote the password.
    EXPECT_EQ(log.Take().find("secret"), std::string::npos);
  }
}

TEST(TimeSynchronization, LocalAndUtcShareTheirEncodingButAreNotEqual) {
  constexpr std::string_view kNoon = "A4 7C 05 01 03 B4 0C 00 00 00";
  ExpectRoundTrips<BACnetTimeSynchronizationRequest>({kNoon});
  ExpectRoundTrips<BACnetUTCTimeSynchronizationRequest>({kNoon, "A4 FF FF FF FF B4 FF FF FF FF"});
  // The octets do not say which service they belong to, so equality has to take the type into
  // account.
  EXPECT_FALSE(
      Decoded<BACnetTimeSynchronizationRequest>(kNoon).IsEqual(Decoded<BACnetUTCTimeSynchronizationRequest>(kNoon)));
}

}  // namespace
}  // namespace QVRBACnetStack
