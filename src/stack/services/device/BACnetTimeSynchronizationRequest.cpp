#include "stack/services/device/BACnetTimeSynchronizationRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

constexpr const char* kInvalid = "Invalid TimeSynchronizationRequest object";

}  // namespace

// TimeSynchronization-Request ::= SEQUENCE { time BACnetDateTime }
constinit const Schema BACnetTimeSynchronizationRequest::kSchema{
    .name = "BACnetTimeSynchronizationRequest",
    .datatype = Datatype::timeSynchronizationRequest,
    .invalid = kInvalid,
    .fields = {Application<&BACnetTimeSynchronizationRequest::dateTime_>("").LoggedAs("datetime")},
};

constinit const Schema BACnetUTCTimeSynchronizationRequest::kSchema{
    .name = "BACnetUTCTimeSynchronizationRequest",
    .datatype = Datatype::utcTimeSynchronizationRequest,
    .invalid = kInvalid,
    .fields = {FieldsOf(BACnetTimeSynchronizationRequest::kSchema)},
};

}  // namespace QVRBACnetStack
