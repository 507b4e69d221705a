#pragma once

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/enums/ServiceChoices.h"

namespace QVRBACnetStack {

// The results of a confirmed service: what follows the service choice in a Complex-ACK.
class BACnetConfirmedServiceACK : public BACnetObjectBase {
 public:
  // An empty acknowledgement; null for a service that has none here, or when memory runs out.
  static std::unique_ptr<BACnetConfirmedServiceACK> BACnetConfirmedServiceACKFactory(ConfirmedService choice);

  virtual ConfirmedService GetServiceChoice() const = 0;
};

}  // namespace QVRBACnetStack
