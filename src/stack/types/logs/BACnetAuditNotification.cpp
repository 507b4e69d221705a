/*
 * Describes an audit notification as seventeen fields under context tags 0 to 16, and copies it
 * field by field. The two devices and the operation are required; the other fields may be absent.
 * Numeric limits stand in the schema, because the members are general primitives that can hold
 * more. The optional fields come in two kinds: simple ones use Optional, and constructed ones go
 * through OptionalConstructed, which is stricter about tags and the reason given for a rejection.
 */
#include "stack/types/logs/BACnetAuditNotification.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {
namespace {

using Audit = BACnetAuditNotification;

// The limit is inclusive: operation 63 is accepted and 64 is refused.
constexpr uint32_t kMaxOperation = 63;

// Whatever is wrong with an optional constructed field is answered as an invalid tag; any tag of its number where it
// may begin, a closing one too, announces it.
constexpr Field OptionalConstructed(const Field& field) {
  // Has to stay constexpr, because the constinit schema below calls it while it is built at
  // compile time.
  return field.StrictlyOptionalBeforeAnyTag().Records(RejectReason::invalidTag);
}

}  // namespace

// BACnetAuditNotification of clause 21. The two values are decoded by their own tags.
constinit const Schema BACnetAuditNotification::kSchema{
    .name = "BACnetAuditNotification",
    .invalid = "Invalid BACnetAuditNotification",
    .fields = {
        OptionalConstructed(
            Context<&Audit::sourceTimestamp_>(0, "SourceTimestamp", "Malformed optional sourceTimestamp")
                .LoggedAs("sourceTimestamp")),
        OptionalConstructed(
            Context<&Audit::targetTimestamp_>(1, "TargetTimestamp", "Malformed optional targetTimestamp")
                .LoggedAs("targetTimestamp")),
        Context<&Audit::sourceDevice_>(2, "SourceDevice").LoggedAs("sourceDevice"),
        Context<&Audit::sourceObject_>(3, "SourceObject", "Malformed optional sourceObject")
            .LoggedAs("sourceObject")
            .Optional(),
        Context<&Audit::operation_>(4, "")
            .LoggedAs("operation")
            .AtMost(kMaxOperation, "operation=[%u] is outside 0..63"),
        Context<&Audit::sourceComment_>(5, "SourceComment", "Malformed optional sourceComment")
            .LoggedAs("sourceComment")
            .Optional(),
        Context<&Audit::targetComment_>(6, "TargetComment", "Malformed optional targetComment")
            .LoggedAs("targetComment")
            .Optional(),
        Context<&Audit::invokeId_>(7, "InvokeId", "Malformed optional invokeId")
            .LoggedAs("invokeId")
            .Optional()
            .AtMost(UINT8_MAX, "invoke-id=[%u] is outside 0..UINT8_MAX"),
        Context<&Audit::sourceUserId_>(8, "SourceUserId", "Malformed optional sourceUserId")
            .LoggedAs("sourceUserId")
            .Optional()
            .AtMost(UINT16_MAX, "source-user-id=[%u] is outside 0..UINT16_MAX"),
        Context<&Audit::sourceUserRole_>(9, "SourceUserRole", "Malformed optional sourceUserRole")
            .LoggedAs("sourceUserRole")
            .Optional()
            .AtMost(UINT8_MAX, "source-user-role=[%u] is outside 0..UINT8_MAX"),
        Context<&Audit::targetDevice_>(10, "TargetDevice").LoggedAs("targetDevice"),
        Context<&Audit::targetObject_>(11, "TargetObject", "Malformed optional targetObject")
            .LoggedAs("targetObject")
            .Optional(),
        OptionalConstructed(Context<&Audit::targetProperty_>(12, "TargetProperty", "Malformed optional targetProperty")
                                .LoggedAs("targetProperty")),
        Context<&Audit::targetPriority_>(13, "TargetPriority", "Malformed optional targetPriority")
            .LoggedAs("targetPriority")
            .Optional()
            .Within(kHighestCommandPriority, kLowestCommandPriority, "targetPriority out of 1..16 range"),
        OptionalConstructed(
            Context<&Audit::targetValue_>(14, "TargetValue", "Malformed optional targetValue").LoggedAs("targetValue")),
        OptionalConstructed(Context<&Audit::currentValue_>(15, "CurrentValue", "Malformed optional currentValue")
                                .LoggedAs("currentValue")),
        OptionalConstructed(Context<&Audit::result_>(16, "Result", "Malformed optional result").LoggedAs("result")),
    }};

// A field added to the class has to be added here too. The compiler does not notice a missing
// line, and the target would then keep its old value for that field.
BACnetAuditNotification& BACnetAuditNotification::operator=(const BACnetAuditNotification& other) {
  // Memory may run out partway through these assignments. Running them inside AssignWhole makes
  // the target end up reset and invalid then, instead of holding a mix of old and new fields.
  return AssignWhole(*this, other, [&] {
    // Copies the state held by the base, which none of the field assignments below touch.
    Constructed::operator=(other);
    sourceTimestamp_ = other.sourceTimestamp_;
    targetTimestamp_ = other.targetTimestamp_;
    sourceDevice_ = other.sourceDevice_;
    sourceObject_ = other.sourceObject_;
    operation_ = other.operation_;
    // The comments have text of variable length, so these are among the assignments that memory
    // can fail.
    sourceComment_ = other.sourceComment_;
    targetComment_ = other.targetComment_;
    // This and the two user fields are copied without a range check; their limits of 255, 65535
    // and 255 are applied through the schema.
    invokeId_ = other.invokeId_;
    sourceUserId_ = other.sourceUserId_;
    sourceUserRole_ = other.sourceUserRole_;
    targetDevice_ = other.targetDevice_;
    targetObject_ = other.targetObject_;
    targetProperty_ = other.targetProperty_;
    // The schema accepts priorities 1 to 16, so 0 and 17 are both refused there. An absent
    // priority is copied as absent, not as a number.
    targetPriority_ = other.targetPriority_;
    // Both values can be of any datatype, so their size is not known beforehand and either copy
    // may run out of memory.
    targetValue_ = other.targetValue_;
    currentValue_ = other.currentValue_;
    result_ = other.result_;
  });
}

}  // namespace QVRBACnetStack
