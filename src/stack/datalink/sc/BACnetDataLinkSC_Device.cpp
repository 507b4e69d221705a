// What the data link reads of its device, and writes there.

#include "stack/database/BACnetDatabase.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {

// Stores the UUID from state_ in the device's deviceUuid property, updating a value already there
// or adding the first one. If that last step fails, a property that was disabled on entry is
// disabled again.
bool BACnetDataLinkSC::SyncBACnetSCUuidToDevice(uint32_t deviceInstance) {
  constexpr PropertyId kProperty = PropertyId::deviceUuid;
  const BACnetObjectIdentifier object{ObjectType::device, deviceInstance};
  BACnetDBDevice* device = database_->GetDBDevice(deviceInstance);
  if (!device) return Log().Error("device does not exist");
  // The value is made before the property is enabled, so that a device whose value memory could not hold is left as
  // it was.
  auto value = TryMake<BACnetAbstractSyntaxType>();
  if (!value) return Log().Error("out of memory when creating the BACnetAbstractSyntaxType");
  if (!value->Emplace<BACnetPrimitiveOctSTRING>(Octets(state_.uuid))) {
    return Log().Error("out of memory when inserting the deviceUuid octet string");
  }
  // Read before the next call enables the property, because afterwards the old setting could not
  // be told.
  const bool wasEnabled = device->IsPropertyEnabled(object, kProperty);
  if (!device->SetPropertyEnabled(object, kProperty, true)) {
    return Log().Error("failed to enable the deviceUuid property");
  }
  if (device->GetStoredDBValue(object, kProperty)) {
    if (device->SetStoredDBValue(object, kProperty, std::move(value))) return true;
    Log().Error("failed to update the deviceUuid property value");
  } else {
    if (device->AddValueToStoreInDB(object, kProperty, std::move(value))) return true;
    Log().Error("failed to set the deviceUuid property value");
  }
  if (!wasEnabled) device->SetPropertyEnabled(object, kProperty, false);
  return false;
}

// With a claim, the claimed port alone decides, and a claim whose device cannot be found counts as
// in service. Without a claim, one SC port out of service anywhere in the database is enough.
bool BACnetDataLinkSC::IsOutOfService() const {
  if (!database_) return false;
  if (!claim_) return database_->IsAnySCNetworkPortOutOfService();
  const BACnetDBDevice* device = FindClaimingDevice();
  return device && IsSCNetworkPortOutOfService(*device, claim_->networkPortInstance);
}

// Without a registered clock the time is unspecified, and Now() is not called.
BACnetDateTime BACnetDataLinkSC::GetLocalTime() const {
  return callbacks_->CallbackGetSystemTime ? ToLocalTime(callbacks_->Now()) : UnspecifiedDateTime();
}

// Takes UTC in time_t seconds and shifts it by the claiming device's offset, or by 0 when there is
// no such device. A time that cannot be converted comes back as unspecified.
BACnetDateTime BACnetDataLinkSC::ToLocalTime(uint64_t utcTime) const {
  BACnetDBDevice* device = FindClaimingDevice();
  const int32_t utcOffset = device ? device->GetUtcOffset(*callbacks_) : 0;
  BACnetDateTime time;
  if (!time.DateTimeFromTimeT(static_cast<int64_t>(utcTime), utcOffset)) time.SetUnspecified();
  return time;
}

}  // namespace QVRBACnetStack
