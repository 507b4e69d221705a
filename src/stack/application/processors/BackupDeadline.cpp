/*
 * Sets the time at which a backup or restore is given up, and renews it when a configuration file
 * is accessed.
 */
#include "stack/application/processors/BackupDeadline.h"

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

void ArmBackupDeadline(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  if (!callbacks.CallbackGetSystemTime) return;
  // At time 1000 with a timeout of 300, the deadline becomes 1300.
  device.SetBackupAndRestoreDeadline(static_cast<int64_t>(callbacks.Now()) + device.GetBackupFailureTimeout());
}

void ExtendBackupDeadline(const ServiceContext& context, BACnetObjectIdentifier accessed,
                          std::initializer_list<BackupState> during) {
  // In other states, access to a configuration file leaves the deadline alone.
  if (std::ranges::find(during, context.device.GetBackupAndRestoreState()) == during.end()) return;
  if (context.device.IsConfigurationFile(accessed)) ArmBackupDeadline(context.device, context.callbacks);
}

}  // namespace QVRBACnetStack
