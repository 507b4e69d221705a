#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/InstanceCheck.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/MoveEntry.h"
#include "stack/profile/BACnetDBPropertyProfile.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::MakeStoredValue;

constexpr ObjectType kLastStandardType = ObjectType::colorTemperature;
constexpr ObjectType kWithdrawnNetworkSecurityType{38};

constexpr bool IsBuiltIn(ObjectType type) { return type <= kLastStandardType && type != kWithdrawnNetworkSecurityType; }

bool CheckAccessMethod(uint32_t instance, FileAccessMethod method, const LogSite& site = {}) {
  if (method == FileAccessMethod::streamAccess) return true;
  if (method != FileAccessMethod::recordAccess) {
    return site.Error(
        "Invalid fileAccessMethod=[%u] for file object with instance=[%u]. Expected recordAccess=[%u] or "
        "streamAccess=[%u]",
        static_cast<unsigned>(method), instance, static_cast<unsigned>(FileAccessMethod::recordAccess),
        static_cast<unsigned>(FileAccessMethod::streamAccess));
  }
  BACnetPropertyProfile profile;
  if (BACnetDBPropertyProfile::GetPropertyProfile(ObjectType::file, PropertyId::recordCount, profile)) return true;
  return site.Error(
      "Cannot add the record-access file object with instance=[%u]: recordCount is not in the File object property "
      "profile",
      instance);
}

}  // namespace

bool BACnetDBDevice::AddObject(BACnetObjectIdentifier object, bool incrementRevision, bool deletable) {
  const ObjectType type = object.GetObjectType();
  if (!CheckInstance(object.GetInstance())) return false;
  if (!IsBuiltIn(type) && !IsProprietary(type)) {
    return Log().Error(
        "Object type=[%u] is not built into this QVR BACnet Stack (its STACK_OPTION_OBJECT_TYPE_* is off, the type was "
        "removed from the standard, or the number is not an assigned standard type)",
        static_cast<unsigned>(type));
  }
  if (ObjectExists(object)) return true;

  // A refused object leaves no trace: not its settings, nor those of a type that it brought.
  const bool isNewType = !typeSettings_.contains(type);
  const bool added = TryAllocate([&] {
    typeSettings_.try_emplace(type);
    if (deletable) objectSettings_.try_emplace(object, true);
    objects_.insert(object);
  });
  if (!added) {
    objectSettings_.erase(object);
    if (isNewType) typeSettings_.erase(type);
    return Log().Error("Out of memory");
  }
  if (incrementRevision) IncrementDatabaseRevision();
  return true;
}

bool BACnetDBDevice::AddFileObject(uint32_t instance, bool writable, bool configurationFile,
                                   FileAccessMethod accessMethod) {
  if (!CheckAccessMethod(instance, accessMethod) || !CheckInstance(instance)) return false;
  // A value that cannot be made is this call's failure, not a stored value's.
  auto readOnly = TryMake<BACnetPrimitiveBOOL>(!writable);
  auto accessMethodPrimitive = TryMake<BACnetPrimitiveENUM>(accessMethod);
  auto readOnlyValue = readOnly ? MakeStoredValue(std::move(readOnly)) : nullptr;
  auto accessMethodValue =
      readOnlyValue && accessMethodPrimitive ? MakeStoredValue(std::move(accessMethodPrimitive)) : nullptr;
  if (!readOnlyValue || !accessMethodValue) {
    return Log().Error(
        "Out of memory preparing the stored property values for file object with instance=[%u]; no object was added",
        instance);
  }

  // A new configuration file is no change of Database_Revision.
  const BACnetObjectIdentifier file(ObjectType::file, instance);
  const ObjectAddition addition = NoteAddition(file);
  if (!AddObject(file, !configurationFile))
    return Log().Error("Failed to added file object with instance=[%u]", instance);
  SetPropertyWritable(file, PropertyId::fileSize, writable && accessMethod == FileAccessMethod::streamAccess);

  // A File object that cannot have all of its values is taken back: half of one would abort its file services.
  const bool readOnlyStored = AddValueToStoreInDB(file, PropertyId::readOnly, std::move(readOnlyValue));
  if (!readOnlyStored) Log().Error("Failed to store File_Read_Only on file object with instance=[%u]", instance);
  if (!AddValueToStoreInDB(file, PropertyId::fileAccessMethod, std::move(accessMethodValue))) {
    TakeBack(addition);
    return Log().Error(
        "Failed to store File_Access_Method on file object with instance=[%u]; AtomicReadFile/AtomicWriteFile against "
        "it would abort",
        instance);
  }
  if (readOnlyStored && ConfigureRecordCount(file, writable, accessMethod) &&
      (!configurationFile || AddConfigurationFile(instance))) {
    return true;
  }
  TakeBack(addition);
  return false;
}

bool BACnetDBDevice::ConfigureRecordCount(BACnetObjectIdentifier file, bool writable, FileAccessMethod accessMethod,
                                          LogSite site) {
  if (accessMethod == FileAccessMethod::streamAccess) {
    SetPropertyEnabled(file, PropertyId::recordCount, false);
    return true;
  }
  if (!SetPropertyEnabled(file, PropertyId::recordCount, true)) {
    return site.Error("Failed to enable recordCount on the record-access file object with instance=[%u]",
                      file.GetInstance());
  }
  if (writable) SetPropertyWritable(file, PropertyId::recordCount, true);
  return true;
}

void BACnetDBDevice::DeleteObject(BACnetObjectIdentifier object, bool incrementRevision) {
  if (object == GetDeviceIdentifier()) {
    Log().Error("PANIC - attempted to delete itself from the objectlist");
    return;
  }
  if (objects_.erase(object) == 0) return;

  if (IsConfigurationFile(object)) {
    // The files that a backup makes for itself are no change of the configuration.
    if (backup_.state == BackupState::preparingForBackup || backup_.state == BackupState::performingABackup) {
      incrementRevision = false;
    }
    std::erase(configurationFiles_, object.GetInstance());
  }
  objectSettings_.erase(object);
  storedValues_.RemoveObject(object);
  DeleteObjectState(object);
  if (incrementRevision) IncrementDatabaseRevision();
}

void BACnetDBDevice::TakeBack(const ObjectAddition& addition) {
  if (addition.existed) return;
  DeleteObject(addition.object, /*incrementRevision=*/false);
  if (!addition.isTypeKnown) typeSettings_.erase(addition.object.GetObjectType());
  databaseRevision_ = addition.databaseRevision;
}

// The checks of UpdateObjectIdentifier, whose refusals they are.
using Renumbering = ReportsAs<"QVRBACnetStack::BACnetDBDevice::UpdateObjectIdentifier">;

bool BACnetDBDevice::CanRenumberDevice(BACnetObjectIdentifier from, BACnetObjectIdentifier to) const {
  if (from.GetInstance() != deviceInstance_) return Renumbering().Error("Invalid device instance, cannot update");
  if (to.GetObjectType() != ObjectType::device) {
    return Renumbering().Error("Cannot change device object into another object type");
  }
  if (from == to) return Renumbering().Error("Attempting to change device instance into the same instance");
  return true;
}

bool BACnetDBDevice::CanRenumberObject(BACnetObjectIdentifier from, BACnetObjectIdentifier to) const {
  const ObjectType type = to.GetObjectType();
  if (!ObjectExists(from)) return Renumbering().Error("Object does not exist");
  if (ObjectExists(to)) {
    return Renumbering().Error("Object with type=[%u] and instance=[%u] already exists", static_cast<unsigned>(type),
                               to.GetInstance());
  }
  if (!IsBuiltIn(type) || type == ObjectType::device) {
    return Renumbering().Error(
        "Object type=[%u] has not been compiled, recompile the QVR BACnet Stack with the appropriate flags",
        static_cast<unsigned>(type));
  }
  if (type != from.GetObjectType()) {
    return Renumbering().Error("Changing an objects type is not supported in this version of the QVR BACnet Stack");
  }
  return true;
}

bool BACnetDBDevice::UpdateObjectIdentifier(BACnetObjectIdentifier from, BACnetObjectIdentifier to) {
  if (!CheckInstance(to.GetInstance())) return false;
  const bool isDevice = from.GetObjectType() == ObjectType::device;
  if (!(isDevice ? CanRenumberDevice(from, to) : CanRenumberObject(from, to))) return false;

  if (isDevice) deviceInstance_ = to.GetInstance();
  MoveEntry(objects_, from, to);
  MoveEntry(objectSettings_, from, to);
  storedValues_.UpdateObjectIdentifier(from, to);
  if (from.GetObjectType() == ObjectType::file) {
    std::ranges::replace(configurationFiles_, from.GetInstance(), to.GetInstance());
  }
  RenumberObjectState(from, to);
  if (isDevice && renumberDataLinks_) renumberDataLinks_(from.GetInstance(), to.GetInstance());
  return true;
}

bool BACnetDBDevice::IsObjectTypeSupported(ObjectType type) const {
  if (type > kLastStandardType && !IsProprietary(type)) {
    return Log().Error("object type is not a standard or proprietary bacnet object type");
  }
  return typeSettings_.contains(type);
}

bool BACnetDBDevice::IsObjectDeletable(BACnetObjectIdentifier object) const {
  const BACnetDBObject* settings = GetDBObject(object);
  return settings && settings->IsDeletable();
}

uint32_t BACnetDBDevice::GetHighestObjectInstanceOfObjectType(ObjectType type) const {
  auto highest = objects_.lower_bound({type, BACnetObjectIdentifier::kNoInstance});
  if (highest == objects_.begin() || (--highest)->GetObjectType() != type) return 0;
  return highest->GetInstance();
}

bool BACnetDBDevice::GetObjectInstancesOfObjectType(ObjectType type, std::vector<uint32_t>& instances) const {
  const auto end = objects_.lower_bound({type, BACnetObjectIdentifier::kNoInstance});
  return TryAllocate([&] {
    for (auto object = objects_.lower_bound({type, 0}); object != end; ++object) {
      instances.push_back(object->GetInstance());
    }
  });
}

bool BACnetDBDevice::IsConfigurationFile(BACnetObjectIdentifier object) const {
  return object.GetObjectType() == ObjectType::file &&
         std::ranges::find(configurationFiles_, object.GetInstance()) != configurationFiles_.end();
}

bool BACnetDBDevice::AddConfigurationFile(uint32_t instance) {
  const BACnetObjectIdentifier file(ObjectType::file, instance);
  if (instance > BACnetObjectIdentifier::kMaxInstance || !ObjectExists(file)) return false;
  return IsConfigurationFile(file) || TryAllocate([&] { configurationFiles_.push_back(instance); });
}

}  // namespace QVRBACnetStack
