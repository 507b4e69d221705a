/*
 * Keeps the enabled properties of an object, or of an object type, as a map from property to
 * profile: a property is enabled when it has an entry. The setters add entries through Enable,
 * which admits only properties that the profile table lists for the object type, and then change
 * the entry in place.
 */
#include "stack/database/PropertySettings.h"

#include <algorithm>

#include "stack/encoding/Allocation.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/profile/BACnetDBPropertyProfile.h"

namespace QVRBACnetStack {

const BACnetPropertyProfile* PropertySettings::FindProfile(PropertyId property) const {
  const auto entry = properties_.find(property);
  return entry == properties_.end() ? nullptr : &entry->second;
}

// Empty means that the property is not enabled, which differs from false for one that is enabled
// but not subscribable.
std::optional<bool> PropertySettings::GetPropertySubscribable(PropertyId property) const {
  const BACnetPropertyProfile* profile = FindProfile(property);
  return profile ? std::optional(profile->IsSubscribable()) : std::nullopt;
}

bool PropertySettings::HasSubscribableProperty() const {
  return std::ranges::any_of(properties_, [](const auto& entry) { return entry.second.IsSubscribable(); });
}

bool PropertySettings::Collect(bool required, std::set<PropertyId>& properties) const {
  // Gathered apart and spliced in whole, so that memory running out half-way adds nothing.
  std::set<PropertyId> found;
  const bool isWhole = TryAllocate([&] {
    for (const auto& [property, profile] : properties_) {
      if (profile.IsRequired() == required) found.insert(property);
    }
  });
  // merge moves the nodes over without allocating, so it cannot run out of memory. Properties that
  // the caller's set already holds stay as they are.
  if (isWhole) properties.merge(found);
  return isWhole;
}

// Returns the entry of the property, making it if needed. The table must know the property even
// when start is given, since start replaces only the initial values. Null means an unlisted
// property or no memory.
BACnetPropertyProfile* PropertySettings::Enable(ObjectType type, PropertyId property,
                                                const BACnetPropertyProfile* start) {
  BACnetPropertyProfile row;
  if (!BACnetDBPropertyProfile::GetPropertyProfile(type, property, row)) return nullptr;
  BACnetPropertyProfile* entry = nullptr;
  // try_emplace leaves an existing entry untouched, so enabling a property twice does not reset
  // its writable or subscribable setting.
  TryAllocate([&] { entry = &properties_.try_emplace(property, start ? *start : row).first->second; });
  return entry;
}

bool PropertySettings::SetEnabled(ObjectType type, PropertyId property, bool enable) {
  if (enable) return Enable(type, property) != nullptr;
  // The entry goes with its settings, and enabling the property again begins from the table's row.
  // Erasing an absent property is no failure.
  properties_.erase(property);
  return true;
}

bool BACnetDBObject::SetPropertyWritable(ObjectType type, PropertyId property, bool writable,
                                         const BACnetPropertyProfile* start) {
  // Enables the property as a side effect, even when writable is false. The start profile counts
  // only if the property had no entry yet.
  BACnetPropertyProfile* profile = Enable(type, property, start);
  if (!profile) return Log().Error("Failed to enable the property=[%u]", static_cast<unsigned>(property));
  profile->SetWritable(writable);
  return true;
}

bool BACnetDBObject::SetPropertySubscribable(ObjectType type, PropertyId property, bool subscribable) {
  BACnetPropertyProfile* profile = Enable(type, property);
  if (profile) profile->SetSubscribable(subscribable);
  return profile != nullptr;
}

bool BACnetStackObjectSetting::SetPropertyByObjectTypeWritable(ObjectType type, PropertyId property, bool writable) {
  // Unlike the setter for a single object, this one does not enable the property on the way, so a
  // missing entry is refused.
  if (!HasProperty(property)) {
    return Log().Error(
        "property=[%u] on objectType=[%u] must be enabled before it can be made writable - call "
        "SetPropertyByObjectTypeEnabled first",
        static_cast<unsigned>(property), static_cast<unsigned>(type));
  }
  Enable(type, property)->SetWritable(writable);
  return true;
}

}  // namespace QVRBACnetStack
