#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/ObjectContext.h"
#include "stack/reporting/faults/BACnetExtendedFaultAlgorithm.h"
#include "stack/reporting/faults/MultiStateFaultAlgorithms.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

constexpr std::string_view kZeroToHundred = "6E 0E 44 00 00 00 00 0F 1E 44 42 C8 00 00 1F 6F";
constexpr std::string_view kLifeSafety3And5 = "3E 0E 91 03 91 05 0F 1E 0C 05 40 00 01 19 A0 1F 3F";
constexpr std::string_view kAlarmOrEmpty = "1E 0E 75 06 00 41 4C 41 52 4D 71 00 0F 1F";
constexpr std::string_view kStatusFlags = "5E 0E 0C 00 00 00 01 19 6F 29 02 3C 02 00 00 07 0F 5F";
constexpr std::string_view kListed = "7E 0E 0C 0E C0 00 01 1A 01 CF 0F 7F";
constexpr std::string_view kExtended = "2E 09 07 19 02 2E 21 05 0E 0C 00 00 00 01 19 55 0F 2F 2F";

class FaultAlgorithm : public testing::Test {
 protected:
  void Configure(std::string_view parametersHex) {
    const auto parameters = Decoded<BACnetFaultParameter>(parametersHex);
    algorithm = BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(parameters.GetParameter()->GetFaultType());
    ASSERT_TRUE(algorithm->ApplyFaultParameters(*parameters.GetParameter()));
  }

  // "fault 2", "normal", "failed", or "" when nothing changes.
  std::string Run(std::string_view valueHex, ObjectType type = ObjectType::analogInput) {
    BACnetAbstractSyntaxType value;
    BACnetStackErrorContainer error;
    value.Decode(Hex(valueHex), error);
    value.SetValid(true);
    eventValues.reset();
    switch (algorithm->Run({value, type, &statusFlags}, &eventValues)) {
      case RunResult::nothing:
        return "";
      case RunResult::toFault:
        return "fault " + std::to_string(static_cast<unsigned>(algorithm->GetReliability()));
      case RunResult::faultToNormal:
        return "normal";
      default:
        return "failed";
    }
  }

  LogCapture log;
  std::unique_ptr<BACnetFaultAlgorithm> algorithm;
  BACnetAbstractSyntaxType statusFlags{TryMake<BACnetStatusFlags>(false, false, false, false)};
  BACnetFaultAlgorithm::EventValues eventValues;
};

TEST_F(FaultAlgorithm, FollowsTheValue) {
  struct Case {
    std::string_view parameters;
    std::vector<std::pair<const char*, const char*>> steps;
  };
  const Case cases[] = {
      // 100, 105, NaN, -1, 50, an Unsigned, a Boolean
      {kZeroToHundred,
       {{"44 42 C8 00 00", ""},
        {"44 42 D2 00 00", "fault 2"},
        {"44 7F C0 00 00", ""},
        {"44 BF 80 00 00", "fault 3"},
        {"44 42 48 00 00", "normal"},
        {"21 FF", ""},
        {"11", "failed"}}},
      {"6E 0E 21 0A 0F 1E 21 14 1F 6F", {{"24 FF FF FF FF", "fault 2"}, {"21 0A", "normal"}}},
      {"6E 0E 31 00 0F 1E 31 0A 1F 6F", {{"31 FB", "fault 3"}, {"31 FA", ""}}},
      // Limits the wrong way round: below the minimum is looked at first.
      {"6E 0E 21 0A 0F 1E 21 05 1F 6F", {{"21 07", "fault 3"}}},
      {kLifeSafety3And5, {{"91 05", "fault 9"}, {"21 03", ""}, {"91 01", "normal"}, {"11", "failed"}}},
      // A fault value matches only its own kind.
      {"4E 0E B9 01 0F 4F",
       {{"91 01", ""}, {"11", ""}, {"21 01", "fault 9"}, {"21 02", "normal"}, {"31 01", "failed"}}},
      {"4E 0E 09 01 0F 4F", {{"21 01", ""}, {"11", "fault 9"}, {"10", "normal"}}},
      {"4E 0E 19 01 0F 4F", {{"21 01", ""}, {"91 01", "fault 9"}}},
      // "P ALARM 3", "alarm", ""
      {kAlarmOrEmpty,
       {{"75 0A 00 50 20 41 4C 41 52 4D 20 33", "fault 9"},
        {"75 06 00 61 6C 61 72 6D", "normal"},
        {"71 00", "fault 9"},
        {"21 01", "failed"}}},
      {kStatusFlags, {{"82 04 B0", ""}, {"82 04 40", "fault 13"}, {"82 06 00", "normal"}, {"82 07 80", "failed"}}},
      {kListed,
       {{"", ""},
        {"91 02 91 05", "fault 23"},
        {"91 05 91 02", ""},
        {"91 05 91 02 91 02", "fault 23"},
        {"21 01 21 02", "fault 23"},
        {"21 01 21 02", ""},
        {"21 02 21 01", "fault 23"},
        {"", "normal"}}},
      {kExtended, {{"21 01", ""}}},
      {"08", {{"21 01", ""}}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.parameters);
    Configure(each.parameters);
    for (const auto& [value, outcome] : each.steps) EXPECT_EQ(Run(value), outcome) << value;

    BACnetFaultParameter readBack;
    EXPECT_TRUE(algorithm->BuildFaultParameters(readBack));
    EXPECT_EQ(Encoded(readBack), each.parameters);
    algorithm->Reset();
    EXPECT_EQ(algorithm->GetReliability(), Reliability::noFaultDetected);
  }
}

// The parameters of an algorithm that watches a referenced property are not built before it has the reference, and the
// algorithm says so under its own method.
TEST_F(FaultAlgorithm, ParametersAreNotBuiltWithoutTheirReference) {
  const std::pair<FaultType, std::string> algorithms[] = {
      {FaultType::faultListed, "BACnetListedFaultAlgorithm"},
      {FaultType::faultStatusFlags, "BACnetStatusFlagsFaultAlgorithm"},
      {FaultType::faultLifeSafety, "BACnetLifeSafetyFaultAlgorithm"}};
  for (const auto& [type, name] : algorithms) {
    SCOPED_TRACE(name);
    algorithm = BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(type);
    BACnetFaultParameter parameters;
    EXPECT_FALSE(algorithm->BuildFaultParameters(parameters));
    EXPECT_EQ(parameters.GetParameter(), nullptr);
    EXPECT_EQ(ReporterOf(log.Take(), "Fault_Parameters needs a"), "QVRBACnetStack::" + name + "::BuildFaultParameters");
  }
}

TEST_F(FaultAlgorithm, EventValuesCarryTheValueAndFlagsThatFollowTheReliability) {
  Configure(kZeroToHundred);
  Run("44 42 D2 00 00");
  EXPECT_EQ(Encoded(*eventValues), "09 02 1A 04 C0 2E 09 55 2E 44 42 D2 00 00 2F 2F");

  statusFlags = BACnetAbstractSyntaxType(TryMake<BACnetStatusFlags>(true, true, false, true));
  Run("44 00 00 00 00");
  EXPECT_EQ(Encoded(*eventValues), "09 00 1A 04 10 2E 09 55 2E 44 00 00 00 00 2F 2F");

  statusFlags = BACnetAbstractSyntaxType(TryMake<BACnetEventTransitionBits>(true, true, true));
  EXPECT_EQ(Run("44 42 D2 00 00"), "failed");
  EXPECT_EQ(algorithm->GetReliability(), Reliability::noFaultDetected);
}

// Values that memory ran out for are not made, rather than made valid around a list that cannot be encoded.
TEST_F(FaultAlgorithm, EventValuesAreWholeOrNotMadeWhenMemoryRunsOut) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the thread sanitizer's allocator cannot be made to fail";
  Configure(kListed);
  std::string list;
  for (const char* fault : {"61", "62"}) {
    list += " 75 15 00";
    for (int character = 0; character < 20; ++character) list += std::string(" ") + fault;
  }
  ASSERT_EQ(Run(list), "fault 23");
  const std::string whole = Encoded(*eventValues);
  for (size_t nth = 1;; ++nth) {
    BACnetFaultAlgorithm::EventValues made;
    FailingAllocator::FailAt(nth);
    const bool isMade = algorithm->CreateEventValues(made);
    if (!FailingAllocator::StopFailing()) break;
    if (!isMade) {
      EXPECT_FALSE(made) << "allocation " << nth;
    } else {
      ASSERT_TRUE(made) << "allocation " << nth;
      EXPECT_EQ(Encoded(*made), whole) << "allocation " << nth;
    }
  }
}

TEST_F(FaultAlgorithm, AChangeOfModeIsANewFaultOnceAModeIsKnown) {
  Configure(kLifeSafety3And5);
  auto& lifeSafety = dynamic_cast<BACnetLifeSafetyFaultAlgorithm&>(*algorithm);
  EXPECT_EQ(Run("91 05"), "fault 9");
  lifeSafety.SetMode(2);
  EXPECT_EQ(Run("91 05"), "");
  lifeSafety.SetMode(4);
  EXPECT_EQ(Run("91 05", ObjectType::lifeSafetyPoint), "fault 9");
  EXPECT_EQ(Encoded(*eventValues), "09 09 1A 04 C0 2E 09 55 2E 91 05 2F 09 A0 2E 91 04 2F 2F");
  EXPECT_EQ(Run("91 03"), "");
}

// A reliability set from outside stops the transitions, and what the algorithm remembers with them.
TEST_F(FaultAlgorithm, TheModeInFaultIsKeptWhileAnotherReliabilityHolds) {
  Configure(kLifeSafety3And5);
  auto& lifeSafety = dynamic_cast<BACnetLifeSafetyFaultAlgorithm&>(*algorithm);
  lifeSafety.SetMode(2);
  EXPECT_EQ(Run("91 05"), "fault 9");
  algorithm->SetReliability(Reliability::unreliableOther);
  lifeSafety.SetMode(4);
  EXPECT_EQ(Run("91 05"), "");
  algorithm->SetReliability(Reliability::multiStateFault);
  EXPECT_EQ(Run("91 05"), "fault 9");
}

TEST_F(FaultAlgorithm, LimitsThatCannotJudgeTheValueAreAConfigurationError) {
  Configure(kZeroToHundred);
  EXPECT_FALSE(algorithm->HasConfigurationError());
  Run("21 05");
  EXPECT_THAT(log.Take(), HasSubstr("operator< called with mismatched datatypes lhs=[2] rhs=[4]"));
  EXPECT_TRUE(algorithm->HasConfigurationError());
  // In underRange both comparisons are tried.
  ASSERT_EQ(Run("44 BF 80 00 00"), "fault 3");
  Run("21 05");
  const std::string lines = log.Take();
  EXPECT_EQ(ReporterOf(lines, "operator< called"), "QVRBACnetStack::operator <");
  EXPECT_EQ(ReporterOf(lines, "operator<= called"), "QVRBACnetStack::operator <=");

  Configure("6E 0E 21 0A 0F 1E 21 05 1F 6F");
  EXPECT_TRUE(algorithm->HasConfigurationError());
}

TEST_F(FaultAlgorithm, ReportsWhatAVendorIndicates) {
  struct VendorAlgorithm : BACnetExtendedFaultAlgorithm {
    using BACnetExtendedFaultAlgorithm::faultPresent_;
    using BACnetExtendedFaultAlgorithm::faultReliability_;
  };
  algorithm = std::make_unique<VendorAlgorithm>();
  auto& vendor = static_cast<VendorAlgorithm&>(*algorithm);
  vendor.faultPresent_ = true;
  EXPECT_EQ(Run(""), "fault 7");
  EXPECT_EQ(Run(""), "");
  vendor.faultReliability_ = Reliability::tripped;
  EXPECT_EQ(Run(""), "fault 15");
  vendor.faultPresent_ = false;
  EXPECT_EQ(Run(""), "normal");
}

TEST_F(FaultAlgorithm, OutOfRangeAnswersForNoPropertyWithoutLimitsAndAResetKeepsTheirDatatype) {
  Configure("6E 0E 21 05 0F 1E 21 64 1F 6F");
  algorithm->Reset();
  BACnetFaultParameter built;
  ASSERT_TRUE(algorithm->BuildFaultParameters(built));
  EXPECT_EQ(Encoded(built), "6E 0E 21 00 0F 1E 21 00 1F 6F");

  BACnetDBDevice device(1);
  BACnetStackCallbacks callbacks;
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  log.Take();
  EXPECT_TRUE(algorithm->GetProperty({PropertyId::presentValue, {}, value, error}).IsDeclined());
  EXPECT_EQ(log.TakeMessages(),
            std::vector<std::string>{"Error: invalid datatype=[255] for FaultOutOfRange algorithm"});
  const BACnetAbstractSyntaxType written(std::make_unique<BACnetPrimitiveUINT>(5));
  EXPECT_FALSE(algorithm
                   ->SetProperty({device, callbacks, {ObjectType::analogInput, 1}},
                                 {PropertyId::presentValue, {}, written, error})
                   .IsDeclined());
  EXPECT_EQ(error.GetErrorCode(), ErrorCode::invalidDataType);
}

TEST_F(FaultAlgorithm, MonitorsOnlyPropertiesOfItsKind) {
  const auto monitors = [&](ObjectType type, PropertyId property) {
    return algorithm->CanObjectPropertyBeMonitoredByFault(type, property);
  };
  Configure(kZeroToHundred);
  EXPECT_TRUE(monitors(ObjectType::integerValue, PropertyId::presentValue));
  EXPECT_FALSE(monitors(ObjectType::binaryInput, PropertyId::presentValue));
  EXPECT_FALSE(monitors(ObjectType::device, PropertyId::presentValue));
  EXPECT_TRUE(monitors(ObjectType{130}, PropertyId::presentValue));
  Configure(kListed);
  EXPECT_TRUE(monitors(ObjectType::lift, PropertyId::faultSignals));
  EXPECT_FALSE(monitors(ObjectType::lift, PropertyId::passengerAlarm));
}

}  // namespace
}  // namespace QVRBACnetStack
