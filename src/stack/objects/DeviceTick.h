#pragma once

#include <optional>
#include <vector>

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/objects/BACnetUtcOffsetSource.h"

namespace QVRBACnetStack {

class BACnetDataLinkLayer;
class BACnetDateTime;
class BACnetDBDevice;
struct BACnetStackCallbacks;

struct LocalDate {
  uint16_t year = 0;  // in full
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t weekday = 0;  // 0 for Monday to 6 for Sunday
};

// A log whose record count changed during a tick.
struct ChangedLog {
  uint32_t deviceInstance = 0;
  BACnetObjectIdentifier object;
};

// What the stack's tick hands to every device.
struct TickArguments {
  int64_t now = 0;  // the host's clock, in seconds
  const BACnetStackCallbacks& callbacks;
  std::vector<ChangedLog>* changedLogs = nullptr;
  BACnetDataLinkLayer* dataLinkLayer = nullptr;
};

// The time of one tick of one device, shared by its objects. The UTC offset and the date cost calls to the host, so
// each is read when the first object asks for it, and not again in that tick. The device implements the operations.
class DeviceTick final : public BACnetUtcOffsetSource {
 public:
  DeviceTick(BACnetDBDevice& device, const TickArguments& arguments, uint64_t elapsedMilliseconds)
      : device_(device), arguments_(arguments), elapsedMilliseconds_(elapsedMilliseconds) {}

  int64_t Now() const { return arguments_.now; }
  // Since the device's previous tick.
  uint64_t GetElapsedMilliseconds() const { return elapsedMilliseconds_; }
  int32_t GetUtcOffset() override;
  BACnetDateTime GetLocalDateTime();
  // The Device's Local_Date; nothing when it cannot be read or is not a complete date.
  const std::optional<LocalDate>& GetLocalDate();

  BACnetDataLinkLayer* GetDataLinkLayer() const { return arguments_.dataLinkLayer; }
  bool CollectsChangedLogs() const { return arguments_.changedLogs != nullptr; }
  void NoteChangedLog(BACnetObjectIdentifier log);

 private:
  BACnetDBDevice& device_;
  const TickArguments& arguments_;
  uint64_t elapsedMilliseconds_;
  std::optional<int32_t> utcOffset_;
  bool localDateRead_ = false;
  std::optional<LocalDate> localDate_;
};

}  // namespace QVRBACnetStack
