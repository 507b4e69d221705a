// Making the values that were written to a device's Network Ports the ones in force (clause 12.56, Changes_Pending).
//
// Only the states warmstart and activate-changes activate anything. `port` is an instance, or kEveryNetworkPort.

#pragma once

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

class BACnetStackNetworkPortBase;
class BACnetDBDevice;
struct BACnetStackCallbacks;
struct ObjectContext;

inline constexpr uint32_t kEveryNetworkPort = BACnetObjectIdentifier::kNoInstance;

// Whether the pending network numbers are free, and the host has a callback for every pending value.
bool CanApplyPendingNetworkPortChanges(BACnetDBDevice& device, ReinitializedStateOfDevice state,
                                       const BACnetStackCallbacks& callbacks, uint32_t port = kEveryNetworkPort);

// Hands the pending values to the host and makes them active. When the host refuses one, it gets back the values
// that it had, and everything stays pending.
bool ApplyNetworkPortChanges(BACnetDBDevice& device, ReinitializedStateOfDevice state,
                             const BACnetStackCallbacks& callbacks, uint32_t port = kEveryNetworkPort);

// The command validate-changes. It is served whatever the verdict, which goes to Command_Validation_Result.
PropertyResult ValidateNetworkPortChanges(const ObjectContext& context, BACnetStackNetworkPortBase& port,
                                          BACnetStackErrorContainer& error);

// A File was written: each BACnet/SC port that takes a certificate from it now has pending changes, and restarts when
// they are activated.
void MarkSCCertificateFileChanged(BACnetDBDevice& device, uint32_t fileInstance);

}  // namespace QVRBACnetStack
