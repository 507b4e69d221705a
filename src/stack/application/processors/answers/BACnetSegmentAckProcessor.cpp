#include "stack/application/processors/answers/BACnetSegmentAckProcessor.h"

#include <algorithm>

#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetSegmentAckProcessor>;
using Key = SentConfirmedRequestKey;

// Sequence numbers wrap; a segment's place in the request does not.
uint8_t SequenceNumberAt(uint32_t place) { return static_cast<uint8_t>(place); }

uint32_t PlaceOf(uint8_t sequenceNumber, const SegmentWindow& window) {
  const uint32_t first = window.segments.empty() ? window.firstSequenceNumber : window.segments.begin()->first;
  return first + static_cast<uint8_t>(sequenceNumber - window.firstSequenceNumber);
}

BACnetStackSentConfirmedRequests& SentRequests(const ServiceContext& context) {
  return context.link.GetDatabase().GetSentConfirmedRequests();
}

void GiveUp(const ServiceContext& context, const Key& key) {
  SentRequests(context).CompleteRequest(key, /*acknowledged=*/false);
  if (!context.callbacks.HookAbort) return;
  context.callbacks.HookAbort(key.invokeId, /*fromServer=*/false, AbortReason::other,
                              context.parameters.GetPeerFields());
}

// The request is looked up for each segment, since sending the one before may have ended it.
std::unique_ptr<BACnetPacket> CreateSegment(const ServiceContext& context, const Key& key, uint32_t place) {
  const SentConfirmedRequestValue* request = SentRequests(context).FindRequest(key);
  if (!request) return nullptr;
  BACnetPacket& whole = *request->segmentedPacket;
  return whole.CreateSegment(place, whole.GetMaxApduLength(), request->proposedWindowSize);
}

}  // namespace

static void SendWindow(const ServiceContext& context, const Key& key, uint32_t first, uint8_t size) {
  SegmentWindow window;
  window.firstSequenceNumber = SequenceNumberAt(first);
  window.size = size;
  for (uint32_t place = first; place < first + size && !window.holdsFinalSegment; ++place) {
    std::unique_ptr<BACnetPacket> segment = CreateSegment(context, key, place);
    if (!segment && place == first) {
      Here().Error(
          "Failed to create the next segment for SEGMENTED_REQUEST(client), invokeId=[%u], sequenceNumber=[%u]",
          key.invokeId, SequenceNumberAt(place));
      return GiveUp(context, key);
    }
    if (!segment) {
      Here().Error("Failed to create segment [%u] of the window for SEGMENTED_REQUEST(client), invokeId=[%u]",
                   SequenceNumberAt(place), key.invokeId);
      break;
    }
    if (!context.link.ProcessOutgoingPacket(&context.device, context.parameters, *segment)) {
      Here().Error("Failed to send the next segment for SEGMENTED_REQUEST(client), invokeId=[%u], sequenceNumber=[%u]",
                   key.invokeId, SequenceNumberAt(place));
      break;
    }
    window.holdsFinalSegment = !segment->GetConfirmedRequestPDU()->IsMoreFollows();
    if (!TryAllocate([&] { window.segments[place] = std::move(segment); })) return GiveUp(context, key);
  }
  if (window.segments.empty()) return;
  SentRequests(context).AdvanceSegmentWindow(key, std::move(window), Instant::Now(context.callbacks));
}

void BACnetSegmentAckProcessor::Process(const ServiceContext& context, const BACnetSegmentACKPDU& ack) {
  if (!ack.IsServer()) return;  // a client's concerns the responding state machine

  BACnetStackSentConfirmedRequests& requests = SentRequests(context);
  const Key key{ack.GetInvokeId(), BACnetStackNetworkKey::SenderOf(context.parameters)};
  const SentConfirmedRequestValue* request = requests.FindRequest(key);
  if (!request || request->state != SentConfirmedRequestValue::State::segmentedRequest) return;

  const SegmentWindow& window = request->window;
  if (!window.Contains(ack.GetSequenceNumber())) {
    requests.RestartSegmentTimer(key, Instant::Now(context.callbacks));  // a duplicate
    return;
  }
  const uint32_t acknowledged = PlaceOf(ack.GetSequenceNumber(), window);
  if (window.holdsFinalSegment && window.segments.upper_bound(acknowledged) == window.segments.end()) {
    requests.FinishSegmentedRequest(key, Instant::Now(context.callbacks));
    return;
  }
  if (!request->segmentedPacket) {
    Log().Error("SEGMENTED_REQUEST(client) transaction has no retained outgoing packet, invokeId=[%u]", key.invokeId);
    return GiveUp(context, key);
  }
  uint8_t size = ack.GetActualWindowSize();
  if (request->proposedWindowSize != 0) size = std::min(size, request->proposedWindowSize);
  SendWindow(context, key, acknowledged + 1, size);
}

}  // namespace QVRBACnetStack
