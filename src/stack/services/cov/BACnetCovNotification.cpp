#include "stack/services/cov/BACnetCovNotification.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { monitored-object-identifier [0] BACnetObjectIdentifier, list-of-values [1] SEQUENCE OF ... }
constinit const Schema BACnetCovNotification::kSchema{
    .name = "BACnetCovNotification",
    .datatype = Datatype::covNotification,
    .cloneFailed = "Out of memory when cloning %s",
    .copiedBy = "Clone",
    .fields = {
        Context<&BACnetCovNotification::monitoredObjectIdentifier_>(0, "MonitoredObjectIdentifier")
            .LoggedAs("MonitoredObjectIdentifier"),
        Context<&BACnetCovNotification::values_>(1, "ListOfValues", "Failed to decode listOfValues",
                                                 "Failed to encode ListOfValues")
            .OnCopyFailed("Failed to clone/insert a CovValue while cloning %s"),
    }};

BACnetCovNotification::BACnetCovNotification(ObjectType type, uint32_t instance) {
  if (monitoredObjectIdentifier_.SetValue(type, instance)) {
    TagMembers();
    return;
  }
  Log().Error("The monitored object identifier type=[%u] instance=[%u] is out of range", static_cast<unsigned>(type),
              instance);
  Log().Error("Failed to set the monitored object identifier");
}

bool BACnetCovNotification::InsertCovValueAndTakeControl(std::unique_ptr<BACnetCovValue> value) {
  if (!value) return Log().Error("covValue is NULL");
  if (!value->IsValid()) return Log().Error("covValue is not valid - refused");
  if (!values_.InsertObjectAndTakeControl(std::move(value))) return false;
  TagMembers();
  SetValid(monitoredObjectIdentifier_.IsValid());
  return true;
}

}  // namespace QVRBACnetStack
