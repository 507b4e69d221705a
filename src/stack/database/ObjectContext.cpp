// The device's side of what an object's state may ask of it.

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

uint32_t ObjectContext::GetDeviceInstance() const { return device.GetDeviceInstance(); }

// Fills in the device and object of this context, so that callers name just the property and, for
// one array element, its index.
PropertyAddress ObjectContext::AddressOf(PropertyId property, std::optional<uint32_t> arrayIndex) const {
  return {GetDeviceInstance(), object, property, arrayIndex};
}

bool ObjectContext::IsEnabled(PropertyId property) const { return device.IsPropertyEnabled(object, property); }

// Goes through the device's own property read. A value that cannot be read, or is not a BOOL,
// counts as in service.
bool ObjectContext::IsOutOfService() const {
  const auto outOfService = ReadOwnPropertyAs<BACnetPrimitiveBOOL>(*this, PropertyId::outOfService);
  return outOfService && outOfService->GetValue();
}

// Asks the host directly and keeps "no answer" apart from false, unlike IsOutOfService.
std::optional<bool> ObjectContext::ReadHostOutOfService() const {
  bool outOfService = false;
  ErrorCode code = ErrorCode::success;
  // The host has answered only if the callback is set, returns true and leaves the code at
  // success. A true return with an error code still gives nullopt.
  if (!callbacks.CallbackGetPropertyBool ||
      !callbacks.CallbackGetPropertyBool(AddressOf(PropertyId::outOfService), outOfService, code) ||
      code != ErrorCode::success) {
    return std::nullopt;
  }
  return outOfService;
}

int32_t ObjectContext::GetUtcOffset() const { return device.GetUtcOffset(callbacks); }

// Without a system time callback there is no clock to read, so the answer is empty.
std::optional<BACnetDateTime> ObjectContext::GetLocalDateTime() const {
  if (!callbacks.CallbackGetSystemTime) return std::nullopt;
  return device.GetLocalDateTime(callbacks);
}

void ObjectContext::Report(PropertyId property) const { device.ReportChange(object, property); }

void ObjectContext::ReportIfEnabled(PropertyId property) const {
  if (IsEnabled(property)) Report(property);
}

// The offset is read at the first call and kept in this DeviceTick, so later calls on it get the
// same offset even if the device's changes meanwhile.
int32_t DeviceTick::GetUtcOffset() {
  if (!utcOffset_) utcOffset_ = device_.GetUtcOffset(arguments_.callbacks);
  return *utcOffset_;
}

BACnetDateTime DeviceTick::GetLocalDateTime() { return {Now(), GetUtcOffset()}; }

const std::optional<LocalDate>& DeviceTick::GetLocalDate() {
  // An empty date is a possible result, so it cannot show whether the read has been done; the flag
  // does. The exchange returns false the first time, which starts the read, and true from then on.
  if (!std::exchange(localDateRead_, true)) localDate_ = device_.GetLocalDate(arguments_.callbacks);
  return localDate_;
}

// The device loop's list of the logs whose record count moved.
void DeviceTick::NoteChangedLog(BACnetObjectIdentifier log) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::Loop">;
  if (!CollectsChangedLogs()) return;
  // If the list cannot grow, the log is left out of it and the tick goes on.
  if (!TryAllocate([&] { arguments_.changedLogs->push_back({device_.GetDeviceInstance(), log}); })) {
    Here().Error("Out of memory");
  }
}

}  // namespace QVRBACnetStack
