/*
 * Checks the error messages of confirmed services in both directions: built from values and
 * compared with hex, decoded and encoded again, and refused when malformed. The plain error is a
 * bare class and code pair, while the extended ones wrap that pair in context tag 0 and add their
 * own fields after it. The last test goes through the factory to see how the service choice
 * affects cloning and comparison.
 */
#include <gtest/gtest.h>

#include "stack/services/errors/BACnetAuthRequestError.h"
#include "stack/services/errors/BACnetChangeListError.h"
#include "stack/services/errors/BACnetConfirmedPrivateTransferError.h"
#include "stack/services/errors/BACnetCreateObjectError.h"
#include "stack/services/errors/BACnetVTCloseError.h"
#include "stack/services/errors/BACnetWritePropertyMultipleError.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

constexpr ErrorClass kProperty = ErrorClass::property;
constexpr ErrorCode kUnknown = ErrorCode::unknownProperty;

TEST(ServiceErrors, EachIsBuiltInItsOwnForm) {
  // An enumerated value of one octet starts with 91, so class 2 and code 32 (hex 20) give 91 02 91
  // 20.
  EXPECT_EQ(Encoded(BACnetErrorBase(ConfirmedService::readProperty, kProperty, kUnknown)), "91 02 91 20");
  EXPECT_EQ(Encoded(BACnetChangeListError(ConfirmedService::addListElement, kProperty, kUnknown, 3)),
            "0E 91 02 91 20 0F 19 03");
  // Zero is a real value here: it is still written as 19 00, not left out like an absent field.
  EXPECT_EQ(Encoded(BACnetCreateObjectError(kProperty, kUnknown, 0)), "0E 91 02 91 20 0F 19 00");
  EXPECT_EQ(Encoded(BACnetConfirmedPrivateTransferError(kProperty, kUnknown, 7, 8)), "0E 91 02 91 20 0F 19 07 29 08");
  EXPECT_EQ(Encoded(BACnetAuthRequestError(kProperty, kUnknown, "A")), "0E 91 02 91 20 0F 1A 00 41");
  // With 6 as its character set the text cannot be encoded, so the optional field after 0F is
  // dropped and the rest of the error still goes out.
  EXPECT_EQ(Encoded(BACnetAuthRequestError(kProperty, kUnknown, "in no character set", 6)), "0E 91 02 91 20 0F");
  const BACnetObjectPropertyReference attempt({ObjectType::analogInput, 1}, PropertyId::presentValue);
  EXPECT_EQ(
      Encoded(BACnetWritePropertyMultipleError(ConfirmedService::writePropertyMultiple, kProperty, kUnknown, attempt)),
      "0E 91 02 91 20 0F 1E 0C 00 00 00 01 19 55 1F");
}

TEST(ServiceErrors, RoundTrips) {
  ExpectRoundTrips<BACnetErrorBase>({"91 02 91 20", "91 01 91 20"});
  ExpectRoundTrips<BACnetChangeListError>({"0E 91 02 91 20 0F 19 03", "0E 91 02 91 20 0F 19 04"});
  ExpectRoundTrips<BACnetCreateObjectError>({"0E 91 02 91 20 0F 19 03"});
  ExpectRoundTrips<BACnetWritePropertyMultipleError>({"0E 91 02 91 20 0F 1E 0C 00 00 00 01 19 55 29 01 1F"});
  // The parameters are optional, and the three cases tell absent, present but empty (3E 3F) and
  // filled apart; an empty pair must not vanish on encoding.
  ExpectRoundTrips<BACnetConfirmedPrivateTransferError>({"0E 91 02 91 20 0F 19 00 29 00",
                                                         "0E 91 02 91 20 0F 19 00 29 00 3E 3F",
                                                         "0E 91 02 91 20 0F 19 00 29 00 3E 21 01 3F"});
  ExpectRoundTrips<BACnetVTCloseError>({"0E 91 06 91 23 0F", "0E 91 06 91 23 0F 1E 21 01 21 FF 1F"});
  ExpectRoundTrips<BACnetAuthRequestError>({"0E 91 02 91 20 0F", "0E 91 02 91 20 0F 1A 00 41"});
}

TEST(ServiceErrors, Refusals) {
  ExpectRefusals<BACnetChangeListError>({{"91 02 91 20", "reject 4"}, {"0E 91 02 91 20 0F", "reject 5"}});
  // 1B 01 00 00 is a three-octet 65536, one more than 16 bits can hold. In the second case context
  // tag 4 stands where only an opening tag 3 may follow.
  ExpectRefusals<BACnetConfirmedPrivateTransferError>({
      {"0E 91 02 91 20 0F 1B 01 00 00 29 00", "reject 6", "vendorId=[65536]"},
      {"0E 91 02 91 20 0F 19 00 29 00 49 01", "reject 4", "present but malformed"},
      {"0E 91 02 91 20 0F 19 00 29 00 3E 21 01 4F", "reject 4", "closing tag for error parameters"},
  });
  for (const auto& [hex, text] : {std::pair{"0E 91 02 91 20 0F 19 00 29 00 49 01", "present but malformed"},
                                  {"0E 91 02 91 20 0F 19 00 29 00 3E 21 01 4F", "closing tag for error parameters"}}) {
    LogCapture log;
    BACnetConfirmedPrivateTransferError error;
    DecodeFailure(error, hex);
    // The log line must name the Decode of the derived class, not a shared helper beneath it.
    EXPECT_EQ(ReporterOf(log.Take(), text), "QVRBACnetStack::BACnetConfirmedPrivateTransferError::Decode") << hex;
  }
  // List items must fit one octet: 22 01 00 is 256 and is refused, while the round trip above
  // accepts 21 FF, which is 255.
  ExpectRefusals<BACnetVTCloseError>({{"0E 91 06 91 23 0F 1E 21 01 22 01 00 1F", "reject 6", "[256]"}});
}

TEST(ServiceErrors, TheChoiceSurvivesDecodingAndCountsOnlyForThePlainError) {
  const auto decode = [](ConfirmedService choice, std::string_view hex) {
    auto error = BACnetErrorBase::BACnetErrorFactory(choice);
    ExpectDecodes(*error, hex);
    // The choice is not part of the octets; it comes from the factory, so neither decoding nor
    // cloning may lose it.
    EXPECT_EQ(CloneOf(*error)->GetServiceChoice(), choice);
    return error;
  };
  constexpr std::string_view kPlain = "91 02 91 20";
  constexpr std::string_view kList = "0E 91 02 91 20 0F 19 03";
  // Equal octets with different choices are unequal for the plain error, but the two list errors
  // below compare equal although their choices differ.
  EXPECT_FALSE(decode(ConfirmedService::readProperty, kPlain)->IsEqual(*decode(ConfirmedService::readRange, kPlain)));
  EXPECT_TRUE(
      decode(ConfirmedService::addListElement, kList)->IsEqual(*decode(ConfirmedService::removeListElement, kList)));
}

}  // namespace
}  // namespace QVRBACnetStack
