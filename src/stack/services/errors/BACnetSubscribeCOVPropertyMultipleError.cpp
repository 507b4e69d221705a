/*
 * Encodes a choice between an error for the whole request and a record of the first subscription
 * that failed. Setting a subscription clears the inherited error, and copying passes through
 * KeepOneForm, which leaves at most one of the two valid. Comparison looks at both forms, while
 * rendering needs a chosen one.
 */
#include "stack/services/errors/BACnetSubscribeCOVPropertyMultipleError.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { monitored-object-identifier [0] BACnetObjectIdentifier,
//     monitored-property-reference [1] BACnetPropertyReference, error-type [2] Error }
constinit const Schema BACnetFirstFailedSubscription::kSchema{
    .name = "BACnetFirstFailedSubscription",
    .datatype = Datatype::firstFailedSubscription,
    .fields = {
        Context<&BACnetFirstFailedSubscription::monitoredObjectIdentifier_>(
            0, "MonitoredObjectIdentifier", "Failed to decode monitoredObjectIdentifier",
            "Unable to encode the monitoredObjectIdentifier"),
        Context<&BACnetFirstFailedSubscription::monitoredPropertyReference_>(
            1, "MonitoredPropertyReference", "Failed to decode monitoredPropertyReference",
            "Unable to encode the monitoredPropertyReference"),
        Context<&BACnetFirstFailedSubscription::errorType_>(2, "", "Failed to decode errorType",
                                                            "Unable to encode the errorType"),
    }};

// Copies the property reference and the error as given; the result of MarkValid tells the caller
// whether the record counts as valid.
bool BACnetFirstFailedSubscription::SetFirstFailedSubscription(BACnetObjectIdentifier object,
                                                               const BACnetPropertyReference& property,
                                                               const BACnetError& error) {
  monitoredObjectIdentifier_.SetValue(object);
  monitoredPropertyReference_ = property;
  errorType_ = error;
  return MarkValid();
}

// SubscribeCOVPropertyMultiple-Error ::= CHOICE { error-type [0] Error, first-failed-subscription [1] SEQUENCE {...} }
constinit const Schema BACnetSubscribeCOVPropertyMultipleError::kSchema{
    .name = "BACnetSubscribeCOVPropertyMultipleError",
    .datatype = Datatype::subscribeCovPropertyMultipleError,
    .typeName = "SubscribeCovPropertyMultipleError",
    .arms =
        {
            Context<&BACnetSubscribeCOVPropertyMultipleError::error_>(0, "", "Failed to decode errorType",
                                                                      "Unable to encode the errorType"),
            Context<&BACnetSubscribeCOVPropertyMultipleError::firstFailedSubscription_>(
                1, "", "Failed to decode firstFailedSubscription", "Unable to encode the firstFailedSubscription"),
        },
    .badTag = {"Unable to decode the choice tag", RejectReason::other},
    .unknownArm = {"Invalid context tag choice=[%u]", RejectReason::other},
    .noArm = "No choice is valid for encoding",
};

bool BACnetSubscribeCOVPropertyMultipleError::SetFirstFailedSubscription(
    const BACnetFirstFailedSubscription& subscription) {
  // A valid error left here would win in KeepOneForm, so a later copy would lose the subscription.
  error_.Reset();
  firstFailedSubscription_ = subscription;
  return MarkValid();
}

BACnetSubscribeCOVPropertyMultipleError::BACnetSubscribeCOVPropertyMultipleError(
    const BACnetSubscribeCOVPropertyMultipleError& other)
    : ServiceError(other), firstFailedSubscription_(other.firstFailedSubscription_) {
  // Both forms were copied as they stood, so a surplus one is cleared now, with the source's own
  // validity passed along.
  KeepOneForm(other.IsValid());
}

BACnetSubscribeCOVPropertyMultipleError& BACnetSubscribeCOVPropertyMultipleError::operator=(
    const BACnetSubscribeCOVPropertyMultipleError& other) {
  // Self-assignment has to stop here, or KeepOneForm could clear a form of the very object being
  // copied.
  if (this == &other) return *this;
  ServiceError::operator=(other);
  firstFailedSubscription_ = other.firstFailedSubscription_;
  KeepOneForm(other.IsValid());
  return *this;
}

// The error takes precedence: with both valid, the subscription is reset; with only the
// subscription valid, the error is reset; with neither, the result is invalid whatever was passed.
void BACnetSubscribeCOVPropertyMultipleError::KeepOneForm(bool isValid) {
  if (error_.IsValid()) {
    firstFailedSubscription_.Reset();
  } else if (firstFailedSubscription_.IsValid()) {
    error_.Reset();
  } else {
    isValid = false;
  }
  TagMembers();
  // Set last, from the source's flag: a copy of an invalid error stays invalid even when one form
  // in it is valid.
  SetValid(isValid);
}

bool BACnetSubscribeCOVPropertyMultipleError::IsEqual(const BACnetObjectBase& other) const {
  const auto* error = dynamic_cast<const BACnetSubscribeCOVPropertyMultipleError*>(&other);
  // A different type gives a null cast and so compares unequal; the service choice and the
  // object's own validity flag are not compared.
  return error && error_.IsEqual(error->error_) && firstFailedSubscription_.IsEqual(error->firstFailedSubscription_);
}

bool BACnetSubscribeCOVPropertyMultipleError::GetElements(RenderElementList& elements) const {
  // With no arm chosen this returns false before any element is asked for.
  return FindChosenArm(kSchema, *this) && BACnetConstructed::GetElements(elements);
}

}  // namespace QVRBACnetStack
