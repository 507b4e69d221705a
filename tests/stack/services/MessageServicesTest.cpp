/*
 * Checks the coding of text messages and private transfers, each in a confirmed and an unconfirmed
 * form, and of the private transfer acknowledgement. The forms share their octets, so the same hex
 * strings are run through several types, and the tests fix where the types still differ: in
 * equality, in the reject reason for no octets and in the name that the log gives. Failures to
 * encode are told apart by their abort reason, 0 for an invalid message and 4 for too little room.
 */
#include <gtest/gtest.h>

#include "stack/services/messages/BACnetPrivateTransfer.h"
#include "stack/services/messages/BACnetTextMessage.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// In 0C 02 00 04 D2 the type is 8, a Device, and 04 D2 is instance 1234. 1E 09 07 1F is the
// optional class with the numeric choice 7, and in 3B 00 48 69 the octet 00 names the character
// set before the text "Hi".
TEST(TextMessage, HasAnOptionalClass) {
  constexpr auto kPlain = "0C 02 00 04 D2 29 00 3B 00 48 69";
  constexpr auto kClassified = "0C 02 00 04 D2 1E 09 07 1F 29 01 3B 00 48 69";
  ExpectRoundTrips<BACnetUnconfirmedTextMessageRequest>({kPlain, kClassified});
  ExpectRoundTrips<BACnetConfirmedTextMessageRequest>({kPlain, kClassified});

  const auto request = Decoded<BACnetConfirmedTextMessageRequest>(kClassified);
  EXPECT_EQ(request.GetSourceDeviceInstance(), 1234u);
  EXPECT_EQ(request.GetMessageClass().GetNumeric(), 7u);
  EXPECT_EQ(request.GetMessage().GetValue(), "Hi");
  // The octets are equal, but the two services are not, so the comparison must look at the type as
  // well.
  EXPECT_FALSE(request.IsEqual(Decoded<BACnetUnconfirmedTextMessageRequest>(kClassified)));
  EXPECT_EQ(Rendered(request),
            "ConfirmedTextMessageRequest(<ObjectIdentifier>, <MessageClass>, <MessagePriority>[2], <CharacterString>)");
}

TEST(TextMessage, EachFaultHasItsRejectReason) {
  // Missing octets give reject 5, another object type reject 6, a class with a wrong tag reject 4
  // and a priority other than 0 or 1 reject 8. The class is optional, yet a faulty one may not be
  // passed over as absent: 29 inside it is a choice that does not exist, 19 is primitive, and 1F
  // closes what was never opened.
  ExpectRefusals<BACnetConfirmedTextMessageRequest>({
      {"", "reject 5", "Error while decoding the ConfirmedTextMessageRequest"},
      {"0C 00 00 00 01 29 00 39 00", "reject 6", "object type=[0], not Device"},
      {"0C 02 00 04 D2 1E 29 07 1F 29 00 39 00", "reject 4", "present but malformed"},
      {"0C 02 00 04 D2 19 07 29 00 39 00", "reject 4", "present but malformed"},
      {"0C 02 00 04 D2 1F 29 00 39 00", "reject 4", "present but malformed"},
      {"0C 02 00 04 D2 29 02 39 00", "reject 8", "value=[2]"},
      {"0C 02 00 04 D2 29 01", "reject 5", "Failed to decode message"},
  });
}

TEST(TextMessage, IsRefusedAsInvalidBeforeItIsGivenRoom) {
  LogCapture log;
  // Both faults are present here, an unset message and no room, so the abort reason shows which
  // check comes first: 0 and not 4.
  EXPECT_EQ(Encoded(BACnetUnconfirmedTextMessageRequest(), 0), "abort 0");
  EXPECT_EQ(Encoded(BACnetConfirmedTextMessageRequest(), 0), "abort 0");
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("Invalid UnconfirmedTextMessageRequest to encode"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Invalid ConfirmedTextMessageRequest to encode"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Out of buffer space"), std::string::npos) << lines;
}

// The body that both requests share checks the room, and says so as its own.
TEST(TextMessage, TheBodyRefusesNoRoom) {
  constexpr auto kPlain = "0C 02 00 04 D2 29 00 3B 00 48 69";
  LogCapture log;
  EXPECT_EQ(Encoded(Decoded<BACnetUnconfirmedTextMessageRequest>(kPlain), 0), "abort 4");
  EXPECT_EQ(Encoded(Decoded<BACnetConfirmedTextMessageRequest>(kPlain), 0), "abort 4");
  const std::string lines = log.Take();
  // Neither request's own Encode may appear, since only the shared body reports the lack of room.
  EXPECT_EQ(lines.find("Request::Encode"), std::string::npos) << lines;
  EXPECT_NE(lines.find("::QVRBACnetStack::BACnetTextMessage::Encode() in file: src/stack/services/messages/"
                       "BACnetTextMessage.cpp"),
            std::string::npos)
      << lines;
}

// The block may be absent, empty (2E 2F), or hold application data or nested context tags, and it
// is kept as it came. 0A FF FF is the largest vendor identifier, 65535.
TEST(PrivateTransfer, KeepsAnyBlock) {
  const std::initializer_list<std::string_view> encodings = {
      "09 00 19 01", "0A FF FF 19 01", "09 00 19 01 2E 2F", "09 00 19 01 2E 21 05 2F", "09 00 19 01 2E 0E 19 07 0F 2F"};
  ExpectRoundTrips<BACnetUnconfirmedPrivateTransferRequest>(encodings);
  ExpectRoundTrips<BACnetConfirmedPrivateTransferRequest>(encodings);
  ExpectRoundTrips<BACnetConfirmedPrivateTransferACK>(encodings);
}

TEST(PrivateTransfer, EachFaultHasItsRejectReason) {
  // 0B 01 00 00 is 65536, one more than the 16 bits of a vendor identifier hold. The last two rows
  // break inside a tag or its value: 22 promises two octets where one follows, and F9 needs
  // another octet for its tag number.
  ExpectRefusals<BACnetConfirmedPrivateTransferRequest>({
      {"", "reject 5", "BACnetConfirmedPrivateTransferRequest::Decode - no service parameters"},
      {"0B 01 00 00 19 01", "reject 6", "vendorId=[65536]"},
      {"09 00", "reject 5", "serviceNumber"},
      {"09 00 19 01 29 05", "reject 4", "optional serviceParameters"},
      {"09 00 19 01 2F", "reject 4", "optional serviceParameters"},
      {"09 00 19 01 2E 22 05", "reject 4", "optional serviceParameters"},
      {"09 00 19 01 F9", "reject 4", "optional serviceParameters"},
  });
  // Only the confirmed request answers missing octets with reject 5; the other two give reject 0.
  ExpectRefusals<BACnetUnconfirmedPrivateTransferRequest>({{"", "reject 0"}});
  ExpectRefusals<BACnetConfirmedPrivateTransferACK>({{"", "reject 0"}, {"09 00 19 01 2E", "reject 4", "resultBlock"}});
}

}  // namespace
}  // namespace QVRBACnetStack
