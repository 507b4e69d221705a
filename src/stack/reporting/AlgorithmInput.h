#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"

namespace QVRBACnetStack {

// What one run of a fault algorithm or an event algorithm looks at. An algorithm copies what it wants to keep.
struct AlgorithmInput {
  const BACnetAbstractSyntaxType& value;
  ObjectType objectType;
  const BACnetAbstractSyntaxType* statusFlags = nullptr;  // of the monitored object
};

}  // namespace QVRBACnetStack
