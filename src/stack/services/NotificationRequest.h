#pragma once

#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"

namespace QVRBACnetStack {

// A notification is the same confirmed or unconfirmed. `Body` holds its parameters, for code that serves both forms;
// `Request` is the ConfirmedRequest or UnconfirmedRequest that a PDU carries.
template <class Request, class Body>
class NotificationRequest : public Request, public Body {
 public:
  // The message's flag, also where the body has a validity of its own.
  using Request::IsValid;

  // A peer's odd date or time is no reason to lose its report.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override {
    const LenientDateTimeGuard lenient(error);
    return Request::Decode(input, error);
  }
  // Also for a body that asks for the size of its message.
  size_t GetMinimumMemoryCount() const override { return Request::GetMinimumMemoryCount(); }
};

}  // namespace QVRBACnetStack
