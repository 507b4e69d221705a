#pragma once

#include <memory>
#include <optional>

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/PropertyId.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"

namespace QVRBACnetStack {

// What a subscription watches: a property, or one element of it.
struct MonitoredProperty {
  ObjectType GetObjectType() const { return object.GetObjectType(); }
  bool operator==(const MonitoredProperty&) const = default;

  BACnetObjectIdentifier object;
  PropertyId property;
  std::optional<uint32_t> arrayIndex = {};
};

// The property whose changes SubscribeCOV reports (Table 13-1).
PropertyId COVMonitoredPropertyOfObjectType(ObjectType type);

// Null when memory runs out.
std::unique_ptr<BACnetAbstractSyntaxType> CloneValue(const BACnetAbstractSyntaxType& value);

// The value against which the next change is measured, if there is one.
class CovBaseline {
 public:
  bool IsKnown() const { return value_ != nullptr; }
  const BACnetAbstractSyntaxType& Get() const { return *value_; }
  // False while none is known.
  bool DiffersFrom(const BACnetAbstractSyntaxType& value) const { return value_ && !value_->IsEqual(value); }

  // When memory runs out it logs `failure` and keeps the earlier value.
  bool Store(const BACnetAbstractSyntaxType& value, const char* failure, const LogSite& site = {});
  void Clear() { value_.reset(); }

 private:
  std::unique_ptr<BACnetAbstractSyntaxType> value_;
};

// Increments

std::optional<Datatype> GetNumericPresentValueDatatype(ObjectType type);
// The datatype in which an increment is measured; nothing where no increment applies.
std::optional<Datatype> GetCOVIncrementDatatype(const MonitoredProperty& monitored);
// The same for each element of an array that is watched as a whole.
std::optional<Datatype> GetElementCOVIncrementDatatype(const MonitoredProperty& monitored);
bool IsValidCOVIncrement(float increment);

// Whether the values at `position` lie at least the increment apart. Nothing unless both are numbers of that datatype.
std::optional<bool> CompareNumericChange(const BACnetAbstractSyntaxType& stored,
                                         const BACnetAbstractSyntaxType& updated, Datatype datatype, double increment,
                                         size_t position = 0);
// The same for any element; a new length is a change too.
std::optional<bool> HasArrayValueChanged(const BACnetAbstractSyntaxType& stored,
                                         const BACnetAbstractSyntaxType& updated, Datatype datatype, double increment);
// By the increment where there is one and it applies, else by any difference.
bool HasPropertyValueChangedFrom(const MonitoredProperty& monitored, const BACnetAbstractSyntaxType& current,
                                 const BACnetAbstractSyntaxType& updated, const BACnetAbstractSyntaxType* increment);

}  // namespace QVRBACnetStack
