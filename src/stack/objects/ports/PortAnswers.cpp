/*
 * Puts values and list elements into the answer of a port's property read, and turns a lack of
 * memory into a log line and a resources error. A kept list starts with nothing held. The first
 * peer read fills a separate container and encodes it, and later peer reads copy those octets. The
 * owner must call Forget whenever the list changes, or peers go on getting the old octets.
 */
#include "stack/objects/ports/PortAnswers.h"

#include <cstdio>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/EnumNames.h"

namespace QVRBACnetStack {

LogText NameOf(PropertyId property) {
  const auto number = static_cast<uint32_t>(property);
  const std::string_view name = NameMapOf(property).Find(number);
  if (!name.empty()) return LogTextOf(name);
  LogText unknown;
  // A number without a name, say 9999, gives "Unknown Enumeration Value (9999)"; snprintf cuts the
  // text to the buffer.
  std::snprintf(unknown.text, sizeof unknown.text, "Unknown Enumeration Value (%u)", number);
  return unknown;
}

PropertyResult AnswerWith(const PropertyRead& read, std::unique_ptr<BACnetObjectBase> value,
                          std::optional<size_t> element, const LogSite& site) {
  if (read.value.InsertObjectAndTakeControl(std::move(value))) return PropertyResult::served;

  // Nothing here may allocate.
  const std::string_view name = NameMapOf(read.property).Find(static_cast<uint32_t>(read.property));
  // The name is a view that need not end in a null character, so %.*s is given its length, as an
  // int.
  const int length = static_cast<int>(name.size());
  if (element) {
    site.Error("Out of memory building %.*s element=[%zu]", length, name.data(), *element);
  } else {
    site.Error("Out of memory building %.*s", length, name.data());
  }
  return Error(read.error, ErrorClass::resources, ErrorCode::outOfMemory);
}

PropertyResult TellArrayFailure(const PropertyRead& read, BACnetStackObjectHelpers::ArrayPart part, size_t position,
                                const LogSite& site) {
  using enum BACnetStackObjectHelpers::ArrayPart;
  // Nothing here may allocate.
  const std::string_view name = NameMapOf(read.property).Find(static_cast<uint32_t>(read.property));
  const int length = static_cast<int>(name.size());
  switch (part) {
    case size:
      site.Error("Out of memory building %.*s array size", length, name.data());
      break;
    // Array indexes count from 1 and positions from 0: position 0 is logged as "[1]" here, but as
    // "element=[0]" below.
    case indexedElement:
      site.Error("Out of memory building %.*s[%zu]", length, name.data(), position + 1);
      break;
    case everyElement:
      site.Error("Out of memory building %.*s element=[%zu]", length, name.data(), position);
      break;
  }
  return Error(read.error, ErrorClass::resources, ErrorCode::outOfMemory);
}

void KeptListAnswer::Forget() {
  // This also ends tooLong, so a list that has become shorter gets another try.
  state_ = State::none;
  octets_ = {};
}

PropertyResult KeptListAnswer::Answer(const PropertyRead& read, Fill fill, const LogSite& site) {
  // The octets stand for the whole answer, so they are used only where nothing has been put into
  // it yet.
  const bool isFresh = read.value.GetSize() == 0 && read.value.GetEncodedBuffer().IsEmpty();
  if (!read.forPeer || !isFresh || state_ == State::tooLong) return fill(read);
  if (state_ == State::none) {
    BACnetAbstractSyntaxType elements;
    const PropertyRead whole{read.property, read.arrayIndex, elements, read.error, read.profile, read.forPeer};
    if (const PropertyResult result = fill(whole); !result.IsServed()) {
      // The fill worked on a read of its own, so this mark has to be carried back to the caller's.
      read.isAnswerLost = whole.isAnswerLost;
      return result;
    }
    Keep(elements);
    // Nothing was kept, but the elements are already built, so this read hands them over instead
    // of filling again.
    if (state_ != State::kept) {
      read.value = std::move(elements);
      return PropertyResult::served;
    }
  }
  if (!read.value.GetEncodedBuffer().Insert(octets_)) {
    const std::string_view name = NameMapOf(read.property).Find(static_cast<uint32_t>(read.property));
    site.Error("Out of memory building %.*s", static_cast<int>(name.size()), name.data());
    return Error(read.error, ErrorClass::resources, ErrorCode::outOfMemory);
  }
  read.value.SetValid(true);
  return PropertyResult::served;
}

// A list that cannot be encoded here, or kept for lack of memory, is tried again at the next read; its answer will
// say why.
void KeptListAnswer::Keep(const BACnetAbstractSyntaxType& elements) {
  std::vector<uint8_t> octets;
  if (!TryAllocate([&] { octets.resize(kMaxBufferLength); })) return;
  // A local error container keeps a failed encoding out of the peer's answer.
  BACnetStackErrorContainer error;
  const size_t length = elements.Encode(octets, error);
  if (error.IsAbort(AbortReason::segmentationNotSupported)) {
    state_ = State::tooLong;
    return;
  }
  if (error.IsSet() || !TryAllocate([&] {
        octets.resize(length);
        octets.shrink_to_fit();
      })) {
    return;
  }
  octets_ = std::move(octets);
  // Set last, so that each earlier return leaves no state that promises octets.
  state_ = State::kept;
}

}  // namespace QVRBACnetStack
