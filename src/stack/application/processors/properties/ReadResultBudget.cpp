/*
 * Keeps count of the octets that a ReadPropertyMultiple answer takes and aborts once they exceed
 * what can be sent. The constructor sets the limit from the requester's APDU length and the
 * device's ability to send segments. While an object is being read, CheckGrowing adds the length
 * of its new results; when it has been encoded, CheckEncoded replaces the running sum by the real
 * total and makes ready for the next object.
 */
#include "stack/application/processors/properties/ReadResultBudget.h"

#include <algorithm>

#include "stack/application/processors/properties/BACnetReadPropertyMultipleProcessor.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/transaction/Responder.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetReadPropertyMultipleProcessor>;

constexpr size_t kAckHeaderLength = BACnetComplexACKPDU::kUnsegmentedHeaderLength;
constexpr size_t kSegmentHeaderLength = kAckHeaderLength + BACnetComplexACKPDU::kSegmentFieldsLength;
// The object identifier, and the two tags around its results.
constexpr size_t kObjectOverhead = 7;
constexpr size_t kFirstTrialLength = 512;

// The smallest room is 1 and not 0, because a limit of 0 would turn the checks off.
size_t RoomAfter(size_t headerLength, size_t apduLength) {
  return apduLength > headerLength ? apduLength - headerLength : 1;
}

}  // namespace

ReadResultBudget::ReadResultBudget(const ServiceContext& context, uint16_t maxApduLengthAccepted)
    : error_(context.error), maxApduLengthAccepted_(maxApduLengthAccepted) {
  if (Responder(context.device, context.link).CanTransmitSegments()) {
    const size_t segments = context.device.GetMaxSegmentsToTransmit();
    // Each segment repeats the header, so 4 segments of 480 octets give 4 times what 480 leaves
    // after it. The buffer size caps the product, and 0 segments give a limit of 0, which means
    // none.
    limit_ = std::min(segments * RoomAfter(kSegmentHeaderLength, maxApduLengthAccepted), kMaxBufferLength);
  } else {
    limit_ = RoomAfter(kAckHeaderLength, maxApduLengthAccepted);
    tooLarge_ = AbortReason::segmentationNotSupported;
  }
}

bool ReadResultBudget::CheckEncoded(size_t encodedLength) {
  // The total is set and not added to, as it already includes the object that CheckGrowing
  // measured piece by piece.
  used_ = encodedLength;
  measuredResults_.reset();
  return limit_ == 0 || used_ <= limit_ || RefuseAsTooLarge();
}

bool ReadResultBudget::CheckGrowing(const BACnetReadAccessResult& object) {
  if (limit_ == 0) return true;
  if (!measuredResults_) {
    used_ += kObjectOverhead;
    measuredResults_ = 0;
  }
  // Also keeps the subtraction in the loop from wrapping below zero.
  if (used_ > limit_) return RefuseAsTooLarge();

  while (const BACnetReadResult* result = object.GetResults().GetObjectAt(*measuredResults_)) {
    size_t length = 0;
    const Fit fit = EncodedLengthWithin(*result, limit_ - used_, length);
    if (fit == Fit::tooLong) return RefuseAsTooLarge();
    // The result isn't counted as measured, so a later call tries it again.
    if (fit == Fit::notEncodable) break;  // encoding the object will say so
    used_ += length;
    ++*measuredResults_;
  }
  return true;
}

ReadResultBudget::Fit ReadResultBudget::EncodedLengthWithin(const BACnetReadResult& result, size_t limit,
                                                            size_t& length) {
  if (limit == 0) return Fit::tooLong;
  // The scratch buffer keeps its size between results, and the first trial starts from that. From
  // 512 with a limit of 1400, the trials are 512, 1024 and 1400.
  for (size_t trial = scratch_.empty() ? kFirstTrialLength : scratch_.size();; trial *= 2) {
    trial = std::min(trial, limit);
    if (!TryAllocate([&] { scratch_.resize(trial); })) return Fit::notEncodable;
    // A trial room that is too short is no error, and any other failure is written when the object is encoded.
    BACnetStackErrorContainer error;
    {
      // Holds back log lines for this one encoding. Its name hides the trial size only inside this
      // block.
      const UnwrittenLogLines trial;
      length = result.Encode(scratch_, error);
    }
    if (length != 0 && !error.IsSet()) return Fit::fits;
    // This abort is how an encoder says that it ran out of room.
    if (!error.IsAbort(AbortReason::segmentationNotSupported)) return Fit::notEncodable;
    // The whole limit was tried and was still too short. Below it, the next round doubles the
    // room.
    if (trial == limit) return Fit::tooLong;
  }
}

bool ReadResultBudget::RefuseAsTooLarge() const {
  return Abort({error_, Here()}, tooLarge_,
               "response is larger than this device can send (%u service-ACK octets at maxApduLengthAccepted %u)",
               static_cast<unsigned>(limit_), maxApduLengthAccepted_);
}

}  // namespace QVRBACnetStack
