/*
 * Checks how a device drives the state attached to its objects: when it ticks, finishes, is
 * renumbered or is deleted, and in what order. The states are witnesses that add a line to a
 * shared journal on each of these calls, so a test compares the journal with the expected
 * sequence. A witness can also run a hook during its tick, which lets a test change the device in
 * the middle of a pass.
 */
#include "stack/database/DeviceFixture.h"

namespace QVRBACnetStack {
namespace {

using Journal = std::vector<std::string>;

// Writes down what its device asks of it.
template <ObjectType Type>
class Witness : public ObjectState {
 public:
  // The calls that add or find a state by instance number name no object type, so they get it from
  // here.
  static constexpr ObjectType kObjectType = Type;

  Witness(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}

  void Tick(const ObjectContext& context, DeviceTick& tick) override {
    // Noted before the hook runs, so whatever the hook causes comes later in the journal.
    Note("ticks");
    if (onTick) onTick(context, tick);
  }
  void FinishTick(const ObjectContext&, DeviceTick&) override { Note("finishes"); }
  void OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier object) override {
    // By the time a state hears of its deletion, the device must no longer list it. The Alarm
    // witness is exempt: it hangs on a timer whose own state is deleted after it and is still
    // listed then.
    Note(device.FindState(object) && Type != ObjectType::analogInput ? "deleted but listed" : "deleted");
  }
  void OnObjectRenumbered(BACnetDBDevice&, BACnetObjectIdentifier, BACnetObjectIdentifier to) override {
    Note("sees object " + std::to_string(to.GetInstance()));
  }
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t, uint32_t) override {
    // Asks the device rather than using the arguments, which shows that the new number is already
    // in force during the call.
    Note("sees device " + std::to_string(device.GetDeviceInstance()));
  }

  std::function<void(const ObjectContext&, DeviceTick&)> onTick;

 protected:
  void Note(const std::string& event) { journal_.push_back(name_ + " " + event); }

 private:
  Journal& journal_;
  std::string name_;
};

using Timer = Witness<ObjectType::timer>;
using Alarm = Witness<ObjectType::analogInput>;

class ObjectStateTest : public DeviceFixture {
 protected:
  template <ObjectType Type>
  Witness<Type>* Add(uint32_t instance, const char* name) {
    // Gives null if the device refuses, as for an object that already has a state.
    return device.AddObjectWithState<Witness<Type>>(instance, journal, name);
  }

  Journal Tick(int64_t now) {
    device.Loop({now, callbacks, &changedLogs});
    // Hands over the events and leaves the journal empty for the next pass.
    return std::exchange(journal, {});
  }

  Journal journal;
  std::vector<ChangedLog> changedLogs;
};

TEST_F(ObjectStateTest, AnObjectHasAtMostOneStateAndOnlyWhenAskedFor) {
  device.AddObject({ObjectType::timer, 1});
  EXPECT_EQ(device.FindState<Timer>(1), nullptr);
  const Timer* timer = Add<ObjectType::timer>(1, "first");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(Add<ObjectType::timer>(1, "second"), nullptr);
  EXPECT_EQ(Add<ObjectType::timer>(4194304 + 2, "out of range"), nullptr);
  EXPECT_EQ(device.FindState<Timer>(1), timer);
  // Instance numbers have 22 bits. If this one were cut to size it would be 1 and find the first
  // timer.
  EXPECT_EQ(device.FindState<Timer>(4194304 + 1), nullptr);
  // The device, the Analog Input and timer 1: the refused calls added no object.
  EXPECT_EQ(device.GetObjects().size(), 3u);
  EXPECT_EQ(device.AddAlarmAndEventObject<Alarm>(BACnetObjectIdentifier(ObjectType::analogInput, 2), journal, "orphan"),
            nullptr);
}

TEST_F(ObjectStateTest, TypesTickInTheOrderOfTheTableAndAtTheirOwnPace) {
  Add<ObjectType::schedule>(1, "schedule");
  Add<ObjectType::calendar>(1, "calendar");
  Add<ObjectType::channel>(1, "channel");
  Add<ObjectType::credentialDataInput>(1, "reader");
  Add<ObjectType::eventLog>(2, "log 2");
  Add<ObjectType::eventLog>(1, "log 1");
  // The order of adding does not matter, while logs of one type go by instance. Both logs tick
  // before either finishes, and both finish before the next type starts. The channel is added but
  // has no tick.
  EXPECT_THAT(Tick(100), ElementsAre("log 1 ticks", "log 2 ticks", "log 1 finishes", "log 2 finishes", "reader ticks",
                                     "calendar ticks", "schedule ticks"));
  // The reader ticks once for a given second, so a second pass at 100 leaves it out.
  EXPECT_THAT(Tick(100), testing::Not(testing::Contains("reader ticks")));
  EXPECT_THAT(Tick(101), testing::Contains("reader ticks"));
}

TEST_F(ObjectStateTest, ATickSurvivesObjectsComingAndGoing) {
  // Timer 1 deletes timer 2 before its turn and adds timer 3. The pass must skip the one and still
  // reach the other.
  Add<ObjectType::timer>(1, "1")->onTick = [&](const ObjectContext& context, DeviceTick& tick) {
    device.DeleteObject({ObjectType::timer, 2});
    Add<ObjectType::timer>(3, "3");
    tick.NoteChangedLog(context.object);
  };
  Add<ObjectType::timer>(2, "2");
  EXPECT_THAT(Tick(100), ElementsAre("1 ticks", "2 deleted", "3 ticks"));
  ASSERT_EQ(changedLogs.size(), 1u);
  // The hook named just the object; the tick filled in the device.
  EXPECT_EQ(changedLogs[0].deviceInstance, 7u);
}

TEST_F(ObjectStateTest, ATickReadsTheOffsetAndTheDateOnce) {
  std::vector<int> seen;
  // Each look is followed by a change. The calendar ticks first, so the timer would see the new
  // values in the same pass if they were not kept for the length of the tick. They show from the
  // second pass on.
  const auto lookThenChange = [&](const ObjectContext&, DeviceTick& tick) {
    seen.push_back(tick.GetUtcOffset());
    seen.push_back(tick.GetLocalDate() ? tick.GetLocalDate()->day : 0);
    Store(kDevice, PropertyId::utcOffset, BACnetPrimitiveINT(300));
    Store(kDevice, PropertyId::localDate, BACnetPrimitiveDATE(126, 1, 5, 1));
  };
  Add<ObjectType::calendar>(1, "")->onTick = lookThenChange;
  Add<ObjectType::timer>(1, "")->onTick = lookThenChange;
  Tick(100);
  Tick(101);
  EXPECT_THAT(seen, ElementsAre(0, 0, 0, 0, 300, 5, 300, 5));
}

TEST_F(ObjectStateTest, StatesAndTheAlarmQueueFollowRenumberingAndDeletion) {
  const BACnetObjectIdentifier renumbered{ObjectType::timer, 9};
  const Timer* timer = Add<ObjectType::timer>(1, "timer");
  // Without an alarm state the object cannot be queued. The same call succeeds once the alarm is
  // attached.
  EXPECT_FALSE(device.AddAlarmAndEventToPendingQueue({ObjectType::timer, 1}));
  const Alarm* alarm =
      device.AddAlarmAndEventObject<Alarm>(BACnetObjectIdentifier(ObjectType::timer, 1), journal, "alarm");
  EXPECT_TRUE(device.AddAlarmAndEventToPendingQueue({ObjectType::timer, 1}));

  device.UpdateObjectIdentifier({ObjectType::timer, 1}, renumbered);
  EXPECT_EQ(device.FindState<Timer>(9), timer);
  EXPECT_EQ(device.GetAlarmAndEventObject<Alarm>(renumbered), alarm);
  EXPECT_THAT(device.GetPendingAlarmAndEventQueue(), ElementsAre(renumbered));
  EXPECT_TRUE(device.IsIntrinsicReportingProperty(renumbered, PropertyId::eventEnable));
  EXPECT_FALSE(device.IsIntrinsicReportingProperty(renumbered, PropertyId::presentValue));

  device.UpdateObjectIdentifier(kDevice, {ObjectType::device, 8});
  device.DeleteObject(renumbered);
  // The alarm is told before the object's own state every time, and at deletion it goes first.
  EXPECT_THAT(journal, ElementsAre("alarm sees object 9", "timer sees object 9", "alarm sees device 8",
                                   "timer sees device 8", "alarm deleted", "timer deleted"));
  EXPECT_THAT(device.GetPendingAlarmAndEventQueue(), IsEmpty());
}

}  // namespace
}  // namespace QVRBACnetStack
