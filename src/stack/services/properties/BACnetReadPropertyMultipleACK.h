#pragma once

#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/types/properties/lists/BACnetListOfReadAccessResults.h"

namespace QVRBACnetStack {

// For each property that was asked for, its value or why it could not be read (clause 15.7).
class BACnetReadPropertyMultipleACK final
    : public ServiceAck<BACnetReadPropertyMultipleACK, ConfirmedService::readPropertyMultiple> {
 public:
  static const Schema kSchema;

  // These two add to the first entry for the object, or to a new one.
  bool InsertReadAccessResult(ObjectType type, uint32_t instance, PropertyId property, const BACnetError& accessError,
                              std::optional<uint32_t> arrayIndex = {});
  bool InsertReadAccessResult(ObjectType type, uint32_t instance, PropertyId property,
                              std::unique_ptr<BACnetAbstractSyntaxType> value, std::optional<uint32_t> arrayIndex = {});
  // Always makes a new entry. A refused result stays the caller's.
  bool InsertReadAccessResultAndTakeControl(std::unique_ptr<BACnetReadAccessResult>&& result);

  // Null beyond the end.
  const BACnetReadAccessResult* GetReadAccessResult(size_t index) const { return results_.GetObjectAt(index); }
  const BACnetListOfReadAccessResults& GetListOfReadAccessResults() const { return results_; }

 private:
  BACnetListOfReadAccessResults results_;
};

}  // namespace QVRBACnetStack
