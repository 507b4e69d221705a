#pragma once

#include <initializer_list>
#include <stdexcept>

#include "stack/encoding/ObjectType.h"
#include "stack/profile/BACnetPropertyProfile.h"
#include "stack/profile/PropertyDictionary.h"

namespace QVRBACnetStack {

// The properties of one object type. It is put together at compile time, where a mistake in a row stops the build.
class ObjectProfile {
 public:
  // A property, with its type where the dictionary has none because it depends on the object type.
  struct Row {
    constexpr Row(PropertyId id) : property(id), type(kPropertyDictionary[id]) {}
    constexpr Row(PropertyId id, PropertyType ownType) : property(id), type(ownType) {}

    PropertyId property;
    PropertyType type;
  };

  // The profile of a standard object type, else null.
  static const ObjectProfile* Of(ObjectType type);

  // Starts with the properties that every object type has.
  constexpr ObjectProfile() {
    using enum PropertyId;
    Required({objectIdentifier, objectName, objectType, propertyList});
    Optional({description, profileName, profileLocation, tags, auditLevel, auditableOperations});
  }

  // Adds properties, or restates those that were added before.
  constexpr ObjectProfile& Required(std::initializer_list<Row> rows) { return Add(rows, true); }
  constexpr ObjectProfile& Optional(std::initializer_list<Row> rows) { return Add(rows, false); }

  constexpr ObjectProfile& Writable(std::initializer_list<PropertyId> properties) {
    for (const PropertyId property : properties) {
      if (!Has(property)) throw std::logic_error("the object type lacks this property");
      profiles_[property].SetWritable(true);
    }
    return *this;
  }

  // The properties of an object that can send event notifications.
  constexpr ObjectProfile& EventReporting() {
    using enum PropertyId;
    return Optional({notificationClass, eventEnable, ackedTransitions, notifyType, eventTimeStamps, eventMessageTexts,
                     eventMessageTextsConfig, eventDetectionEnable});
  }

  // The same for an object that exists to send them.
  constexpr ObjectProfile& RequiredEventReporting() {
    using enum PropertyId;
    return EventReporting().Required(
        {notificationClass, eventEnable, ackedTransitions, notifyType, eventTimeStamps, eventDetectionEnable});
  }

  // The properties of an object that also runs an event algorithm with a time delay.
  constexpr ObjectProfile& IntrinsicReporting() {
    using enum PropertyId;
    return EventReporting().Optional({timeDelay, timeDelayNormal, eventAlgorithmInhibit, eventAlgorithmInhibitRef});
  }

  // The properties of an object whose Present_Value, added before, may be commanded by priority (clause 19.2).
  constexpr ObjectProfile& Commandable() {
    using enum PropertyId;
    return Optional({priorityArray, RelinquishDefault(), currentCommandPriority, valueSource, valueSourceArray,
                     lastCommandTime, commandTimeArray})
        .AuditedByPriority();
  }

  // The same for an output, which is always commanded so.
  constexpr ObjectProfile& AlwaysCommandable() {
    using enum PropertyId;
    return Commandable().Required({priorityArray, RelinquishDefault(), currentCommandPriority});
  }

  // An object that is written with a priority can choose the priorities at which writes are audited.
  constexpr ObjectProfile& AuditedByPriority() {
    return Optional({{PropertyId::auditPriorityFilter, Datatype::optionalPriorityFilter}});
  }

  constexpr bool Has(PropertyId property) const {
    return profiles_.Covers(property) && profiles_[property].datatype != Datatype::null;
  }

  constexpr const PropertyTable<BACnetPropertyProfile>& Profiles() const { return profiles_; }

 private:
  constexpr ObjectProfile& Add(std::initializer_list<Row> rows, bool required) {
    for (const auto& [property, type] : rows) {
      if (type.datatype == Datatype::null) throw std::logic_error("the row must state the property's type");
      profiles_[property].Set(required, /*writable=*/false, type.datatype, type.isArray, type.isList,
                              /*subscribable=*/false);
    }
    return *this;
  }

  constexpr Row RelinquishDefault() const {
    return {PropertyId::relinquishDefault, profiles_[PropertyId::presentValue].datatype};
  }

  PropertyTable<BACnetPropertyProfile> profiles_;
};

}  // namespace QVRBACnetStack
