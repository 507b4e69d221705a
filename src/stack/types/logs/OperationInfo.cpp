/*
 * Describes two sequences purely as tables, with no functions of their own here. Each has two
 * required fields, at tags 0 and 1, and the limits on a value stand beside the field they apply
 * to. An acknowledged event state may go up to 65535, and a life safety request has that same
 * ceiling plus a reserved range below it.
 */
#include "stack/types/logs/OperationInfo.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {
namespace {

// Both ends belong to the refused range: a request of 9 or 64 passes, while 10 and 63 do not. From
// 64 on, only the ceiling applies, so 65535 passes and 65536 is refused.
constexpr uint32_t kFirstReservedOperation = 10;
// The error text for the request spells out 10-63 by hand, so a change to either constant needs
// the same change there.
constexpr uint32_t kLastReservedOperation = 63;

}  // namespace

// BACnetAcknowledgeAlarmInfo ::= SEQUENCE {
//   event-state-acknowledged [0] BACnetEventState, timestamp [1] BACnetTimeStamp }
constinit const Schema BACnetAcknowledgeAlarmInfo::kSchema{
    .name = "BACnetAcknowledgeAlarmInfo",
    .datatype = Datatype::acknowledgeAlarmInfo,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid BACnetAcknowledgeAlarmInfo",
    .rendersTags = false,
    .fields = {
        Context<&BACnetAcknowledgeAlarmInfo::eventStateAcknowledged_>(0, "EventStateAcknowledged",
                                                                      "decode eventStateAcknowledged")
            .AtMost(UINT16_MAX, "eventStateAcknowledged [%u] is outside the range 0-65535"),
        Context<&BACnetAcknowledgeAlarmInfo::timestamp_>(1, "Timestamp", "decode timestamp"),
    }};

// BACnetLifeSafetyOperationInfo ::= SEQUENCE { requesting-process-identifier [0] Unsigned32,
//                                              request [1] BACnetLifeSafetyOperation }
constinit const Schema BACnetLifeSafetyOperationInfo::kSchema{
    .name = "BACnetLifeSafetyOperationInfo",
    .datatype = Datatype::lifeSafetyOperationInfo,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid BACnetLifeSafetyOperationInfo",
    .rendersTags = false,
    .fields = {
        Context<&BACnetLifeSafetyOperationInfo::requestingProcessIdentifier_>(0, "RequestingProcessIdentifier",
                                                                              "decode requestingProcessIdentifier"),
        Context<&BACnetLifeSafetyOperationInfo::request_>(1, "Request", "decode request")
            .NotWithin(kFirstReservedOperation, kLastReservedOperation,
                       "LifeSafetyOperation request value is in the reserved range (10-63): %u")
            .AtMost(UINT16_MAX, "LifeSafetyOperation request value is above 65535: %u"),
    }};

}  // namespace QVRBACnetStack
