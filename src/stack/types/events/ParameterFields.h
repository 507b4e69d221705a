// What the source files of the parameter families include to state their fields.

#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/codec/Reporter.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"

namespace QVRBACnetStack {

// The row of an arm in the schema of its wrapper.
template <class Arm>
constexpr Field ArmRow() {
  return ContextArm<Arm>(Arm::kChoiceNumber, "");
}

// The empty arm of a wrapper's row; null when memory runs out.
template <class Family>
std::unique_ptr<Family> CreateArm(const Field& row) {
  return std::unique_ptr<Family>(static_cast<Family*>(row.createArm(0).release()));
}

// Rows that many arms have.
template <auto Member>
constexpr Field StatusFlagsRow(uint8_t tag) {
  return Context<Member>(tag, "").LoggedAs("statusFlags");
}

template <auto Member>
constexpr Field VendorIdRow() {
  return Context<Member>(0, "VendorId")
      .LoggedAs("vendorId")
      .AtMost(UINT16_MAX, "Decoded vendorId=[%u] exceeds Unsigned16");
}

// Sets a field of `arm`, and brings the arm's validity up to date.
bool AssignStatusFlags(BACnetConstructed& arm, BACnetStatusFlags& field, std::initializer_list<bool> flags,
                       const char* name = "status flags", const LogSite& site = {});

// The Extended arms and the change-of-reliability arm end in a list [2], whose faults each reports in its own words.
inline constexpr uint8_t kTrailingListTag = 2;

struct TrailingListTexts {
  const char* noOpeningTag = "Failed to decode opening tag for parameters";
  const char* noClosingTag = "Failed to decode closing tag for parameters";
  const char* noMemoryForItem;
  const char* itemNotDecoded;
  // Usually the abort `other`.
  Refusal itemNotStored;
};

template <class Item>
bool ReadTrailingList(BACnetSequenceOf<Item>& list, FieldReader& reader, const Schema& schema,
                      const TrailingListTexts& texts) {
  constexpr size_t kMaxItems = BACnetSequenceOfBase::kMaxElements;
  const Reporter report(schema, "Decode");
  BACnetStackErrorContainer& error = reader.GetError();
  if (!reader.ReadOpening(kTrailingListTag)) return report.Say(texts.noOpeningTag);

  while (!reader.IsNextClosing(kTrailingListTag)) {
    if (reader.IsAtEnd()) return report.Refuse(texts.noClosingTag, RejectReason::invalidTag, error);
    std::unique_ptr<Item> item = TryMake<Item>();
    if (!item) return report.Refuse(texts.noMemoryForItem, AbortReason::outOfResources, error);
    if (!reader.Advance(item->Decode(reader.GetRest(), error))) return report.Say(texts.itemNotDecoded);
    if (list.GetSize() == kMaxItems) {
      return report.Refuse("element count exceeds STACK_OPTION_MAX_SEQUENCE_OF_ELEMENTS=[%u]",
                           AbortReason::bufferOverflow, error, {kMaxItems});
    }
    if (!item->IsValid() || !list.InsertObjectAndTakeControl(std::move(item))) {
      return report.Refuse(texts.itemNotStored, AbortReason::other, error);
    }
  }
  return reader.ReadClosing(kTrailingListTag);
}

// In `itemNotEncoded`, "%u" is the item's index.
bool WriteTrailingList(const BACnetSequenceOfBase& list, FieldWriter& writer, const Schema& schema,
                       const char* itemNotEncoded);

}  // namespace QVRBACnetStack
