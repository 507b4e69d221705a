#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/ObjectStateTable.h"

namespace QVRBACnetStack {
namespace {

constexpr uint64_t kMillisecondsPerSecond = 1000;

// 0 when the clock went back.
template <class Time>
uint64_t Elapsed(Time earlier, Time now) {
  return now > earlier ? static_cast<uint64_t>(now - earlier) : 0;
}

}  // namespace

void BACnetDBDevice::Loop(const TickArguments& arguments) {
  const bool newSecond = clock_.lastSecond != arguments.now;
  AdvanceClock(arguments);
  if (hasTickingStates_) TickStates(arguments, newSecond);
  if (backup_.deadline > 0 && backup_.deadline < arguments.now) AbandonBackupOrRestoreProcedure(arguments.callbacks);
}

void BACnetDBDevice::AdvanceClock(const TickArguments& arguments) {
  std::optional<uint64_t> millisecond;
  if (const auto& clock = arguments.callbacks.CallbackGetSystemTimeMilliseconds) millisecond = clock();

  if (millisecond && clock_.lastMillisecond) {
    clock_.elapsedMilliseconds = Elapsed(*clock_.lastMillisecond, *millisecond);
  } else if (clock_.lastSecond) {
    clock_.elapsedMilliseconds = Elapsed(*clock_.lastSecond, arguments.now) * kMillisecondsPerSecond;
  }
  clock_.lastSecond = arguments.now;
  clock_.lastMillisecond = millisecond;
}

void BACnetDBDevice::TickStates(const TickArguments& arguments, bool newSecond) {
  using Ticks = ObjectStateRow::Ticks;
  DeviceTick tick(*this, arguments, clock_.elapsedMilliseconds);
  for (const ObjectStateRow& row : kObjectStateTable) {
    if (row.ticks == Ticks::never || (row.ticks == Ticks::oncePerSecond && !newSecond)) continue;
    for (auto [object, state] : states_.OfType(row.type)) state.Tick({*this, arguments.callbacks, object}, tick);
    if (row.ticks != Ticks::thenFinishes) continue;
    for (auto [object, state] : states_.OfType(row.type)) state.FinishTick({*this, arguments.callbacks, object}, tick);
  }
}

}  // namespace QVRBACnetStack
