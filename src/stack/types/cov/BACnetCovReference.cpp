/*
 * Fills in and describes for coding a reference to one watched property. All fields are replaced
 * in one call, so nothing of an earlier reference is left over. Only the increment is optional in
 * the encoding.
 */
#include "stack/types/cov/BACnetCovReference.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { monitored-property [0] BACnetPropertyReference, cov-increment [1] REAL OPTIONAL, timestamped [2] BOOLEAN }
constinit const Schema BACnetCovReference::kSchema{
    .name = "BACnetCovReference",
    .datatype = Datatype::covReference,
    .noInput = "Invalid parameters ",
    .fields = {
        Context<&BACnetCovReference::monitoredProperty_>(0, "MonitoredProperty",
                                                         "Failed to decode the monitored property",
                                                         "Unable to encode the monitored property"),
        Context<&BACnetCovReference::covIncrement_>(1, "CovIncrement", "covIncrement is present but malformed",
                                                    "Unable to encode the cov increment")
            .Optional(),
        Context<&BACnetCovReference::timestamped_>(2, "Timestamped", "Failed to decode the timestamped",
                                                   "Unable to encode the timestamp"),
    }};

// Does not check the increment's range, so a caller that needs limits must apply them first.
bool BACnetCovReference::SetCovReference(PropertyId property, std::optional<uint32_t> arrayIndex,
                                         std::optional<float> covIncrement, bool timestamped) {
  monitoredProperty_.SetPropertyReference(property, arrayIndex);
  // An empty optional clears the stored increment, so a reused object does not keep its old one.
  SetOrReset(covIncrement_, covIncrement);
  timestamped_.SetValue(timestamped);
  // Comes last, once every member holds its new value.
  return MarkValid();
}

}  // namespace QVRBACnetStack
