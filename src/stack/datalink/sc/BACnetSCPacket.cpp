/*
 * Converts a whole BACnet/SC frame between octets and objects, with the BVLC message held here and
 * the NPDU and APDU in the base class. Decode resets the packet, decodes the message, and gives
 * the remaining octets to the base class only behind an Encapsulated-NPDU; Encode follows the same
 * split. Content that fails behind a sound NPDU can be set aside with its error, to be fetched
 * through TakeUndecodedApdu.
 */
#include "stack/datalink/sc/BACnetSCPacket.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetPacket> BACnetSCPacket::Clone() const {
  auto clone = TryMake<BACnetSCPacket>();
  if (!clone) return Log().Error("Out of memory when cloning BACnetSCPacket");
  clone->CopyMessageFrom(*this);
  return clone;
}

void BACnetSCPacket::Reset() {
  // The base class goes first, so that the SC default for the APDU length is what remains. The
  // choice to keep undecoded content is not reset, because Decode calls this itself and would lose
  // it.
  BACnetPacket::Reset();
  SetMaxApduLength(kDefaultMaxApduLength);
  message_.reset();
  undecoded_ = false;
  heldApdu_.reset();
  contentError_ = {};
}

BACnetSCBVLL* BACnetSCPacket::GetOrCreateBVLL() {
  if (!message_) message_ = TryMake<BACnetSCEncapsulatedNPDU>();
  return message_.get();
}

bool BACnetSCPacket::TakeUndecodedApdu(BACnetStackErrorContainer& error) {
  // The caller's error is left untouched when no PDU is held.
  if (!heldApdu_) return false;
  error = contentError_;
  return InsertAPDUAndTakeOwnership(std::move(heldApdu_));
}

size_t BACnetSCPacket::Decode(Octets input, BACnetStackErrorContainer& error) {
  const ReportingScope scope;
  // Tested before Reset, so empty input leaves the packet as it was, and DecodeMessage can rely on
  // a first octet.
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  Reset();
  size_t length = 0;
  if (!DecodeMessage(input, length, error)) return 0;
  if (message_->GetFunction() == BvlcFunction::encapsulatedNpdu) length = DecodeContent(input, length, error);
  SetValid(length != 0);
  return length;
}

bool BACnetSCPacket::DecodeMessage(Octets input, size_t& length, BACnetStackErrorContainer& error) {
  const BvlcFunction function{input.front()};
  auto message = BACnetSCBVLL::BvllFactory(function);
  // The factory gives null both for an unknown function and for lack of memory; a known function
  // means the latter.
  if (!message && IsKnownFunction(function)) {
    return Abort(error, AbortReason::outOfResources, "Could not create SC BVLL, Out of memory");
  }
  if (!message) {
    return Error(error, ErrorClass::communication, ErrorCode::bvlcFunctionUnknown, "Unknown BVLC function=[%u]",
                 input.front());
  }
  length = message->Decode(input, error);
  if (length == 0) return Log().Error("Unable to decode the SC BVLL");
  // Stored only once decoded, so after a failure the packet has no message.
  message_ = std::move(message);
  return true;
}

size_t BACnetSCPacket::DecodeContent(Octets input, size_t headerLength, BACnetStackErrorContainer& error) {
  const size_t contentLength = BACnetPacket::Decode(input.subspan(headerLength), error);
  const size_t apduOffset = headerLength + GetApduOffset();
  // The base class counts from the NPDU, this packet from the start of the frame. A 10-octet
  // header and an offset of 2 give 12, which stands in a 20-octet frame but becomes 0 in one of
  // 12, where no APDU octets follow.
  SetApduOffset(GetApduOffset() != 0 && apduOffset < input.size() ? apduOffset : 0);
  if (contentLength != 0) return headerLength + contentLength;

  if (!keepUndecodedContent_ || !GetNPDU().IsValid()) return Log().Error("Unable to decode the rest of the packet");
  undecoded_ = true;
  heldApdu_ = ReleaseAPDU();
  // The error is saved before it is cleared. Returning the full input size then makes Decode mark
  // the packet valid.
  contentError_ = error;
  error.Clear();
  return input.size();
}

size_t BACnetSCPacket::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!message_) return Log().Error("BACnetSCBvll does not exist");
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid object");
  const size_t messageLength = message_->Encode(output, error);
  if (messageLength == 0) return Log().Error("Error occurred while encoding the SC BVLL");
  if (message_->GetFunction() != BvlcFunction::encapsulatedNpdu) return messageLength;

  // The content is written right behind the message. If it fails, the result is 0 and not the
  // message's length.
  const size_t contentLength = BACnetPacket::Encode(output.subspan(messageLength), error);
  if (contentLength == 0) return Log().Error("Unable to encode the rest of the packet");
  return messageLength + contentLength;
}

bool BACnetSCPacket::GetElements(RenderElementList& elements) const {
  if (!message_) return false;
  // A tree that memory cut short keeps what it has.
  const size_t before = elements.size();
  TryAllocate([&] {
    if (elements.AddElement(*message_, "")) BACnetPacket::GetElements(elements);
  });
  return elements.size() > before;
}

}  // namespace QVRBACnetStack
