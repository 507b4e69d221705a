/*
 * Tests which value a Schedule object has at a given time and when it writes that value to the
 * objects it references. The fixture serves the device's local date and time, and each run
 * evaluates the schedule: exceptions by priority, then the weekday's list, then the default. A
 * target is written when the value changes or when the schedule enters its effective period, so
 * the tests compare the sequence of writes that the host received. The last ones cover the device
 * bindings shared with other objects.
 */
#include "ObjectTypeFixture.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/scheduling/BACnetStackCalendar.h"
#include "stack/objects/scheduling/BACnetStackSchedule.h"
#include "stack/objects/scheduling/BACnetStackTimer.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// As the device of a reference, this number stands for the device that holds the schedule.
constexpr uint32_t kOwnDevice = BACnetObjectIdentifier::kNoInstance;
// Index in the weekly schedule, where Monday is 1.
constexpr uint32_t kWednesday = 3;
constexpr const char* kEveryDay = "0E 0C FF FF FF FF 0F";

class ScheduleTest : public ObjectTypeFixture<BACnetStackSchedule> {
 protected:
  // Local_Time is enabled but not yet served, so a run before the first RunAt cannot tell the
  // time. The target is analog value 9 and the default is 16, the value expected wherever no list
  // applies.
  ScheduleTest() {
    Allow(kObject, {weeklySchedule, exceptionSchedule, scheduleDefault, effectivePeriod, priorityForWriting});
    device.SetPropertyEnabled(FakeHost::kDeviceObject, localTime, true);
    host.Serve(kObject, outOfService, false);
    state.SetReferences(device, {{kOwnDevice, kTarget, presentValue}});
    state.SetScheduleDefaultAndTakeControl(std::make_unique<BACnetPrimitiveREAL>(16.0f));
    SetLocalDate(2024, 5, 1);
  }

  // Seconds and hundredths stay unspecified, which the schedule accepts; an unspecified hour or
  // minute it does not.
  void RunAt(uint8_t hour, uint8_t minute = 0) {
    host.Serve(FakeHost::kDeviceObject, localTime, HostTime{hour, minute, 255, 255});
    host.Run();
  }

  // A time value; without a number, NULL.
  static std::string At(uint8_t hour, std::optional<float> value = {}) {
    return Encoded(BACnetPrimitiveTIME(hour, 0, 0, 0)) + " " + (value ? Real(*value) : "00") + " ";
  }
  static std::string Day(const std::string& timeValues = "") { return "0E " + timeValues + "0F "; }
  static std::string Event(const std::string& period, const std::string& timeValues, uint8_t priority) {
    return period + " 2E " + timeValues + "2F 39 " + ToHex(std::vector{priority}) + " ";
  }
};

TEST_F(ScheduleTest, KeepsTheValueThatItIsHandedAgain) {
  // The second round hands over the pointer that the schedule already owns. The setter has to
  // notice this, or it would free the value and then keep it.
  auto* value = new BACnetPrimitiveREAL(18.0f);
  for (int time = 0; time < 2; ++time) {
    EXPECT_TRUE(state.SetScheduleDefaultAndTakeControl(std::unique_ptr<BACnetObjectBase>(value)));
    EXPECT_EQ(Read(scheduleDefault), "44 41 90 00 00");
  }
}

TEST_F(ScheduleTest, AValueThatIsNoPrimitiveIsRefusedByTheSetterItWasHandedTo) {
  log.Take();
  // The refused object leaves the default at 16, which is 41 80 00 00.
  EXPECT_FALSE(state.SetScheduleDefaultAndTakeControl(std::make_unique<BACnetDateTime>()));
  EXPECT_EQ(ReporterOf(log.Take(), "non-primitive"),
            "QVRBACnetStack::BACnetStackSchedule::SetScheduleDefaultAndTakeControl");
  EXPECT_EQ(Read(scheduleDefault), "44 41 80 00 00");
  EXPECT_FALSE(state.SetPresentValueAndTakeControl(std::make_unique<BACnetDateTime>()));
  EXPECT_EQ(ReporterOf(log.Take(), "non-primitive"),
            "QVRBACnetStack::BACnetStackSchedule::SetPresentValueAndTakeControl");
}

TEST_F(ScheduleTest, SaysWhichPropertiesItLeavesToTheDevice) {
  log.Take();
  Read(objectName);
  EXPECT_THAT(log.Take(), HasSubstr("FYI: propertyIdentifier=[77] is not handled by this schedule memory object"));
}

TEST_F(ScheduleTest, WritesTheWeeklyValueOutOnEachChange) {
  ASSERT_TRUE(state.SetPriorityForWriting(9));
  // Wednesday's entries are out of order on purpose: 21 from 7:00, NULL from 8:00 and 18 from
  // 22:00. NULL hands over to the default.
  Set(weeklySchedule, Day() + Day(At(1, 5)) + Day(At(8) + At(7, 21) + At(22, 18)) + Day() + Day() + Day() + Day());
  RunAt(6, 59);
  EXPECT_EQ(host.writes.at(0).priority, 9);
  // At 6:59 the default 16 was written, not Tuesday's 5, as values do not carry over midnight.
  // Then come 21 at 7:00, 16 at 8:00 and 18 at 23:00; the repeated 7:00 and 9:00 bring no change
  // and no write.
  for (const uint8_t hour : {7, 7, 8, 9, 23}) RunAt(hour);
  EXPECT_EQ(Read(presentValue), Real(18));
  SetLocalDate(2024, 5, 2);
  RunAt(0);
  Set(scheduleDefault, Real(15));
  host.Run();
  EXPECT_THAT(TakeTargetWrites(), ElementsAre(16, 21, 16, 18, 16, 15));
}

TEST_F(ScheduleTest, TheStrongestExceptionWithAValueWins) {
  device.AddObjectWithState<BACnetStackCalendar>(4);
  Allow({ObjectType::calendar, 4}, {dateList});
  ASSERT_EQ(host.Write({ObjectType::calendar, 4}, dateList, "0C FF 05 01 FF"), "ok");
  Set(weeklySchedule, Day(At(0, 20)), kWednesday);
  // Lower numbers are stronger, and of two events with equal priority the first in the list wins.
  // The last event runs from 20 December to 10 January of any year, a range that crosses the
  // year's end.
  const std::string events = Event(kEveryDay, At(8, 1) + At(12), 5) + Event(kEveryDay, At(7, 2) + At(13), 5) +
                             Event("1C 01 80 00 04", At(9, 3) + At(10), 4) +  // Calendar 4
                             Event("1C 01 80 00 05", At(0, 4), 1) +           // no such Calendar
                             Event("0E 1E A4 FF 0C 14 FF A4 FF 01 0A FF 1F 0F", At(0, 5), 1);
  Set(exceptionSchedule, events);
  EXPECT_EQ(Read(exceptionSchedule) + " ", events);

  // At 7:00 the second event gives 2, at 8:00 the first takes over with 1, and at 9:00 Calendar 4
  // gives 3. Its NULL at 10:00 brings back 1, that of the first event at 12:00 brings back 2, and
  // at 13:00 the weekly 20 returns. The missing Calendar 5 has no effect despite its priority 1.
  for (const uint8_t hour : {6, 7, 8, 9, 10, 12, 13}) RunAt(hour);
  SetLocalDate(2026, 1, 5);
  host.Run();
  EXPECT_THAT(TakeTargetWrites(), ElementsAre(20, 2, 1, 3, 1, 2, 20, 5));
}

TEST_F(ScheduleTest, RestsOutsideItsPeriodAndWritesAgainOnEnteringIt) {
  EXPECT_EQ(Read(effectivePeriod), "A4 FF FF FF FF A4 FF FF FF FF");
  // A start that is only partly unspecified is refused. Complete dates are stored with their
  // weekday filled in, here 4 and 5.
  EXPECT_FALSE(state.SetEffectivePeriod({{255, 5, 1, 255}, {124, 5, 3, 255}}));
  ASSERT_TRUE(state.SetEffectivePeriod({{124, 5, 2, 255}, {124, 5, 3, 255}}));
  EXPECT_EQ(Read(effectivePeriod), "A4 7C 05 02 04 A4 7C 05 03 05");

  // The value is 16 throughout, so the second write on day 3 comes from entering the period again
  // and not from a change.
  for (const auto& [day, writes] : {std::pair{1, 0u}, {2, 1}, {3, 0}, {4, 0}, {3, 1}}) {
    SetLocalDate(2024, 5, day);
    RunAt(12);
    EXPECT_EQ(TakeTargetWrites().size(), writes) << day;
  }
}

TEST_F(ScheduleTest, WarnsOnceWhileItCannotTellTheTime) {
  Set(weeklySchedule, Day(At(22, 18)), kWednesday);
  EXPECT_THAT(log.Take(), HasSubstr("Local_Time cannot be read"));
  // An hour of 255 must not be taken as later than 22:00, or 18 would be written here.
  RunAt(255);
  RunAt(21, 255);
  EXPECT_THAT(log.Take(), testing::Not(HasSubstr("is not evaluated")));
  EXPECT_THAT(TakeTargetWrites(), IsEmpty());

  // One successful evaluation rearms the warning, so that the incomplete date is reported again.
  RunAt(12);
  host.Serve(FakeHost::kDeviceObject, localDate, HostDate{124, 5, 255, 255});
  host.Run();
  EXPECT_EQ(ReporterOf(log.Take(), "Local_Date cannot be read or is not a complete date"),
            "QVRBACnetStack::BACnetDBDevice::RunSchedule");
}

TEST_F(ScheduleTest, OutOfServiceAPeerSetsTheValue) {
  RunAt(12);
  ExpectRefused({{presentValue, Real(30), "error 2/40"}});
  host.Serve(kObject, outOfService, true);
  // The same value twice gives one write. Back in service, the schedule replaces 30 with its own
  // 16.
  Set(presentValue, Real(30));
  Set(presentValue, Real(30));
  log.Take();
  ExpectRefused({{presentValue, Real(1) + " " + Real(2), "error 2/9"}});
  EXPECT_EQ(ReporterOf(log.Take(), "is one value"), "QVRBACnetStack::BACnetStackSchedule::SetProperty");
  host.Serve(kObject, outOfService, false);
  host.Run();
  EXPECT_THAT(TakeTargetWrites(), ElementsAre(16, 30, 16));
}

TEST_F(ScheduleTest, ARefusedWriteChangesNothing) {
  const std::string sixDays = Day(At(1, 1)) + Day() + Day() + Day() + Day() + Day();
  const std::string good = Event(kEveryDay, At(1, 1), 1);
  // Writing index 0 sets the size. The added element reads as every day, without values, at
  // priority 16.
  Set(exceptionSchedule, "21 02", 0);
  EXPECT_EQ(Read(exceptionSchedule, 2) + " ", Event(kEveryDay, "", 16));
  // Among the less obvious cases, an unspecified second counts as 0, so 1:00 occurs twice; size
  // 256 is too large; a calendar reference must name a Calendar; and a date range may not use
  // month 13, a pattern instead of a date.
  ExpectRefused({
      {weeklySchedule, sixDays, "error 2/227"},
      {weeklySchedule, sixDays + Day(At(1, 1) + "B4 01 00 FF FF 00 "), "error 2/137"},
      {weeklySchedule, Day("B4 01 FF 00 00 00 "), "error 2/37", 1},
      {weeklySchedule, "21 07", "error 2/227", 0},
      {weeklySchedule, Day(), "error 2/42", 8},
      {exceptionSchedule, "22 01 00", "error 3/20", 0},
      {exceptionSchedule, good, "error 2/42", 3},
      {exceptionSchedule, good + Event(kEveryDay, "", 17), "error 2/37"},
      {exceptionSchedule, Event(kEveryDay, At(1, 1) + At(1, 2), 1), "error 2/137", 1},
      {exceptionSchedule, Event(kEveryDay, "B4 FF 00 00 00 00 ", 1), "error 2/37", 1},
      {exceptionSchedule, Event("1C 00 80 00 04", "", 1), "error 2/37", 1},
      {exceptionSchedule, Event("0E 2B FF 0A FF 0F", "", 1), "error 2/37", 1},
      {exceptionSchedule, Event("0E 1E A4 FF 0D 01 FF A4 FF FF FF FF 1F 0F", "", 1), "error 2/37", 1},
      {scheduleDefault, "21 01 21 02", "error 2/9"},
      {effectivePeriod, "A4 7C 05 02 04 A4 7C 05 03 05", "error 2/40"},
      {priorityForWriting, "21 08", "error 2/40"},
  });
  Set(exceptionSchedule, good, 1);
  Set(exceptionSchedule, "21 01", 0);
  EXPECT_EQ(Read(exceptionSchedule) + " ", good);
}

TEST_F(ScheduleTest, DeletionKeepsTheBindingsAndWaitingWritesOfOtherObjects) {
  const PropertyAddress remote{500, kTarget, presentValue};
  auto& timer = *device.AddObjectWithState<BACnetStackTimer>(1);
  timer.SetPriorityForWriting(8);
  timer.SetReferences(device, {remote});
  state.SetReferences(device, {remote});
  // Both objects refer to device 500, so the first deletion may drop the schedule's write at
  // priority 16 but neither the timer's at 8 nor the binding. The binding goes with the last
  // object that needs it.
  DABTable& bindings = device.GetAddressBindings();
  ASSERT_TRUE(bindings.RememberPendingWrite({remote, 8}) && bindings.RememberPendingWrite({remote, 16}));

  device.DeleteObject(kObject);
  EXPECT_THAT(bindings.TakePendingWrites(500), ElementsAre(testing::Field(&PendingWrite::priority, 8)));
  EXPECT_TRUE(bindings.GetState(500));
  device.DeleteObject({ObjectType::timer, 1});
  EXPECT_FALSE(bindings.GetState(500));
}

TEST_F(ScheduleTest, ReferencesFollowTheDeviceToItsNewInstance) {
  const PropertyAddress remote{500, kTarget, presentValue, 2};
  state.SetReferences(device,
                      {{FakeHost::kDevice, kTarget, presentValue}, remote, {kOwnDevice, kTarget, presentValue}});
  DABTable& bindings = device.GetAddressBindings();
  // One entry for three references: two of them name the schedule's own device and need no
  // binding.
  EXPECT_EQ(bindings.EntryCount(), 1u);
  bindings.RememberPendingWrite({remote, 16});

  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 500));
  // The explicit own number becomes 500, and the reference without a device stays without one. As
  // 500 is now the device itself, its binding and waiting write are dropped.
  EXPECT_EQ(Read(listOfObjectPropertyReferences),
            "0C 00 80 00 09 19 55 3C 02 00 01 F4 0C 00 80 00 09 19 55 29 02 3C 02 00 01 F4 0C 00 80 00 09 19 55");
  EXPECT_EQ(bindings.EntryCount(), 0u);
  EXPECT_FALSE(bindings.HasPendingWrites(500));
}

}  // namespace
}  // namespace QVRBACnetStack
