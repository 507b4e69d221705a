/*
 * Checks the enumerations in two respects: the tables that give names to numbers, and the classes
 * that hold a value and limit its domain. Names are looked up by plain number, so gaps and numbers
 * too wide for the enumeration can be tried as well. The domain tests go through both SetValue and
 * Decode, which treat the old value differently on refusal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/enums/AccessEnums.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/enums/ElevatorEnums.h"
#include "stack/enums/EngineeringUnits.h"
#include "stack/enums/ErrorEnums.h"
#include "stack/enums/EventEnums.h"
#include "stack/enums/IdentifierEnums.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/enums/NetworkEnums.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/enums/SecurityEnums.h"
#include "stack/enums/ServiceChoices.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Takes the number as uint32_t and passes it on uncut. A cast to the enumeration would turn 65539
// into 3 where the type has 16 bits.
template <typename Enum>
std::string NameOf(uint32_t value) {
  return GetEnumerationName(value, NameMapOf(Enum{}));
}

TEST(EnumerationNames, ReachFromTheFirstValueToTheLast) {
  // The sizes are fixed here, so adding a name to one of these tables means changing its number
  // too.
  EXPECT_EQ(NameMapOf(PropertyId{}).size(), 512u);
  EXPECT_EQ(NameMapOf(ObjectType{}).size(), 64u);
  EXPECT_EQ(NameMapOf(EngineeringUnits{}).size(), 427u);
  EXPECT_EQ(NameMapOf(ErrorCode{}).size(), 229u);
  EXPECT_EQ(NameOf<PropertyId>(0), "ackedTransitions");
  EXPECT_EQ(NameOf<PropertyId>(4194304), "maxBvlcLengthAccepted");
  EXPECT_EQ(NameOf<PropertyId>(4194349), "maxProxiedIAmsPerSecond");
  EXPECT_EQ(NameOf<ErrorCode>(148), "notABacnetScHub");
  EXPECT_EQ(NameOf<EngineeringUnits>(234), "pH");
  EXPECT_EQ(NameOf<AccessEvent>(164), "deniedOther");
  EXPECT_EQ(NameOf<ConfirmedService>(12), "readProperty");
}

TEST(EnumerationNames, AreMissingInGapsAndPastTheEnd) {
  EXPECT_EQ(NameOf<ObjectType>(38), "Unknown Enumeration Value (38)");
  EXPECT_EQ(NameOf<PropertyId>(4194350), "Unknown Enumeration Value (4194350)");
  // Too wide for the enumeration's own type, and not to be taken for 3.
  EXPECT_EQ(NameOf<ObjectType>(65539), "Unknown Enumeration Value (65539)");
}

TEST(EnumerationNames, NeedNotBeIdentifiers) {
  // The enumerators end in an underscore because default and virtual are C++ keywords; the shown
  // names do not.
  EXPECT_EQ(BACnetLifeSafetyMode(LifeSafetyMode::default_).GetValueString(), "default");
  EXPECT_EQ(BACnetNetworkType(NetworkType::virtual_).GetValueString(), "virtual");
  EXPECT_EQ(BACnetNetworkType(NetworkType::secureConnect).GetValueString(), "secure-connect");
}

// Tries the last value of the domain and the one after it. The refused value must leave both the
// number and its validity as they were. Highest has to be below UINT32_MAX, or adding 1 would wrap
// to 0.
template <typename Enumeration>
void ExpectDomainEndsAt(uint32_t highest) {
  Enumeration value;
  SCOPED_TRACE(value.GetTypeName());
  EXPECT_TRUE(value.SetValue(highest));
  EXPECT_FALSE(value.SetValue(highest + 1));
  EXPECT_EQ(value.GetValue(), highest);
  EXPECT_TRUE(value.IsValid());
}

TEST(EnumerationDomain, RefusesAValueAndKeepsTheOldOne) {
  ExpectDomainEndsAt<BACnetBinaryPV>(1);
  ExpectDomainEndsAt<BACnetSCConnectionState>(3);
  ExpectDomainEndsAt<BACnetLiftGroupMode>(6);
  ExpectDomainEndsAt<BACnetVTClass>(65535);
  EXPECT_TRUE(BACnetLiftFault().SetValue(1000));
}

TEST(EnumerationDomain, AppliesToDecodingAndIsLoggedUnderTheClass) {
  // An enumerated value of 2 in one octet. It is offnormal as an event state but lies outside
  // BinaryPV, which ends at 1, so the same octets are accepted once and refused once.
  const uint8_t two[] = {0x91, 0x02};
  BACnetStackErrorContainer error;
  BACnetEventState state;
  EXPECT_EQ(state.Decode(two, error), 2u);
  EXPECT_EQ(state.Get(), EventState::offnormal);

  BACnetBinaryPV binary(BinaryPV::active);
  LogCapture log;
  EXPECT_EQ(binary.Decode(two, error), 0u);
  EXPECT_THAT(log.Take(), AllOf(HasSubstr("QVRBACnetStack::BACnetBinaryPV::SetValue"),
                                HasSubstr("binaryPV is out of the defined ENUMERATED domain: 2")));
  EXPECT_TRUE(error.IsUndefinedEnumerationReject());
  // The value was active before. A refused decode leaves it invalid, whereas a refused SetValue
  // keeps the old value.
  EXPECT_FALSE(binary.IsValid());
}

TEST(Enumeration, ClonesIntoItsOwnClassEvenFromOutsideTheDomain) {
  // The constructor accepts 7 although it is outside the domain, so Clone has to carry the number
  // over without losing it to the domain check.
  const BACnetPolarity outside(Polarity{7});
  const auto polarity = outside.Clone();
  // The clone comes back as a base pointer; the cast proves that it is a BACnetPolarity
  // underneath.
  EXPECT_NE(dynamic_cast<BACnetPolarity*>(polarity.get()), nullptr);
  EXPECT_TRUE(polarity->IsValid());
  EXPECT_TRUE(polarity->IsEqual(outside));

  EXPECT_EQ(BACnetPropertyIdentifier(PropertyId::units).Clone()->GetTypeName(), "PropertyIdentifier");
}

TEST(Enumeration, ClassifiesItsValues) {
  EXPECT_TRUE(BACnetProtocolLevel::IsEnumValid(3));
  EXPECT_FALSE(BACnetProtocolLevel::IsEnumValid(4));
  EXPECT_TRUE(BACnetPropertyIdentifier::IsEventReportingProperty(PropertyId::lowDiffLimit));
  EXPECT_FALSE(BACnetPropertyIdentifier::IsEventReportingProperty(PropertyId::presentValue));
}

}  // namespace
}  // namespace QVRBACnetStack
