/*
 * Holds one value of a kind chosen by number and converts it to and from its tagged wire form. A
 * table maps choice numbers to a factory and a label; decoding, rendering and the enumerated
 * setter look their choice up in it. A new value enters only through Hold, which keeps choice
 * number, owned value and context tag in step. The setters and Decode reset first, so a failure
 * leaves nothing of the former value. Choices above 254 are packed into the number of choice 63
 * when encoded and unpacked after decoding.
 */
#include "stack/types/events/BACnetPropertyStates.h"

#include <algorithm>

#include "stack/encoding/Failure.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/enums/AccessEnums.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/enums/ElevatorEnums.h"
#include "stack/enums/EngineeringUnits.h"
#include "stack/enums/EventEnums.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/enums/LightingEnums.h"
#include "stack/enums/NetworkEnums.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/enums/SecurityEnums.h"

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kFirstVendorChoice = 64;
constexpr uint32_t kLastVendorChoice = 254;
// Leaves five decimal digits for the value: 25800002 divided by 100000 gives choice 258, and the
// remainder is value 2.
constexpr uint32_t kValuesPerExtendedChoice = 100000;

struct Alternative {
  uint32_t choice;
  std::unique_ptr<BACnetPrimitiveBase> (*create)();
  const char* label;
};

// Turns the pointer to T into one to the base class, so that all factories share one signature and
// fit the table's function pointer.
template <class T>
std::unique_ptr<BACnetPrimitiveBase> New() {
  return TryMake<T>();
}

// The numbers 26, 29, 35, 61 and 62 have no entry, so the lookup yields null and Decode rejects
// them. The search is linear and needs no sorting. An entry whose type is no enumeration must also
// be excluded in IsEnumerated, or the downcast in CreateEnumeratedPropertyState becomes invalid.
constexpr Alternative kAlternatives[] = {
    {0, New<BACnetPrimitiveBOOL>, "BooleanValue"},
    {1, New<BACnetBinaryPV>, "BinaryValue"},
    {2, New<BACnetEventType>, "EventType"},
    {3, New<BACnetPolarity>, "Polarity"},
    {4, New<BACnetProgramRequest>, "ProgramChange"},
    {5, New<BACnetProgramState>, "ProgramState"},
    {6, New<BACnetProgramError>, "ReasonForHalt"},
    {7, New<BACnetReliability>, "Reliability"},
    {8, New<BACnetEventState>, "State"},
    {9, New<BACnetDeviceStatus>, "SystemStatus"},
    {10, New<BACnetEngineeringUnits>, "Units"},
    {11, New<BACnetPrimitiveUINT>, "UnsignedValue"},
    {12, New<BACnetLifeSafetyMode>, "LifeSafetyMode"},
    {13, New<BACnetLifeSafetyState>, "LifeSafetyState"},
    {14, New<BACnetRestartReason>, "RestartReason"},
    {15, New<BACnetDoorAlarmState>, "DoorAlarmState"},
    {16, New<BACnetAction>, "Action"},
    {17, New<BACnetDoorSecuredStatus>, "DoorSecuredStatus"},
    {18, New<BACnetDoorStatus>, "DoorStatus"},
    {19, New<BACnetDoorValue>, "DoorValue"},
    {20, New<BACnetFileAccessMethod>, "FileAccessMethod"},
    {21, New<BACnetLockStatus>, "LockStatus"},
    {22, New<BACnetLifeSafetyOperation>, "LifeSafetyOperation"},
    {23, New<BACnetMaintenance>, "Maintenance"},
    {24, New<BACnetNodeType>, "NodeType"},
    {25, New<BACnetNotifyType>, "NotifyType"},
    {27, New<BACnetShedState>, "ShedState"},
    {28, New<BACnetSilencedState>, "SilencedState"},
    {30, New<BACnetAccessEvent>, "AccessEvent"},
    {31, New<BACnetAccessZoneOccupancyState>, "ZoneOccupancyState"},
    {32, New<BACnetAccessCredentialDisableReason>, "AccessCredentialDisableReason"},
    {33, New<BACnetAccessCredentialDisable>, "AccessCredentialDisable"},
    {34, New<BACnetAuthenticationStatus>, "AuthenticationStatus"},
    {36, New<BACnetBackupState>, "BackupState"},
    {37, New<BACnetWriteStatus>, "WriteStatus"},
    {38, New<BACnetLightingInProgress>, "LightingInProgress"},
    {39, New<BACnetLightingOperation>, "LightingOperation"},
    {40, New<BACnetLightingTransition>, "LightingTransition"},
    {41, New<BACnetPrimitiveINT>, "IntegerValue"},
    {42, New<BACnetBinaryLightingPV>, "BinaryLightingValue"},
    {43, New<BACnetTimerState>, "TimerState"},
    {44, New<BACnetTimerTransition>, "TimerTransition"},
    {45, New<BACnetIPMode>, "BacnetIpMode"},
    {46, New<BACnetNetworkPortCommand>, "NetworkPortCommand"},
    {47, New<BACnetNetworkType>, "NetworkType"},
    {48, New<BACnetNetworkNumberQuality>, "NetworkNumberQuality"},
    {49, New<BACnetEscalatorOperationDirection>, "EscalatorOperationDirection"},
    {50, New<BACnetEscalatorFault>, "EscalatorFault"},
    {51, New<BACnetEscalatorMode>, "EscalatorMode"},
    {52, New<BACnetLiftCarDirection>, "LiftCarDirection"},
    {53, New<BACnetLiftCarDoorCommand>, "LiftCarDoorCommand"},
    {54, New<BACnetLiftCarDriveStatus>, "LiftCarDriveStatus"},
    {55, New<BACnetLiftCarMode>, "LiftCarMode"},
    {56, New<BACnetLiftGroupMode>, "LiftGroupMode"},
    {57, New<BACnetLiftFault>, "liftFault"},
    {58, New<BACnetProtocolLevel>, "ProtocolLevel"},
    {59, New<BACnetAuditLevel>, "AuditLevel"},
    {60, New<BACnetAuditOperation>, "AuditOperation"},
    {63, New<BACnetPrimitiveUINT>, "ExtendedValue"},
    {258, New<BACnetSCConnectionState>, "SCConnectionState"},
    {259, New<BACnetSCHubConnectorState>, "SCHubConnectorState"},
};
// One entry serves the whole range 64 to 254. Its choice field stays 64 whichever number was
// looked up, so callers keep using their own number.
constexpr Alternative kVendorAlternative{kFirstVendorChoice, New<BACnetPrimitiveENUM>, "VendorProprietaryValue"};

const Alternative* FindAlternative(uint32_t choice) {
  if (choice >= kFirstVendorChoice && choice <= kLastVendorChoice) return &kVendorAlternative;
  const auto* found = std::ranges::find(kAlternatives, choice, &Alternative::choice);
  return found != std::end(kAlternatives) ? found : nullptr;
}

// Names only the exceptions, so it is also true for numbers without an entry, such as 26. It has
// to be combined with FindAlternative.
bool IsEnumerated(uint32_t choice) {
  using States = BACnetPropertyStates;
  return choice != States::kBooleanValue && choice != States::kUnsignedValue && choice != States::kIntegerValue &&
         choice != States::kExtendedValue;
}

// A context tag number goes no higher than 254. Being above it does not make a choice known: 300
// passes here but has no table entry.
bool TravelsAsExtendedValue(uint32_t choice) { return choice > kLastVendorChoice; }

// The enumerations that travel this way have a handful of values each, so the sum always fits.
BACnetPrimitiveUINT ComposeExtendedValue(uint32_t choice, const BACnetPrimitiveBase& state) {
  // Choice 259 with value 1 becomes 25900001. The cast holds because 258 and 259, the only table
  // entries above 254, are both enumerations.
  BACnetPrimitiveUINT extendedValue(choice * kValuesPerExtendedChoice +
                                    static_cast<const BACnetPrimitiveENUM&>(state).GetValue());
  // Encode passes the tag itself, but the size query gets it only from here.
  extendedValue.SetContextTagNumber(BACnetPropertyStates::kExtendedValue);
  return extendedValue;
}

}  // namespace

BACnetPropertyStates::BACnetPropertyStates(const BACnetPropertyStates& other) : Cloneable() { *this = other; }

BACnetPropertyStates& BACnetPropertyStates::operator=(const BACnetPropertyStates& other) {
  // Without this, Reset would destroy the very value that is to be cloned.
  if (this == &other) return *this;
  Reset();
  if (!other.propertyState_) return *this;
  // A failed clone arrives as null, which Hold refuses, so the object stays as Reset left it.
  if (!Hold(other.choice_, CloneOf(*other.propertyState_))) Log().Error("failed to clone propertyState");
  // Hold has just marked the copy valid; this carries over a source that holds a value but is
  // itself invalid.
  SetValid(IsValid() && other.IsValid());
  return *this;
}

std::unique_ptr<BACnetPrimitiveENUM> BACnetPropertyStates::CreateEnumeratedPropertyState(uint32_t choice) {
  const Alternative* alternative = IsEnumerated(choice) ? FindAlternative(choice) : nullptr;
  if (!alternative) return Log().Error("no property state class for tag=[%u]", choice);
  // A unique_ptr does not convert to a derived type, so ownership is released and taken up again
  // at once. IsEnumerated has ruled out the types that are no BACnetPrimitiveENUM, and a null from
  // the factory passes through as null.
  return std::unique_ptr<BACnetPrimitiveENUM>(static_cast<BACnetPrimitiveENUM*>(alternative->create().release()));
}

bool BACnetPropertyStates::SetBooleanValue(bool value) {
  Reset();
  // Hold takes ownership and reports a null from TryMake as false, so one test covers creation and
  // storing.
  if (Hold(kBooleanValue, TryMake<BACnetPrimitiveBOOL>(value))) return true;
  return Log().Error("not enough memory to create a BACnetPrimitiveBOOL to store as a PropertyState");
}

bool BACnetPropertyStates::SetUnsignedIntegerValue(uint32_t value) {
  Reset();
  if (Hold(kUnsignedValue, TryMake<BACnetPrimitiveUINT>(value))) return true;
  return Log().Error("not enough memory to create a BACnetPrimitiveUINT to store as a PropertyState");
}

bool BACnetPropertyStates::SetEnumeratedValue(uint32_t choice, uint32_t value) {
  Reset();
  std::unique_ptr<BACnetPrimitiveENUM> state = CreateEnumeratedPropertyState(choice);
  if (!state) return Log().Error("not enough memory to create enumeratedValue for type=[%u]", choice);
  // The value is set before Hold takes the state over, so a refused value is dropped with the
  // local pointer and the object stays empty.
  if (!state->SetValue(value)) return Log().Error("failed to set the value");
  return Hold(choice, std::move(state));
}

size_t BACnetPropertyStates::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  BACnetTag tag;
  // Only a look ahead to learn the choice: the input is not advanced, and DecodeWithContext below
  // reads the same tag again.
  if (tag.Decode(input) == 0) return RejectUnlessSet(error, RejectReason::invalidTag, "Failed to decode tag");

  // A tag number fits in eight bits, so 258 and 259 cannot appear here; they arrive as choice 63.
  const uint8_t choice = tag.GetTagNumber();
  const Alternative* alternative = FindAlternative(choice);
  if (!alternative) {
    return Reject(error, RejectReason::invalidTag, "property state tag=[%u] has no arm in the CHOICE", choice);
  }
  std::unique_ptr<BACnetPrimitiveBase> state = alternative->create();
  if (!state) return Reject(error, RejectReason::other, "Failed to create the propertyState for type=[%u]", choice);
  const size_t used = state->DecodeWithContext(input, error, choice);
  if (used == 0) return Log().Error("Failed to decode the propertyState");

  // The state is known not to be null here, so Hold cannot fail. It must come before the
  // unpacking, which reads the held number.
  Hold(choice, std::move(state));
  if (choice == kExtendedValue) UnpackExtendedValue();
  // Still the octets of the value as received, even if unpacking has replaced the number by an
  // enumeration.
  return used;
}

size_t BACnetPropertyStates::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return AbortOutOfSpace(error);
  if (!IsValid() || !propertyState_) return Abort(error, AbortReason::other, "Invalid PropertyStates object");

  if (TravelsAsExtendedValue(choice_)) {
    // The composed number is a temporary; the held value keeps its enumeration and its choice.
    const size_t used = ComposeExtendedValue(choice_, *propertyState_).EncodeWithContext(output, error, kExtendedValue);
    if (used == 0) Log().Error("Failed to encode the composed extendedValue propertyState");
    return used;
  }
  // The narrowing loses nothing, since choices above 254 have returned already.
  const size_t used = propertyState_->EncodeWithContext(output, error, static_cast<uint8_t>(choice_));
  if (used == 0) Log().Error("Failed to encode propertyState");
  return used;
}

size_t BACnetPropertyStates::GetMinimumMemoryCount() const {
  if (!propertyState_) return 0;
  // Must follow the same case as Encode, because the composed number can take more octets than the
  // small enumeration value alone.
  if (TravelsAsExtendedValue(choice_)) return ComposeExtendedValue(choice_, *propertyState_).GetMinimumMemoryCount();
  return propertyState_->GetMinimumMemoryCount();
}

bool BACnetPropertyStates::IsEqual(const BACnetObjectBase& other) const {
  const auto* states = dynamic_cast<const BACnetPropertyStates*>(&other);
  // The same number under different choices is not equal: an unsigned 5 in choice 11 differs from
  // a 5 in choice 63.
  if (!states || states->choice_ != choice_) return false;
  // With at least one side empty, the pointers match only if both are null, so two empty objects
  // are equal.
  if (!propertyState_ || !states->propertyState_) return propertyState_ == states->propertyState_;
  return propertyState_->IsEqual(*states->propertyState_);
}

void BACnetPropertyStates::Reset() {
  BACnetObjectBase::Reset();
  // Zero is also the number of the boolean choice, so only the null pointer shows that nothing is
  // held.
  choice_ = 0;
  propertyState_.reset();
}

bool BACnetPropertyStates::GetElements(RenderElementList& elements) const {
  return RenderedParts([&]() -> bool {
    if (!propertyState_) return true;
    // The lookup finds an entry because the setters and Decode hold only choices from the table,
    // and a copy takes its choice from such an object. Choices 258 and 259 are shown under their
    // own number, not under 63.
    return elements.AddElement(*propertyState_, "", static_cast<uint16_t>(choice_), FindAlternative(choice_)->label);
  });
}

// False for null.
bool BACnetPropertyStates::Hold(uint32_t choice, std::unique_ptr<BACnetPrimitiveBase> value) {
  // Null changes nothing here; that a failed setter leaves the object empty is due to its Reset
  // beforehand.
  if (!value) return false;
  // Has to happen before the pointer is moved away. Choice 258 gets tag 63, while choice 8 gets
  // tag 8.
  value->SetContextTagNumber(static_cast<uint16_t>(TravelsAsExtendedValue(choice) ? kExtendedValue : choice));
  choice_ = choice;
  propertyState_ = std::move(value);
  SetValid(true);
  return true;
}

// An extended value that names no known choice, or no value of it, stays the plain number.
void BACnetPropertyStates::UnpackExtendedValue() {
  // The cast requires that choice 63 is held, which Decode checks before calling. The number is
  // copied out, as Hold may replace its owner below.
  const uint32_t extendedValue = static_cast<const BACnetPrimitiveUINT&>(*propertyState_).GetValue();
  const uint32_t choice = extendedValue / kValuesPerExtendedChoice;
  // 500000 gives choice 5, which is known but travels under its own tag, and 30000000 gives 300,
  // which has no entry; both stay plain numbers.
  if (!TravelsAsExtendedValue(choice) || !FindAlternative(choice)) return;
  std::unique_ptr<BACnetPrimitiveENUM> state = CreateEnumeratedPropertyState(choice);
  // Hold runs only once the enumeration has accepted the remainder; until then the plain number
  // remains in place.
  if (state && state->SetValue(extendedValue % kValuesPerExtendedChoice)) Hold(choice, std::move(state));
}

}  // namespace QVRBACnetStack
