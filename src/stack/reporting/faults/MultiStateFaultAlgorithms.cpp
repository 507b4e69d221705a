/*
 * Compares a monitored value with a list of fault values and reports multi-state-fault while one
 * of them matches. Each Run refuses an invalid value or one of the wrong datatype, records the
 * status flags, keeps the value for the notification and hands the match to Follow. The kept value
 * is what CreateEventValues later puts into the event values. ApplyFaultParameters fills the lists
 * from a received parameter arm, and BuildFaultParameters turns them back into one.
 */
#include "stack/reporting/faults/MultiStateFaultAlgorithms.h"

#include <algorithm>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/types/events/fault/FaultArms.h"

namespace QVRBACnetStack {
namespace {

// Of an Unsigned, an Enumerated or a Boolean.
std::optional<uint32_t> NumberOf(const BACnetObjectBase* state) {
  // A null state fails all three casts and so ends as nullopt, like a state of another type.
  if (const auto* typed = dynamic_cast<const BACnetPrimitiveUINT*>(state)) return typed->GetValue();
  if (const auto* typed = dynamic_cast<const BACnetPrimitiveENUM*>(state)) return typed->GetValue();
  if (const auto* typed = dynamic_cast<const BACnetPrimitiveBOOL*>(state)) return typed->GetValue() ? 1 : 0;
  return std::nullopt;
}

// Any choice other than the boolean and the unsigned one counts as enumerated, so a choice without
// an enumerated type has to be caught elsewhere, as IsFaultStatePropertyStatesTypeServable does.
Datatype DatatypeOfChoice(uint32_t choice) {
  if (choice == BACnetPropertyStates::kBooleanValue) return Datatype::boolean;
  return choice == BACnetPropertyStates::kUnsignedValue ? Datatype::unsignedInteger : Datatype::enumerated;
}

// The reverse of NumberOf: a Boolean stored as 1 or 0 becomes true or false again, and any other
// nonzero number would become true as well.
bool SetPropertyState(BACnetPropertyStates& state, uint32_t choice, uint32_t number) {
  if (choice == BACnetPropertyStates::kBooleanValue) return state.SetBooleanValue(number != 0);
  if (choice == BACnetPropertyStates::kUnsignedValue) return state.SetUnsignedIntegerValue(number);
  return state.SetEnumeratedValue(choice, number);
}

bool Matches(const BACnetPrimitiveCharSTRING& text, const BACnetPrimitiveCharSTRING& faultValue) {
  using Text = BACnetPrimitiveCharSTRING;
  // An empty text is contained in every text, so without this case an empty fault value would put
  // each monitored text in fault. The fault value "jam" matches "paper jam", while an empty one
  // matches just an empty text.
  if (Text::IsEmptyText(faultValue.GetValue(), faultValue.GetEncoding())) {
    return Text::IsEmptyText(text.GetValue(), text.GetEncoding());
  }
  return Text::TextContains(text.GetValue(), text.GetEncoding(), faultValue.GetValue(), faultValue.GetEncoding());
}

constexpr FaultArmTexts kArmTexts{
    "the fault-life-safety Fault_Parameters needs a mode-property-reference [1]; call "
    "SetAlgorithmPropertyReference first",
    "Out of memory when building the fault-life-safety fault parameters",
    "failed to build the fault-life-safety fault parameters"};

}  // namespace

bool MultiStateFaultAlgorithm::CreateEventValues(EventValues& eventValues) const {
  if (monitoredProperty_ && monitoredValue_.IsValid()) {
    return CreateEventValuesWith(*monitoredProperty_, monitoredValue_, eventValues);
  }
  // Before a value has been kept, or when the object type has no monitored property, the event
  // values go out without a property value.
  eventValues = BuildChangeOfReliabilityEventValues();
  return eventValues != nullptr;
}

void MultiStateFaultAlgorithm::KeepMonitoredValue(const AlgorithmInput& input) {
  monitoredValue_ = input.value;
  monitoredProperty_ = GetMonitoredValueProperty(input.objectType);
}

bool FaultNumbers::Append(uint32_t number) {
  // The check keeps the write below inside the array: the 64th number goes to index 63 and the
  // 65th is refused.
  if (count_ == kCapacity) return false;
  numbers_[count_++] = number;
  return true;
}

// Get() spans the filled entries alone. The zeros in the unused rest are not seen, so an empty
// list does not contain 0.
bool FaultNumbers::Contains(uint32_t number) const { return std::ranges::count(Get(), number) > 0; }

// FAULT_LIFE_SAFETY

bool BACnetLifeSafetyFaultAlgorithm::CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const {
  return HasDatatype(type, property, {Datatype::unsignedInteger, Datatype::enumerated});
}

RunResult BACnetLifeSafetyFaultAlgorithm::Run(const AlgorithmInput& input, EventValues* eventValues) {
  if (!input.value.IsValid()) return FailRun("invalid monitoredValue");
  const std::optional<uint32_t> state = NumberOf(input.value.GetAs<BACnetPrimitiveBase>());
  // NumberOf also reads a Boolean as 0 or 1, which is no life safety state, so it is ruled out
  // here.
  if (!state || input.value.GetAs<BACnetPrimitiveBOOL>()) {
    return FailRun("monitoredValue is not an Unsigned or Enumerated state");
  }
  if (!SetStatusFlags(input.statusFlags)) return FailRun("failed to set the statusFlags");
  KeepMonitoredValue(input);

  const bool matches = faultValues_.Contains(*state);
  // The mode is remembered on entering fault and while in it; a reliability set from outside stops all transitions,
  // so it changes nothing either.
  const Reliability reliability = GetReliability();
  // On entry to fault the mode is noted, even if it is not known yet, so that the next run
  // compares with the mode of this fault and not of an earlier one.
  if (matches && reliability == Reliability::noFaultDetected) modeInFault_ = mode_;
  if (matches && reliability == Reliability::multiStateFault && mode_) {
    // The exchange stores the current mode and yields the one before. With 1 remembered and a
    // current mode of 3, 3 is stored and the change is reported; the next run finds 3 on both
    // sides and goes on to Follow. A mode that first becomes known during the fault is just
    // remembered.
    const std::optional<uint32_t> earlierMode = std::exchange(modeInFault_, mode_);
    // Called directly because the reliability stays multi-state-fault: this is a transition from
    // fault to fault.
    if (earlierMode && earlierMode != mode_) return ChangeReliability(Reliability::multiStateFault, eventValues);
  }
  return Follow(matches, Reliability::multiStateFault, eventValues);
}

bool BACnetLifeSafetyFaultAlgorithm::CreateEventValues(EventValues& eventValues) const {
  if (!MultiStateFaultAlgorithm::CreateEventValues(eventValues)) return false;
  if (!mode_) return true;
  const BACnetAbstractSyntaxType mode(TryMake<BACnetPrimitiveENUM>(*mode_));
  // Without the mode the event values would be incomplete, so a failed insert discards them and
  // the method reports failure.
  if (!InsertChangeOfReliabilityPropertyValue(*eventValues, PropertyId::mode, mode)) eventValues.reset();
  return eventValues != nullptr;
}

bool BACnetLifeSafetyFaultAlgorithm::ApplyFaultParameters(const BACnetFaultParameterBase& arm) {
  if (!IsOwnArm(arm)) return false;
  const auto& lifeSafety = static_cast<const BACnetFaultParameterFaultLifeSafety&>(arm);
  // The numbers are gathered in a local list, so that a list that is too long or an invalid
  // reference leaves the present fault values as they were.
  FaultNumbers numbers;
  for (const BACnetLifeSafetyState& state : lifeSafety.GetListOfFaultValues()) {
    if (numbers.Append(state.GetValue())) continue;
    return Log().Error("fault-life-safety written with more than [%u] fault values", FaultNumbers::kCapacity);
  }
  if (!SetAlgorithmPropertyReference(lifeSafety.GetModePropertyReference())) return false;
  faultValues_ = numbers;
  return true;
}

bool BACnetLifeSafetyFaultAlgorithm::SetAlgorithmPropertyReference(
    const BACnetDeviceObjectPropertyReference& reference) {
  if (!reference.IsValid()) {
    return Log().Error("the fault-life-safety mode-property-reference [1] is not a valid reference");
  }
  // A mode remembered under another reference says nothing about the new one. Forgetting it keeps
  // the next run from reporting the switch as a change of mode.
  if (!reference.IsEqual(reference_)) modeInFault_.reset();
  reference_ = reference;
  return true;
}

bool BACnetLifeSafetyFaultAlgorithm::BuildFaultParameters(BACnetFaultParameter& parameters) const {
  auto arm = MakeArmWithReference<BACnetFaultParameterFaultLifeSafety>(
      &BACnetFaultParameterFaultLifeSafety::SetModePropertyReference, kArmTexts);
  if (!arm) return false;
  for (const uint32_t number : faultValues_.Get()) {
    auto state = TryMake<BACnetLifeSafetyState>();
    if (!state || !state->SetValue(number)) return Log().Error("failed to build a fault-life-safety fault value");
    // The arm takes over each state, so a new one is made for every number.
    if (!arm->InsertFaultValueAndTakeControl(std::move(state))) {
      return Log().Error("failed to store a fault-life-safety fault value");
    }
  }
  return parameters.SetParameterAndTakeControl(std::move(arm));
}

// FAULT_STATE

bool BACnetStateFaultAlgorithm::HasUnsupportedIntegerValueState(const BACnetFaultParameterBase& arm) {
  // The arm may be of any fault type here, hence the checked cast: one that is not fault-state
  // gives false.
  const auto* states = dynamic_cast<const BACnetFaultParameterFaultState*>(&arm);
  return states && std::ranges::count(states->GetListOfFaultValues(), BACnetPropertyStates::kIntegerValue,
                                      &BACnetPropertyStates::GetChoiceNumber) > 0;
}

bool BACnetStateFaultAlgorithm::CanObjectPropertyBeMonitoredByFault(ObjectType type, PropertyId property) const {
  return HasDatatype(type, property, {Datatype::boolean, Datatype::unsignedInteger, Datatype::enumerated});
}

RunResult BACnetStateFaultAlgorithm::Run(const AlgorithmInput& input, EventValues* eventValues) {
  if (!input.value.IsValid()) return FailRun("invalid monitoredValue");
  const auto* state = input.value.GetAs<BACnetPrimitiveBase>();
  const std::optional<uint32_t> number = NumberOf(state);
  if (!number) return FailRun("monitoredValue is not an Unsigned, Enumerated or Boolean state");
  if (!SetStatusFlags(input.statusFlags)) return FailRun("failed to set the statusFlags");
  KeepMonitoredValue(input);

  // Equal numbers of different kinds do not match: with boolean fault values, an Unsigned 1 is no
  // fault although true is stored as 1. As long as no choice is set, the number alone decides.
  const bool sameKind = !choice_ || state->GetDatatype() == DatatypeOfChoice(*choice_);
  return Follow(sameKind && faultValues_.Contains(*number), Reliability::multiStateFault, eventValues);
}

bool BACnetStateFaultAlgorithm::ApplyFaultParameters(const BACnetFaultParameterBase& arm) {
  if (!IsOwnArm(arm)) return false;
  FaultNumbers numbers;
  std::optional<uint32_t> choice;
  for (const BACnetPropertyStates& state :
       static_cast<const BACnetFaultParameterFaultState&>(arm).GetListOfFaultValues()) {
    // One choice is kept for the whole list, so a second kind of state could not be told apart
    // later and is refused.
    if (choice && *choice != state.GetChoiceNumber()) {
      return Log().Error("fault-state written with mixed BACnetPropertyStates arms ([%u] and [%u])", *choice,
                         state.GetChoiceNumber());
    }
    choice = state.GetChoiceNumber();
    const auto index = static_cast<unsigned>(numbers.Get().size());
    const std::optional<uint32_t> number = NumberOf(state.GetPropertyState());
    // An unreadable state goes in as 0 so that the capacity is checked first. That 0 does not get
    // into use, because the check below leaves before the local list is stored.
    if (!numbers.Append(number.value_or(0))) {
      return Log().Error("fault-state written with more than [%u] fault values", FaultNumbers::kCapacity);
    }
    if (!number) return Log().Error("fault-state fault value [%u] holds no readable numeric state", index);
  }
  // Stored before the choice is set, since SetFaultStatePropertyStatesType tries the choice on
  // these members. An empty list carries no choice and leaves the present one alone.
  faultValues_ = numbers;
  return !choice || (IsFaultStatePropertyStatesTypeServable(*choice) && SetFaultStatePropertyStatesType(*choice));
}

bool BACnetStateFaultAlgorithm::IsFaultStatePropertyStatesTypeServable(uint32_t choice) {
  if (DatatypeOfChoice(choice) != Datatype::enumerated) return true;
  // The created state is a mere trial and is dropped at once; what counts is that the choice can
  // be created.
  if (BACnetPropertyStates::CreateEnumeratedPropertyState(choice)) return true;
  return Log().Error("fault-state fault values cannot be served under BACnetPropertyStates choice [%u]", choice);
}

// What is accepted here can be read back.
bool BACnetStateFaultAlgorithm::SetFaultStatePropertyStatesType(uint32_t choice) {
  // Each number is set on a scratch state first, and choice_ changes after all of them have
  // passed. An empty list passes with any choice.
  for (const uint32_t number : faultValues_.Get()) {
    BACnetPropertyStates state;
    if (SetPropertyState(state, choice, number)) continue;
    return Log().Error("fault value [%u] cannot be served as propertyStatesType=[%u]; the choice is left as it was",
                       number, choice);
  }
  choice_ = choice;
  return true;
}

bool BACnetStateFaultAlgorithm::BuildFaultParameters(BACnetFaultParameter& parameters) const {
  // This check makes the use of *choice_ in the loop below valid: past it, either a choice is set
  // or there are no numbers to loop over.
  if (AreFaultParametersUninitialized()) {
    return Log().Error(
        "the fault-state Fault_Parameters needs a BACnetPropertyStates type; call SetFaultStatePropertyStatesType "
        "first");
  }
  auto arm = TryMake<BACnetFaultParameterFaultState>();
  if (!arm) return Log().Error("Out of memory when building the fault-state fault parameters");
  for (const uint32_t number : faultValues_.Get()) {
    auto state = TryMake<BACnetPropertyStates>();
    if (!state) return Log().Error("Out of memory when building a fault-state fault value");
    if (!SetPropertyState(*state, *choice_, number)) {
      return Log().Error("failed to build a fault-state fault value for propertyStatesType=[%u]", *choice_);
    }
    if (!arm->InsertFaultValueAndTakeControl(std::move(state))) {
      return Log().Error("failed to store a fault-state fault value");
    }
  }
  return parameters.SetParameterAndTakeControl(std::move(arm));
}

// FAULT_CHARACTERSTRING

bool BACnetCharacterstringFaultAlgorithm::CanObjectPropertyBeMonitoredByFault(ObjectType type,
                                                                              PropertyId property) const {
  return HasDatatype(type, property, {Datatype::characterString});
}

RunResult BACnetCharacterstringFaultAlgorithm::Run(const AlgorithmInput& input, EventValues* eventValues) {
  if (!input.value.IsValid()) return FailRun("invalid monitoredValue");
  const auto* text = input.value.GetAs<BACnetPrimitiveCharSTRING>();
  if (!text) return FailRun("monitoredValue is not a CharacterString");
  if (!SetStatusFlags(input.statusFlags)) return FailRun("failed to set the statusFlags");

  const bool matches = std::ranges::any_of(faultValues_, [&](const auto& value) { return Matches(*text, value); });
  // The text that is reported is the one that made the transition.
  if (GetReliability() == (matches ? Reliability::noFaultDetected : Reliability::multiStateFault)) {
    // This has to precede Follow, as it compares the match with the reliability before the
    // transition. While a fault lasts, a further matching text does not replace the kept one.
    KeepMonitoredValue(input);
  }
  return Follow(matches, Reliability::multiStateFault, eventValues);
}

bool BACnetCharacterstringFaultAlgorithm::ApplyFaultParameters(const BACnetFaultParameterBase& arm) {
  if (!IsOwnArm(arm)) return false;
  const auto& texts = static_cast<const BACnetFaultParameterFaultCharacterstring&>(arm).GetListOfFaultValues();
  // Checked before the copy, so an oversized list costs no memory and leaves the present texts in
  // place.
  if (texts.GetSize() > kMaxFaultValues) {
    return Log().Error("list-of-fault-values size=[%zu] exceeds the maximum of [%u]", texts.GetSize(), kMaxFaultValues);
  }
  faultValues_ = texts;
  // The assignment returns no error, so a copy that ran out of memory is recognised by its smaller
  // size.
  if (faultValues_.GetSize() != texts.GetSize()) {
    return Log().Error("Out of memory when copying a fault-characterstring fault value");
  }
  return true;
}

bool BACnetCharacterstringFaultAlgorithm::BuildFaultParameters(BACnetFaultParameter& parameters) const {
  auto arm = TryMake<BACnetFaultParameterFaultCharacterstring>();
  if (!arm) return Log().Error("Out of memory when building the fault-characterstring fault parameters");
  for (const BACnetPrimitiveCharSTRING& text : faultValues_) {
    // The arm takes ownership of what it is given, while the algorithm goes on using its own
    // texts, so each is cloned.
    auto copy = CloneOf(text);
    if (!copy) return Log().Error("Out of memory when copying a fault-characterstring fault value");
    if (!arm->InsertFaultValueAndTakeControl(std::move(copy))) {
      return Log().Error("failed to store a fault-characterstring fault value");
    }
  }
  return parameters.SetParameterAndTakeControl(std::move(arm));
}

}  // namespace QVRBACnetStack
