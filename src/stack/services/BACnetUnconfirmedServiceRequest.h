#pragma once

#include "stack/services/ServiceMessage.h"

namespace QVRBACnetStack {

// The parameters of an unconfirmed request: what follows the service choice in its PDU.
class BACnetUnconfirmedServiceRequest : public BACnetConstructed {
 public:
  // An empty request; null for a service that the stack does not know, or when memory runs out.
  static std::unique_ptr<BACnetUnconfirmedServiceRequest> BACnetUnconfirmedRequestFactory(UnconfirmedService choice);

  virtual UnconfirmedService GetServiceChoice() const = 0;
  uint8_t GetServiceChoiceNumber() const { return static_cast<uint8_t>(GetServiceChoice()); }
  // No request holds its parameters already encoded.
  bool IsRawRequest() const { return false; }
};

// `Base` may be a class that holds the fields which several requests share.
template <class Derived, UnconfirmedService Service, class Base = BACnetUnconfirmedServiceRequest>
using UnconfirmedRequest = ServiceMessage<Derived, Base, Service>;

}  // namespace QVRBACnetStack
