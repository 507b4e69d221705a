/*
 * Describes the six fields of an alarm acknowledgement and judges validity from them. Decoding
 * follows the schema except for the acknowledgment source, which passes through ReadSource so that
 * text in a reserved character set does not fail the whole request.
 */
#include "stack/services/events/BACnetAcknowledgeAlarmRequest.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/services/events/ReservedCharacterSet.h"

namespace QVRBACnetStack {
namespace {

using Request = BACnetAcknowledgeAlarmRequest;

// Used by both the schema entry and ReadSource, which have to agree on it.
constexpr uint8_t kSourceTag = 4;

}  // namespace

// AcknowledgeAlarm-Request ::= SEQUENCE { acknowledging-process-identifier [0] Unsigned32,
//     event-object-identifier [1] BACnetObjectIdentifier, event-state-acknowledged [2] BACnetEventState,
//     timestamp [3] BACnetTimeStamp, acknowledgment-source [4] CharacterString,
//     time-of-acknowledgment [5] BACnetTimeStamp }
constinit const Schema Request::kSchema{
    .name = "BACnetAcknowledgeAlarmRequest",
    .datatype = Datatype::acknowledgeAlarmRequest,
    .fields = {
        Context<&Request::acknowledgingProcessIdentifier_>(0, "AcknowledgeProcessIdentifier")
            .LoggedAs("acknowledgingProcessIdentifier"),
        Context<&Request::eventObjectIdentifier_>(1, "EventObjectIdentifier").LoggedAs("eventObjectIdentifier"),
        Context<&Request::eventStateAcknowledged_>(2, "EventStateAcknowledged")
            .LoggedAs("eventStateAcknowledged")
            .AtMost(UINT16_MAX, "eventStateAcknowledged [%u] is outside the range 0-65535"),
        Context<&Request::timestamp_>(3, "Timestamp").LoggedAs("timestamp"),
        Context<&Request::acknowledgmentSource_>(kSourceTag, "AcknowledgmentSource")
            .LoggedAs("acknowledgmentSource")
            .DecodedBy<&Request::ReadSource>(),
        Context<&Request::timeOfAcknowledgment_>(5, "TimeOfAcknowledgment").LoggedAs("timeOfAcknowledgment"),
    }};

// Worked out from the schema on each call, so no stored flag has to be kept in step with the
// members.
bool BACnetAcknowledgeAlarmRequest::IsValid() const { return HasRequiredFields(kSchema, *this); }

bool BACnetAcknowledgeAlarmRequest::ReadSource(FieldReader& reader) {
  // The order matters: the text is read normally only when the skip returns false, because a
  // skipped field has already been consumed and a second read would meet whatever follows it.
  return SkipReservedCharacterSet(reader, acknowledgmentSource_, kSourceTag, "acknowledgmentSource", "13.5.2",
                                  Log().InClass(typeid(*this), "Decode")) ||
         reader.Read(acknowledgmentSource_, kSourceTag);
}

}  // namespace QVRBACnetStack
