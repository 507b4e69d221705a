#include "stack/database/ReadOwnProperty.h"

#include "stack/database/BACnetDBDevice.h"

namespace QVRBACnetStack {

BACnetAbstractSyntaxType ReadOwnProperty(const ObjectContext& context, PropertyId property) {
  if (!context.IsEnabled(property)) return {};
  const BACnetAbstractSyntaxType* stored = context.device.GetStoredDBValue(context.object, property);
  return stored ? *stored : BACnetAbstractSyntaxType();
}

}  // namespace QVRBACnetStack
