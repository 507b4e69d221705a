#pragma once

#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

class DeviceTick;

// What the stack itself keeps for one object, and the one interface by which an object type plugs into a device.
//
// A state class names its type in `static constexpr ObjectType kObjectType`, has a row in ObjectStateTable.h, and
// overrides what it needs. A device owns the state from AddObjectWithState until the object is deleted.
class ObjectState {
 public:
  ObjectState() = default;
  virtual ~ObjectState() = default;

  // The object exists and has the property. Whatever is declined goes on to the host, then to the stored values.
  virtual PropertyResult ReadGenerated(const ObjectContext&, const PropertyRead&) { return PropertyResult::declined; }
  virtual PropertyResult WriteGenerated(const ObjectContext&, const PropertyWrite&) { return PropertyResult::declined; }
  virtual PropertyResult RemoveListElements(const ObjectContext&, const PropertyWrite&) {
    return PropertyResult::declined;
  }

  // Once in each tick, if the type's row asks for it. FinishTick follows when every state of the type has ticked.
  virtual void Tick(const ObjectContext&, DeviceTick&) {}
  virtual void FinishTick(const ObjectContext&, DeviceTick&) {}

  // The object is gone, and the device no longer lists this state: give back what it holds there, such as address
  // bindings. Not called when the whole device is destroyed.
  virtual void OnDeleted(BACnetDBDevice&, BACnetObjectIdentifier /*object*/) {}
  // Some object of the device other than its Device object, perhaps this one, has a new identifier.
  virtual void OnObjectRenumbered(BACnetDBDevice&, BACnetObjectIdentifier /*from*/, BACnetObjectIdentifier /*to*/) {}
  // The device has a new instance: references that name the old one must follow.
  virtual void OnDeviceRenumbered(BACnetDBDevice&, uint32_t /*oldInstance*/, uint32_t /*newInstance*/) {}

 protected:
  ObjectState(const ObjectState&) = default;
  ObjectState& operator=(const ObjectState&) = default;
};

}  // namespace QVRBACnetStack
