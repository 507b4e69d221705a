/*
 * Runs one of the device's own properties through the ordinary read path and hands back just the
 * value, dropping the error details.
 */
#include "stack/database/ReadOwnProperty.h"

#include "stack/logic/BACnetBusinessLogic.h"

namespace QVRBACnetStack {

BACnetAbstractSyntaxType ReadOwnProperty(const ObjectContext& context, PropertyId property) {
  if (!context.IsEnabled(property)) return {};
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  const PropertyRead read{property, std::nullopt, value, error};
  // Leftovers of a failed read must not pass for an answer.
  if (!BACnetBusinessLogic::GetProperty(context.device, context.callbacks, context.object, read)) value.Reset();
  return value;
}

}  // namespace QVRBACnetStack
