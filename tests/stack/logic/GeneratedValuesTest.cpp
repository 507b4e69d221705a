/*
 * Checks the property values that the stack works out itself or takes from an object's state,
 * rather than simply passing on from the host. Small state classes stand behind the objects and
 * give recognisable answers, so the encoded result of a read tells which source was asked. Reads
 * and writes go through the fake host as hex text, while list removal, writes through references,
 * address bindings and range reads call the engine's functions directly. Setup order matters
 * within a test, as objects, states and host answers build on one another.
 */
#include "EngineFixture.h"
#include "stack/database/generated/ListRanges.h"
#include "stack/database/generated/References.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/StateRoles.h"
#include "stack/services/properties/BACnetReadRangeACK.h"
#include "stack/services/properties/BACnetReadRangeRequest.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/control/BACnetPriorityArray.h"

namespace QVRBACnetStack {
namespace {

using GeneratedValues = EngineFixture;

// Answers every read with its own number, and takes every write.
template <ObjectType kType>
struct NumberedState : ObjectState {
  static constexpr ObjectType kObjectType = kType;
  explicit NumberedState(uint32_t ownNumber) : number(ownNumber) {}

  PropertyResult ReadGenerated(const ObjectContext&, const PropertyRead& read) override {
    return read.Answer<BACnetPrimitiveUINT>(number);
  }
  // Reports success but keeps nothing, so a read after a write still gives the number from the
  // constructor.
  PropertyResult WriteGenerated(const ObjectContext&, const PropertyWrite&) override { return PropertyResult::served; }

  uint32_t number;
};

TEST_F(GeneratedValues, TheTypeDecidesWhetherItsStateOrTheReportingStateIsAskedFirst) {
  using Timer = NumberedState<ObjectType::timer>;
  using Schedule = NumberedState<ObjectType::schedule>;
  // Both objects get two states: number 1 is the object's own, number 2 the one that reports
  // alarms and events. The digit read back names the state that answered.
  const auto timer = Add(ObjectType::timer, {notificationClass});
  const auto schedule = Add(ObjectType::schedule, {notificationClass});
  device.AddObjectWithState<Timer>(1, 1u);
  device.AddObjectWithState<Schedule>(1, 1u);
  device.AddAlarmAndEventObject<Timer>(timer, 2u);
  device.AddAlarmAndEventObject<Schedule>(schedule, 2u);
  EXPECT_EQ(host.Read(timer, notificationClass), "21 01");
  EXPECT_EQ(host.Read(schedule, notificationClass), "21 02");
  // The reporting state would have answered 2 here, so the 1 shows that the schedule's own state
  // serves this property.
  EXPECT_EQ(host.Read(schedule, priorityForWriting), "21 01");
  // 0x11 is 17, the schedule type, so neither state's number got through.
  EXPECT_EQ(host.Read(schedule, objectType), "91 11");

  MakeWritable(schedule, {notificationClass});
  // Refused because notification class 1 does not exist yet. The Add inside the next read creates
  // it, which is why the same write succeeds afterwards; moving that line would break this pair.
  EXPECT_EQ(host.Write(schedule, notificationClass, "21 01"), "error 2/37");
  EXPECT_EQ(host.Read(Add(ObjectType::notificationClass), recipientList), "error 1/31");
  EXPECT_EQ(host.Write(schedule, notificationClass, "21 01"), "ok");
  // 0x400001 is 4194305, above 4194303, the highest number that the 22 bits of an instance can
  // hold.
  EXPECT_EQ(host.Write(schedule, notificationClass, "23 40 00 01"), "error 2/37");
}

struct DoorState final : ObjectState, PriorityArrayKeeper {
  static constexpr ObjectType kObjectType = ObjectType::accessDoor;
  const BACnetPriorityArray& GetPriorityArray() const override { return slots; }
  // Fixed at 3 to agree with the one slot that the test fills, at index 2 counted from zero.
  uint8_t GetActivePriority() const override { return 3; }

  BACnetPriorityArray slots;
};

TEST_F(GeneratedValues, AStateThatKeepsThePriorityArrayReplacesTheHost) {
  const auto door = Add(ObjectType::accessDoor);
  device.AddObjectWithState<DoorState>(1)->slots.SetPriorityValueAndTakeControl(TryMake<BACnetPrimitiveENUM>(1u), 2);
  // Two nulls, the value at priority 3, then 13 nulls make up the 16 slots. Nothing is served by
  // the host, so the values can only come from the state.
  EXPECT_EQ(host.Read(door, priorityArray), "00 00 91 01 " + Repeated("00", 13));
  EXPECT_EQ(host.Read(door, presentValue), "91 01");
  EXPECT_EQ(host.Read(door, currentCommandPriority), "21 03");
}

struct LightingChannelState final : ObjectState, ChannelDatatypeKeeper {
  static constexpr ObjectType kObjectType = ObjectType::channel;
  Datatype GetValueDatatype() const override { return Datatype::lightingCommand; }
};

TEST_F(GeneratedValues, ALightingCommandIsUnwrappedForTheHostAndWrappedAgainForThePeer) {
  const auto channel = Add(ObjectType::channel);
  device.AddObjectWithState<LightingChannelState>(1);
  // No command has been given yet, so the channel reads as Null.
  EXPECT_EQ(host.Read(channel, presentValue), "00");

  HostLightingCommand kept;
  // The host's side is a single variable: the set callback fills it and the get callback returns
  // it, so the last read shows what really reached the host.
  host.callbacks.CallbackSetPropertyLightingCommand = [&](auto&, auto command, auto, auto&) {
    return (kept = command), true;
  };
  host.callbacks.CallbackGetPropertyLightingCommand = [&](auto&, auto& command, auto&) {
    return (command = kept), true;
  };
  // The outer 0E and 0F are the opening and closing tag of the wrapper. Inside, 09 01 is the
  // operation and 1C 42 48 00 00 the target level, 50.0 as a REAL.
  const std::string fadeTo50 = "0E 09 01 1C 42 48 00 00 0F";
  EXPECT_EQ(host.Write(channel, presentValue, fadeTo50, 8), "ok");
  EXPECT_EQ(host.Write(channel, presentValue, "0E 09 01 1C 43 48 00 00 0F", 8), "error 2/37");  // to 200 percent
  // Still 50, so the refused 200 percent never reached the host's set callback.
  EXPECT_EQ(host.Read(channel, presentValue), fadeTo50);
}

TEST_F(GeneratedValues, TheDeviceObject) {
  Add(ObjectType::file);
  Add(ObjectType::analogInput);
  // Ordered by object type, not by time of adding: analog input 1, the device, file 1, network
  // port 1, although the file was added first. That makes four elements, so index 5 is out of
  // range.
  EXPECT_EQ(host.Read(kDevice, objectList), "C4 00 00 00 01 C4 02 05 EF 9E C4 02 80 00 01 C4 0E 00 00 01");
  EXPECT_EQ(host.Read(kDevice, objectList, 5), "error 2/42");
  EXPECT_EQ(host.Read(kDevice, segmentationSupported), "91 00");

  device.RestoreDatabaseRevision(5);
  EXPECT_EQ(host.Read(kDevice, databaseRevision), "21 05");
  // The restored 5 is the device's own count; a value from the host takes precedence over it.
  host.Serve(kDevice, databaseRevision, uint32_t{9});
  EXPECT_EQ(host.Read(kDevice, databaseRevision), "21 09");

  MakeWritable(kDevice, {lastRestoreTime, utcOffset, backupFailureTimeout});
  EXPECT_EQ(host.Read(kDevice, lastRestoreTime), "2E A4 FF FF FF FF B4 FF FF FF FF 2F");
  device.SetLastRestoreTime(static_cast<int64_t>(host.now));
  // BACnet counts the offset positive to the west of UTC, so -120 puts local time two hours ahead
  // and the restore time reads as 14:00.
  host.Serve(kDevice, utcOffset, int32_t{-120});
  EXPECT_EQ(host.Read(kDevice, lastRestoreTime), "2E A4 7C 05 01 03 B4 0E 00 00 00 2F");

  EXPECT_EQ(host.Write(kDevice, backupFailureTimeout, "22 FF FF"), "ok");
  // 65536 is one more than 16 bits can hold. The refusal leaves the 65535 written before in place.
  EXPECT_EQ(host.Write(kDevice, backupFailureTimeout, "23 01 00 00"), "error 2/37");
  EXPECT_EQ(host.Read(kDevice, backupFailureTimeout), "22 FF FF");
}

TEST_F(GeneratedValues, TimeSynchronizationRecipientsAreRemovedAllOrNone) {
  const std::string first = "0C 02 00 00 01";
  const std::string second = "0C 02 00 00 02";
  const auto remove = [&](std::initializer_list<std::string> recipients) {
    BACnetAbstractSyntaxType elements;
    for (const std::string& hex : recipients) {
      BACnetRecipient recipient;
      DecodeAll(recipient, hex);
      // The container takes ownership, so it gets a clone and not the local recipient, which ends
      // with each pass.
      elements.InsertObjectAndTakeControl(recipient.Clone());
    }
    BACnetStackErrorContainer error;
    const PropertyWrite write{timeSynchronizationRecipients, {}, elements, error};
    if (device.RemoveGeneratedPropertyValueElement(kDevice, host.callbacks, write).IsServed()) return std::string("ok");
    return Outcome(error) + " at " + std::to_string(error.GetFirstFailedElementNumber());
  };
  MakeWritable(kDevice, {timeSynchronizationRecipients, utcTimeSynchronizationRecipients});
  EXPECT_EQ(host.Write(kDevice, timeSynchronizationRecipients, first + " " + second), "ok");
  EXPECT_EQ(host.Read(kDevice, utcTimeSynchronizationRecipients), "");
  // The list holds the first recipient only once, so the third element, counted from 1, finds
  // nothing left to remove. The next removal of it succeeds, which proves that the failed call
  // took nothing out.
  EXPECT_EQ(remove({second, first, first}), "error 5/81 at 3");
  EXPECT_EQ(remove({first}), "ok");
  EXPECT_EQ(host.Read(kDevice, timeSynchronizationRecipients), second);
  EXPECT_EQ(host.Write(kDevice, timeSynchronizationRecipients, ""), "ok");
  EXPECT_EQ(host.Read(kDevice, timeSynchronizationRecipients), "");
}

TEST_F(GeneratedValues, AReferenceThatFailsDoesNotStopTheOthers) {
  host.AcceptWrites();
  const auto output = Add(ObjectType::analogOutput, {valueSourceArray});
  const ObjectContext schedule{device, host.callbacks, {ObjectType::schedule, 5}};
  // Device 7 is another device, and text cannot be sent there, which is logged. The reference
  // without a device instance means this device, so the single write that arrives carries its
  // number.
  const PropertyAddress references[] = {{7, output, description},
                                        {BACnetObjectIdentifier::kNoInstance, output, description}};
  EXPECT_TRUE(WriteValueToPropertyReferences(schedule, references, BACnetPrimitiveCharSTRING("A"), 9));
  EXPECT_THAT(log.TakeMessages(), Contains(HasSubstr("numeric-only bridge")));
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0].address.deviceInstance, FakeHost::kDevice);

  const PropertyAddress command[] = {{FakeHost::kDevice, output, presentValue}};
  EXPECT_TRUE(WriteValueToPropertyReferences(schedule, command, BACnetPrimitiveREAL(1.0f), 9));
  // Slot 9 matches the priority of the write. It names this device and 04 40 00 05, schedule 5,
  // the object given in the context, though it was never added to the device.
  EXPECT_EQ(host.Read(output, valueSourceArray, 9), "1E 0C 02 05 EF 9E 1C 04 40 00 05 1F");
}

TEST(AddressBindings, AnObjectHoldsOneReferenceForEachNeedThatTheTableGrants) {
  DABTable table;
  std::vector<uint32_t> held;
  // The missing instance is skipped, and the duplicate 9 counts twice because two needs refer to
  // it. The next call gives back the 5 and one of the 9s and takes a 6, leaving two table entries.
  ReconcileDeviceAddressBindings(table, std::vector<uint32_t>{9, 5, 9, BACnetObjectIdentifier::kNoInstance}, held);
  EXPECT_THAT(held, ElementsAre(5, 9, 9));
  ReconcileDeviceAddressBindings(table, std::vector<uint32_t>{9, 6}, held);
  EXPECT_THAT(held, ElementsAre(6, 9));
  EXPECT_EQ(table.EntryCount(), 2u);
  ReleaseDeviceBindings(table, held);
  EXPECT_EQ(table.EntryCount(), 0u);
}

TEST_F(GeneratedValues, AListIsCutToTheRequestedRange) {
  const auto input = Add(ObjectType::multiStateInput, {alarmValues});
  std::string list;
  for (uint8_t number = 1; number <= 120; ++number) list += Encoded(BACnetPrimitiveUINT(number)) + " ";
  Store(input, alarmValues, list);

  // "first..last", with F, L and M for the result flags.
  const auto readRange = [&](BACnetObjectIdentifier object, PropertyId property, const std::string& range) {
    BACnetReadRangeRequest request;
    DecodeAll(request, PropertyReferenceHex(object, property) + " " + range);
    BACnetReadRangeACK ack(object.GetObjectType(), object.GetInstance(), property);
    BACnetStackErrorContainer error;
    if (!GetListElementsForReadRange({device, host.callbacks, object}, request, error, ack)) return Outcome(error);
    // Must come before item is used: with no elements, the count minus 1 would wrap around.
    if (ack.GetItemCount() == 0) return std::string("empty");
    const auto item = [&](size_t at) {
      return std::to_string(ack.GetItemData().GetAs<BACnetPrimitiveUINT>(at)->GetValue());
    };
    std::string answer = item(0) + ".." + item(ack.GetItemCount() - 1) + " ";
    for (size_t flag = 0; flag < 3; ++flag) answer += ack.GetResultFlags().GetBit(flag) ? "FLM"[flag] : '-';
    return answer;
  };
  // An answer holds at most 50 elements. From position 100, a count of 30 would reach 129 and
  // stops at 120, the last. A count of FF 38, which is -200, runs backwards from 100 and is cut to
  // 51..100 with more to come. Positions 0 and 121 lie outside the list and give nothing. Ranges
  // by sequence number or by time are refused, since these elements carry neither.
  const std::pair<const char*, const char*> cases[] = {
      {"", "1..50 F-M"},
      {"3E 21 64 31 1E 3F", "100..120 -L-"},
      {"3E 21 64 32 FF 38 3F", "51..100 --M"},
      {"3E 21 03 31 F6 3F", "1..3 F--"},
      {"3E 21 00 31 01 3F", "empty"},
      {"3E 21 79 31 FF 3F", "empty"},
      {"6E 21 01 31 01 6F", "error 2/140"},
      {"7E A4 7C 05 01 03 B4 0C 00 00 00 31 01 7F", "error 2/141"},
  };
  for (const auto& [range, answer] : cases) EXPECT_EQ(readRange(input, alarmValues, range), answer) << range;
  // The call fails without filling in an error, as the object list is an array and not a list.
  EXPECT_EQ(readRange(kDevice, objectList, ""), "none");
  EXPECT_EQ(readRange(Add(ObjectType::auditLog), logBuffer, ""), "error 2/27");
}

}  // namespace
}  // namespace QVRBACnetStack
