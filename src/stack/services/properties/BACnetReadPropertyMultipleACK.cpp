/*
 * Collects the results of reading many properties, as values or errors, and keeps the answer's
 * validity in step with the list that holds them. The list does the grouping and storing; the
 * methods here pass a result on and then mark the answer by the outcome. The schema has that list
 * as its one field, so the answer encodes and decodes as the list does.
 */
#include "stack/services/properties/BACnetReadPropertyMultipleACK.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// ReadPropertyMultiple-ACK ::= SEQUENCE { list-of-read-access-results SEQUENCE OF ReadAccessResult }
constinit const Schema BACnetReadPropertyMultipleACK::kSchema{
    .name = "BACnetReadPropertyMultipleACK",
    .datatype = Datatype::readPropertyMultipleAck,
    .typeName = "ReadPropertyMultipleAck",
    .cloneFailed = "Out of memory when cloning BACnetReadPropertyMultipleACK",
    .fields = {
        Application<&BACnetReadPropertyMultipleACK::results_>("")
            .LoggedAs("listOfReadAccessResults")
            .QuietWhenOutOfRoom(),
    }};

// A refused insert does not by itself spoil the answer: while the list is still valid, the answer
// keeps the state it had, with its earlier results.
bool BACnetReadPropertyMultipleACK::InsertReadAccessResult(ObjectType type, uint32_t instance, PropertyId property,
                                                           const BACnetError& accessError,
                                                           std::optional<uint32_t> arrayIndex) {
  if (results_.Insert(type, instance, property, accessError, arrayIndex)) return MarkValid();
  if (!results_.IsValid()) MarkInvalid();
  return Log().Error("Failed to insert read access result with error into list");
}

bool BACnetReadPropertyMultipleACK::InsertReadAccessResult(ObjectType type, uint32_t instance, PropertyId property,
                                                           std::unique_ptr<BACnetAbstractSyntaxType> value,
                                                           std::optional<uint32_t> arrayIndex) {
  if (results_.Insert(type, instance, property, std::move(value), arrayIndex)) return MarkValid();
  // A result that could not take a further value leaves the list, and so the answer, unable to encode.
  if (!results_.IsValid()) MarkInvalid();
  return Log().Error("Failed to insert read access result with value into list");
}

// MarkValid runs only once the list has accepted the result. After a refusal the answer's validity
// is left as it was, and no line is logged here.
bool BACnetReadPropertyMultipleACK::InsertReadAccessResultAndTakeControl(
    std::unique_ptr<BACnetReadAccessResult>&& result) {
  return results_.InsertObjectAndTakeControl(std::move(result)) && MarkValid();
}

}  // namespace QVRBACnetStack
