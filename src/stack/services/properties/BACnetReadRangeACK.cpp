/*
 * Builds, trims, writes and reads an answer that carries a run of items from a list or log. The
 * item count, the result flags and the first sequence number describe the items held, so the
 * methods that change the items bring the count up to date, and trimming adjusts the other two as
 * well. A sequence number needs at least one item, so items go in before it. To fit a size limit,
 * trimming estimates how many items fit and then confirms this by encoding.
 */
#include "stack/services/properties/BACnetReadRangeACK.h"

#include <algorithm>
#include <array>
#include <vector>

#include "stack/encoding/TagLengths.h"
#include "stack/encoding/codec/Fields.h"
#include "stack/profile/PropertyDatatype.h"
#include "stack/types/logs/SequenceNumbers.h"

namespace QVRBACnetStack {
namespace {

using Ack = BACnetReadRangeACK;

// The enumerators are the context tag numbers 0 to 6 of the production below, so their order is
// part of the encoding.
enum Tag : uint8_t { objectTag, propertyTag, arrayIndexTag, resultFlagsTag, itemCountTag, itemsTag, sequenceNumberTag };

// One octet of tag, one for the number of unused bits, and one that holds the three flags.
constexpr size_t kResultFlagsLength = 3;
// The longest field that holds a 32-bit number.
constexpr size_t kNarrowFieldLength = 5;

// The octets that the value takes; 0, with no line written, when it does not fit.
size_t Measure(const BACnetObjectBase& value, MutableOctets scratch) {
  // Not fitting is an ordinary outcome of a trial, so the error goes into a container that is
  // dropped.
  const UnwrittenLogLines trial;
  BACnetStackErrorContainer ignored;
  return value.Encode(scratch, ignored);
}

}  // namespace

// ReadRange-ACK ::= SEQUENCE { the first three fields of the request, result-flags [3] BACnetResultFlags,
//     item-count [4] Unsigned, item-data [5] SEQUENCE OF ABSTRACT-SYNTAX.&Type,
//     first-sequence-number [6] Unsigned OPTIONAL }
constinit const Schema Ack::kSchema{
    .name = "BACnetReadRangeACK",
    .datatype = Datatype::readRangeAck,
    .typeName = "ReadRangeAck",
    .cloneFailed = "Out of memory when cloning %s",
    .fields = {
        Context<&Ack::objectIdentifier_>(objectTag, "").LoggedAs("objectIdentifier"),
        Context<&Ack::propertyIdentifier_>(propertyTag, "").LoggedAs("propertyIdentifier"),
        Context<&Ack::propertyArrayIndex_>(arrayIndexTag, "PropertyArrayIndex", kSilent,
                                           "Failed to encode propertyArrayIndex")
            .Optional(),
        Context<&Ack::resultFlags_>(resultFlagsTag, "ResultFlags").LoggedAs("resultFlags"),
        Context<&Ack::itemCount_>(itemCountTag, "ItemCount").LoggedAs("itemCount"),
        Context<&Ack::items_>(itemsTag, "ItemData", "Failed to decode item data", "Failed to encode m_itemData")
            .DecodedBy<&Ack::ReadItems>(),
        Context<&Ack::firstSequenceNumber_>(sequenceNumberTag, "FirstSequenceNumber", kSilent,
                                            "Failed to encode firstSequenceNumber")
            .Optional()
            .DecodedBy<&Ack::ReadFirstSequenceNumber>()
            .EncodedBy<&Ack::WriteFirstSequenceNumber>(),
    }};

BACnetReadRangeACK::BACnetReadRangeACK(ObjectType type, uint32_t instance, PropertyId property,
                                       std::optional<uint32_t> arrayIndex) {
  if (!SetReadRangeAck(type, instance, property, arrayIndex)) Log().Error("Failed to set the read range ack");
}

bool BACnetReadRangeACK::SetReadRangeAck(ObjectType type, uint32_t instance, PropertyId property,
                                         std::optional<uint32_t> arrayIndex) {
  // Invalid first, so that a refused object identifier cannot leave the ACK valid under its former
  // name.
  MarkInvalid();
  if (!objectIdentifier_.SetValue(type, instance)) return Log().Error("Failed to set the objectIdentifier");
  NamePropertyOfObject(property, arrayIndex);
  return MarkValid();
}

// The order of the three bits is that of ResultFlag, by which KeepItems reads them back.
bool BACnetReadRangeACK::SetResultFlags(bool hasFirstItem, bool hasLastItem, bool hasMoreItems) {
  return resultFlags_.SetValue({hasFirstItem, hasLastItem, hasMoreItems});
}

bool BACnetReadRangeACK::SetItemCount(uint32_t count) {
  if (count != items_.GetSize()) {
    return Log().Error("itemCount=[%u] does not match the actual item data size=[%zu]", count, items_.GetSize());
  }
  // Nothing was inserted that could have made the item data valid, so an empty list is marked
  // valid here in order to encode as a bare pair of brackets.
  if (count == 0) {
    items_.SetValid(true);
    // Absent, and still under the tag that the schema gave it.
    firstSequenceNumber_.SetValid(false);
  }
  return CountItems();
}

bool BACnetReadRangeACK::SetFirstSequenceNumber(uint32_t number) {
  const ReportingScope scope;  // a refusal is this setter's, not the wide one's that it calls
  if (!SetFirstSequenceNumber64(number)) return false;
  // Must follow the call, which sets the flag to true.
  isSequenceNumberWide_ = false;
  return true;
}

bool BACnetReadRangeACK::SetFirstSequenceNumber64(uint64_t number) {
  if (!HasItems()) return Log().Error("firstSequenceNumber cannot be set on a ReadRange ACK with no items");
  // The flag records which setter was used, not how large the number is: 5 set here is still wide,
  // and does not wrap when trimming advances it.
  isSequenceNumberWide_ = true;
  return firstSequenceNumber_.SetValue(number);
}

bool BACnetReadRangeACK::InsertItemDataAndTakeControl(std::unique_ptr<BACnetObjectBase>&& item,
                                                      std::optional<uint32_t> firstSequenceNumber) {
  // An item that is not valid, as a copy that memory could not hold whole, would keep the answer from encoding.
  if (item && !item->IsValid()) return false;
  if (!items_.InsertObjectAndTakeControl(std::move(item))) return false;
  CountItems();
  // The number comes after the insertion because it is refused while there are no items. It
  // belongs to the first item held, not to the one just added.
  return !firstSequenceNumber || SetFirstSequenceNumber(*firstSequenceNumber);
}

bool BACnetReadRangeACK::SetEmptyResponse() {
  // Emptying the list comes first, since SetItemCount(0) refuses while items are held. That call
  // also drops the sequence number.
  items_.Reset();
  if (!SetResultFlags(false, false, false)) return Log().Error("Failed to set the result flags to all false");
  if (!SetItemCount(0)) return Log().Error("Failed to set the item count to 0");
  return true;
}

bool BACnetReadRangeACK::TrimItemsToEncodedLength(size_t maximum, bool keepLast) {
  std::vector<uint8_t> scratch;
  // The buffer's size is the limit itself: an encoding longer than this runs out of room and
  // measures as 0.
  if (maximum == 0 || !TryAllocate([&] { scratch.resize(std::min<size_t>(maximum, kMaxBufferLength)); })) return false;
  if (Measure(*this, scratch) != 0) return true;
  if (!HasItems()) return false;

  const std::optional<size_t> fixedLength = MeasureFixedFields();
  if (!fixedLength) return Log().Error("ReadRange-ACK trim: the fixed fields could not be measured");
  size_t count = CountFittingItems(*fixedLength, scratch, keepLast);
  if (count == 0) return Log().Error("ReadRange-ACK trim: not one item fits %zu octets", scratch.size());

  // The estimate is checked against a real encoding, and one more item goes for each failure.
  // KeepItems counts from what is still held, so repeated cuts add up: of 10 items numbered from
  // 100, keeping the last 4 makes the first number 106, and keeping 3 of those makes it 107.
  for (; count != 0; --count) {
    KeepItems(count, keepLast);
    if (Measure(*this, scratch) != 0) return true;
  }
  return false;
}

bool BACnetReadRangeACK::CountItems() { return itemCount_.SetValue(static_cast<uint32_t>(items_.GetSize())); }

// All but the items, with room for whichever item becomes the first.
std::optional<size_t> BACnetReadRangeACK::MeasureFixedFields() const {
  // Room enough: the four fields written first take at most 20 octets, and a 64-bit number at most
  // 10 with its tag and length, which makes 30 of the 33.
  std::array<uint8_t, 5 * kNarrowFieldLength + sizeof(uint64_t)> scratch;
  BACnetStackErrorContainer error;
  FieldWriter writer(scratch, error);
  if (!writer.Write(objectIdentifier_, objectTag) || !writer.Write(propertyIdentifier_, propertyTag) ||
      !writer.WriteOptional(propertyArrayIndex_, arrayIndexTag) || !writer.Write(itemCount_, itemCountTag)) {
    return std::nullopt;
  }
  // These have the same length whatever they hold, so they are added without being encoded.
  constexpr size_t kFlagsAndBrackets = kResultFlagsLength + kBracketsLength;
  if (!firstSequenceNumber_.IsValid()) return writer.GetUsed() + kFlagsAndBrackets;
  // A narrow number may wrap when items are dropped from the front, so its longest form is
  // reserved.
  if (!isSequenceNumberWide_) return writer.GetUsed() + kFlagsAndBrackets + kNarrowFieldLength;

  // A wide number grows as items are dropped from the front, and the last item's number is the
  // largest it can reach. With 10 items from 250 that is 259, which takes two octets where 250
  // takes one. A copy is used, so the ACK keeps its own number. The subtraction needs at least one
  // item, which the caller has checked.
  BACnetPrimitiveUINT64 lastNumber = firstSequenceNumber_;
  if (!lastNumber.SetValue(firstSequenceNumber_.GetValue() + items_.GetSize() - 1) ||
      !writer.Write(lastNumber, sequenceNumberTag)) {
    return std::nullopt;
  }
  return writer.GetUsed() + kFlagsAndBrackets;
}

// Adds up item lengths from the end that is to be kept, and stops at the first item that goes
// over. With 20 fixed octets, a limit of 50 and items of 12, the totals are 32, 44 and 56, so 2
// items fit.
size_t BACnetReadRangeACK::CountFittingItems(size_t fixedLength, MutableOctets scratch, bool keepLast) const {
  const size_t held = items_.GetSize();
  size_t total = fixedLength;
  for (size_t count = 0; count < held; ++count) {
    const size_t length = Measure(*items_.GetObjectAt(keepLast ? held - 1 - count : count), scratch);
    total += length;
    // A length of 0 means that the item could not be encoded into the whole buffer even by itself.
    if (length == 0 || total > scratch.size()) return count;
  }
  return held;
}

void BACnetReadRangeACK::KeepItems(size_t count, bool keepLast) {
  const size_t droppedAtFront = keepLast ? items_.GetSize() - count : 0;
  items_.KeepObjectRange(droppedAtFront, count);
  CountItems();
  // The flag for the end that was cut is cleared and the other keeps its value. Flags of true,
  // true, false become true, false, true when the end is cut.
  SetResultFlags(!keepLast && resultFlags_.GetBit(firstItem), keepLast && resultFlags_.GetBit(lastItem), true);
  // A cut at the end leaves the same first item, so its number stands.
  if (!firstSequenceNumber_.IsValid() || droppedAtFront == 0) return;

  const uint64_t number = firstSequenceNumber_.GetValue();
  if (isSequenceNumberWide_) {
    SetFirstSequenceNumber64(number + droppedAtFront);
  } else {
    SetFirstSequenceNumber(BACnetStackObjectHelpers::AdvanceSequenceNumber(static_cast<uint32_t>(number),
                                                                           static_cast<uint32_t>(droppedAtFront)));
  }
}

// WriteFirstSequenceNumber leaves the number out when there are no items, so its length is taken
// off here to keep the count in line with what is written.
size_t BACnetReadRangeACK::GetMinimumMemoryCount() const {
  const bool isNumberLeftOut = firstSequenceNumber_.IsValid() && !HasItems();
  return BACnetConstructed::GetMinimumMemoryCount() -
         (isNumberLeftOut ? firstSequenceNumber_.GetMinimumMemoryCount() : 0);
}

void BACnetReadRangeACK::Reset() {
  BACnetConstructed::Reset();
  // The flag is not a schema field, so it is cleared by hand.
  isSequenceNumberWide_ = false;
}

// The items that decode are the count, whatever the message says.
bool BACnetReadRangeACK::ReadItems(FieldReader& reader) {
  // The schema lists these naming fields ahead of the items, so they are decoded by now and can
  // select the items' datatype.
  const ObjectType type = objectIdentifier_.GetObjectType();
  const PropertyId property = GetPropertyIdentifier();
  const Datatype datatype = QVRBACnetStack::GetDatatype(type, property, GetPropertyArrayIndex());
  return reader.Advance(
             items_.DecodeByDatatype(reader.GetRest(), reader.GetError(), itemsTag, type, property, datatype)) &&
         CountItems();
}

// Without items the number names nothing (clause 15.8.1.3.6), and is not written again: it is read as absent.
bool BACnetReadRangeACK::ReadFirstSequenceNumber(FieldReader& reader) {
  // The field is read even when there are no items, so that the reader moves past it.
  if (!reader.ReadOptional(firstSequenceNumber_, sequenceNumberTag)) return false;
  if (!HasItems()) firstSequenceNumber_.SetValid(false);
  // The message does not say which setter was used, so size decides: 4294967295 is taken as
  // narrow, 4294967296 as wide.
  isSequenceNumberWide_ = firstSequenceNumber_.IsValid() && firstSequenceNumber_.GetValue() > UINT32_MAX;
  return true;
}

// Leaving the number out for want of items counts as success, so the encoding goes on.
bool BACnetReadRangeACK::WriteFirstSequenceNumber(FieldWriter& writer) const {
  return !HasItems() || writer.WriteOptional(firstSequenceNumber_, sequenceNumberTag);
}

}  // namespace QVRBACnetStack
