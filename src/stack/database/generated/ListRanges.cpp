#include "stack/database/generated/ListRanges.h"

#include <algorithm>
#include <limits>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/DeviceProperties.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/objects/RangeWindow.h"
#include "stack/objects/StateRoles.h"
#include "stack/services/properties/BACnetReadRangeACK.h"
#include "stack/services/properties/BACnetReadRangeRequest.h"

namespace QVRBACnetStack {
namespace {

bool ReadWholeList(const ObjectContext& context, const PropertyRead& read) {
  // Past the read engine, whose limit on this list's size does not hold for a range of it.
  if (context.object == context.device.GetDeviceIdentifier() && read.property == PropertyId::activeCovSubscriptions) {
    return BuildActiveCOVSubscriptions(context, read).IsServed();
  }
  return BACnetBusinessLogic::GetProperty(context.device, context.callbacks, context.object, read);
}

}  // namespace

static bool GetGenericListElementsForReadRange(const ObjectContext& context, const BACnetReadRangeRequest& request,
                                               BACnetStackErrorContainer& error, BACnetReadRangeACK& ack) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGenericListElementsForReadRange">;
  const RangeType type = request.GetRangeType();
  if (type == RangeType::bySequenceNumber) return Error(error, ErrorClass::property, ErrorCode::listItemNotNumbered);
  if (type == RangeType::byTime) return Error(error, ErrorClass::property, ErrorCode::listItemNotTimestamped);

  BACnetAbstractSyntaxType list;
  const PropertyId property = request.GetPropertyIdentifier();
  if (!ReadWholeList(context, {property, request.GetPropertyArrayIndex(), list, error})) {
    return AbortUnlessSet(
        {error, Here()}, AbortReason::other,
        "failed to read the list for ReadRange: objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
        unsigned(context.object.GetObjectType()), context.GetInstance(), unsigned(property));
  }
  const std::optional<RangeWindow> window =
      type == RangeType::none ? RangeWindow::FromStart(list.GetSize())
                              : RangeWindow::At(request.GetReferenceIndex(), request.GetCount(), list.GetSize());
  if (!window) return ack.SetEmptyResponse();

  const size_t end = window->GetEnd();
  for (size_t position = window->first; position < end; ++position) {
    if (ack.InsertItemDataAndTakeControl(list.GetObjectAt(position)->Clone())) continue;
    return Abort({error, Here()}, AbortReason::outOfResources, "failed to copy list item %u into the ReadRange ACK",
                 unsigned(position + 1));
  }
  const bool hasItems = window->count != 0;
  if (ack.SetResultFlags(hasItems && window->first == 0, hasItems && end == list.GetSize(), window->isCut) &&
      ack.SetItemCount(static_cast<uint32_t>(window->count))) {
    return true;
  }
  return Abort({error, Here()}, AbortReason::other, "failed to set the ReadRange result flags or item count");
}

static bool ReadLogBuffer(const ObjectContext& context, const char* logName, const BACnetReadRangeRequest& request,
                          BACnetStackErrorContainer& error, BACnetReadRangeACK& ack) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetListElementsForReadRange">;
  auto* log = FindRole<LogBufferKeeper>(context.device.FindState(context.object));
  if (!log) return Here().Error("%s does not exist", logName);
  const RangeType type = request.GetRangeType();
  const bool isNumbered = type == RangeType::byPosition || type == RangeType::bySequenceNumber;
  if (isNumbered && request.GetReferenceIndex() > std::numeric_limits<uint32_t>::max()) return ack.SetEmptyResponse();
  return log->HandleReadRangeRequest(context, request, error, ack);
}

bool GetListElementsForReadRange(const ObjectContext& context, const BACnetReadRangeRequest& request,
                                 BACnetStackErrorContainer& error, BACnetReadRangeACK& ack) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetListElementsForReadRange">;
  const PropertyId property = request.GetPropertyIdentifier();
  BACnetStackErrorContainer ignored;
  if (!context.device.ObjectAndPropertyExists(context.object, property, request.GetPropertyArrayIndex().has_value(),
                                              /*listRequired=*/true, ignored)) {
    return Here().Error("object or property are invalid");
  }
  if (property == PropertyId::logBuffer) {
    switch (context.object.GetObjectType()) {
      case ObjectType::trendLog:
        return ReadLogBuffer(context, "trend log", request, error, ack);
      case ObjectType::trendLogMultiple:
        return ReadLogBuffer(context, "trend log multiple", request, error, ack);
      case ObjectType::eventLog:
        return ReadLogBuffer(context, "event log", request, error, ack);
      case ObjectType::auditLog:
        return Error({error, Here()}, ErrorClass::property, ErrorCode::readAccessDenied,
                     "the stack holds no log buffer for this audit log");
      default:
        break;
    }
  }
  return GetGenericListElementsForReadRange(context, request, error, ack);
}

}  // namespace QVRBACnetStack
