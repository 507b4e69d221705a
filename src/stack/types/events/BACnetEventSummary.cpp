// SEQUENCE {
//   object-identifier [0] BACnetObjectIdentifier, event-state [1] BACnetEventState,
//   acknowledged-transitions [2] BACnetEventTransitionBits, event-timestamps [3] SEQUENCE SIZE (3) OF BACnetTimeStamp,
//   notify-type [4] BACnetNotifyType, event-enable [5] BACnetEventTransitionBits,
//   event-priorities [6] SEQUENCE SIZE (3) OF Unsigned }

#include "stack/types/events/BACnetEventSummary.h"
#include "stack/encoding/rendering/RenderedText.h"

#include <algorithm>

#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/FieldReader.h"
#include "stack/encoding/codec/FieldWriter.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {
namespace {

// The enumerators count up from 0, so their order gives the tag numbers on the wire:
// eventTimestampsTag is 3 and eventPrioritiesTag is 6. Inserting or moving one renumbers those
// after it, for coding and rendering alike.
enum Tag : uint8_t {
  objectIdentifierTag,
  eventStateTag,
  acknowledgedTransitionsTag,
  eventTimestampsTag,
  notifyTypeTag,
  eventEnableTag,
  eventPrioritiesTag,
};

template <class T>
using PerTransition = BACnetEventSummary::PerTransition<T>;

// The free functions below are no members, so they log under the name of the public method they
// serve.
constexpr LogSite InDecode(LogSite site = {}) { return site.Named("QVRBACnetStack::BACnetEventSummary::Decode"); }
constexpr LogSite InEncode(LogSite site = {}) { return site.Named("QVRBACnetStack::BACnetEventSummary::Encode"); }

}  // namespace

static bool Read(FieldReader& reader, BACnetObjectBase& member, Tag tag, const char* name) {
  if (!reader.Read(member, tag)) return InDecode().Error("Failed to decode %s", name);
  return true;
}

static bool Write(FieldWriter& writer, const BACnetObjectBase& member, Tag tag, const char* name) {
  if (!writer.Write(member, tag)) return InEncode().Error("Failed to encode %s", name);
  return true;
}

// `isBadEnd` learns whether only the closing tag was wrong.
template <class T>
static bool Read(FieldReader& reader, PerTransition<T>& members, Tag tag, const char* name, bool* isBadEnd = nullptr) {
  // Pairs the caller's error container with the log site, so that a rejection fills the one and
  // writes to the other.
  const FailureContext here(reader.GetError(), InDecode());
  if (!reader.ReadOpening(tag))
    return Reject(here, RejectReason::invalidTag, "Failed to decode openingTag for %s", name);
  for (size_t index = 0; index < members.size(); ++index) {
    // Only element types derived from BACnetPrimitiveBase, such as the priorities, are checked:
    // between the opening and closing tags they must carry no context tag of their own. Timestamps
    // skip the check, being a CHOICE whose arms are told apart by context tags.
    const bool isMistagged =
        std::is_base_of_v<BACnetPrimitiveBase, T> && RefuseContextTaggedField(reader.GetRest(), here.error);
    if (isMistagged || !reader.Read(members[index])) return here.site.Error("Failed to decode %s[%zu]", name, index);
  }
  if (!reader.ReadClosing(tag)) {
    // With four priorities in the input, the three reads above succeed and the fourth stands where
    // the closing tag belongs, so the flag goes up. A failure inside an element returns earlier
    // and leaves it false.
    if (isBadEnd) *isBadEnd = true;
    return Reject(here, RejectReason::invalidTag, "Failed to decode closingTag for %s", name);
  }
  return true;
}

// Mirrors the list form of Read: the elements are written without a tag argument, and only the
// enclosing pair carries the member's tag.
template <class T>
static bool Write(FieldWriter& writer, const PerTransition<T>& members, Tag tag, const char* name) {
  if (!writer.WriteOpening(tag)) return InEncode().Error("Failed to encode opening tag for %s", name);
  for (size_t index = 0; index < members.size(); ++index) {
    if (!writer.Write(members[index])) return InEncode().Error("Failed to encode %s[%zu]", name, index);
  }
  if (!writer.WriteClosing(tag)) return InEncode().Error("Failed to encode closing tag for %s", name);
  return true;
}

namespace {

// One upper bound is enough because the defined values run from 0 without a gap: 2,
// ackNotification, passes and 3 does not.
bool IsDefined(NotifyType notifyType) { return notifyType <= NotifyType::ackNotification; }

// Keeps the array's order, so index 0, to-offnormal, becomes the first bit: {true, false, true} is
// stored as the bits 1, 0, 1.
bool SetBits(BACnetEventTransitionBits& bits, const PerTransition<bool>& transitions, Tag tag) {
  bits.SetContextTagNumber(tag);
  return bits.SetValue(std::vector<bool>(transitions.begin(), transitions.end()));
}

}  // namespace

BACnetEventSummary::BACnetEventSummary(ObjectType objectType, uint32_t objectInstance, EventState eventState,
                                       const PerTransition<bool>& acknowledgedTransitions,
                                       const PerTransition<BACnetTimeStamp>& eventTimestamps, NotifyType notifyType,
                                       const PerTransition<bool>& eventEnable,
                                       const PerTransition<uint32_t>& eventPriorities) {
  // Hands the setter's result through, so that the calls can be chained and the log still names
  // the member that failed.
  const auto check = [site = Log()](bool isSet, const char* name) {
    if (!isSet) site.Error("failed to set %s when creating BACnetEventSummary", name);
    return isSet;
  };
  const auto setTimestamp = [&](size_t transition) {
    return SetEventTimestamp(eventTimestamps[transition], transition);
  };
  using Bits = BACnetEventTransitionBits;
  // The chain stops at the first false. An undefined notifyType, for example, leaves eventEnable
  // and, through the return below, the priorities untouched.
  const bool isSet = check(SetObjectIdentifier(objectType, objectInstance), "objectIdentifier") &&
                     check(SetEventState(eventState), "eventState") &&
                     check(SetAcknowledgedTransitions(acknowledgedTransitions), "acknowledgedTransitions") &&
                     check(setTimestamp(Bits::toOffnormal), "eventTimestamp for toOffNormal") &&
                     check(setTimestamp(Bits::toFault), "eventTimestamp for toFault") &&
                     check(setTimestamp(Bits::toNormal), "eventTimestamp for toNormal") &&
                     check(SetNotifyType(notifyType), "notifyType") &&
                     check(SetEventEnable(eventEnable), "eventEnable");
  if (!isSet) return;
  for (size_t transition = 0; transition < eventPriorities.size(); ++transition) {
    if (!check(SetEventPriority(eventPriorities[transition], transition), "eventPriorities")) return;
  }
}

// Finds which alternative the source holds and passes its content to the matching setter of the
// member. The index comes from outside the class, hence the range check before the array is
// touched.
bool BACnetEventSummary::SetEventTimestamp(const BACnetTimeStamp& timestamp, size_t transition) {
  if (transition >= eventTimestamps_.size()) return Log().Error("invalid offset");
  BACnetTimeStamp& member = eventTimestamps_[transition];
  if (timestamp.IsTime()) {
    if (!member.SetTime(timestamp.GetTime())) return Log().Error("failed to set the eventTimestamp using a time");
    return true;
  }
  if (timestamp.IsSequenceNumber()) {
    if (!member.SetSequenceNumber(timestamp.GetSequenceNumber()))
      return Log().Error("failed to set the eventTimestamp using a sequenceNumber");
    return true;
  }
  // Time and sequence number are ruled out by now, so a timestamp that is no datetime either has
  // nothing to copy and is refused.
  if (!timestamp.IsDatetime()) return Log().Error("invalid state of eventTimestamp");
  if (!member.SetDatetime(timestamp.GetDatetime().GetDate(), timestamp.GetDatetime().GetTime())) {
    return Log().Error("failed to set the eventTimestamp using a datetime");
  }
  return true;
}

size_t BACnetEventSummary::Decode(Octets input, BACnetStackErrorContainer& error) {
  // Comes before the check for empty input, so even a call that is refused at once leaves no
  // members from an earlier decode.
  Reset();
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  FieldReader reader(input, error);
  // The count of octets read tells the caller where the summary ends in a longer input; 0 stands
  // for failure.
  return ReadMembers(reader) ? reader.GetUsed() : 0;
}

size_t BACnetEventSummary::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return AbortOutOfSpace(error);
  // All eleven members are checked before the first octet is written, so an incomplete summary is
  // not begun.
  if (!IsValid()) return Abort(error, AbortReason::other, "Invalid BACnetEventSummary object");
  FieldWriter writer(output, error);
  return WriteMembers(writer) ? writer.GetUsed() : 0;
}

size_t BACnetEventSummary::GetMinimumMemoryCount() const {
  // Two members, the timestamps and the priorities, are lists with an opening and a closing tag
  // each. Their tag numbers, 3 and 6, are below 15 and so fit in one octet: 2 * 2 = 4.
  constexpr size_t kOpeningAndClosingTags = 4;
  size_t count = kOpeningAndClosingTags;
  for (const Member& member : GetMembers()) count += member.value.GetMinimumMemoryCount();
  return count;
}

bool BACnetEventSummary::IsValid() const {
  return std::ranges::all_of(GetMembers(), [](const Member& member) { return member.value.IsValid(); });
}

// Validity is compared first, then the members pair by pair. Two invalid summaries are therefore
// equal if their members are.
bool BACnetEventSummary::IsEqual(const BACnetEventSummary& other) const {
  return IsValid() == other.IsValid() &&
         std::ranges::equal(GetMembers(), other.GetMembers(),
                            [](const Member& left, const Member& right) { return left.value.IsEqual(right.value); });
}

bool BACnetEventSummary::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    for (const Member& member : GetMembers()) {
      // The three timestamps share tag 3 and the three priorities tag 6, so only the render name
      // tells them apart.
      if (!elements.AddElement(member.value, member.renderName, member.tag)) return false;
    }
    return true;
  });
}

// Flattens the summary to five single members and two lists of three, 5 + 3 + 3 = 11, for the
// methods that treat all alike. The entries refer to this object's members, so the array must not
// outlive it. A new member needs an entry and a larger size, here and in the header; a mismatch
// does not compile, since each entry holds a reference.
std::array<BACnetEventSummary::Member, 11> BACnetEventSummary::GetMembers() const {
  using Bits = BACnetEventTransitionBits;
  return {{
      {objectIdentifier_, "ObjectIdentifier", objectIdentifierTag},
      {eventState_, "EventState", eventStateTag},
      {acknowledgedTransitions_, "AcknowledgedTransitions", acknowledgedTransitionsTag},
      {eventTimestamps_[Bits::toOffnormal], "EventTimestampToOffNormal", eventTimestampsTag},
      {eventTimestamps_[Bits::toFault], "EventTimestampToFault", eventTimestampsTag},
      {eventTimestamps_[Bits::toNormal], "EventTimestampToNormal", eventTimestampsTag},
      {notifyType_, "NotifyType", notifyTypeTag},
      {eventEnable_, "EventEnable", eventEnableTag},
      {eventPriorities_[Bits::toOffnormal], "EventPriorityToOffNormal", eventPrioritiesTag},
      {eventPriorities_[Bits::toFault], "EventPriorityToFault", eventPrioritiesTag},
      {eventPriorities_[Bits::toNormal], "EventPriorityToNormal", eventPrioritiesTag},
  }};
}

// Reads in wire order and checks a value as soon as it is read, so the error reported belongs to
// the first member that is wrong.
bool BACnetEventSummary::ReadMembers(FieldReader& reader) {
  const FailureContext here(reader.GetError(), InDecode());
  if (!Read(reader, objectIdentifier_, objectIdentifierTag, "objectIdentifier") ||
      !Read(reader, eventState_, eventStateTag, "eventState")) {
    return false;
  }
  // Event states may be proprietary, so only the range is checked, not whether the value is a
  // known one: 65535 passes, 65536 is rejected.
  if (eventState_.GetValue() > UINT16_MAX) {
    return Reject(here, RejectReason::parameterOutOfRange, "eventState [%u] is outside the range 0-65535",
                  eventState_.GetValue());
  }
  if (!Read(reader, acknowledgedTransitions_, acknowledgedTransitionsTag, "acknowledgedTransitions") ||
      !Read(reader, eventTimestamps_, eventTimestampsTag, "eventTimestamps") ||
      !Read(reader, notifyType_, notifyTypeTag, "notifyType")) {
    return false;
  }
  // Unlike the event state, this enumeration has no room for proprietary values, so anything
  // beyond the last defined one is rejected.
  if (!IsDefined(notifyType_.Get())) {
    return Reject(here, RejectReason::undefinedEnumeration, "notifyType [%u] is not a defined BACnetNotifyType",
                  notifyType_.GetValue());
  }
  // Only the priorities report their end this way. A wrong closing tag after the timestamps
  // returns above and keeps the members already read.
  bool isBadEnd = false;
  if (Read(reader, eventEnable_, eventEnableTag, "eventEnable") &&
      Read(reader, eventPriorities_, eventPrioritiesTag, "eventPriorities", &isBadEnd)) {
    return true;
  }
  // Priorities that run on past the third are no summary at all.
  if (isBadEnd) Reset();
  return false;
}

// The order is fixed by the SEQUENCE and must match ReadMembers. The first failure ends the chain,
// and Encode then returns 0.
bool BACnetEventSummary::WriteMembers(FieldWriter& writer) const {
  return Write(writer, objectIdentifier_, objectIdentifierTag, "objectIdentifier") &&
         Write(writer, eventState_, eventStateTag, "eventState") &&
         Write(writer, acknowledgedTransitions_, acknowledgedTransitionsTag, "acknowledgedTransitions") &&
         Write(writer, eventTimestamps_, eventTimestampsTag, "eventTimestamps") &&
         Write(writer, notifyType_, notifyTypeTag, "notifyType") &&
         Write(writer, eventEnable_, eventEnableTag, "eventEnable") &&
         Write(writer, eventPriorities_, eventPrioritiesTag, "eventPriorities");
}

// The value goes first: if it is refused, the tag number stays as it was. The tag is the same one
// that WriteMembers passes to the writer.
bool BACnetEventSummary::SetObjectIdentifier(ObjectType objectType, uint32_t objectInstance) {
  if (!objectIdentifier_.SetValue(objectType, objectInstance))
    return Log().Error("failed to set the objectIdentifier value");
  objectIdentifier_.SetContextTagNumber(objectIdentifierTag);
  return true;
}

bool BACnetEventSummary::SetEventState(EventState eventState) {
  if (!eventState_.SetValue(eventState)) return Log().Error("failed to set the eventState value");
  eventState_.SetContextTagNumber(eventStateTag);
  return true;
}

bool BACnetEventSummary::SetAcknowledgedTransitions(const PerTransition<bool>& transitions) {
  if (SetBits(acknowledgedTransitions_, transitions, acknowledgedTransitionsTag)) return true;
  return Log().Error("failed to set the acknowledgedTransitions values");
}

bool BACnetEventSummary::SetNotifyType(NotifyType notifyType) {
  // Applies the same limit as ReadMembers, so an undefined value is refused before it reaches the
  // member.
  if (!IsDefined(notifyType) || !notifyType_.SetValue(notifyType))
    return Log().Error("failed to set the notifyType value");
  notifyType_.SetContextTagNumber(notifyTypeTag);
  return true;
}

// The transition must be below 3, as it indexes both the member array and the names without a
// check; the constructor's loop keeps to that. No context tag is set, because list elements go out
// without one.
bool BACnetEventSummary::SetEventPriority(uint32_t priority, size_t transition) {
  static constexpr const char* kNames[] = {"priorityToOffNormal", "priorityToFault", "priorityToNormal"};
  if (eventPriorities_[transition].SetValue(priority)) return true;
  return Log().Error("failed to set the %s", kNames[transition]);
}

// Takes the same path as the acknowledged transitions; the two bit strings differ only in their
// tag, 5 here and 2 there.
bool BACnetEventSummary::SetEventEnable(const PerTransition<bool>& transitions) {
  if (SetBits(eventEnable_, transitions, eventEnableTag)) return true;
  return Log().Error("failed to set the eventEnable values");
}

}  // namespace QVRBACnetStack
