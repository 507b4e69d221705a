#include "stack/types/properties/BACnetReadAccessSpecification.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/properties/ElementwiseClone.h"

namespace QVRBACnetStack {

// ReadAccessSpecification ::= SEQUENCE {
//   object-identifier [0] BACnetObjectIdentifier, list-of-property-references [1] SEQUENCE OF BACnetPropertyReference }
constinit const Schema BACnetReadAccessSpecification::kSchema{
    .name = "BACnetReadAccessSpecification",
    .datatype = Datatype::readAccessSpecification,
    .fields = {
        Context<&BACnetReadAccessSpecification::objectIdentifier_>(0, "").LoggedAs("objectIdentifier"),
        Context<&BACnetReadAccessSpecification::references_>(1, "ListOfPropertyReferences")
            .LoggedAs("listOfPropertyReferences"),
    }};

std::unique_ptr<BACnetObjectBase> BACnetReadAccessSpecification::Clone() const {
  auto copy = TryMake<BACnetReadAccessSpecification>();
  if (!copy) return Log().Error("Out of memory when cloning BACnetReadAccessSpecification");
  copy->SetObjectIdentifier(objectIdentifier_.GetValue());
  if (references_.IsEmpty()) copy->SetValid(IsValid() && copy->objectIdentifier_.IsValid());
  return CloneElementsInto(
      std::move(copy), references_, &BACnetReadAccessSpecification::InsertPropertyReferenceAndTakeControl,
      "Out of memory when cloning a BACnetPropertyReference", "Failed to insert a cloned BACnetPropertyReference");
}

bool BACnetReadAccessSpecification::SetObjectIdentifier(BACnetObjectIdentifier object) {
  objectIdentifier_.SetValue(object);
  TagMembers();
  SetValid(!references_.IsEmpty());
  return true;
}

bool BACnetReadAccessSpecification::InsertPropertyReferenceAndTakeControl(
    std::unique_ptr<BACnetPropertyReference> reference) {
  if (!references_.InsertObjectAndTakeControl(std::move(reference))) return MarkInvalid();
  TagMembers();
  SetValid(objectIdentifier_.IsValid());
  return true;
}

BACnetReadAccessSpecification& BACnetReadAccessSpecification::operator=(const BACnetReadAccessSpecification& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    objectIdentifier_ = other.objectIdentifier_;
    references_ = other.references_;
  });
}

}  // namespace QVRBACnetStack
