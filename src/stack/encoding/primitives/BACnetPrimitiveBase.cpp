/*
 * Implements the tag handling, validity and error reporting that the primitive value classes build
 * on. Decoding runs through one of the Read helpers, which parse a header into an Element without
 * touching the object, and then through Accept, which takes over the tag and marks the value
 * valid. Encoding runs through WriteHeader or WriteNumber, which write the tag held in the object.
 * The context variants check the tag number first and then call the class's own virtual Decode or
 * Encode. A length of 0 means that nothing was read or written.
 */
#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

#include <algorithm>
#include <array>

#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/NumberText.h"

namespace QVRBACnetStack {
namespace {

// By application tag number.
constexpr std::array kDatatypeLabels = {"Null",   "Boolean",     "UnsignedInteger",       "SignedInteger", "Real",
                                        "Double", "OctetString", "CharacterString",       "BitString",     "Enumerated",
                                        "Date",   "Time",        "BACnetObjectIdentifier"};

Failed RejectOpeningOrClosingTag(const FailureContext& context) {
  return Reject(context, RejectReason::invalidTag,
                "Unextended length/value/type of 6 or 7 is an opening or closing tag, not a length");
}

}  // namespace

BACnetPrimitiveBase::BACnetPrimitiveBase(Datatype datatype) : datatype_(datatype) {
  tag_.SetTagNumber(static_cast<uint8_t>(datatype));
}

size_t BACnetPrimitiveBase::GetMinimumMemoryCount() const { return tag_.GetEncodedLength() + tag_.GetContentLength(); }

void BACnetPrimitiveBase::Reset() {
  BACnetObjectBase::Reset();
  // Clearing the tag also drops its number, so the number has to be restored from datatype_, which
  // stays the same through a reset.
  tag_ = {};
  tag_.SetTagNumber(static_cast<uint8_t>(datatype_));
}

void BACnetPrimitiveBase::SetValid(bool valid) {
  BACnetObjectBase::SetValid(valid);
  // The tag keeps a validity flag of its own, which ExplainTagFailure reads, so the two flags are
  // set together.
  tag_.SetValid(valid);
}

uint16_t BACnetPrimitiveBase::GetContextTagNumber() const {
  return tag_.IsContextSpecific() ? tag_.GetTagNumber() : kNoContextTag;
}

void BACnetPrimitiveBase::SetContextTagNumber(uint16_t tagNumber) {
  if (tagNumber == kNoContextTag) {
    // kNoContextTag turns the value back into an application-tagged one, whose tag number is the
    // datatype again.
    tag_.SetTagNumber(static_cast<uint8_t>(datatype_));
    tag_.SetContextSpecific(false);
    return;
  }
  // Any other number too large for a tag is refused like the reserved one.
  if (!tag_.SetTagNumber(static_cast<uint8_t>(std::min<uint16_t>(tagNumber, BACnetTag::kReservedTagNumber)))) {
    Log().Error("SetContextTagNumber: tag number=[%u] refused; the tag is unchanged", tagNumber);
    return;
  }
  // Reached only once the number has been taken, so a refused number leaves both the number and
  // the kind of tag as they were. The clamp before the cast matters here: 300 narrowed directly to
  // uint8_t would become 44.
  tag_.SetContextSpecific(true);
}

// Looks at the tag first and decodes only if it is the expected one. For an optional field, empty
// input, another tag or a closing tag returns 0 without reporting an error, so a caller has to
// consult the error container to tell an absent field from a failed one. In each of these cases
// the object has already been reset.
size_t BACnetPrimitiveBase::DecodeWithContext(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber,
                                              Presence presence) {
  Reset();
  const bool optional = presence == Presence::optional;
  if (input.empty()) {
    if (optional) return 0;
    return Reject(error, RejectReason::missingRequiredParameter, "Missing required parameter");
  }

  BACnetTag tag;
  if (tag.Decode(input) == 0) return Reject(error, RejectReason::invalidTag, "Could not decode the tag");
  if (!tag.IsContextTagWithNumber(tagNumber)) {
    if (optional) return 0;
    return Reject(error, RejectReason::invalidTag, "Invalid Tag Number");
  }
  // An opening tag with the right number is an error even for an optional field: the field is
  // there, but in constructed form.
  if (tag.IsOpeningTag()) {
    return Reject(error, RejectReason::invalidTag,
                  "Invalid tag, decoded an opening tag with this primitive field's tag number");
  }
  if (tag.IsClosingTag()) {
    // The end of an enclosing field that happens to have the same number.
    if (optional) return 0;
    return Reject(error, RejectReason::invalidTag, "Invalid tag, decoded a closing tag when this is a primitive");
  }

  // Decode gets the whole input, tag included, because it parses the header again for itself. The
  // tag read above serves only for the checks.
  const size_t length = Decode(input, error);
  if (length == 0) return RejectUnlessSet(error, RejectReason::other, "Could not decode the primitive");
  return length;
}

size_t BACnetPrimitiveBase::EncodeWithContext(MutableOctets output, BACnetStackErrorContainer& error,
                                              uint8_t tagNumber) const {
  if (output.empty()) return AbortOutOfSpace(error);
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid primitive");
  // The number is compared with the tag already held and is not applied to it, so a value that is
  // still application-tagged is refused here.
  if (!tag_.IsContextTagWithNumber(tagNumber)) return Abort(error, AbortReason::other, "Invalid tag");

  const size_t length = Encode(output, error);
  if (length == 0) return AbortUnlessSet(error, AbortReason::other, "Error encoding primitive");
  return length;
}

bool BACnetPrimitiveBase::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    const auto code = static_cast<uint8_t>(datatype_);
    added["datatype"] = UInt8ToString(code);
    // The label is made before its entry, so that one that memory runs out for is left out rather than shown empty.
    if (code < kDatatypeLabels.size()) added["datatypeLabel"] = std::string(kDatatypeLabels[code]);
    // The entry appears only for context-tagged values, so its absence means an application tag.
    if (tag_.IsContextSpecific()) added["context"] = UInt8ToString(tag_.GetTagNumber());
    return true;
  });
}

bool BACnetPrimitiveBase::GetAttributesWithValue(RenderAttributes& attributes, std::string text) const {
  // A value of these classes always has a text: an empty one is one that memory ran out for, and is left out.
  if (text.empty()) return false;
  attributes["value"] = std::move(text);
  // The qualified call avoids the virtual one: BACnetPrimitiveBOOL's override calls this method,
  // and a virtual call would lead back into it without end.
  return BACnetPrimitiveBase::GetAttributes(attributes);
}

auto BACnetPrimitiveBase::ReadHeader(Octets input, BACnetStackErrorContainer& error, const char* unreadable,
                                     const LogSite& site) -> std::optional<Element> {
  if (input.empty()) return Reject({error, site}, RejectReason::other, "Invalid parameters ");
  Element element;
  element.headerLength = element.tag.Decode(input);
  if (element.headerLength == 0) return Reject({error, site}, RejectReason::invalidTag, "%s", unreadable);
  element.afterHeader = input.subspan(element.headerLength);
  return element;
}

auto BACnetPrimitiveBase::ReadOwnHeader(Octets input, BACnetStackErrorContainer& error, const char* unreadable,
                                        const LogSite& site) const -> std::optional<Element> {
  const auto element = ReadHeader(input, error, unreadable, site);
  // A context tag passes with any number, since it says nothing about the datatype. Checking that
  // number is left to DecodeWithContext.
  if (element && !element->tag.IsContextSpecific() && element->tag.GetTagNumber() != static_cast<uint8_t>(datatype_)) {
    return Reject({error, site}, RejectReason::invalidTag, "Invalid application tag");
  }
  return element;
}

auto BACnetPrimitiveBase::ReadFixedLength(Octets input, BACnetStackErrorContainer& error, size_t length,
                                          const char* unreadable, const LogSite& site) const -> std::optional<Element> {
  const auto element = ReadOwnHeader(input, error, unreadable, site);
  if (!element) return std::nullopt;
  // The announced length is compared before the octets present are counted, so a wrong length is
  // reported as such even when the input is also cut short.
  if (element->GetContentLength() != length) return Reject(error, RejectReason::invalidTag);
  if (!element->IsComplete()) return Reject({error, site}, RejectReason::invalidTag, "Message is too short. ");
  return element;
}

auto BACnetPrimitiveBase::ReadInteger(Octets input, BACnetStackErrorContainer& error, size_t maxLength,
                                      const char* unreadable, const LogSite& site) const -> std::optional<Element> {
  const auto element = ReadOwnHeader(input, error, unreadable, site);
  if (!element) return std::nullopt;
  const uint32_t length = element->tag.GetLengthValueType();
  if (length == 0 || length > maxLength)
    return Reject({error, site}, RejectReason::invalidTag, "Tag value out of range");
  // An unextended 6 or 7 can be within maxLength and still be no length. With a maxLength of 4 the
  // range check above has already refused it, so this one matters from 6 upwards.
  if (element->tag.IsOpeningOrClosingTag()) return RejectOpeningOrClosingTag({error, site});
  if (!element->IsComplete()) return Reject({error, site}, RejectReason::invalidTag, "Message is too short. ");
  return element;
}

// Does not check that the content is all there. The caller has to test IsComplete before it calls
// GetContent, as the bit string's Decode does.
auto BACnetPrimitiveBase::ReadStringHeader(Octets input, BACnetStackErrorContainer& error, const char* unreadable,
                                           const LogSite& site) const -> std::optional<Element> {
  const auto element = ReadOwnHeader(input, error, unreadable, site);
  if (element && element->tag.IsOpeningOrClosingTag()) return RejectOpeningOrClosingTag({error, site});
  return element;
}

size_t BACnetPrimitiveBase::Accept(const Element& element) {
  // The tag is assigned before SetValid, because SetValid also writes the flag inside tag_ and a
  // later assignment would overwrite it.
  tag_ = element.tag;
  SetValid(true);
  return element.headerLength + element.GetContentLength();
}

size_t BACnetPrimitiveBase::WriteHeader(MutableOctets output, BACnetStackErrorContainer& error, const char* invalid,
                                        const char* tagFailed, const LogSite& site) const {
  if (output.empty()) return AbortOutOfSpace({error, site});
  // Validity alone is not enough: a leniently decoded date or time is valid but holds octets
  // outside their ranges, and must not be written.
  if (!IsValid() || HasOutOfRangeOctets()) return Abort({error, site}, AbortReason::other, "%s", invalid);
  // This is a virtual call, so a class that overrides the count decides how much room is demanded
  // before the first octet is written.
  if (output.size() < GetMinimumMemoryCount()) {
    return Abort({error, site}, AbortReason::segmentationNotSupported, "Not enough space to encode this object");
  }
  const size_t headerLength = tag_.Encode(output);
  if (headerLength == 0) return Abort({error, site}, AbortReason::other, "%s", tagFailed);
  return headerLength;
}

size_t BACnetPrimitiveBase::WriteNumber(MutableOctets output, BACnetStackErrorContainer& error, uint64_t content,
                                        const char* invalid, const char* tagFailed, const LogSite& site) const {
  const size_t headerLength = WriteHeader(output, error, invalid, tagFailed, site);
  if (headerLength == 0) return 0;
  const size_t contentLength = tag_.GetContentLength();
  // Tests the room against the tag's own content length, since the count checked in WriteHeader
  // may come from an override. It keeps the subspan below within the buffer.
  if (output.size() - headerLength < contentLength) {
    return Abort({error, site}, AbortReason::segmentationNotSupported,
                 "Out of buffer space encoding the contents octets");
  }
  // With a content length of 2, content 0x1234 is written as the octets 12 34.
  WriteBigEndian(output.subspan(headerLength, contentLength), content);
  return headerLength + contentLength;
}

AbortReason BACnetPrimitiveBase::ExplainTagFailure(MutableOctets output) const {
  // Only a valid tag can have failed for lack of room; with an invalid one the size of the buffer
  // explains nothing.
  const bool lacksRoom = tag_.IsValid() && output.size() < tag_.GetEncodedLength();
  return lacksRoom ? AbortReason::segmentationNotSupported : AbortReason::other;
}

size_t BACnetPrimitiveBase::MeasureElement(size_t length) const {
  // Works on a copy, so measuring leaves the value's own tag alone. The header can grow with the
  // content: under an application tag 4 octets take 1 + 4 = 5, but 5 octets take 2 + 5 = 7,
  // because a length above 4 needs an extra octet.
  BACnetTag tag = tag_;
  tag.SetContentLength(length);
  return tag.GetEncodedLength() + length;
}

bool BACnetPrimitiveBase::MarkSet(size_t length) {
  // Changes the length only, so a context tag set earlier survives a new value.
  tag_.SetContentLength(length);
  SetValid(true);
  return true;
}

bool BACnetPrimitiveBase::MarkRefused() {
  SetValid(false);
  return false;
}

}  // namespace QVRBACnetStack
