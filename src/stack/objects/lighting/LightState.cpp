/*
 * Holds what a light adds to a commandable object: the blink-warn settings, logged slot writes and
 * a single pending warning. StartEgress records the action with its origin, and AdvanceEgress
 * counts its time down. Time running out or a call to CompleteEgress carries it out through the
 * virtual CarryOut, while CancelEgress drops it.
 */
#include "stack/objects/lighting/LightState.h"

#include <algorithm>

#include "stack/encoding/primitives/Primitives.h"

namespace QVRBACnetStack {
namespace {

constexpr uint64_t kMillisecondsPerSecond = 1000;

template <class Primitive, class Value>
PropertyResult Store(const PropertyWrite& write, Value& setting) {
  // Only the datatype is checked, so every value of the right type is accepted.
  const auto* written = write.value.GetAs<Primitive>();
  if (!written) return write.Refuse(ErrorCode::invalidDataType);
  setting = written->GetValue();
  return PropertyResult::served;
}

}  // namespace

PropertyResult LightState::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::blinkWarnEnable:
      return read.Answer<BACnetPrimitiveBOOL>(blinkWarnEnable_);
    case PropertyId::egressTime:
      return read.Answer<BACnetPrimitiveUINT>(egressTime_);
    case PropertyId::egressActive:
      return read.Answer<BACnetPrimitiveBOOL>(IsEgressActive());
    default:
      return CommandableState::ReadGenerated(context, read);
  }
}

PropertyResult LightState::WriteGenerated(const ObjectContext&, const PropertyWrite& write) {
  if (write.property == PropertyId::blinkWarnEnable) return Store<BACnetPrimitiveBOOL>(write, blinkWarnEnable_);
  if (write.property == PropertyId::egressTime) return Store<BACnetPrimitiveUINT>(write, egressTime_);
  return PropertyResult::declined;
}

// Slots

bool LightState::CheckPriority(uint32_t priority, LogSite site) const {
  return IsCommandPriority(priority) || site.Error("%s priority=[%u] is out of range", kind_, priority);
}

bool LightState::StoreCommand(uint8_t priority, std::unique_ptr<BACnetObjectBase> value, const CommandOrigin& origin,
                              LogSite site) {
  if (WriteSlot(priority, std::move(value), origin)) return true;
  return site.Error("out of memory when writing the %s priority array", kind_);
}

bool LightState::StoreRelinquish(uint8_t priority, const CommandOrigin& origin, LogSite site) {
  // Relinquishing stores a NULL object, so it needs memory and can fail just as a value can.
  if (WriteSlot(priority, TryMake<BACnetPrimitiveNULL>(), origin)) return true;
  return site.Error("out of memory when relinquishing the %s priority array", kind_);
}

// The egress period

bool LightState::StartEgress(WarnAction action, uint8_t priority, const CommandOrigin& origin) {
  // The action would be carried out at its end as if nobody had commanded it.
  CommandOrigin copy = origin;
  // A source that was valid but is not in the copy shows that copying it ran out of memory. The
  // pending warning is then left untouched.
  if (copy.source.IsValid() != origin.source.IsValid()) return Log().Error("Out of memory");
  // Turned into milliseconds in 64 bits and then capped: 30 seconds become 30000.
  pendingWarn_ = {action, priority, std::min<uint64_t>(egressTime_ * kMillisecondsPerSecond, UINT32_MAX),
                  std::move(copy)};
  return true;
}

void LightState::CompleteEgress(uint8_t priority) {
  // A larger number is a less important priority: a command at 8 completes a warning at 8 or 12,
  // but leaves one at 5 pending.
  if (pendingWarn_ && pendingWarn_->priority >= priority) EndEgress();
}

void LightState::CancelEgress(uint8_t priority) {
  if (pendingWarn_ && pendingWarn_->priority == priority) pendingWarn_.reset();
}

bool LightState::AdvanceEgress(uint64_t milliseconds) {
  if (!pendingWarn_) return false;
  // An egress time of zero ends at the next call, even if no time has passed.
  if (milliseconds < pendingWarn_->remainingMilliseconds) {
    pendingWarn_->remainingMilliseconds -= milliseconds;
    return false;
  }
  EndEgress();
  return true;
}

void LightState::EndEgress() {
  // Cleared before the action runs, so that CarryOut finds no egress active and the warning cannot
  // be carried out twice.
  const PendingWarn warn = *std::exchange(pendingWarn_, std::nullopt);
  CarryOut(warn.action, warn.priority, warn.origin);
}

}  // namespace QVRBACnetStack
