#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/types/properties/BACnetPropertyReference.h"

namespace QVRBACnetStack {

// The property at which SubscribeCOVPropertyMultiple stopped, and why.
class BACnetFirstFailedSubscription : public Constructed<BACnetFirstFailedSubscription> {
 public:
  static const Schema kSchema;

  BACnetFirstFailedSubscription() = default;
  BACnetFirstFailedSubscription(BACnetObjectIdentifier object, const BACnetPropertyReference& property,
                                const BACnetError& error) {
    SetFirstFailedSubscription(object, property, error);
  }

  bool SetFirstFailedSubscription(BACnetObjectIdentifier object, const BACnetPropertyReference& property,
                                  const BACnetError& error);
  BACnetObjectIdentifier GetMonitoredObjectIdentifier() const { return monitoredObjectIdentifier_.GetValue(); }
  const BACnetPropertyReference& GetMonitoredPropertyReference() const { return monitoredPropertyReference_; }
  const BACnetError& GetErrorType() const { return errorType_; }

 private:
  BACnetPrimitiveObjectIdentifier monitoredObjectIdentifier_;
  BACnetPropertyReference monitoredPropertyReference_;
  BACnetError errorType_;
};

// The error of SubscribeCOVPropertyMultiple: either that of the whole request, or the first subscription that failed.
class BACnetSubscribeCOVPropertyMultipleError final
    : public ServiceError<BACnetSubscribeCOVPropertyMultipleError, ConfirmedService::subscribeCovPropertyMultiple> {
 public:
  static const Schema kSchema;

  BACnetSubscribeCOVPropertyMultipleError() = default;
  BACnetSubscribeCOVPropertyMultipleError(ErrorClass errorClass, ErrorCode code) { SetError(errorClass, code); }
  explicit BACnetSubscribeCOVPropertyMultipleError(const BACnetFirstFailedSubscription& subscription) {
    SetFirstFailedSubscription(subscription);
  }
  // A copy carries the one form that counts, the error when both are valid.
  BACnetSubscribeCOVPropertyMultipleError(const BACnetSubscribeCOVPropertyMultipleError& other);
  BACnetSubscribeCOVPropertyMultipleError& operator=(const BACnetSubscribeCOVPropertyMultipleError& other);

  // Takes the place of an error of the whole request.
  bool SetFirstFailedSubscription(const BACnetFirstFailedSubscription& subscription);
  // Invalid in the other form.
  const BACnetFirstFailedSubscription& GetFirstFailedSubscription() const { return firstFailedSubscription_; }

  // Both forms count, also the one that is not encoded.
  bool IsEqual(const BACnetObjectBase& other) const override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  void KeepOneForm(bool isValid);

  BACnetFirstFailedSubscription firstFailedSubscription_;
};

}  // namespace QVRBACnetStack
