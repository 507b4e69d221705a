#include "stack/encoding/containers/BACnetSequenceOf.h"

#include <algorithm>

#include "stack/encoding/BACnetTag.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

BACnetSequenceOfBase::BACnetSequenceOfBase() { SetValid(true); }
BACnetSequenceOfBase::BACnetSequenceOfBase(const BACnetSequenceOfBase& other) : BACnetObjectBase() { *this = other; }
BACnetSequenceOfBase::BACnetSequenceOfBase(BACnetSequenceOfBase&&) noexcept = default;
BACnetSequenceOfBase& BACnetSequenceOfBase::operator=(BACnetSequenceOfBase&&) noexcept = default;
BACnetSequenceOfBase::~BACnetSequenceOfBase() = default;

BACnetSequenceOfBase& BACnetSequenceOfBase::operator=(const BACnetSequenceOfBase& other) {
  if (this == &other) return *this;
  BACnetSequenceOfBase::Reset();
  TryAllocate([&] { items_.reserve(other.GetSize()); });
  for (const auto& item : other.items_) {
    if (Append(item->Clone())) continue;
    if (!OwnedValue::CopyOf::TellItemNotCopied(other, GetSize())) {
      Log().InClass(typeid(other), "operator =").Error("failed to clone/insert list entry index=[%zu]", GetSize());
    }
    Discard();
    return *this;
  }
  SetValid(other.IsValid());
  return *this;
}

size_t BACnetSequenceOfBase::Decode(Octets input, BACnetStackErrorContainer& error) {
  const FailureContext here(error, Log().InClass(typeid(*this)));
  Reset();
  if (input.empty()) {
    Reject(here, RejectReason::invalidTag, "Invalid parameters");
    return Discard();
  }

  size_t used = 0;
  while (used < input.size()) {
    BACnetTag tag;
    if (tag.Decode(input.subspan(used)) == 0) {
      RejectUnlessSet(here, RejectReason::invalidTag, "decoding tag");
      return Discard();
    }
    if (tag.IsClosingTag()) break;
    if (tag.IsContextSpecific() && RefusesContextTags()) {
      Reject(here, RejectReason::invalidTag, "a SEQUENCE OF primitive element is context-tagged");
      return Discard();
    }
    const size_t length = DecodeItem(input.subspan(used), error);
    if (length == 0) return Discard();
    used += length;
  }
  return used;
}

size_t BACnetSequenceOfBase::DecodeItem(Octets input, BACnetStackErrorContainer& error) {
  const FailureContext here(error, Log().InClass(typeid(*this), "Decode"));
  std::unique_ptr<BACnetObjectBase> item = CreateItem();
  if (!item) return Abort(here, AbortReason::outOfResources, "out of memory");
  const size_t length = item->Decode(input, error);
  return length != 0 && AppendDecoded(std::move(item), here) ? length : 0;
}

bool BACnetSequenceOfBase::AppendDecoded(std::unique_ptr<BACnetObjectBase> item, const FailureContext& here) {
  if (GetSize() >= kMaxElements) {
    return Abort(here, AbortReason::bufferOverflow, "element count exceeds STACK_OPTION_MAX_SEQUENCE_OF_ELEMENTS=[%zu]",
                 kMaxElements);
  }
  return Append(std::move(item)) || Abort(here, AbortReason::outOfResources, "out of memory");
}

size_t BACnetSequenceOfBase::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  const FailureContext here(error, Log().InClass(typeid(*this)));
  if (output.empty()) return AbortOutOfSpace(here);
  if (!IsValid()) return Abort(here, AbortReason::other, "Invalid BACnetSequenceOf object");

  size_t used = 0;
  for (const auto& item : items_) {
    const size_t length = item->Encode(output.subspan(used), error);
    used += length;
    if (length != 0) continue;
    if (error.IsAbort(AbortReason::segmentationNotSupported)) return 0;
    if (!error.IsSet() || error.GetKind() != OutcomeKind::abort) error.SetAbort(AbortReason::other);
    return here.site.Error("Error encoding a list item");
  }
  return used;
}

size_t BACnetSequenceOfBase::GetMinimumMemoryCount() const {
  size_t count = 0;
  for (const auto& item : items_) count += item->GetMinimumMemoryCount();
  return count;
}

bool BACnetSequenceOfBase::IsEqual(const BACnetObjectBase& other) const {
  const auto* list = dynamic_cast<const BACnetSequenceOfBase*>(&other);
  return list && std::ranges::equal(items_, list->items_,
                                    [](const auto& left, const auto& right) { return left->IsEqual(*right); });
}

bool BACnetSequenceOfBase::IsValid() const {
  return BACnetObjectBase::IsValid() && std::ranges::all_of(items_, [](const auto& item) { return item->IsValid(); });
}

void BACnetSequenceOfBase::Reset() {
  BACnetObjectBase::Reset();
  items_.clear();
  SetValid(true);
}

bool BACnetSequenceOfBase::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    for (const auto& item : items_) {
      if (!elements.AddElement(*item, "")) return false;
    }
    return true;
  });
}

bool BACnetSequenceOfBase::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["count"] = std::to_string(GetSize());
    return true;
  });
}

bool BACnetSequenceOfBase::Append(std::unique_ptr<BACnetObjectBase>&& item) {
  if (!item || !TryAllocate([&] { items_.push_back(std::move(item)); })) return false;
  SetValid(true);
  return true;
}

size_t BACnetSequenceOfBase::Discard() {
  BACnetSequenceOfBase::Reset();
  SetValid(false);
  return 0;
}

}  // namespace QVRBACnetStack
