#include "EngineFixture.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/logic/HostProperties.h"

namespace QVRBACnetStack {
namespace {

using WriteEngine = EngineFixture;

TEST_F(WriteEngine, ARefusedWriteGetsItsErrorAndNeverReachesTheHost) {
  host.AcceptWrites();
  const auto input = Add(ObjectType::analogInput);
  const auto output = Add(ObjectType::analogOutput);
  const auto value = Add(ObjectType::analogValue);
  const auto binary = Add(ObjectType::binaryOutput);
  const auto states = Add(ObjectType::multiStateOutput);
  const auto light = Add(ObjectType::lightingOutput);
  const auto binaryLight = Add(ObjectType::binaryLightingOutput);
  const auto otherDevice = Add(ObjectType::device);
  host.Serve(states, numberOfStates, uint32_t{4});
  host.Serve(output, objectName, std::string("B"));
  MakeWritable(input, {objectName, description});
  MakeWritable(value, {presentValue});
  MakeWritable(kDevice, {localDate, deviceAddressBinding});
  MakeWritable(light, {lightingCommandDefaultPriority});
  MakeWritable(otherDevice, {timeSynchronizationRecipients});

  const std::tuple<BACnetObjectIdentifier, PropertyId, std::string, const char*> cases[] = {
      {{ObjectType::analogInput, 9}, presentValue, "00", "error 1/31"},
      {input, highLimit, "00", "error 2/32"},
      {input, units, "91 01", "error 2/40"},
      {input, presentValue, "44 00 00 00 00", "error 2/40"},
      {kDevice, deviceAddressBinding, "", "error 2/40"},
      // Only this device keeps its recipients, so only its own lists may be written empty.
      {otherDevice, timeSynchronizationRecipients, "", "error 2/9"},
      {output, presentValue, "44 00 00 00 00 44 00 00 00 00", "error 2/9"},
      {output, presentValue, "21 01", "error 2/9"},
      {value, presentValue, "21 01", "error 2/9"},
      {input, description, "75 FE 01 01 00 " + Repeated("41", 256), "error 2/37"},
      {input, description, "00", "ok"},
      {input, objectName, "71 00", "error 2/37"},
      {input, objectName, "73 00 41 09", "error 2/37"},
      {input, objectName, "73 00 C2 85", "error 2/37"},
      {input, objectName, "72 00 42", "error 2/48"},
      {binary, presentValue, "91 02", "error 2/37"},
      {states, presentValue, "21 00", "error 2/37"},
      {states, presentValue, "21 05", "error 2/37"},
      {light, presentValue, "44 C0 90 00 00", "error 2/37"},  // -4.5
      {light, presentValue, "44 7F C0 00 00", "error 2/37"},  // NaN
      {light, lightingCommandDefaultPriority, "21 06", "error 2/37"},
      {binaryLight, presentValue, "91 07", "error 2/37"},
      {kDevice, localDate, "A4 7C 0E 01 03", "error 2/37"},
      {kDevice, localDate, "A4 7C 05 01 FF", "error 2/37"},
  };
  for (const auto& [object, property, written, answer] : cases) {
    EXPECT_EQ(host.Write(object, property, written), answer) << unsigned(property) << ": " << written;
  }
  EXPECT_EQ(host.Write(output, presentValue, "44 00 00 00 00", kNoPriority, 1), "error 2/50");
  EXPECT_TRUE(host.writes.empty());

  EXPECT_EQ(host.Write(states, presentValue, "21 04"), "ok");
  EXPECT_EQ(host.Write(light, presentValue, "44 C0 80 00 00"), "ok");  // -4.0
  EXPECT_EQ(host.Write(binaryLight, presentValue, "91 06"), "ok");
  host.Serve(input, outOfService, true);
  EXPECT_EQ(host.Write(input, presentValue, "44 00 00 00 00"), "ok");
  EXPECT_EQ(host.writes.size(), 4u);
}

TEST_F(WriteEngine, WhatTheHostDoesNotKeepGoesToTheStoreIfThatHoldsTheProperty) {
  const auto input = Add(ObjectType::analogInput);
  MakeWritable(input, {units, objectName});
  log.Take();
  EXPECT_EQ(host.Write(input, units, "91 02"), "error 2/40");
  EXPECT_THAT(log.TakeMessages(), Contains("Error: neither the host nor the stack keeps propertyIdentifier=[117] of "
                                           "objectType=[0], objectInstance=[1]"));
  Store(input, units, "91 01");
  EXPECT_EQ(host.Write(input, units, "91 02"), "ok");
  host.callbacks.CallbackSetPropertyEnum = [](auto&, auto, auto, ErrorCode& code) {
    return (code = ErrorCode::busy), false;
  };
  EXPECT_EQ(host.Write(input, units, "91 03"), "error 1/82");
  EXPECT_THAT(log.TakeMessages(),
              Contains("Error: the host refused the write of propertyIdentifier=[117], errorCode=[82]"));
  EXPECT_EQ(host.Read(input, units), "91 02");

  Store(input, objectName, "72 00 41");
  const uint32_t revision = device.GetDatabaseRevision();
  EXPECT_EQ(host.Write(input, objectName, "72 00 41"), "ok");
  EXPECT_EQ(device.GetDatabaseRevision(), revision);
  EXPECT_EQ(host.Write(input, objectName, "72 00 42"), "ok");
  EXPECT_EQ(device.GetDatabaseRevision(), revision + 1);
}

TEST_F(WriteEngine, AnIndexedWriteReplacesOneElementOfAStoredArray) {
  const auto value = Add(ObjectType::multiStateValue);
  MakeWritable(value, {stateText});
  Store(value, stateText, "72 00 41 72 00 42 72 00 43");
  EXPECT_EQ(host.Write(value, stateText, "72 00 5A", kNoPriority, 2), "ok");
  log.Take();
  EXPECT_EQ(host.Write(value, stateText, "72 00 5A", kNoPriority, 4), "error 2/42");
  EXPECT_THAT(log.TakeMessages(), Contains("Error: array index [4] is beyond the [3] elements of the stored array"));
  EXPECT_EQ(host.Write(value, stateText, "21 01", kNoPriority, 0), "error 2/40");
  EXPECT_THAT(log.TakeMessages(), Contains("Error: the size of a stored array is not written through array index 0"));
  EXPECT_EQ(host.Read(value, stateText), "72 00 41 72 00 5A 72 00 43");
}

TEST_F(WriteEngine, AWholeArrayIsResizedFirstAndShrunkBackAfterAFailure) {
  host.AcceptWrites();
  const auto value = Add(ObjectType::multiStateValue);
  MakeWritable(value, {stateText, eventMessageTextsConfig});
  host.Serve(value, stateText, uint32_t{1}, 0);
  EXPECT_EQ(host.Write(value, stateText, "72 00 41 72 00 42"), "ok");
  EXPECT_EQ(host.Read(value, stateText), "72 00 41 72 00 42");

  host.callbacks.CallbackSetPropertyCharString = [](const PropertyAddress& address, auto, auto, ErrorCode& code) {
    return (code = ErrorCode::valueTooLong), address.arrayIndex < 3u;
  };
  EXPECT_EQ(host.Write(value, stateText, "72 00 41 72 00 42 72 00 43"), "error 2/134");
  EXPECT_EQ(host.Read(value, stateText, 0), "21 02");

  host.Serve(value, eventMessageTextsConfig, uint32_t{3}, 0);
  EXPECT_EQ(host.Write(value, eventMessageTextsConfig, "72 00 41"), "error 2/227");
}

TEST_F(WriteEngine, ANullElementOfAWholeArrayRelinquishesItsSlot) {
  host.AcceptWrites();
  const auto value = Add(ObjectType::multiStateValue);
  host.Serve(value, stateText, uint32_t{2}, 0);
  BACnetAbstractSyntaxType elements;
  ASSERT_TRUE(elements.Emplace<BACnetPrimitiveCharSTRING>("A") && elements.Emplace<BACnetPrimitiveNULL>());
  ErrorCode code = ErrorCode::success;
  const HostWrite write{host.callbacks, {FakeHost::kDevice, value, stateText}, 5};
  EXPECT_TRUE(SetPrimitiveArrayUsingCallbacks(write, Datatype::characterString, elements, code));
  ASSERT_EQ(host.writes.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(host.writes[1].value));
  EXPECT_EQ(host.writes[1].address.arrayIndex, 2u);
  EXPECT_EQ(host.writes[1].priority, 5);
}

TEST_F(WriteEngine, EveryKindOfValueReachesItsCallbackAndReadsBack) {
  host.AcceptWrites();
  const std::pair<ObjectType, const char*> cases[] = {
      {ObjectType::integerValue, "31 FE"},
      {ObjectType::positiveIntegerValue, "22 01 00"},
      {ObjectType::largeAnalogValue, "55 08 3F F0 00 00 00 00 00 00"},
      {ObjectType::octetstringValue, "62 01 02"},
      {ObjectType::characterstringValue, "72 00 41"},
      {ObjectType::bitstringValue, "82 05 A0"},
      {ObjectType::dateValue, "A4 7C 05 01 03"},
      {ObjectType::timeValue, "B4 0C 1E 2D 32"},
  };
  for (const auto& [type, value] : cases) {
    const auto object = Add(type);
    MakeWritable(object, {presentValue});
    EXPECT_EQ(host.Write(object, presentValue, value), "ok");
    EXPECT_EQ(host.Read(object, presentValue), value);
  }
}

TEST_F(WriteEngine, HalfADateTimeAndANaNLoopLimitAreNotHandedOver) {
  host.AcceptWrites();
  host.callbacks.CallbackSetPropertyTime = {};
  const auto dateTime = Add(ObjectType::datetimeValue);
  const auto loop = Add(ObjectType::loop);
  MakeWritable(dateTime, {presentValue});
  MakeWritable(loop, {errorLimit});
  EXPECT_EQ(host.Write(dateTime, presentValue, "A4 7C 05 01 03 B4 0C 00 00 00"), "error 2/40");
  EXPECT_EQ(host.Write(loop, errorLimit, "44 7F C0 00 00"), "error 2/37");
  EXPECT_TRUE(host.writes.empty());
}

TEST_F(WriteEngine, ACommandRecordsItsSourceWhichOnlyThatSourceMayReplace) {
  host.AcceptWrites();
  const auto output = Add(ObjectType::analogOutput, {valueSource, lastCommandTime});
  const std::string schedule = "1E 1C 04 40 00 05 1F";
  EXPECT_EQ(host.Write(output, presentValue, "44 3F 80 00 00", 8), "ok");
  ServeSlots(output, {{8, 1.0f}});
  EXPECT_EQ(host.Read(output, valueSource), "2E 21 00 65 06 C0 A8 01 14 BA C0 2F");
  EXPECT_EQ(host.Read(output, lastCommandTime), "2E A4 7C 05 01 03 B4 0C 00 00 00 2F");

  log.Take();
  EXPECT_EQ(host.Write(output, valueSource, schedule, 9), "error 2/40");
  EXPECT_THAT(log.TakeMessages(),
              Contains("Error: valueSource of priority [9] is not taken: only the writer that commanded that slot "
                       "names its source, objectType=[1], objectInstance=[1]"));
  EXPECT_EQ(host.Write(output, valueSource, schedule, 8), "ok");
  EXPECT_EQ(host.Read(output, valueSource), schedule);

  EXPECT_EQ(host.Write(output, presentValue, "00", 8), "ok");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(host.writes.back().value));
  EXPECT_EQ(host.writes.back().priority, 8);
  EXPECT_EQ(host.Write(output, valueSource, schedule, 8), "error 2/40");
}

TEST_F(WriteEngine, RenumberingRaisesTheRevisionOnlyWhenItHappens) {
  const auto input = Add(ObjectType::analogInput);
  device.AddObject({ObjectType::analogInput, 2});
  host.stack.GetDatabase().AddDevice(7);
  MakeWritable(input, {objectIdentifier});
  MakeWritable(kDevice, {objectIdentifier});
  const uint32_t revision = device.GetDatabaseRevision();
  EXPECT_EQ(host.Write(input, objectIdentifier, "C4 00 00 00 01"), "ok");
  EXPECT_EQ(host.Write(input, objectIdentifier, "C4 00 00 00 02"), "error 2/49");
  EXPECT_EQ(host.Write(input, objectIdentifier, "C4 00 3F FF FF"), "error 2/37");
  EXPECT_EQ(host.Write(kDevice, objectIdentifier, "C4 02 00 00 07"), "error 2/49");
  EXPECT_EQ(device.GetDatabaseRevision(), revision);

  EXPECT_EQ(host.Write(input, objectIdentifier, "C4 00 3F FF FE"), "ok");
  EXPECT_EQ(host.Write(kDevice, objectIdentifier, "C4 02 00 00 08"), "ok");
  EXPECT_EQ(host.Read({ObjectType::device, 8}, objectList, 2), "C4 00 3F FF FE");
  EXPECT_EQ(device.GetDatabaseRevision(), revision + 2);
}

}  // namespace
}  // namespace QVRBACnetStack
