#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/device/BACnetReinitializeDeviceRequest.h"

namespace QVRBACnetStack {

// Clause 16.4. The host checks the password and does the restart; the stack activates the Network Ports' pending
// changes, and runs the backup and restore procedure.
class BACnetReinitializeDeviceProcessor {
 public:
  // It sends its Simple-ACK itself, before the backup and restore steps, which may take long.
  static bool Process(const ServiceContext& context, const BACnetReinitializeDeviceRequest& request);

  // Those steps (clause 19.1). A failure shows only in Backup_And_Restore_State and in the log.
  static void HandleReinitializedStateOfDevice(ReinitializedStateOfDevice state, const BACnetStackCallbacks& callbacks,
                                               BACnetDBDevice& device);

 private:
  static bool CheckDeviceState(const ServiceContext& context, ReinitializedStateOfDevice state);

  static constexpr bool IsBackupOrRestoreStep(ReinitializedStateOfDevice state) {
    return state >= ReinitializedStateOfDevice::startBackup && state <= ReinitializedStateOfDevice::abortRestore;
  }
  // The log line that names what the host lacks for them; null when it lacks nothing.
  static const char* FindMissingBackupCallback(const BACnetStackCallbacks& callbacks);
};

}  // namespace QVRBACnetStack
