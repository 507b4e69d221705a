// Decoding a value by its tags alone.

#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/FieldReader.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// Appends the elements of one nesting level to a container.
class BACnetAbstractSyntaxType::GenericDecoder {
 public:
  GenericDecoder(BACnetAbstractSyntaxType& target, FieldReader& reader, uint8_t depth)
      : target_(target), reader_(reader), depth_(depth) {}

  bool DecodeElements() {
    if (reader_.IsAtEnd()) return Reject(Here(), RejectReason::other, "Invalid parameters");
    while (!reader_.IsAtEnd()) {
      const std::optional<BACnetTag> tag = reader_.PeekTag();
      if (!tag) {
        return RejectUnlessSet(Here(), RejectReason::invalidTag, "%s",
                               reader_.GetUsed() == 0 ? "Error decoding the tag" : "Error decoding the tag ");
      }
      if (tag->IsClosingTag()) break;
      if (target_.GetSize() >= kMaxElementsPerValue) {
        return Abort(Here(), AbortReason::bufferOverflow, "Value element count exceeds MAX_ELEMENTS_PER_VALUE=[%zu]",
                     kMaxElementsPerValue);
      }
      if (!(tag->IsOpeningTag() ? DecodeNested(tag->GetTagNumber()) : DecodePrimitive(*tag))) return false;
    }
    return true;
  }

 private:
  bool DecodeNested(uint8_t tagNumber) {
    constexpr unsigned kMaxDepth = BACnetStackErrorContainer::kMaxNestingDepth;
    if (depth_ >= kMaxDepth) {
      return Reject(Here(), RejectReason::other, "Constructed value nested deeper than [%u] opening tags", kMaxDepth);
    }
    auto nested = TryMake<BACnetAbstractSyntaxType>();
    if (!nested) return Here().site.Error("Out of memory");

    reader_.ReadOpening(tagNumber);
    reader_.Advance(nested->DecodeAtNestingDepth(reader_.GetRest(), reader_.GetError(), depth_ + 1));
    if (!nested->IsValid()) {
      Here().site.Notice("Unable to decode the Primitive");
      if (!reader_.GetError().IsSet()) reader_.GetError().SetReject(RejectReason::invalidTag);
      return false;
    }
    nested->SetContextTagNumber(tagNumber);
    return ReadClosing(tagNumber) && Append(std::move(nested));
  }

  bool ReadClosing(uint8_t tagNumber) {
    const std::optional<BACnetTag> tag = reader_.PeekTag();
    if (!tag) return RejectUnlessSet(Here(), RejectReason::invalidTag, "Error decoding the tag ");
    if (!tag->IsClosingTagWithNumber(tagNumber)) {
      return RejectUnlessSet(Here(), RejectReason::invalidTag, "Expected a closing tag with tagNumber=[%u]", tagNumber);
    }
    return reader_.ReadClosing(tagNumber);
  }

  bool DecodePrimitive(const BACnetTag& tag) {
    std::unique_ptr<BACnetObjectBase> value =
        tag.IsContextSpecific() ? CreateUndecoded() : CreatePrimitive(Datatype{tag.GetTagNumber()});
    if (!value) return false;
    if (!reader_.Advance(value->Decode(reader_.GetRest(), reader_.GetError()))) {
      return Here().site.Error("Unable to decode the Primitive");
    }
    return Append(std::move(value));
  }

  // A context tag does not tell the type of its content.
  std::unique_ptr<BACnetObjectBase> CreateUndecoded() {
    Here().site.Error(
        "PANIC - unknown context when decoding, check callstack to see if we can use DecodeByDatatype instead");
    if (auto value = TryMake<BACnetStackUnknownAPDU>()) return value;
    return Abort(Here(), AbortReason::other, "Out of resource");
  }

  std::unique_ptr<BACnetObjectBase> CreatePrimitive(Datatype datatype) {
    if (auto value = PrimitiveFactory(datatype)) return value;
    if (datatype > Datatype::objectIdentifier)
      return Reject(Here(), RejectReason::invalidTag, "Invalid primitive choice");
    return Abort(Here(), AbortReason::outOfResources, "Invalid primitive choice");
  }

  bool Append(std::unique_ptr<BACnetObjectBase> value) {
    if (target_.InsertObjectAndTakeControl(std::move(value))) return true;
    return AbortOutOfMemory(Here());
  }

  FailureContext Here(LogSite site = {}) const {
    return {reader_.GetError(), site.Named("QVRBACnetStack::BACnetAbstractSyntaxType::DecodeAtNestingDepth")};
  }

  BACnetAbstractSyntaxType& target_;
  FieldReader& reader_;
  uint8_t depth_;
};

size_t BACnetAbstractSyntaxType::Decode(Octets input, BACnetStackErrorContainer& error) {
  return DecodeAtNestingDepth(input, error, error.GetNestingDepth());
}

size_t BACnetAbstractSyntaxType::DecodeAtNestingDepth(Octets input, BACnetStackErrorContainer& error, uint8_t depth) {
  Reset();
  FieldReader reader(input, error);
  if (!GenericDecoder(*this, reader, depth).DecodeElements()) {
    Reset();
    return 0;
  }
  SetValid(true);
  return reader.GetUsed();
}

size_t BACnetAbstractSyntaxType::DecodeProprietaryValue(Octets input, BACnetStackErrorContainer& error,
                                                        uint8_t tagNumber) {
  Reset();
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  FieldReader reader(input, error);
  if (!reader.ReadOpening(tagNumber)) return Log().Error("Error decoding opening tag ");
  if (!reader.Read(*this) || error.IsSet()) {
    Reset();
    return Log().Error("Error decoding the abstract syntax type");
  }
  if (!reader.ReadClosing(tagNumber)) {
    Reset();
    return Log().Error("Error decoding closing tag ");
  }
  return reader.GetUsed();
}

}  // namespace QVRBACnetStack
