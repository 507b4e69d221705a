// Which properties an object has beyond the required ones, and which of them take writes or subscriptions.

#pragma once

#include <map>
#include <optional>
#include <set>

#include "stack/encoding/ObjectType.h"
#include "stack/encoding/PropertyId.h"
#include "stack/profile/BACnetPropertyProfile.h"

namespace QVRBACnetStack {

// The properties enabled in one scope. Each starts as a copy of its row in the constant table.
class PropertySettings {
 public:
  bool HasProperty(PropertyId property) const { return properties_.contains(property); }
  // Null unless the property is enabled in this scope.
  const BACnetPropertyProfile* FindProfile(PropertyId property) const;
  // Nothing unless the property is enabled in this scope.
  std::optional<bool> GetPropertySubscribable(PropertyId property) const;
  bool HasSubscribableProperty() const;

  // Each adds the entries marked, or not marked, required; false, with the set as it was, when memory runs out.
  bool GetRequiredProperties(std::set<PropertyId>& properties) const { return Collect(true, properties); }
  bool GetOptionalProperties(std::set<PropertyId>& properties) const { return Collect(false, properties); }

 protected:
  ~PropertySettings() = default;

  // The entry, made from `start` or else from the table when it is missing. Null when the type has no such property.
  BACnetPropertyProfile* Enable(ObjectType type, PropertyId property, const BACnetPropertyProfile* start = nullptr);
  bool SetEnabled(ObjectType type, PropertyId property, bool enable);

 private:
  bool Collect(bool required, std::set<PropertyId>& properties) const;

  std::map<PropertyId, BACnetPropertyProfile> properties_;
};

// The settings of one object.
class BACnetDBObject final : public PropertySettings {
 public:
  explicit BACnetDBObject(bool deletable = false) : deletable_(deletable) {}

  // A peer may remove the object with DeleteObject.
  bool IsDeletable() const { return deletable_; }

  bool SetPropertyEnabled(ObjectType type, PropertyId property, bool enable) {
    return SetEnabled(type, property, enable);
  }
  // Both enable the property first.
  bool SetPropertyWritable(ObjectType type, PropertyId property, bool writable,
                           const BACnetPropertyProfile* start = nullptr);
  bool SetPropertySubscribable(ObjectType type, PropertyId property, bool subscribable);

 private:
  bool deletable_;
};

// The settings that hold for every object of one type. A device has them for each type of which it ever held an object.
class BACnetStackObjectSetting final : public PropertySettings {
 public:
  // A peer may add objects of the type with CreateObject.
  bool IsCreatable() const { return creatable_; }
  void SetCreatable(bool creatable) { creatable_ = creatable; }

  bool SetPropertyByObjectTypeEnabled(ObjectType type, PropertyId property, bool enable) {
    return SetEnabled(type, property, enable);
  }
  bool SetPropertyByObjectTypeWritable(ObjectType type, PropertyId property, bool writable);

 private:
  bool creatable_ = false;
};

}  // namespace QVRBACnetStack
