#pragma once

#include "stack/types/BACnetError.h"
#include "stack/types/authorization/BACnetAuthenticationEvent.h"
#include "stack/types/authorization/BACnetAuthorizationEvent.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"

namespace QVRBACnetStack {

// How a device's authorization is set up, what is wrong with that, and its latest decisions.
class BACnetAuthorizationStatus : public Constructed<BACnetAuthorizationStatus> {
 public:
  using AuthenticationEvents = BACnetSequenceOf<BACnetAuthenticationEvent>;
  using AuthorizationEvents = BACnetSequenceOf<BACnetAuthorizationEvent>;

  static const Schema kSchema;

  BACnetAuthorizationStatus() = default;
  // Details or events that memory cannot hold leave the copy reset and invalid.
  BACnetAuthorizationStatus(const BACnetAuthorizationStatus& other) : Constructed() { *this = other; }
  BACnetAuthorizationStatus& operator=(const BACnetAuthorizationStatus& other);
  BACnetAuthorizationStatus(BACnetAuthorizationStatus&&) = default;
  BACnetAuthorizationStatus& operator=(BACnetAuthorizationStatus&&) = default;

  // False, too, for a copy that lost a list for lack of memory.
  bool IsValid() const override;

  AuthorizationPosture GetPosture() const { return posture_.Get(); }
  // These three are invalid when absent.
  const BACnetError& GetError() const { return error_; }
  const BACnetObjectPropertyReference& GetErrorSource() const { return errorSource_; }
  const BACnetPrimitiveCharSTRING& GetErrorDetails() const { return errorDetails_; }
  const AuthenticationEvents& GetAuthenticationSuccess() const { return authenticationSuccess_; }
  const AuthenticationEvents& GetAuthenticationFailure() const { return authenticationFailure_; }
  const AuthorizationEvents& GetAuthorizationSuccess() const { return authorizationSuccess_; }
  const AuthorizationEvents& GetAuthorizationFailure() const { return authorizationFailure_; }

 private:
  bool CheckAuthenticationListTag(FieldReader& reader) const;
  bool CheckAuthorizationListTag(FieldReader& reader) const;

  BACnetAuthorizationPosture posture_;
  BACnetError error_;
  BACnetObjectPropertyReference errorSource_;
  BACnetPrimitiveCharSTRING errorDetails_;
  AuthenticationEvents authenticationSuccess_;
  AuthenticationEvents authenticationFailure_;
  AuthorizationEvents authorizationSuccess_;
  AuthorizationEvents authorizationFailure_;
};

}  // namespace QVRBACnetStack
