#pragma once

#include "stack/types/references/BACnetObjectPropertyReference.h"

namespace QVRBACnetStack {

// The property that a Loop takes its setpoint from. One that names nothing is a valid value of no octets.
class BACnetSetpointReference : public Constructed<BACnetSetpointReference> {
 public:
  static const Schema kSchema;

 private:
  BACnetObjectPropertyReference setpointReference_;
};

}  // namespace QVRBACnetStack
