#pragma once

#include "stack/encoding/codec/BACnetChoice.h"

namespace QVRBACnetStack {

class BACnetAbstractSyntaxType;
class BACnetLightingCommand;

// What a Channel object holds and passes on to its members: any primitive, or one of three constructed values.
class BACnetChannelValue : public Constructed<BACnetChannelValue, BACnetChoice> {
 public:
  static const Schema kSchema;

  // The choice of a primitive is kUntagged.
  enum Choice : uint8_t { lightingCommand, xyColor, colorCommand };

  // Keeps a copy, and is valid when that is. False only when memory runs out.
  bool SetLightingCommand(const BACnetLightingCommand& command);
  // `arm` must be of the class that the choice stands for. Answers the new validity.
  bool SetConstructedArm(Choice choice, std::unique_ptr<BACnetObjectBase> arm) {
    return Choose(choice, std::move(arm));
  }

  // Turns the one value of `source` into what a member property of the datatype `target` takes (clause 12.53.5.1).
  // False, without a log line, when it has no such form.
  static bool CoerceToDatatype(const BACnetAbstractSyntaxType& source, Datatype target,
                               BACnetAbstractSyntaxType& result);
};

}  // namespace QVRBACnetStack
