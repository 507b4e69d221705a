#pragma once

#include "stack/objects/ObjectState.h"
#include "stack/objects/access/AccessValues.h"

namespace QVRBACnetStack {

// An Access User (clause 12.33): its members, the users that it is a member of, and its credentials. A refused write or
// removal changes none of them.
class BACnetStackAccessUser final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::accessUser;

  // It needs no settings, so the device makes it on first use. Null when memory runs out.
  static BACnetStackAccessUser* GetOrCreateAccessUser(const ObjectContext& context);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  PropertyResult RemoveListElements(const ObjectContext& context, const PropertyWrite& elements) override;

 private:
  ObjectReferences& GetList(PropertyId property);

  ObjectReferences members_;
  ObjectReferences memberOf_;
  ObjectReferences credentials_;
};

}  // namespace QVRBACnetStack
