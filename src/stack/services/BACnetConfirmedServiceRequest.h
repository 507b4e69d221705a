#pragma once

#include "stack/services/ServiceMessage.h"

namespace QVRBACnetStack {

// The parameters of a confirmed request: what follows the service choice in its PDU.
class BACnetConfirmedServiceRequest : public BACnetConstructed {
 public:
  // An empty request. Null when memory runs out, for GetAlarmSummary, which has no parameters, and, with
  // `unsupported` set, for a service that the stack does not know.
  static std::unique_ptr<BACnetConfirmedServiceRequest> BACnetConfirmedRequestFactory(ConfirmedService choice,
                                                                                      bool* unsupported = nullptr);

  virtual ConfirmedService GetServiceChoice() const = 0;
  uint8_t GetServiceChoiceNumber() const { return static_cast<uint8_t>(GetServiceChoice()); }
  // No request holds its parameters already encoded.
  bool IsRawRequest() const { return false; }
};

// `Base` may be a class that holds the fields which several requests share.
template <class Derived, ConfirmedService Service, class Base = BACnetConfirmedServiceRequest>
using ConfirmedRequest = ServiceMessage<Derived, Base, Service>;

}  // namespace QVRBACnetStack
