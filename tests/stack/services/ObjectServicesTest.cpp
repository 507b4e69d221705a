// Creating and deleting objects, changing lists, and writing to groups of channels.

#include <gmock/gmock.h>

#include "stack/services/objects/BACnetCreateObjectACK.h"
#include "stack/services/objects/BACnetCreateObjectRequest.h"
#include "stack/services/objects/BACnetDeleteObjectRequest.h"
#include "stack/services/properties/BACnetListElementRequest.h"
#include "stack/services/properties/BACnetWriteGroupRequest.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// The specifier is a choice: 09 02 names only the type, Analog Value, while 1C 00 80 00 01 names
// Analog Value 1 in full. The last row adds an initial Present_Value (55) of 21.5, which is 41 AC
// 00 00 as a Real.
TEST(CreateObject, InitialValuesAreOptional) {
  ExpectRoundTrips<BACnetCreateObjectRequest>(
      {"0E 09 02 0F", "0E 1C 00 80 00 01 0F", "0E 09 02 0F 1E 09 55 2E 44 41 AC 00 00 2F 1F"});
  // An empty list means the same as none, so it is read but not written back.
  EXPECT_EQ(Encoded(Decoded<BACnetCreateObjectRequest>("0E 09 02 0F 1E 1F")), "0E 09 02 0F");
  // A list that is absent is fine, but one that has begun must be complete. The first row stops
  // right after 1E, the second has the primitive tag 19 instead of 1E, and the third lacks the
  // closing 1F.
  ExpectRefusals<BACnetCreateObjectRequest>({
      {"0E 09 02 0F 1E", "reject 4", "listOfInitialValues ends at its opening tag"},
      {"0E 09 02 0F 19 01", "reject 4", "listOfInitialValues is present but malformed"},
      {"0E 09 02 0F 1E 09 55 2E 00 2F", "reject 4", "listOfInitialValues is present but malformed"},
  });
}

TEST(CreateObject, RemembersWhichInitialValueHasNoType) {
  // A Calendar, by type and by identifier: a name, and a Date_List with a choice that no calendar entry has.
  for (const std::string specifier : {"0E 09 06 0F ", "0E 1C 01 80 00 01 0F "}) {
    LogCapture log;
    // 09 4D is the name with the text "A", and 09 17 the Date_List. Its value 59 01 has context
    // tag 5, while a calendar entry knows the choices 0 to 2, so it is kept without its type.
    auto request = Decoded<BACnetCreateObjectRequest>(specifier + "1E 09 4D 2E 72 00 41 2F 09 17 2E 59 01 2F 1F");
    log.Take();
    const auto copy = CloneOf(request);
    ASSERT_TRUE(copy);
    // Initial values are counted from 1 here: the name is the first and the Date_List the second.
    // The mark is asked of the clone, since a copy must carry it too.
    EXPECT_FALSE(copy->IsUntypedInitialValue(1));
    EXPECT_TRUE(copy->IsUntypedInitialValue(2));
    // Decoding the bare specifier into the same request must clear the mark, or the next message
    // would inherit it.
    ExpectDecodes(request, specifier);
    EXPECT_FALSE(request.IsUntypedInitialValue(2));
  }
}

// C4 is the application tag of an object identifier and 0C is context tag 0 with the same four
// octets, so only the tag decides. The ACK of a creation has the same single field and is held to
// the same refusals.
TEST(DeleteObject, TakesOnlyAnApplicationTag) {
  ExpectRoundTrips<BACnetDeleteObjectRequest>({"C4 00 80 00 01"});
  EXPECT_EQ(Encoded(BACnetCreateObjectACK(ObjectType::analogValue, 1)), "C4 00 80 00 01");
  ExpectRoundTrips<BACnetCreateObjectACK>({"C4 00 80 00 01"});
  const RefusalCase kRefused[] = {
      {"0C 00 80 00 01", "reject 4", "Failed to decode the object identifier"},
      {"C4 00 80", "reject 4", "Failed to decode the object identifier"},
  };
  for (const RefusalCase& refused : kRefused) {
    ExpectRefusals<BACnetDeleteObjectRequest>({refused});
    ExpectRefusals<BACnetCreateObjectACK>({refused});
  }
}

// The datatype comes from the object type and the property together. For a Calendar's Date_List,
// 2B FF 06 01 is a week-and-day entry and 0C 7C 05 01 03 a date, 1 May 2024. Property 02 00 is
// 512, a proprietary one without a known datatype, so there 59 01 passes although a Date_List
// refuses it.
TEST(ListElements, HaveTheDatatypeOfTheirProperty) {
  const std::string dateList = "0C 01 80 00 01 19 17 ";
  const std::string twoEntries = dateList + "3E 2B FF 06 01 0C 7C 05 01 03 3F";
  const std::string proprietary = "0C 01 80 00 01 1A 02 00 29 01 3E 59 01 3F";
  ExpectRoundTrips<BACnetAddListElementRequest>({twoEntries, dateList + "3E 3F", proprietary});
  const auto request = Decoded<BACnetRemoveListElementRequest>(twoEntries);
  EXPECT_EQ(request.GetListOfElements().GetDatatypeAt(1), Datatype::calendarEntry);
  EXPECT_FALSE(request.IsEqual(Decoded<BACnetAddListElementRequest>(twoEntries)));

  // A missing list gives reject 5, while a list under another tag, without an end or with a wrong
  // element gives reject 4.
  ExpectRefusals<BACnetRemoveListElementRequest>({
      {dateList, "reject 5", "Failed to decode tag for listOfElements"},
      {dateList + "4E 4F", "reject 4", "Expected context tag 3 (listOfElements) in RemoveListElement-Request"},
      {dateList + "3E", "reject 4", "ends at its opening tag"},
      {dateList + "3E 59 01 3F", "reject 4", "Failed to decode listOfElements"},
  });
}

// Both layouts are read; the one of clause 21 is written.
TEST(WriteGroup, BothLayoutsOfAnEntryMeanTheSame) {
  const std::string xy = "1E 44 3E 80 00 00 44 3F 00 00 00 1F";
  const struct {
    std::string bare;
    std::string wrapped;
  } entries[] = {
      {"09 05 19 03 44 41 AC 00 00", "09 05 1E 44 41 AC 00 00 1F 29 03"},
      {"0A FF FF 00", "0A FF FF 1E 00 1F"},
      {"09 05 0E 09 01 0F", "09 05 1E 0E 09 01 0F 1F"},
      {"09 05 " + xy, "09 05 1E " + xy + " 1F"},
      {"09 05 19 10 " + xy, "09 05 1E " + xy + " 1F 29 10"},
      {"09 05 2E 09 06 2F", "09 05 1E 2E 09 06 2F 1F"},
  };
  // The entry stands twice so that decoding has to stop at its exact end, or the second one, the
  // closing 2F and the last field 39 01 would be misread.
  const auto twice = [](const std::string& entry) { return "09 01 19 08 2E " + entry + " " + entry + " 2F 39 01"; };
  for (const auto& [bare, wrapped] : entries) {
    const auto request = Decoded<BACnetWriteGroupRequest>(twice(bare));
    const auto fromWrapped = Decoded<BACnetWriteGroupRequest>(twice(wrapped));
    EXPECT_TRUE(request.IsEqual(fromWrapped)) << bare;
    for (const BACnetWriteGroupRequest* written : {&request, &fromWrapped}) {
      EXPECT_EQ(Encoded(*written), twice(bare)) << wrapped;
      EXPECT_EQ(Encoded(*written->Clone()), twice(bare)) << wrapped;
    }
    EXPECT_EQ(Encoded(*Decoded<BACnetGroupChannelValue>(wrapped).Clone()), bare) << wrapped;
    EXPECT_EQ(Decoded<BACnetGroupChannelValue>(bare).GetMinimumMemoryCount(), Hex(bare).size()) << bare;
  }
}

// Values out of range give reject 6: priorities run from 1 to 16, so 0 and 17 fail, and 01 00 00
// is channel 65536, past 16 bits. An empty change list gives reject 5 and wrong tags give reject
// 4. Two pairs of rows repeat their octets to check both the message and the function named as its
// source.
TEST(WriteGroup, RefusesWhatNoChannelCouldTake) {
  ExpectRefusals<BACnetWriteGroupRequest>({
      {"09 01 19 00 2E 09 05 00 2F", "reject 6", "writePriority out of range (1-16), value=[0]"},
      {"09 01 19 11 2E 09 05 00 2F", "reject 6", "writePriority out of range (1-16), value=[17]"},
      {"09 01 19 08 2E 2F", "reject 5", "changeList is invalid"},
      {"09 01 19 08 2E 0B 01 00 00 00 2F", "reject 6", "channel out of range"},
      {"09 01 19 08 2E 09 05 19 11 00 2F", "reject 6", "overridingPriority out of range"},
      {"09 01 19 08 2E 09 05 19 11 00 2F", "reject 6",
       "::QVRBACnetStack::BACnetGroupChannelValue::IsOverridingPriorityInRange() in file: "},
      {"09 01 19 08 2E 09 05 3E 3F 2F", "reject 4", "opening tag [3] is not a BACnetChannelValue constructed arm"},
      {"09 01 19 08 2E 09 05 3E 3F 2F", "reject 4", "::QVRBACnetStack::DecodeGroupChannelValueChoice() in file: "},
      {"09 01 19 08 2E 09 05 2F", "reject 4", "invalid tag for BACnetGroupChannelValue's value"},
      {"09 01 19 08 2E 09 05 D0 2F", "reject 4", "invalid application tag"},
      {"09 01 19 08 2E 09 05 00", "reject 4", "Failed to decode changeList closing tag"},
  });
  // The entry needs three octets, so a room of two is one short.
  EXPECT_EQ(Encoded(Decoded<BACnetGroupChannelValue>("09 05 00"), 2), "abort 4");
}

}  // namespace
}  // namespace QVRBACnetStack
