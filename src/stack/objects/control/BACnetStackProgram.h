#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/objects/ObjectState.h"

namespace QVRBACnetStack {

// A Program object (clause 12.22). A written Program_Change goes to the host, which settles it later with SettleState;
// a request that the host does not take is settled at once.
class BACnetStackProgram final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::program;

  // The one way in which the state changes; it ends a pending request. A refusal changes nothing.
  bool SettleState(ProgramState state, ProgramError reasonForHalt, std::string_view descriptionOfHalt);
  bool SetProgramLocation(std::string_view location);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;

 private:
  PropertyResult WriteProgramChange(const ObjectContext& context, const PropertyWrite& write);
  void SettleWithoutHost();

  ProgramState state_ = ProgramState::idle;
  ProgramRequest change_ = ProgramRequest::ready;  // anything else is pending
  ProgramError reasonForHalt_ = ProgramError::normal;
  BACnetPrimitiveCharSTRING descriptionOfHalt_{""};
  BACnetPrimitiveCharSTRING programLocation_{""};
};

}  // namespace QVRBACnetStack
