/*
 * Builds an object identifier and its list of property references piece by piece. Each of the two
 * setters checks the other's part, so they may be called in either order and the value turns valid
 * once both parts are there.
 */
#include "stack/types/cov/BACnetCovSubscriptionSpecification.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// SEQUENCE { monitored-object-identifier [0] BACnetObjectIdentifier, list-of-cov-references [1] SEQUENCE OF ... }
constinit const Schema BACnetCovSubscriptionSpecification::kSchema{
    .name = "BACnetCovSubscriptionSpecification",
    .datatype = Datatype::covSubscriptionSpecification,
    .cloneFailed = "Out of memory when cloning BACnetCovSubscriptionSpecification",
    .fields = {
        Context<&BACnetCovSubscriptionSpecification::monitoredObject_>(0, "MonitoredObjectIdentifier",
                                                                       "Failed to decode monitoredObjectIdentifier",
                                                                       "Failed to encode MonitoredObjectIdentifier"),
        Context<&BACnetCovSubscriptionSpecification::references_>(1, "ListOfCovReferences")
            .LoggedAs("ListOfCovReferences"),
    }};

// True means that the identifier was stored. With an empty list the value is still invalid, and
// even a decoded value with an empty list becomes invalid here.
bool BACnetCovSubscriptionSpecification::SetObjectIdentifier(BACnetObjectIdentifier object) {
  monitoredObject_.SetValue(object);
  TagMembers();
  SetValid(!references_.IsEmpty());
  return true;
}

bool BACnetCovSubscriptionSpecification::InsertCovReferenceAndTakeControl(
    std::unique_ptr<BACnetCovReference> reference) {
  // A failed insert leaves the valid flag as it was.
  if (!references_.InsertObjectAndTakeControl(std::move(reference)))
    return Log().Error("Failed to insert cov reference");
  TagMembers();
  // The list has an entry by now, so only the identifier is left to check.
  SetValid(monitoredObject_.IsValid());
  return true;
}

BACnetCovSubscriptionSpecification& BACnetCovSubscriptionSpecification::operator=(
    const BACnetCovSubscriptionSpecification& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    monitoredObject_ = other.monitoredObject_;
    references_ = other.references_;
  });
}

}  // namespace QVRBACnetStack
