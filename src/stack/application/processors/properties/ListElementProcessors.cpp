/*
 * Adds elements to a list property or removes them from it. Both services take the same request
 * and differ only in the business-logic function that they pass to one shared helper.
 */
#include "stack/application/processors/properties/ListElementProcessors.h"

#include "stack/logic/BACnetBusinessLogic.h"

namespace QVRBACnetStack {
namespace {

// The parameter is a reference to a function with the exact signature of AddListElement, so
// RemoveListElement has to keep the same signature.
bool EditList(decltype(BACnetBusinessLogic::AddListElement)& edit, const ServiceContext& context,
              const BACnetListElementRequest& request) {
  const PropertyWrite elements{request.GetPropertyIdentifier(), request.GetPropertyArrayIndex(),
                               request.GetListOfElements(), context.error};
  if (edit(context.device, context.callbacks, request.GetObjectIdentifier(), elements)) return true;
  // A reason that the edit has recorded stays. Only a silent failure gets the general abort.
  if (!context.error.IsSet()) context.error.SetAbort(AbortReason::other);
  return false;
}

}  // namespace

bool BACnetAddListElementProcessor::Process(const ServiceContext& context, const BACnetListElementRequest& request) {
  return EditList(BACnetBusinessLogic::AddListElement, context, request);
}

bool BACnetRemoveListElementProcessor::Process(const ServiceContext& context, const BACnetListElementRequest& request) {
  return EditList(BACnetBusinessLogic::RemoveListElement, context, request);
}

}  // namespace QVRBACnetStack
