#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT64.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/properties/NamesProperty.h"

namespace QVRBACnetStack {

// A part of a list or of a log buffer (clause 15.8). Valid once it names its property, it encodes only when the result
// flags are set too and either an item was inserted or the count was set to 0.
class BACnetReadRangeACK final
    : public ServiceAck<BACnetReadRangeACK, ConfirmedService::readRange, NamesProperty<BACnetConfirmedServiceACK>> {
 public:
  static const Schema kSchema;

  // The bits of the result flags.
  enum ResultFlag : size_t { firstItem, lastItem, moreItems };

  BACnetReadRangeACK() = default;
  BACnetReadRangeACK(ObjectType type, uint32_t instance, PropertyId property, std::optional<uint32_t> arrayIndex = {});

  bool SetReadRangeAck(ObjectType type, uint32_t instance, PropertyId property,
                       std::optional<uint32_t> arrayIndex = {});
  bool SetResultFlags(bool hasFirstItem, bool hasLastItem, bool hasMoreItems);
  // Refuses any number but that of the items held.
  bool SetItemCount(uint32_t count);
  // Both refuse while there are no items. After trimming, the first wraps as a log's numbers do; the second does not.
  bool SetFirstSequenceNumber(uint32_t number);
  bool SetFirstSequenceNumber64(uint64_t number);
  // Appends and counts the item. False for null, for an item that is not valid, or when memory runs out; a refused item
  // stays the caller's.
  bool InsertItemDataAndTakeControl(std::unique_ptr<BACnetObjectBase>&& item,
                                    std::optional<uint32_t> firstSequenceNumber = {});
  bool SetEmptyResponse();

  // Drops items from the end, or with `keepLast` from the front, until the whole encodes into `maximum` octets. False
  // when not even one item fits; the ACK may be cut by then.
  bool TrimItemsToEncodedLength(size_t maximum, bool keepLast);

  const BACnetPrimitiveBitSTRING& GetResultFlags() const { return resultFlags_; }
  uint32_t GetItemCount() const { return itemCount_.GetValue(); }
  const BACnetAbstractSyntaxType& GetItemData() const { return items_; }
  std::optional<uint64_t> GetFirstSequenceNumber() const { return ValueIfPresent(firstSequenceNumber_); }

  size_t GetMinimumMemoryCount() const override;
  void Reset() override;

 private:
  bool HasItems() const { return items_.GetSize() != 0; }
  bool CountItems();
  bool ReadItems(FieldReader& reader);
  bool ReadFirstSequenceNumber(FieldReader& reader);
  bool WriteFirstSequenceNumber(FieldWriter& writer) const;

  std::optional<size_t> MeasureFixedFields() const;
  size_t CountFittingItems(size_t fixedLength, MutableOctets scratch, bool keepLast) const;
  void KeepItems(size_t count, bool keepLast);

  BACnetPrimitiveBitSTRING resultFlags_;
  BACnetPrimitiveUINT itemCount_;
  BACnetAbstractSyntaxType items_;
  BACnetPrimitiveUINT64 firstSequenceNumber_;
  bool isSequenceNumberWide_ = false;
};

}  // namespace QVRBACnetStack
