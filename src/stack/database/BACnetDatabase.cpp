/*
 * Holds the devices and routes each call to the one with the given instance number. Most calls
 * find the device, then leave the work and its rules to it; the checks made here are those that
 * need the whole collection or come before a device is touched. Service queries ask across the
 * devices, and Loop passes the tick to each in turn. The client transactions and the subordinate
 * proxy are shared by the whole database.
 */
#include "stack/database/BACnetDatabase.h"

#include <algorithm>

#include "stack/database/InstanceCheck.h"
#include "stack/datalink/mstp/BACnetStackSubordinateProxy.h"
#include "stack/transaction/ClientTransactions.h"

namespace QVRBACnetStack {

BACnetDatabase::BACnetDatabase(const BACnetDatabaseSettings& settings)
    : settings_(settings),
      transactions_(std::make_unique<ClientTransactions>()),
      subordinateProxy_(std::make_unique<BACnetStackSubordinateProxy>()) {
  // The list gets a plain pointer; subordinateProxy_ remains the owner.
  transactions_->procedures.push_back(subordinateProxy_.get());
}

// Defined here, where the included headers make the types behind the unique pointers complete, as
// their deletion requires.
BACnetDatabase::~BACnetDatabase() = default;

bool BACnetDatabase::AddDevice(uint32_t instance) {
  if (!CheckInstance(instance)) return false;
  // Adding a device that exists already succeeds and leaves it as it is, so callers may repeat the
  // call.
  if (GetDBDevice(instance) || TryAllocate([&] { devices_.emplace_back(instance, settings_); })) return true;
  return Log().Error("Out of memory");
}

// Pointers obtained from GetDBDevice for this instance are dead afterwards. An unknown instance is
// passed over in silence.
void BACnetDatabase::DeleteDevice(uint32_t instance) {
  devices_.remove_if([instance](const BACnetDBDevice& device) { return device.GetDeviceInstance() == instance; });
}

bool BACnetDatabase::UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  if (!CheckInstance(newInstance)) return false;
  BACnetDBDevice* device = GetDBDevice(oldInstance);
  if (!device) return Log().Error("Device with instance=[%u] does not exist", oldInstance);
  // Instance numbers are the lookup key, so two devices must not share one. Giving a device the
  // number it already has is refused as well, since the search finds the device itself.
  if (GetDBDevice(newInstance)) {
    return Log().Error("Cannot update device instance value to one that already exists =[%u]", newInstance);
  }
  // The number lives in the Device object's identifier, so the change is made as a renumbering of
  // that object.
  return device->UpdateObjectIdentifier(device->GetDeviceIdentifier(), {ObjectType::device, newInstance});
}

// Null when no device has the number; the callers here test for it before use. The pointer leads
// to the stored device, so changes through it last.
BACnetDBDevice* BACnetDatabase::GetDBDevice(uint32_t instance) {
  const auto device = std::ranges::find(devices_, instance, &BACnetDBDevice::GetDeviceInstance);
  return device == devices_.end() ? nullptr : &*device;
}

bool BACnetDatabase::AddObject(uint32_t deviceInstance, ObjectType type, uint32_t instance) {
  if (!CheckInstance(instance)) return false;
  // An object identifier packs the type into ten bits beside the instance, so a type such as 1024
  // has no room and must be turned away before one is built.
  if (static_cast<uint32_t>(type) > BACnetObjectIdentifier::kMaxObjectType) {
    return Log().Error("object type=[%u] does not fit an object identifier", static_cast<unsigned>(type));
  }
  BACnetDBDevice* device = GetDBDevice(deviceInstance);
  if (!device) return Log().Error("device does not exist");
  return device->AddObject({type, instance});
}

bool BACnetDatabase::AddFileObject(uint32_t deviceInstance, uint32_t instance, bool writable, bool configurationFile,
                                   FileAccessMethod accessMethod) {
  BACnetDBDevice* device = GetDBDevice(deviceInstance);
  if (!device) return Log().Error("device does not exist");
  if (device->AddFileObject(instance, writable, configurationFile, accessMethod)) return true;
  return Log().Error("failed to add file object with instance=[%u]", instance);
}

// True tells that the device exists, not that the object was there to delete.
bool BACnetDatabase::DeleteObject(uint32_t deviceInstance, BACnetObjectIdentifier object) {
  BACnetDBDevice* device = GetDBDevice(deviceInstance);
  if (device) device->DeleteObject(object);
  return device != nullptr;
}

bool BACnetDatabase::ObjectExists(uint32_t deviceInstance, BACnetObjectIdentifier object) {
  const BACnetDBDevice* device = GetDBDevice(deviceInstance);
  if (!device) return Log().Error("Device does not exist");
  return device->ObjectExists(object);
}

// A missing device is logged here, while the two setters by object type and SetServiceEnabled just
// return false for it.
bool BACnetDatabase::SetPropertyEnabled(uint32_t deviceInstance, BACnetObjectIdentifier object, PropertyId property,
                                        bool enabled) {
  BACnetDBDevice* device = GetDBDevice(deviceInstance);
  if (!device) return Log().Error("Device does not exist. Add device first.");
  return device->SetPropertyEnabled(object, property, enabled);
}

bool BACnetDatabase::SetPropertyByObjectTypeEnabled(uint32_t deviceInstance, ObjectType type, PropertyId property,
                                                    bool enabled) {
  BACnetDBDevice* device = GetDBDevice(deviceInstance);
  return device && device->SetPropertyByObjectTypeEnabled(type, property, enabled);
}

bool BACnetDatabase::SetPropertyByObjectTypeWritable(uint32_t deviceInstance, ObjectType type, PropertyId property,
                                                     bool writable) {
  BACnetDBDevice* device = GetDBDevice(deviceInstance);
  return device && device->SetPropertyByObjectTypeWritable(type, property, writable);
}

bool BACnetDatabase::SetServiceEnabled(uint32_t deviceInstance, ServicesSupported service, bool enabled) {
  BACnetDBDevice* device = GetDBDevice(deviceInstance);
  return device && device->SetServiceEnabled(service, enabled);
}

// One supporting device is enough, and the search stops there. With no devices the answer is
// false.
bool BACnetDatabase::IsConfirmedServiceSupported(ConfirmedService service) const {
  return std::ranges::any_of(
      devices_, [service](const BACnetDBDevice& device) { return device.IsConfirmedServiceSupported(service); });
}

bool BACnetDatabase::IsUnconfirmedServiceSupported(UnconfirmedService service) const {
  return std::ranges::any_of(
      devices_, [service](const BACnetDBDevice& device) { return device.IsUnconfirmedServiceSupported(service); });
}

bool BACnetDatabase::IsAnyDeviceCommunicationControlActive() const {
  return std::ranges::any_of(devices_, &BACnetDBDevice::IsDeviceCommunicationControlActive);
}

// A device must not be deleted from within its own tick, as the iteration still stands on it.
void BACnetDatabase::Loop(const TickArguments& arguments) {
  for (BACnetDBDevice& device : devices_) device.Loop(arguments);
}

}  // namespace QVRBACnetStack
