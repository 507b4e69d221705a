#include "stack/objects/control/BACnetStackProgram.h"

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

constexpr ProgramError kFirstProprietaryError{64};
constexpr ProgramError kLastProprietaryError{65535};

bool IsDefined(ProgramError reason) {
  return reason <= ProgramError::other || (reason >= kFirstProprietaryError && reason <= kLastProprietaryError);
}

ProgramState GetStateAfter(ProgramRequest request, ProgramState state) {
  using enum ProgramState;
  switch (request) {
    case ProgramRequest::halt:
      return state == running || state == waiting ? halted : state;
    case ProgramRequest::unload:
      return state == unloading ? state : idle;
    default:  // load, run and restart
      return state == idle || state == halted ? running : state;
  }
}

}  // namespace

bool BACnetStackProgram::SettleState(ProgramState state, ProgramError reasonForHalt,
                                     std::string_view descriptionOfHalt) {
  if (state > ProgramState::unloading || !IsDefined(reasonForHalt)) return false;
  BACnetPrimitiveCharSTRING description;
  if (!description.SetValue(descriptionOfHalt)) {
    return Log().Error("BACnetStackProgram::SettleState - descriptionOfHalt of length [%u] refused",
                       unsigned(descriptionOfHalt.size()));
  }
  state_ = state;
  change_ = ProgramRequest::ready;
  reasonForHalt_ = reasonForHalt;
  descriptionOfHalt_ = std::move(description);
  return true;
}

bool BACnetStackProgram::SetProgramLocation(std::string_view location) {
  BACnetPrimitiveCharSTRING text;
  if (!text.SetValue(location)) return false;
  programLocation_ = std::move(text);
  return true;
}

PropertyResult BACnetStackProgram::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::programState:
      return read.Answer<BACnetProgramState>(state_);
    case PropertyId::programChange:
      return read.Answer<BACnetProgramRequest>(change_);
    case PropertyId::reasonForHalt:
      return read.Answer<BACnetProgramError>(reasonForHalt_);
    case PropertyId::descriptionOfHalt:
      return read.AnswerCopyOf(descriptionOfHalt_);
    case PropertyId::programLocation:
      return read.AnswerCopyOf(programLocation_);
    case PropertyId::outOfService:
      return read.Answer<BACnetPrimitiveBOOL>(state_ == ProgramState::idle);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackProgram::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  switch (write.property) {
    case PropertyId::programChange:
      return WriteProgramChange(context, write);
    case PropertyId::programState:
    case PropertyId::reasonForHalt:
    case PropertyId::descriptionOfHalt:
    case PropertyId::programLocation:
    case PropertyId::outOfService:
      return write.Refuse(ErrorCode::writeAccessDenied);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackProgram::WriteProgramChange(const ObjectContext& context, const PropertyWrite& write) {
  const auto* written = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!written) return write.Refuse(ErrorCode::invalidDataType);
  const ProgramRequest request{written->GetValue()};
  if (request > ProgramRequest::unload) return write.Refuse(ErrorCode::valueOutOfRange);
  if (change_ != ProgramRequest::ready) {
    return Error(write.error, ErrorClass::object, ErrorCode::invalidOperationInThisState);
  }
  if (request == ProgramRequest::ready) return PropertyResult::served;

  change_ = request;
  const auto& hook = context.callbacks.HookProgramChange;
  if (!hook || !hook(context.GetDeviceInstance(), context.GetInstance(), written->GetValue())) SettleWithoutHost();
  return PropertyResult::served;
}

void BACnetStackProgram::SettleWithoutHost() {
  const ProgramState next = GetStateAfter(std::exchange(change_, ProgramRequest::ready), state_);
  if (next != state_)
    SettleState(next, next == ProgramState::halted ? ProgramError::program : ProgramError::normal, "");
}

}  // namespace QVRBACnetStack
