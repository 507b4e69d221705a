#pragma once

#include "stack/services/ServiceMessage.h"

namespace QVRBACnetStack {

// The results of a confirmed service: what follows the service choice in a Complex-ACK.
class BACnetConfirmedServiceACK : public BACnetConstructed {
 public:
  // An empty acknowledgement; null for a service that has none here, or when memory runs out.
  static std::unique_ptr<BACnetConfirmedServiceACK> BACnetConfirmedServiceACKFactory(ConfirmedService choice);

  virtual ConfirmedService GetServiceChoice() const = 0;
};

// `Base` may be a class that holds the fields which several messages share.
template <class Derived, ConfirmedService Service, class Base = BACnetConfirmedServiceACK>
using ServiceAck = ServiceMessage<Derived, Base, Service>;

}  // namespace QVRBACnetStack
