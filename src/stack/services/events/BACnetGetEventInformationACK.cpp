/*
 * Keeps, encodes, decodes and renders an answer that lists event summaries and tells whether more
 * remain. The schema drives both parameters, but hands the list to ReadSummaries and
 * WriteSummaries, because its elements sit in a vector. New summaries enter that vector through
 * InsertEventSummary, whether they come from a caller or from decoding, so an invalid one is
 * refused on both paths. Comparing, rendering and resetting start from or end with the base class,
 * which deals with the schema's fields, and add the vector here.
 */
#include "stack/services/events/BACnetGetEventInformationACK.h"

#include <algorithm>

#include "stack/encoding/TagLengths.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

using Ack = BACnetGetEventInformationACK;

constexpr uint8_t kSummariesTag = 0;
// A summary is no value that a row could reach, so the list has no rows: the class handles it in every operation.
constinit const Schema kSummaries{.name = "BACnetGetEventInformationACK"};

}  // namespace

// GetEventInformation-ACK ::= SEQUENCE { list-of-event-summaries [0] SEQUENCE OF ..., more-events [1] BOOLEAN }
constinit const Schema Ack::kSchema{
    .name = "BACnetGetEventInformationACK",
    .datatype = Datatype::getEventInformationAck,
    .typeName = "GetEventInformationAck",
    .cloneFailed = "Out of memory when cloning %s",
    .fields = {
        FieldsOf(kSummaries).DecodedBy<&Ack::ReadSummaries>().EncodedBy<&Ack::WriteSummaries>(),
        Context<&Ack::moreEvents_>(1, "MoreEvents").LoggedAs("moreEvents"),
    }};

bool BACnetGetEventInformationACK::InsertEventSummary(const BACnetEventSummary& summary) {
  if (!summary.IsValid()) return Log().Error("the event summary is not valid");
  // Storing the copy may need memory. TryAllocate turns a failure into false, and push_back then
  // leaves the earlier summaries as they were.
  return TryAllocate([&] { summaries_.push_back(summary); });
}

bool BACnetGetEventInformationACK::InsertEventSummary(ObjectType type, uint32_t instance, EventState eventState,
                                                      const PerTransition<bool>& acknowledgedTransitions,
                                                      const PerTransition<BACnetTimeStamp>& eventTimestamps,
                                                      NotifyType notifyType, const PerTransition<bool>& eventEnable,
                                                      const PerTransition<uint32_t>& eventPriorities) {
  // The braces build a temporary summary, which the other overload checks and copies.
  return InsertEventSummary(
      {type, instance, eventState, acknowledgedTransitions, eventTimestamps, notifyType, eventEnable, eventPriorities});
}

// The pointer leads into the vector, so a later insertion or Reset can leave it dangling. With two
// summaries, offsets 0 and 1 answer one, and offset 2 is logged and answers null.
const BACnetEventSummary* BACnetGetEventInformationACK::GetEventSummary(size_t offset) const {
  if (offset < summaries_.size()) return &summaries_[offset];
  return Log().Error("offset is out of range of the number of event summaries: offset=[%zu], size=[%zu]", offset,
                     summaries_.size());
}

size_t BACnetGetEventInformationACK::GetMinimumMemoryCount() const {
  // The brackets count for an empty list too, as WriteSummaries writes both tags whatever the
  // number of summaries.
  size_t count = moreEvents_.GetMinimumMemoryCount() + kBracketsLength;
  for (const BACnetEventSummary& summary : summaries_) count += summary.GetMinimumMemoryCount();
  return count;
}

bool BACnetGetEventInformationACK::IsEqual(const BACnetObjectBase& other) const {
  // The cast checks no type itself and relies on the base comparison before it, so the two must
  // keep this order. Lists of different length are unequal, and so are the same summaries in
  // another order.
  return BACnetConstructed::IsEqual(other) &&
         std::ranges::equal(summaries_, static_cast<const Ack&>(other).summaries_, &BACnetEventSummary::IsEqual);
}

void BACnetGetEventInformationACK::Reset() {
  // The base goes first, so that it cannot undo the value and the validity that are set below.
  BACnetConstructed::Reset();
  summaries_.clear();
  moreEvents_.SetValue(false);
  MarkValid();
}

bool BACnetGetEventInformationACK::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    // Summaries are rendered ahead of the schema's fields, in the order in which they are encoded.
    // The first one refused ends the rendering.
    for (const BACnetEventSummary& summary : summaries_) {
      if (!elements.AddElement(summary, "")) return false;
    }
    return BACnetConstructed::GetElements(elements);
  });
}

bool BACnetGetEventInformationACK::ReadSummaries(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  BACnetStackErrorContainer& error = reader.GetError();
  if (!reader.ReadOpening(kSummariesTag)) {
    return Reject({error, site}, RejectReason::invalidTag, "did not receive an opening tag for listOfEventSummaries");
  }
  // A list without its closing tag fails at the field after it.
  while (!reader.IsAtEnd()) {
    // Looking for the closing tag before decoding lets an empty list through: an opening tag
    // followed at once by its closing tag gives no summaries and succeeds.
    if (reader.IsNextClosing(kSummariesTag)) return reader.ReadClosing(kSummariesTag);
    BACnetEventSummary summary;
    // Decode gets what is left of the input, and Advance moves the reader by the length it
    // answers, so that the next round starts at the following summary.
    if (!reader.Advance(summary.Decode(reader.GetRest(), error))) return site.Error("Failed to decode eventSummary");
    if (summary.IsValid() && InsertEventSummary(summary)) continue;
    // An invalid summary is a step of this decoding, where the insertion would tell it as its own.
    if (!summary.IsValid()) site.Error("the event summary is not valid");
    // The failed summary was not stored, so the size is its index: after two good ones, the third
    // is reported as index 2.
    return Abort({error, site}, AbortReason::other, "failed to insert decoded eventSummary index=[%zu]",
                 summaries_.size());
  }
  return true;
}

bool BACnetGetEventInformationACK::WriteSummaries(FieldWriter& writer) const {
  const LogSite site = Log().InClass(typeid(*this), "Encode");
  if (!writer.WriteOpening(kSummariesTag))
    return site.Error("Error encoding opening tag for context=%u", kSummariesTag);
  // Each summary is written into the space that the ones before it left over. The first failure
  // ends the encoding and names its index, counted from 0.
  for (size_t index = 0; index < summaries_.size(); ++index) {
    if (!writer.Advance(summaries_[index].Encode(writer.GetRest(), writer.GetError()))) {
      return site.Error("Failed to encode eventSummary index=[%zu]", index);
    }
  }
  if (!writer.WriteClosing(kSummariesTag))
    return site.Error("Error encoding closing tag for context=%u", kSummariesTag);
  return true;
}

}  // namespace QVRBACnetStack
