/*
 * Decides which properties an object has, what shape they take, and whether they can be written or
 * subscribed to. The answers are layered: settings for the whole object type, settings for the
 * single object, and the standard profile table, with the device address proxy flag overriding the
 * first two for its own few properties. The setters change the type or object settings, and the
 * queries and property lists read them back on each call, so a change shows at once. Values kept
 * in stack memory are held apart from those settings, in their own store.
 */
#include <algorithm>
#include <span>

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/Allocation.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/profile/BACnetDBPropertyProfile.h"

namespace QVRBACnetStack {
namespace {

// They exist while the device address proxy is on, whatever the settings say.
std::span<const PropertyId> GetProxyProperties(ObjectType type) {
  static constexpr PropertyId kOfDevice[] = {PropertyId::deviceAddressProxyTable, PropertyId::maxProxiedIAmsPerSecond};
  static constexpr PropertyId kOfPort[] = {PropertyId::deviceAddressProxyEnable, PropertyId::deviceAddressProxyTimeout};
  if (type == ObjectType::device) return kOfDevice;
  if (type == ObjectType::networkPort) return kOfPort;
  // For other types the span is empty, so callers can search, insert or loop over it without a
  // special case.
  return {};
}

// A property with no row in the standard table counts as not required, so the answer is false and
// not an error.
bool IsRequiredByDefault(ObjectType type, PropertyId property) {
  BACnetPropertyProfile row;
  return BACnetDBPropertyProfile::GetPropertyProfile(type, property, row) && row.IsRequired();
}

// Logs the reason for a refusal through the given site. The null test has to come first, since the
// second test calls into the value.
bool CheckValueToStore(const BACnetAbstractSyntaxType* value, const LogSite& site = {}) {
  if (!value) return site.Error("Value does not exist");
  if (!value->IsValid()) return site.Error("Value does not valid");
  return true;
}

unsigned TypeNumber(BACnetObjectIdentifier object) { return static_cast<unsigned>(object.GetObjectType()); }

}  // namespace

// Null means that nothing was set for this one object. It does not mean that the object is
// missing; ObjectExists answers that.
const BACnetDBObject* BACnetDBDevice::GetDBObject(BACnetObjectIdentifier object) const {
  const auto entry = objectSettings_.find(object);
  return entry == objectSettings_.end() ? nullptr : &entry->second;
}

// Settings come into being with the first change to an object. An entry already there is kept as
// it is, because try_emplace does not overwrite. The result is null both when the object does not
// exist and when memory runs out, so callers have to test it before use.
BACnetDBObject* BACnetDBDevice::GetOrCreateDBObject(BACnetObjectIdentifier object) {
  BACnetDBObject* settings = nullptr;
  if (ObjectExists(object)) TryAllocate([&] { settings = &objectSettings_.try_emplace(object).first->second; });
  return settings;
}

const BACnetStackObjectSetting* BACnetDBDevice::FindTypeSetting(ObjectType type) const {
  const auto entry = typeSettings_.find(type);
  return entry == typeSettings_.end() ? nullptr : &entry->second;
}

// The lookup of FindTypeSetting for callers that want to change the setting. It logs a type
// without one and yields null, where the other stays silent because a missing setting is normal
// for a query.
BACnetStackObjectSetting* BACnetDBDevice::GetObjectTypeSetting(ObjectType type) {
  const auto entry = typeSettings_.find(type);
  if (entry != typeSettings_.end()) return &entry->second;
  return Log().Error("settings for object type=[%u] does not exist", static_cast<unsigned>(type));
}

// The pointer leads into the type's own setting, so it must not be kept across a change to that
// setting.
const BACnetPropertyProfile* BACnetDBDevice::FindTypeProfile(ObjectType type, PropertyId property) const {
  const BACnetStackObjectSetting* setting = FindTypeSetting(type);
  return setting ? setting->FindProfile(property) : nullptr;
}

bool BACnetDBDevice::IsPropertyEnabled(BACnetObjectIdentifier object, PropertyId property) const {
  const ObjectType type = object.GetObjectType();
  // The proxy flag is decisive here: with the proxy off, deviceAddressProxyTable on a Device
  // counts as absent even if a setting enabled it. The other properties need just one of the three
  // sources to name them. Whether the object exists is not tested.
  if (std::ranges::count(GetProxyProperties(type), property) > 0) return deviceAddressProxyEnabled_;
  const BACnetDBObject* settings = GetDBObject(object);
  return FindTypeProfile(type, property) || (settings && settings->HasProperty(property)) ||
         IsRequiredByDefault(type, property);
}

// Finds the profile in the order type, object, standard table, and copies the first one found. The
// proxy flag plays no part, so a profile can be found for a property that IsPropertyEnabled
// denies; callers that care ask that first.
bool BACnetDBDevice::GetPropertyDescriptor(BACnetObjectIdentifier object, PropertyId property,
                                           BACnetPropertyProfile& profile) const {
  const BACnetPropertyProfile* held = FindTypeProfile(object.GetObjectType(), property);
  // The object's own profile counts only when the type holds none for this property.
  if (const BACnetDBObject* settings = GetDBObject(object); !held && settings) held = settings->FindProfile(property);
  if (!held) return BACnetDBPropertyProfile::GetPropertyProfile(object.GetObjectType(), property, profile);
  profile = *held;
  return true;
}

// False stands both for a property that is not an array and for one without a profile; just the
// second case is logged.
bool BACnetDBDevice::IsPropertyAnArray(BACnetObjectIdentifier object, PropertyId property) const {
  BACnetPropertyProfile profile;
  if (!GetPropertyDescriptor(object, property, profile)) return Log().Error("could not get the property profile");
  return profile.IsArray();
}

bool BACnetDBDevice::IsPropertySubscribable(BACnetObjectIdentifier object, PropertyId property) const {
  // Here alone the object's setting comes before the type's.
  if (const BACnetDBObject* settings = GetDBObject(object)) {
    // The optional keeps "not set" apart from "set to false". A type that makes presentValue
    // subscribable and an object that sets it to false gives false; an object that sets nothing
    // falls through to the type and gives true.
    if (const std::optional<bool> subscribable = settings->GetPropertySubscribable(property)) return *subscribable;
  }
  const BACnetPropertyProfile* ofType = FindTypeProfile(object.GetObjectType(), property);
  return ofType && ofType->IsSubscribable();
}

// One subscribable property on either level is enough. An object that turns a property off does
// not cancel the type's answer here, so ask IsPropertySubscribable about a particular property.
bool BACnetDBDevice::IsObjectSubscribable(BACnetObjectIdentifier object) const {
  const BACnetStackObjectSetting* ofType = FindTypeSetting(object.GetObjectType());
  const BACnetDBObject* ofObject = GetDBObject(object);
  return (ofType && ofType->HasSubscribableProperty()) || (ofObject && ofObject->HasSubscribableProperty());
}

// The order of the tests fixes which error the peer gets, because the first failure fills the
// container and ends the call. An indexed read of a missing object reports unknownObject, not
// propertyIsNotAnArray. The later tests also lean on the earlier ones: the profile is looked up
// after the property is known to be enabled.
bool BACnetDBDevice::ObjectAndPropertyExists(BACnetObjectIdentifier object, PropertyId property, bool hasArrayIndex,
                                             bool listRequired, BACnetStackErrorContainer& error) const {
  if (!ObjectExists(object)) return Error(error, ErrorClass::object, ErrorCode::unknownObject, "object does not exist");
  if (!IsPropertyEnabled(object, property)) {
    return Error(error, ErrorClass::property, ErrorCode::unknownProperty, "property does not exist");
  }
  BACnetPropertyProfile profile;
  // A proxy property is enabled by the flag alone, so unless a setting holds it, its profile has
  // to come from the standard table.
  if (!GetPropertyDescriptor(object, property, profile)) {
    return Abort(error, AbortReason::other, "PANIC - should not be possible to error here");
  }
  if (hasArrayIndex && !profile.IsArray()) {
    return Error(error, ErrorClass::property, ErrorCode::propertyIsNotAnArray, "property is not an array");
  }
  if (listRequired && !profile.IsList()) {
    return Error(error, ErrorClass::services, ErrorCode::propertyIsNotAList, "property is not a list");
  }
  return true;
}

// A disable can return false after the object's own setting was already changed. That happens when
// the whole type still enables the property, so it stays visible on the object.
bool BACnetDBDevice::SetPropertyEnabled(BACnetObjectIdentifier object, PropertyId property, bool enable) {
  BACnetDBObject* settings = GetOrCreateDBObject(object);
  if (!settings || !settings->SetPropertyEnabled(object.GetObjectType(), property, enable)) return false;
  return enable || IsPerInstanceDisableEffective(object, property);
}

// Looks for the property at type level, which an object's setting cannot take away, and logs the
// call that can.
bool BACnetDBDevice::IsPerInstanceDisableEffective(BACnetObjectIdentifier object, PropertyId property) const {
  if (!FindTypeProfile(object.GetObjectType(), property)) return true;
  return Log().Error(
      "property=[%u] on objectType=[%u] objectInstance=[%u] stays enabled - it is enabled for the whole object type; "
      "call SetPropertyByObjectTypeEnabled(..., false) to remove it",
      static_cast<unsigned>(property), TypeNumber(object), object.GetInstance());
}

bool BACnetDBDevice::SetPropertyWritable(BACnetObjectIdentifier object, PropertyId property, bool writable) {
  // Comes before the enabled test, which does not look at existence and would otherwise log advice
  // about an object that is not there.
  if (!ObjectExists(object)) return false;
  if (!IsPropertyEnabled(object, property)) {
    return Log().Error(
        "property=[%u] on objectType=[%u] objectInstance=[%u] must be enabled before it can be made writable - call "
        "SetPropertyEnabled (or SetPropertyByObjectTypeEnabled) first",
        static_cast<unsigned>(property), TypeNumber(object), object.GetInstance());
  }
  const ObjectType type = object.GetObjectType();
  BACnetDBObject* settings = GetOrCreateDBObject(object);
  // The type's profile is handed along as well. It is null when the property is enabled by the
  // object's own setting or by the standard table and not by the type.
  return settings && settings->SetPropertyWritable(type, property, writable, FindTypeProfile(type, property));
}

bool BACnetDBDevice::SetPropertySubscribable(BACnetObjectIdentifier object, PropertyId property, bool subscribable) {
  if (!IsPropertyEnabled(object, property)) return false;
  // This is also the existence test: for an unknown object the settings are null and the call
  // returns false.
  BACnetDBObject* settings = GetOrCreateDBObject(object);
  return settings && settings->SetPropertySubscribable(object.GetObjectType(), property, subscribable);
}

// Changes a type setting that is already there and never creates one; a type without one gives
// false.
bool BACnetDBDevice::SetPropertyByObjectTypeEnabled(ObjectType type, PropertyId property, bool enable) {
  const auto entry = typeSettings_.find(type);
  return entry != typeSettings_.end() && entry->second.SetPropertyByObjectTypeEnabled(type, property, enable);
}

bool BACnetDBDevice::SetPropertyByObjectTypeWritable(ObjectType type, PropertyId property, bool writable) {
  const auto entry = typeSettings_.find(type);
  if (entry == typeSettings_.end()) return false;
  BACnetStackObjectSetting& setting = entry->second;
  // Unlike the object scope, this test leaves out settings of single objects: a property enabled
  // on one instance cannot be made writable for the whole type.
  if (!setting.HasProperty(property) && !IsRequiredByDefault(type, property)) {
    return Log().Error(
        "property=[%u] on objectType=[%u] must be enabled (SetPropertyByObjectTypeEnabled) before it can be made "
        "writable at the objectType scope",
        static_cast<unsigned>(property), static_cast<unsigned>(type));
  }
  // A property that is required by default may have no entry in the type's setting yet. Enabling
  // it first gives the type its own entry, which the writable flag below then applies to.
  if (!setting.SetPropertyByObjectTypeEnabled(type, property, true)) {
    return Log().Error(
        "property=[%u] on objectType=[%u] is required-by-default but failed to enable it at the objectType scope",
        static_cast<unsigned>(property), static_cast<unsigned>(type));
  }
  return setting.SetPropertyByObjectTypeWritable(type, property, writable);
}

// Each gathers apart and splices in whole what it found, so that memory running out adds nothing to the set.
bool BACnetDBDevice::GetRequiredProperties(BACnetObjectIdentifier object, PropertySet& properties) const {
  PropertySet found;
  const auto* ofType = FindTypeSetting(object.GetObjectType());
  const auto* ofObject = GetDBObject(object);
  // A missing setting is skipped, while one that fails ends the gathering before the caller's set
  // is touched. A property named by several sources ends up in the set once.
  if ((ofType && !ofType->GetRequiredProperties(found)) || (ofObject && !ofObject->GetRequiredProperties(found)) ||
      !BACnetDBPropertyProfile::GetListOfRequiredProperties(object.GetObjectType(), found)) {
    return false;
  }
  properties.merge(found);
  return true;
}

bool BACnetDBDevice::GetOptionalProperties(BACnetObjectIdentifier object, PropertySet& properties) const {
  PropertySet found;
  const auto* ofType = FindTypeSetting(object.GetObjectType());
  const auto* ofObject = GetDBObject(object);
  if ((ofType && !ofType->GetOptionalProperties(found)) || (ofObject && !ofObject->GetOptionalProperties(found))) {
    return false;
  }
  const std::span<const PropertyId> proxies = GetProxyProperties(object.GetObjectType());
  // The insertion can run out of memory, so it comes before the merge, while the caller's set is
  // still unchanged.
  if (deviceAddressProxyEnabled_ && !TryAllocate([&] { found.insert(proxies.begin(), proxies.end()); })) return false;
  properties.merge(found);
  // Erases from the caller's set and not just from what was found here, so proxy properties that
  // were gathered earlier go too.
  if (!deviceAddressProxyEnabled_) {
    for (const PropertyId property : proxies) properties.erase(property);
  }
  return true;
}

bool BACnetDBDevice::GetProperties(BACnetObjectIdentifier object, PropertySet& properties) const {
  PropertySet found;
  // Required must come before optional. Both fill the same set, and the optional step removes the
  // proxy properties when the proxy is off; in the other order, one that a setting lists as
  // required would come back.
  if (!GetRequiredProperties(object, found) || !GetOptionalProperties(object, found)) return false;
  properties.merge(found);
  return true;
}

// Expands the identifiers all, required and optional into real properties. Any other identifier
// gives false and leaves the set alone.
bool BACnetDBDevice::GetPropertiesForSpecialIdentifier(BACnetObjectIdentifier object, PropertyId special,
                                                       PropertySet& properties) const {
  PropertySet found;
  switch (special) {
    case PropertyId::all:
      if (!GetProperties(object, found)) return false;
      break;
    case PropertyId::required:
      if (!GetRequiredProperties(object, found)) return false;
      break;
    case PropertyId::optional:
      if (!GetOptionalProperties(object, found)) return false;
      break;
    default:
      return false;
  }
  // Proprietary properties show up under "all" but under neither of the two narrower identifiers.
  if (special != PropertyId::all) std::erase_if(found, [](PropertyId property) { return IsProprietary(property); });
  // The property list itself is added for "all" and "required"; it has no place among the optional
  // ones.
  if (special != PropertyId::optional && !TryAllocate([&] { found.insert(PropertyId::propertyList); })) return false;
  properties.merge(found);
  return true;
}

PropertyResult BACnetDBDevice::BuildPropertyList(BACnetObjectIdentifier object, const PropertyRead& read) const {
  if (!ObjectExists(object)) {
    return Abort(read.error, AbortReason::other,
                 "PANIC - the object doesn't exist, but if this function is called, the object should already exist");
  }
  PropertySet properties;
  if (!GetProperties(object, properties)) {
    return Abort(read.error, AbortReason::other,
                 "failed to get the property list for objectType=[%u], objectInstance=[%u]", TypeNumber(object),
                 object.GetInstance());
  }
  // The list leaves out the four that every object has.
  for (const PropertyId property :
       {PropertyId::objectName, PropertyId::objectType, PropertyId::objectIdentifier, PropertyId::propertyList}) {
    // An object with objectIdentifier, objectName, objectType, presentValue and propertyList thus
    // yields a list with presentValue alone. Erasing a property that is not in the set does
    // nothing.
    properties.erase(property);
  }
  return BACnetStackObjectHelpers::GetArrayPropertyAs<BACnetPrimitiveENUM>(read, properties);
}

// Stores a value whether or not one was there before. When the check refuses it, nothing has been
// moved yet, so the caller still owns the value.
bool BACnetDBDevice::AddValueToStoreInDB(BACnetObjectIdentifier object, PropertyId property,
                                         std::unique_ptr<BACnetAbstractSyntaxType>&& value) {
  if (!CheckValueToStore(value.get())) return false;
  if (storedValues_.SetValueAndTakeControl(object, property, std::move(value))) return true;
  return Log().Error("failed to store property=[%u] of object type=[%u] instance=[%u]", static_cast<unsigned>(property),
                     TypeNumber(object), object.GetInstance());
}

// Replaces a stored value but never adds the first one; that takes AddValueToStoreInDB. The object
// is tested apart from the property so that the log tells which of them is missing.
bool BACnetDBDevice::SetStoredDBValue(BACnetObjectIdentifier object, PropertyId property,
                                      std::unique_ptr<BACnetAbstractSyntaxType>&& value) {
  if (!CheckValueToStore(value.get())) return false;
  if (!storedValues_.HasObject(object)) return Log().Error("Object does not have values stored in the stack memory");
  if (!storedValues_.GetValue(object, property)) {
    return Log().Error("Object does not have a value for property=[%u] in the stack memory",
                       static_cast<unsigned>(property));
  }
  return AddValueToStoreInDB(object, property, std::move(value));
}

}  // namespace QVRBACnetStack
