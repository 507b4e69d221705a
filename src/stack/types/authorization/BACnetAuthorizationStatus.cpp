/*
 * Reads, writes and copies the status of a device's authorization: a posture, up to three error
 * fields and four lists of events, under context tags 0 to 7 in that order. Only the posture is
 * mandatory, and a value above misconfiguredTotal is refused. Before each list the schema runs a
 * tag check, so that octets that do not decode as a tag are reported rather than taken for an
 * absent list.
 */
#include "stack/types/authorization/BACnetAuthorizationStatus.h"

#include "stack/types/AssignWhole.h"
#include "stack/types/authorization/AuthorizationFields.h"

namespace QVRBACnetStack {

// BACnetAuthorizationStatus ::= SEQUENCE { posture [0] BACnetAuthorizationPosture, error [1] Error OPTIONAL,
//     error-source [2] BACnetObjectPropertyReference OPTIONAL, error-details [3] CharacterString OPTIONAL,
//     authentication-success [4], authentication-failure [5] SEQUENCE OF BACnetAuthenticationEvent OPTIONAL,
//     authorization-success [6], authorization-failure [7] SEQUENCE OF BACnetAuthorizationEvent OPTIONAL }
constinit const Schema BACnetAuthorizationStatus::kSchema{
    .name = "BACnetAuthorizationStatus",
    .datatype = Datatype::authorizationStatus,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetAuthorizationStatus::posture_>(0, "Posture", "posture")
            .AtMost(static_cast<uint32_t>(AuthorizationPosture::misconfiguredTotal),
                    "posture=[%u] is outside the declared 0..4 range"),
        OptionalField(Context<&BACnetAuthorizationStatus::error_>(1, "Error", "malformed optional error")),
        OptionalField(
            Context<&BACnetAuthorizationStatus::errorSource_>(2, "ErrorSource", "malformed optional error-source")),
        OptionalField(
            Context<&BACnetAuthorizationStatus::errorDetails_>(3, "ErrorDetails", "malformed optional error-details")),
        Check<&BACnetAuthorizationStatus::CheckAuthenticationListTag>(),
        Context<&BACnetAuthorizationStatus::authenticationSuccess_>(4, "AuthenticationSuccess", "authn list")
            .StrictlyOptional(),
        Check<&BACnetAuthorizationStatus::CheckAuthenticationListTag>(),
        Context<&BACnetAuthorizationStatus::authenticationFailure_>(5, "AuthenticationFailure", "authn list")
            .StrictlyOptional(),
        Check<&BACnetAuthorizationStatus::CheckAuthorizationListTag>(),
        Context<&BACnetAuthorizationStatus::authorizationSuccess_>(6, "AuthorizationSuccess", "authz list")
            .StrictlyOptional(),
        Check<&BACnetAuthorizationStatus::CheckAuthorizationListTag>(),
        Context<&BACnetAuthorizationStatus::authorizationFailure_>(7, "AuthorizationFailure", "authz list")
            .StrictlyOptional(),
    }};

// The error fields stay out of this test: they are invalid when absent, so including them would
// make a status without an error invalid. An absent list, in contrast, has to count as valid here.
bool BACnetAuthorizationStatus::IsValid() const {
  return BACnetConstructed::IsValid() && authenticationSuccess_.IsValid() && authenticationFailure_.IsValid() &&
         authorizationSuccess_.IsValid() && authorizationFailure_.IsValid();
}

// Runs twice, before tag 4 and before tag 5, because the next tag is a different one once the
// first list has been read. It changes no member of the status; the list entry that follows does
// the reading.
bool BACnetAuthorizationStatus::CheckAuthenticationListTag(FieldReader& reader) const {
  return CheckNextTagDecodes(kSchema, reader, "malformed tag while scanning authentication lists");
}

// The same check before tags 6 and 7, with a text of its own so that the message tells which pair
// of lists the decoder had reached.
bool BACnetAuthorizationStatus::CheckAuthorizationListTag(FieldReader& reader) const {
  return CheckNextTagDecodes(kSchema, reader, "malformed tag while scanning authorization lists");
}

BACnetAuthorizationStatus& BACnetAuthorizationStatus::operator=(const BACnetAuthorizationStatus& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    posture_ = other.posture_;
    error_ = other.error_;
    errorSource_ = other.errorSource_;
    errorDetails_ = other.errorDetails_;
    authenticationSuccess_ = other.authenticationSuccess_;
    authenticationFailure_ = other.authenticationFailure_;
    authorizationSuccess_ = other.authorizationSuccess_;
    authorizationFailure_ = other.authorizationFailure_;
  });
}

}  // namespace QVRBACnetStack
