// What a value holds after a Decode given no octets at all.

#include <gtest/gtest.h>

#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/errors/BACnetAuthRequestError.h"
#include "stack/services/errors/BACnetChangeListError.h"
#include "stack/services/errors/BACnetConfirmedPrivateTransferError.h"
#include "stack/services/errors/BACnetCreateObjectError.h"
#include "stack/services/errors/BACnetWritePropertyMultipleError.h"
#include "stack/services/objects/BACnetCreateObjectACK.h"
#include "stack/services/objects/BACnetCreateObjectRequest.h"
#include "stack/services/objects/BACnetDeleteObjectRequest.h"
#include "stack/services/properties/BACnetListElementRequest.h"
#include "stack/services/properties/BACnetWritePropertyMultipleRequest.h"
#include "stack/services/properties/BACnetWritePropertyRequest.h"
#include "stack/services/security/BACnetAuditLogQueryACK.h"
#include "stack/services/security/BACnetAuthRequestACK.h"
#include "stack/types/addressing/BACnetDestination.h"
#include "stack/types/addressing/BACnetProcessIdSelection.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/authorization/BACnetAccessToken.h"
#include "stack/types/authorization/BACnetAuthenticationClient.h"
#include "stack/types/authorization/BACnetAuthenticationEvent.h"
#include "stack/types/authorization/BACnetAuthenticationPeer.h"
#include "stack/types/authorization/BACnetAuthorizationConstraint.h"
#include "stack/types/authorization/BACnetAuthorizationEvent.h"
#include "stack/types/authorization/BACnetAuthorizationPolicy.h"
#include "stack/types/authorization/BACnetAuthorizationScope.h"
#include "stack/types/authorization/BACnetAuthorizationScopeDescription.h"
#include "stack/types/authorization/BACnetAuthorizationStatus.h"
#include "stack/types/authorization/BACnetObjectSelector.h"
#include "stack/types/logs/BACnetAuditLogRecord.h"
#include "stack/types/logs/BACnetAuditLogRecordResult.h"
#include "stack/types/logs/BACnetEventLogRecord.h"
#include "stack/types/properties/BACnetObjectSpecifier.h"
#include "stack/types/properties/lists/BACnetListOfReadAccessResults.h"
#include "stack/types/properties/lists/BACnetListOfReadAccessSpecifications.h"
#include "stack/types/properties/lists/BACnetListOfResults.h"
#include "stack/types/properties/lists/BACnetListOfWriteAccessSpecifications.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// What is seen of a value after the empty Decode.
struct Outcome {
  std::string refusal;
  // Whether the value still equals the copy taken before the empty Decode.
  bool kept;
  // Kept apart from the contents, because a value can hold its old fields and yet be invalid.
  bool valid;
};

// Fills a value from good octets, copies it, then decodes nothing into the same object. The
// comparison with the copy tells a type that refused before its reset from one that had already
// cleared itself. The octets must decode to something other than a default value, or the two could
// not be told apart.
template <class T>
Outcome DecodeNothingAfter(std::string_view hex) {
  T value = Decoded<T>(hex);
  const T before = value;
  const std::string refusal = DecodeFailure(value, "");
  // IsEqual has to leave the valid flag out of account: most cases expect equality with a copy
  // that was decoded from good octets, together with IsValid being false.
  return {refusal, value.IsEqual(before), value.IsValid()};
}

// Monday 1 January 2024 at noon: 0x7C is 124 years after 1900, and the last date octet is the
// weekday. The strings below are built from this one, so it has to stand above them; strings in
// one file are initialized in the order of their definitions.
const std::string kNoon = " A4 7C 01 01 01 B4 0C 00 00 00 ";
const std::string kPeer = " 0E 1C 0A 00 00 01 0F 1A 11 5B 21 07 11 10 11 ";
const std::string kAuthorization = " 0E" + kNoon + "0F 1E 21 00 61 09 1F ";
// Nests two time stamps' worth of structure and several lists, so a reset of any size shows in the
// comparison. It serves as a value of its own and, between 0E and 0F, as the content of an
// acknowledgment.
const std::string kToken =
    " 09 01 1E" + kNoon + "1F 2E 31 FF 2F 59 05 6E 91 01 91 02 6F 7E 82 00 80 7F 89 FF 9A AB CD ";
// A time stamp under tag 0, then under tag 1 a Real 3.5 (40 60 00 00) with context tag 2. One case
// uses it bare, another wraps it in a numbered record.
const std::string kNotified = "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 2C 40 60 00 00 1F";

// Where a type refuses no octets before it resets, what it held stays, though it is invalid; the others start afresh.
TEST(EmptyInput, SomeTypesKeepWhatTheyHeld) {
  struct Case {
    const char* type;
    // A plain function pointer is enough, as each instance of the template has the same signature
    // and captures nothing.
    Outcome (*check)(std::string_view);
    std::string hex;
    Outcome expected;
  };
  // The usual result: refused with reason 0, contents unchanged, no longer valid. Cases that
  // differ spell out their own.
  const Outcome kept{"reject 0", true, false};
  // Three groups depart from the shared result. The two write requests report reason 5, a missing
  // parameter, but keep their contents. The object selector stays valid. The last three types
  // clear themselves first, so they differ from their copy afterwards. A change to where a type
  // resets itself moves it from one group to another, and its entry here has to follow.
  const Case cases[] = {
      {"Recipient", &DecodeNothingAfter<BACnetRecipient>, "0C 02 00 00 07", kept},
      {"Destination", &DecodeNothingAfter<BACnetDestination>,
       "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 07 21 00 10 82 05 E0", kept},
      {"ProcessIdSelection", &DecodeNothingAfter<BACnetProcessIdSelection>, "21 07", kept},
      {"AuditLogRecord", &DecodeNothingAfter<BACnetAuditLogRecord>, kNotified, kept},
      {"AuditLogRecordResult", &DecodeNothingAfter<BACnetAuditLogRecordResult>, "09 01 1E " + kNotified + " 1F", kept},
      {"ObjectSpecifier", &DecodeNothingAfter<BACnetObjectSpecifier>, "09 02", kept},
      {"ListOfReadAccessSpecifications", &DecodeNothingAfter<BACnetListOfReadAccessSpecifications>,
       "0C 00 00 00 01 1E 09 55 1F", kept},
      {"ListOfReadAccessResults", &DecodeNothingAfter<BACnetListOfReadAccessResults>, "0C 00 00 00 01 1E 1F", kept},
      {"ListOfWriteAccessSpecifications", &DecodeNothingAfter<BACnetListOfWriteAccessSpecifications>,
       "0C 00 40 00 01 1E 09 55 2E 44 41 AC 00 00 2F 1F", kept},
      {"WritePropertyRequest",
       &DecodeNothingAfter<BACnetWritePropertyRequest>,
       "0C 00 40 00 01 19 55 3E 44 41 AC 00 00 3F",
       {"reject 5", true, false}},
      {"WritePropertyMultipleRequest",
       &DecodeNothingAfter<BACnetWritePropertyMultipleRequest>,
       "0C 00 00 00 01 1E 09 55 2E 44 41 AC 00 00 2F 1F",
       {"reject 5", true, false}},
      {"CreateObjectRequest", &DecodeNothingAfter<BACnetCreateObjectRequest>, "0E 09 02 0F", kept},
      {"DeleteObjectRequest", &DecodeNothingAfter<BACnetDeleteObjectRequest>, "C4 00 80 00 01", kept},
      {"AddListElementRequest", &DecodeNothingAfter<BACnetAddListElementRequest>, "0C 01 80 00 01 19 17 3E 3F", kept},
      {"RemoveListElementRequest", &DecodeNothingAfter<BACnetRemoveListElementRequest>, "0C 01 80 00 01 19 17 3E 3F",
       kept},
      {"ChangeListError", &DecodeNothingAfter<BACnetChangeListError>, "0E 91 02 91 20 0F 19 03", kept},
      {"CreateObjectError", &DecodeNothingAfter<BACnetCreateObjectError>, "0E 91 02 91 20 0F 19 03", kept},
      {"WritePropertyMultipleError", &DecodeNothingAfter<BACnetWritePropertyMultipleError>,
       "0E 91 02 91 20 0F 1E 0C 00 00 00 01 19 55 29 01 1F", kept},
      {"ConfirmedPrivateTransferError", &DecodeNothingAfter<BACnetConfirmedPrivateTransferError>,
       "0E 91 02 91 20 0F 19 00 29 00", kept},
      {"AuthRequestError", &DecodeNothingAfter<BACnetAuthRequestError>, "0E 91 02 91 20 0F", kept},
      {"AuditLogQueryACK", &DecodeNothingAfter<BACnetAuditLogQueryACK>, "0C 0F 40 00 01 1E 1F 29 01", kept},
      {"AuthRequestACK", &DecodeNothingAfter<BACnetAuthRequestACK>, "0E" + kToken + "0F", kept},
      {"AuthorizationScopeDescription", &DecodeNothingAfter<BACnetAuthorizationScopeDescription>, "72 00 41 72 00 42",
       kept},
      {"AuthenticationClient", &DecodeNothingAfter<BACnetAuthenticationClient>, "11 21 05", kept},
      {"AuthorizationConstraint", &DecodeNothingAfter<BACnetAuthorizationConstraint>, "91 01 91 02", kept},
      {"AuthenticationPeer", &DecodeNothingAfter<BACnetAuthenticationPeer>, kPeer, kept},
      {"AuthenticationEvent", &DecodeNothingAfter<BACnetAuthenticationEvent>,
       " 0E" + kNoon + "0F 1E" + kPeer + "1F 2E 11 21 05 2F 39 02", kept},
      {"AuthorizationScope", &DecodeNothingAfter<BACnetAuthorizationScope>, "82 00 80", kept},
      {"AuthorizationPolicy", &DecodeNothingAfter<BACnetAuthorizationPolicy>,
       "2E 21 05 2F 3E 91 01 91 02 3F 4E 82 00 80 4F", kept},
      {"AuthorizationEvent", &DecodeNothingAfter<BACnetAuthorizationEvent>, kAuthorization + "49 0D", kept},
      {"AuthorizationStatus", &DecodeNothingAfter<BACnetAuthorizationStatus>, "09 04", kept},
      // The selector is left as it was, valid flag and all.
      {"ObjectSelector", &DecodeNothingAfter<BACnetObjectSelector>, "00", {"reject 0", true, true}},
      // These reset first.
      {"AccessToken", &DecodeNothingAfter<BACnetAccessToken>, kToken, {"reject 0", false, false}},
      {"ConfirmedCOVNotificationMultipleRequest",
       &DecodeNothingAfter<BACnetConfirmedCOVNotificationMultipleRequest>,
       "09 12 1C 02 00 00 04 29 3C 4E 4F",
       {"reject 0", false, false}},
      {"EventLogRecord",
       &DecodeNothingAfter<BACnetEventLogRecord>,
       "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 09 00 1F",
       {"reject 0", false, false}},
  };
  // Takes up the lines that the refusals write; this test does not compare them.
  LogCapture log;
  for (const Case& test : cases) {
    const Outcome outcome = test.check(test.hex);
    // Each message carries the type's name, because all cases share these three checks and one
    // failure does not stop the loop.
    EXPECT_EQ(outcome.refusal, test.expected.refusal) << test.type;
    EXPECT_EQ(outcome.kept, test.expected.kept) << test.type;
    EXPECT_EQ(outcome.valid, test.expected.valid) << test.type;
  }

  // This list is checked by hand, as its Decode also needs a tag number and an object type and so
  // does not fit the template above.
  BACnetListOfResults results;
  BACnetStackErrorContainer error;
  // The outer 4E and 4F are the list's own tag 4, passed as an argument; the inner pair encloses
  // the property value, a Real of 21.5. This has to succeed before the rest means anything, hence
  // ASSERT. The return value is the number of octets used, with 0 for a refusal.
  ASSERT_NE(results.Decode(Hex("4E 29 55 4E 44 41 AC 00 00 4F 4F"), error, 4, ObjectType::analogInput), 0u);
  EXPECT_EQ(results.Decode({}, error, 4, ObjectType::analogInput), 0u);
  // The one result from the first Decode is still there, so a caller that reads the list without
  // asking IsValid sees old data.
  EXPECT_EQ(results.GetSize(), 1u);
  EXPECT_FALSE(results.IsValid());
}

}  // namespace
}  // namespace QVRBACnetStack
