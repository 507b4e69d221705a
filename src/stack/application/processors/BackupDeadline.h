#pragma once

#include <initializer_list>

#include "stack/application/ServiceContext.h"
#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/enums/DeviceEnums.h"

namespace QVRBACnetStack {

// A backup or restore is abandoned when its client stays away for Backup_Failure_Timeout (clause 19.1).

// Starts that time anew. Nothing happens on a host without a clock.
void ArmBackupDeadline(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks);

// An access to one of the Configuration_Files shows that the client is still there.
void ExtendBackupDeadline(const ServiceContext& context, BACnetObjectIdentifier accessed,
                          std::initializer_list<BackupState> during = {BackupState::performingABackup,
                                                                       BackupState::performingARestore});

}  // namespace QVRBACnetStack
