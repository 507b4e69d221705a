/*
 * Lays out the body of a text message once and wraps it in two request schemas, one unconfirmed
 * and one confirmed. The fields follow their tag numbers: source device, optional message class,
 * priority and text. The source has to be a Device object, and a priority above urgent is refused
 * as an undefined enumeration, so 0 and 1 pass and 2 fails. Each request embeds the whole body
 * through FieldsOf with its own text for a failed decode, so a change to a body field reaches both
 * services.
 */
#include "stack/services/messages/BACnetTextMessage.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { text-message-source-device [0] BACnetObjectIdentifier, message-class [1] CHOICE {...} OPTIONAL,
//     message-priority [2] ENUMERATED, message [3] CharacterString }
constinit const Schema BACnetTextMessage::kBody{
    .name = "BACnetTextMessage",
    .fields = {
        Context<&BACnetTextMessage::sourceDevice_>(0, "")
            .LoggedAs("text message source device")
            .DeviceOnly("Text message source device has object type=[%u], not Device")
            .RenderUntagged(),
        Context<&BACnetTextMessage::messageClass_>(
            1, "", "Failed to decode optional messageClass (present but malformed)", "Failed to encode message class")
            .StrictlyOptionalBeforeAnyTag()
            .Records(RejectReason::invalidTag)
            .RenderUntagged(),
        Context<&BACnetTextMessage::messagePriority_>(2, "")
            .LoggedAs("message priority")
            .AtMost(static_cast<uint32_t>(MessagePriority::urgent),
                    {"decoded messagePriority value=[%u] is not a defined BACnetMessagePriority value (0-1)",
                     RejectReason::undefinedEnumeration}),
        Context<&BACnetTextMessage::message_>(3, "").LoggedAs("message").RenderUntagged(),
    }};

// In both requests an empty input goes on to the body, which misses its first parameter.
constinit const Schema BACnetUnconfirmedTextMessageRequest::kSchema{
    .name = "BACnetUnconfirmedTextMessageRequest",
    .datatype = Datatype::unconfirmedTextMessageRequest,
    .noRoomBy = "BACnetTextMessage",
    .invalid = "Invalid UnconfirmedTextMessageRequest to encode",
    .checksValidityFirst = true,
    .mayBeEmpty = true,
    .fields = {FieldsOf(kBody, "Error while decoding the UnconfirmedTextMessageRequest")}};

// Embeds the same body as the unconfirmed request, so both carry the same service parameters; only
// the name, datatype and texts differ. A change to the flags here usually belongs in the other
// schema too.
constinit const Schema BACnetConfirmedTextMessageRequest::kSchema{
    .name = "BACnetConfirmedTextMessageRequest",
    .datatype = Datatype::confirmedTextMessageRequest,
    .noRoomBy = "BACnetTextMessage",
    .invalid = "Invalid ConfirmedTextMessageRequest to encode",
    .checksValidityFirst = true,
    .mayBeEmpty = true,
    .fields = {FieldsOf(kBody, "Error while decoding the ConfirmedTextMessageRequest")}};

}  // namespace QVRBACnetStack
