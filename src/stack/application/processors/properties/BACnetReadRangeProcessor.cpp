/*
 * Answers ReadRange with a run of items from a list property. The request is first checked against
 * the device, then an acknowledgement is made for it, filled from the list, cut to what the
 * requester can receive and handed over to the outgoing PDU. Counted requests for record 0 of a
 * log leave this path early with an empty acknowledgement. Each step that fails returns false and
 * ends the request, with the reason kept in the context's error record.
 */
#include "stack/application/processors/properties/BACnetReadRangeProcessor.h"

#include "stack/application/processors/AnswerRoom.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/ListRanges.h"
#include "stack/services/properties/BACnetReadRangeACK.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetReadRangeProcessor>;

// A log counts its positions and sequence numbers from 1.
bool AsksForLogRecordZero(const BACnetReadRangeRequest& request) {
  const ObjectType type = request.GetObjectIdentifier().GetObjectType();
  const bool isLog =
      type == ObjectType::trendLog || type == ObjectType::eventLog || type == ObjectType::trendLogMultiple;
  // Only these two range types take their reference from a count that starts at 1. A request by
  // time, or one without a range, can't ask for record 0.
  const bool isCounted =
      request.GetRangeType() == RangeType::byPosition || request.GetRangeType() == RangeType::bySequenceNumber;
  return isLog && request.GetPropertyIdentifier() == PropertyId::logBuffer && isCounted &&
         request.GetReferenceIndex() == 0;
}

}  // namespace

static bool AnswerWithoutItems(const ServiceContext& context, std::unique_ptr<BACnetReadRangeACK> ack,
                               BACnetComplexACKPDU& answer) {
  // An empty result is still a successful answer, so this path fails only when the acknowledgement
  // can't be built or handed over.
  if (!ack->SetEmptyResponse()) {
    return Abort({context.error, Here()}, AbortReason::other,
                 "Failed to build the empty ReadRange-ACK for reference 0");
  }
  return answer.SetServiceAckAndTakeControl(std::move(ack)) ||
         Abort({context.error, Here()}, AbortReason::other, "Failed to set the empty ReadRangeAck in the outgoing PDU");
}

// The items nearest to the reference stay.
static bool FitToRequester(const ServiceContext& context, const BACnetReadRangeRequest& request,
                           BACnetReadRangeACK& ack) {
  // A room of 0 means that no limit applies, and the items are then left as they are.
  const uint32_t room = GetAnswerRoom(context);
  // A negative count ends at the reference, so its last items are the nearest. Reference 100 with
  // count -10 asks for items 91 to 100, and room for six of them keeps 95 to 100. The range type
  // is tested first, because a request without a range has no count to go by.
  const bool backwards = request.GetRangeType() != RangeType::none && request.GetCount() < 0;
  if (room == 0 || ack.TrimItemsToEncodedLength(room, /*keepLast=*/backwards)) return true;
  return Abort({context.error, Here()}, GetNoRoomReason(context),
               "the ReadRange-ACK could not be cut to the %u octets this requester can receive", room);
}

bool BACnetReadRangeProcessor::Process(const ServiceContext& context, const BACnetReadRangeRequest& request,
                                       BACnetComplexACKPDU& answer) {
  const BACnetObjectIdentifier object = request.GetObjectIdentifier();
  const PropertyId property = request.GetPropertyIdentifier();
  const std::optional<uint32_t> arrayIndex = request.GetPropertyArrayIndex();
  // The property has to be a list, or one element of an array of lists. AbortUnlessSet keeps a
  // more exact error that the check has already recorded.
  if (!context.device.ObjectAndPropertyExists(object, property, arrayIndex.has_value(), /*listRequired=*/true,
                                              context.error)) {
    return AbortUnlessSet(context.error, AbortReason::other, "invalid object or property");
  }

  auto ack = TryMake<BACnetReadRangeACK>(object.GetObjectType(), object.GetInstance(), property, arrayIndex);
  if (!ack) return Abort(context.error, AbortReason::other, "Out of memory for the ReadRange-ACK");
  if (AsksForLogRecordZero(request)) return AnswerWithoutItems(context, std::move(ack), answer);

  if (!GetListElementsForReadRange({context.device, context.callbacks, object}, request, context.error, *ack)) {
    return AbortUnlessSet(context.error, AbortReason::other, "failed to fill out the read range ack");
  }
  // Trimming needs the finished items, and has to come before the move below, which gives the
  // acknowledgement away.
  if (!FitToRequester(context, request, *ack)) return false;
  return answer.SetServiceAckAndTakeControl(std::move(ack)) ||
         Abort(context.error, AbortReason::other, "Failed to set the ReadRangeAck in the outgoing PDU");
}

}  // namespace QVRBACnetStack
