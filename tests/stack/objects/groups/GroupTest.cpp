/*
 * Tests a Group object, whose Present_Value is read afresh from the members named in its list.
 * Tests set that list through property writes or removeListElement and compare the encoded
 * results, including errors reported for single properties.
 */
#include "stack/application/ServiceTest.h"
#include "stack/objects/groups/BACnetStackGroup.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

class GroupTest : public ServiceTest {
 protected:
  static constexpr BACnetObjectIdentifier kGroup{ObjectType::group, 1};
  static constexpr PropertyId kMembers = PropertyId::listOfGroupMembers;

  GroupTest() {
    device.AddObjectWithState<BACnetStackGroup>(1);
    device.SetPropertyWritable(kGroup, kMembers, true);
  }

  // Builds a list element for analog input 1; the caller supplies the property references that go
  // between the tags 1E and 1F.
  static std::string OfInput(std::string properties) { return "0C 00 00 00 01 1E " + properties + "1F"; }
  std::string Remove(std::string elements) {
    return host.Request(ConfirmedService::removeListElement,
                        PropertyReferenceHex(kGroup, kMembers) + " 3E " + elements + " 3F");
  }
};

TEST_F(GroupTest, PresentValueReadsEachMemberPropertyOnce) {
  EXPECT_EQ(host.Read(kGroup, PropertyId::presentValue), "");
  // Property 55 is named twice but reported once. Property 57, which the input lacks, and the
  // missing input 9 yield an error in their own place, and the rest is still read.
  ASSERT_EQ(host.Write(kGroup, kMembers, OfInput("09 55 09 55 09 57 ") + " 0C 00 00 00 09 1E 09 55 1F"), "ok");
  EXPECT_EQ(
      host.Read(kGroup, PropertyId::presentValue),
      OfInput("29 55 4E 44 41 AC 00 00 4F 29 57 5E 91 02 91 20 5F ") + " 0C 00 00 00 09 1E 29 55 5E 91 01 91 1F 5F 1F");

  // 69 asks for the required properties, which include 55 again. The first and the last occurrence
  // coincide, so it was not repeated.
  ASSERT_EQ(host.Write(kGroup, kMembers, OfInput("09 55 09 69 ")), "ok");
  const std::string required = host.Read(kGroup, PropertyId::presentValue);
  EXPECT_THAT(required, HasSubstr("29 4F 4E 91 00 4F"));
  EXPECT_EQ(required.rfind("29 55 4E"), required.find("1E 29 55 4E") + 3);
}

TEST_F(GroupTest, NoMemberMayBeAGroupsPresentValue) {
  const std::string member = OfInput("09 55 ");
  ASSERT_EQ(host.Write(kGroup, kMembers, member), "ok");
  // Refusal goes by object type, directly or through 08 (all) and 69 (required); the fixture adds
  // neither of the last two objects. The valid member ahead of them is not stored either.
  for (const char* group :
       {"0C 02 C0 00 01 1E 09 4D 09 55 1F", "0C 06 80 00 01 1E 09 08 1F", "0C 02 C0 00 03 1E 09 69 1F"}) {
    EXPECT_EQ(host.Write(kGroup, kMembers, OfInput("09 4D ") + " " + group), "error 2/37") << group;
  }
  EXPECT_EQ(host.Read(kGroup, kMembers), member);
  EXPECT_EQ(host.Write(kGroup, kMembers, ""), "ok");
  EXPECT_EQ(host.Read(kGroup, kMembers), "");
}

TEST_F(GroupTest, RemovesAllOfTheElementsOrNone) {
  const std::string both = OfInput("09 55 09 6F ");
  const std::string value = OfInput("09 55 ");
  ASSERT_EQ(host.Write(kGroup, kMembers, both + " " + value), "ok");
  // The first element is found but its repeat is not, so the error names element 2 and the first
  // one stays in the list.
  EXPECT_EQ(host.Ask("00 05 70 09 " + PropertyReferenceHex(kGroup, kMembers) + " 3E " + both + " " + both + " 3F"),
            "50 70 09 0E 91 05 91 51 0F 19 02");

  // An element without properties stands for Present_Value alone.
  EXPECT_EQ(Remove(OfInput("")), "ok");
  EXPECT_NE(Remove(OfInput("")), "ok");
  EXPECT_EQ(host.Read(kGroup, kMembers), both);
}

}  // namespace
}  // namespace QVRBACnetStack
