/*
 * Reads, writes, compares and renders a request for part of a list or log, chosen by position,
 * sequence number or time. The range is an optional choice that a plain field table cannot
 * express, so rangeType_ records which form is present, and ReadRange and WriteRange handle the
 * brackets around the reference and the count. The numeric value of rangeType_ is also the context
 * tag of those brackets. Since it is not a schema field, the overrides for size, equality, reset
 * and rendering add what the base class cannot see.
 */
#include "stack/services/properties/BACnetReadRangeRequest.h"

#include "stack/encoding/TagLengths.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

using Request = BACnetReadRangeRequest;

// Takes the next tag, which must be an opening or a closing one as `isExpected` says, and answers its number.
std::optional<uint8_t> ReadBracket(FieldReader& reader, bool (BACnetTag::*isExpected)() const, const char* unexpected,
                                   const LogSite& site = {}) {
  // The caller's log site is passed in so that a failure is reported as a step of its Decode.
  const FailureContext here(reader.GetError(), site);
  BACnetTag tag;
  if (!reader.Advance(tag.Decode(reader.GetRest()))) {
    RejectUnlessSet(here, RejectReason::invalidTag, "Failed to decode a tag for the Range parameter");
    return std::nullopt;
  }
  // The check is a pointer to a member function, which lets one routine read both the opening and
  // the closing bracket.
  if ((tag.*isExpected)()) return tag.GetTagNumber();
  Reject(here, RejectReason::invalidTag, "%s", unexpected);
  return std::nullopt;
}

// Whatever is neither of the first two is called time, so RangeType::none must be ruled out before
// the call, as WriteRange does.
const char* NameOf(RangeType type) {
  if (type == RangeType::byPosition) return "position";
  return type == RangeType::bySequenceNumber ? "sequence number" : "time";
}

}  // namespace

// The members of a range, for measuring, comparing and resetting them.
constinit const Schema Request::kRange{.name = "BACnetReadRangeRequest",
                                       .fields = {
                                           Application<&Request::referenceIndex_>("").Optional().NotRendered(),
                                           Application<&Request::referenceTime_>("").Optional().NotRendered(),
                                           Application<&Request::count_>("").Optional().NotRendered(),
                                       }};

// ReadRange-Request ::= SEQUENCE { object-identifier [0] BACnetObjectIdentifier,
//     property-identifier [1] BACnetPropertyIdentifier, property-array-index [2] Unsigned OPTIONAL,
//     range CHOICE { by-position [3] SEQUENCE { Unsigned, count INTEGER16 },
//                    by-sequence-number [6] SEQUENCE { Unsigned, count INTEGER16 },
//                    by-time [7] SEQUENCE { BACnetDateTime, count INTEGER16 } } OPTIONAL }
constinit const Schema Request::kSchema{
    .name = "BACnetReadRangeRequest",
    .datatype = Datatype::readRangeRequest,
    .noInput = {"ReadRange request with no service parameters", RejectReason::missingRequiredParameter},
    .fields = {
        Context<&Request::objectIdentifier_>(0, "").LoggedAs("objectIdentifier"),
        Context<&Request::propertyIdentifier_>(1, "").LoggedAs("propertyIdentifier"),
        Context<&Request::propertyArrayIndex_>(2, "PropertyArrayIndex", kSilent, "Failed to encode propertyArrayIndex")
            .Optional(),
        FieldsOf(kRange).DecodedBy<&Request::ReadRange>().EncodedBy<&Request::WriteRange>(),
    }};

// The fields of the range are in the schema but its two brackets are not, so their length is added
// when there is a range.
size_t BACnetReadRangeRequest::GetMinimumMemoryCount() const {
  return BACnetConstructed::GetMinimumMemoryCount() + (rangeType_ == RangeType::none ? 0 : kBracketsLength);
}

bool BACnetReadRangeRequest::IsEqual(const BACnetObjectBase& other) const {
  // Equal fields are not enough: position 1 and sequence number 1 with the same count hold the
  // same members and differ just in rangeType_. The base comparison must stay first, because the
  // cast relies on the other object being a request of this class.
  return BACnetConstructed::IsEqual(other) && static_cast<const Request&>(other).rangeType_ == rangeType_;
}

void BACnetReadRangeRequest::Reset() {
  BACnetConstructed::Reset();
  // Without this, a request used again would still write the brackets of its former range.
  rangeType_ = RangeType::none;
}

// The table marks the range's fields as not rendered, so the base class skips them. They are added
// here, where the reference can be named after the kind of range and shown with its tag.
bool BACnetReadRangeRequest::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    if (!BACnetConstructed::GetElements(elements)) return false;
    if (rangeType_ == RangeType::none) return true;
    return elements.AddElement(GetReference(), rangeType_ == RangeType::byTime ? "ReferenceTime" : "Reference",
                               static_cast<uint8_t>(rangeType_)) &&
           elements.AddElement(count_, "Count");
  });
}

// The index serves both position and sequence number. It is also what comes back when there is no
// range, so callers test for that first.
const BACnetObjectBase& BACnetReadRangeRequest::GetReference() const {
  if (rangeType_ == RangeType::byTime) return referenceTime_;
  return referenceIndex_;
}

// The range's steps report as steps of Decode and Encode, which they are.
bool BACnetReadRangeRequest::ReadRange(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  // The range is optional, so a message that ends after the naming fields is complete.
  if (reader.IsAtEnd()) return true;
  BACnetStackErrorContainer& error = reader.GetError();
  const std::optional<uint8_t> opening = ReadBracket(reader, &BACnetTag::IsOpeningTag, "Not an opening tag", site);
  if (!opening) return false;
  // The tag number is converted before it is checked. A number such as 4 gives a value that
  // matches none of the three kinds, and is rejected below.
  rangeType_ = RangeType{*opening};
  const bool isByIndex = rangeType_ == RangeType::byPosition || rangeType_ == RangeType::bySequenceNumber;
  if (!isByIndex && rangeType_ != RangeType::byTime)
    return Reject({error, site}, RejectReason::invalidTag, "Invalid range type");

  // Checking for the end before the reference, and again before the count, reports a message that
  // was cut short as a missing parameter and not as a decoding failure.
  if (reader.IsAtEnd()) return Reject(error, RejectReason::missingRequiredParameter);
  if (!(isByIndex ? ReadReferenceIndex(reader) : ReadReferenceTime(reader))) return false;
  if (reader.IsAtEnd()) return Reject(error, RejectReason::missingRequiredParameter);
  if (!ReadCount(reader)) return false;

  const std::optional<uint8_t> closing = ReadBracket(reader, &BACnetTag::IsClosingTag, "Not an closing tag", site);
  if (!closing) return false;
  // Both numbers are present here, so this compares the tags themselves: a range opened with 3 and
  // closed with 6 is rejected.
  if (closing == opening) return true;
  return Reject({error, site}, RejectReason::invalidTag, "Closing tag number does not match opening tag number");
}

bool BACnetReadRangeRequest::ReadReferenceIndex(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (!reader.Read(referenceIndex_)) {
    return site.Error("Failed to decode reference index for range by position or sequence number");
  }
  // Reading the value does not settle how it was tagged, so the tag is checked afterwards. Inside
  // the brackets an application tag is required.
  if (!referenceIndex_.GetTag().IsContextSpecific()) return true;
  return Reject({reader.GetError(), site}, RejectReason::invalidTag, "range reference index is not application-tagged");
}

bool BACnetReadRangeRequest::ReadReferenceTime(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (!reader.Read(referenceTime_)) return site.Error("Failed to decode reference index for range by time");
  // A reference with wildcards names no single moment from which items could be counted.
  if (referenceTime_.IsPattern()) {
    return Reject({reader.GetError(), site}, RejectReason::parameterOutOfRange,
                  "the By Time 'Reference Time' is not a specific datetime");
  }
  const BACnetPrimitiveTIME& time = referenceTime_.GetTime();
  // Unspecified hundredths are let through and become 0, so 10:15:30 without hundredths is kept as
  // 10:15:30.00.
  if (time.GetHundredths() != BACnetPrimitiveTIME::kUnspecified) return true;
  return referenceTime_.SetTime({time.GetHour(), time.GetMinute(), time.GetSecond(), 0});
}

bool BACnetReadRangeRequest::ReadCount(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  BACnetStackErrorContainer& error = reader.GetError();
  if (!reader.Read(count_)) return site.Error("Failed to decode count");
  if (count_.GetTag().IsContextSpecific()) {
    return Reject({error, site}, RejectReason::invalidTag, "range count is not application-tagged");
  }
  const int32_t count = count_.GetValue();
  // The decoded integer is wider than the INTEGER16 that the service allows, so a count of 40000
  // decodes and has to be turned down here.
  if (count < INT16_MIN || count > INT16_MAX) {
    return Reject({error, site}, RejectReason::parameterOutOfRange,
                  "count=[%d] is out of INTEGER16 range [-32768, 32767]", count);
  }
  if (count == 0) {
    return Reject({error, site}, RejectReason::parameterOutOfRange, "count=[0] - a ReadRange count may not be zero");
  }
  return true;
}

// Writes the parts in the order in which ReadRange takes them. By position from 1 with a count of
// 10 gives six octets: 3E, 21 01, 31 0A, 3F.
bool BACnetReadRangeRequest::WriteRange(FieldWriter& writer) const {
  const LogSite site = Log().InClass(typeid(*this), "Encode");
  // Writing nothing is a success here, as the range is optional.
  if (rangeType_ == RangeType::none) return true;
  const auto tagNumber = static_cast<uint8_t>(rangeType_);
  if (!writer.WriteOpening(tagNumber)) {
    return site.Error("Failed to encode the opening tag for range by %s", NameOf(rangeType_));
  }
  // GetReference picks the member that fits rangeType_, so the reference written agrees with the
  // tag number around it.
  if (!writer.Write(GetReference())) {
    return site.Error("Failed to encode the reference index range by %s", NameOf(rangeType_));
  }
  if (!writer.Write(count_)) return site.Error("Failed to encode the count");
  if (!writer.WriteClosing(tagNumber)) return site.Error("Failed to encode the closing tag for range");
  return true;
}

}  // namespace QVRBACnetStack
