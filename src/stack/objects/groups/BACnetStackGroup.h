#pragma once

#include <vector>

#include "stack/objects/ObjectState.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"

namespace QVRBACnetStack {

// A Group (clause 12.14): a list of properties of the device's objects, which its Present_Value reads all at once.
class BACnetStackGroup final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::group;

  // No member may be such a property, or reading a Group might never end.
  static bool IsGroupPresentValueReference(ObjectType type, PropertyId property);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  PropertyResult RemoveListElements(const ObjectContext& context, const PropertyWrite& elements) override;

 private:
  PropertyResult BuildPresentValue(const ObjectContext& context, const PropertyRead& read) const;

  std::vector<BACnetReadAccessSpecification> members_;
};

}  // namespace QVRBACnetStack
