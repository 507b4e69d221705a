#pragma once

#include "stack/host/HostValues.h"

namespace QVRBACnetStack {

class BACnetDateTime;
class BACnetDBDevice;
struct BACnetStackCallbacks;

// Where an object's state stands while it is asked to do something: its device, its host and its own identifier.
// A state keeps none of these, so renumbering leaves it nothing to mend. The device implements the operations.
struct ObjectContext {
  BACnetDBDevice& device;
  const BACnetStackCallbacks& callbacks;
  BACnetObjectIdentifier object;

  uint32_t GetInstance() const { return object.GetInstance(); }
  uint32_t GetDeviceInstance() const;
  // How the host's callbacks name one of the object's properties.
  PropertyAddress AddressOf(PropertyId property, std::optional<uint32_t> arrayIndex = {}) const;
  bool IsEnabled(PropertyId property) const;

  // Out_Of_Service as a peer would read it; false when it cannot be read.
  bool IsOutOfService() const;
  // Out_Of_Service as the host's callback gives it; nothing unless it answers without an error code.
  std::optional<bool> ReadHostOutOfService() const;
  bool IsOutOfServiceAtHost() const { return ReadHostOutOfService().value_or(false); }

  // Within a tick, ask the DeviceTick instead: it reads the UTC offset only once.
  int32_t GetUtcOffset() const;
  // Nothing when the host has no clock.
  std::optional<BACnetDateTime> GetLocalDateTime() const;

  // Tells subscribers, logs and alarms that a property of the object has changed.
  void Report(PropertyId property) const;
  void ReportIfEnabled(PropertyId property) const;
};

}  // namespace QVRBACnetStack
