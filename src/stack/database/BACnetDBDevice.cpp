/*
 * Sets up a local device with its Device object, first properties and basic services, and gives
 * access to the tables that it owns. The constructor adds the object before it touches the
 * settings kept for it.
 */
#include "stack/database/BACnetDBDevice.h"

#include "stack/database/DeviceTables.h"
#include "stack/database/ports/AddressProxySettings.h"

namespace QVRBACnetStack {

BACnetDBDevice::BACnetDBDevice(uint32_t instance, const BACnetDatabaseSettings& settings)
    : settings_(settings), tables_(std::make_unique<DeviceTables>()) {
  const BACnetObjectIdentifier self(ObjectType::device, std::min(instance, BACnetObjectIdentifier::kNoInstance));
  if (!AddObject(self)) Log().Error("unable to add the device object to the object list");
  if (instance <= BACnetObjectIdentifier::kMaxInstance) {
    deviceInstance_ = instance;
  } else {
    Log().Error("Invalid device instance");
    Log().Error("invalid device instance");
  }

  SetPropertyEnabled(self, PropertyId::maxSegmentsAccepted, true);
  SetPropertyEnabled(self, PropertyId::apduSegmentTimeout, true);
  for (const auto service : {ServicesSupported::readProperty, ServicesSupported::whoHas, ServicesSupported::whoIs}) {
    SetServiceEnabled(service, true);
  }
  // The probe settings are copied out of the database settings here, once, at construction.
  tables_->addressBindings.SetProbeSettings({.interval = settings.deviceBindingProbeInterval,
                                             .rangeGap = settings.deviceBindingWhoIsGap,
                                             .failureLimit = settings.deviceBindingProbeFailureLimit});
}

// Defined here because the header only declares DeviceTables, and the unique_ptr needs the
// complete type to delete it.
BACnetDBDevice::~BACnetDBDevice() = default;

DABTable& BACnetDBDevice::GetAddressBindings() { return tables_->addressBindings; }

void BACnetDBDevice::SetDeviceAddressProxyEnabled(bool enabled) {
  deviceAddressProxyEnabled_ = enabled;
  // Marks are cleared only when the proxy is switched on. The network update follows in both
  // cases, after the flag has its new value.
  if (enabled) tables_->addressProxy.ClearSweepMarks();
  UpdateDeviceAddressProxyNetworks(*this);
}

}  // namespace QVRBACnetStack
