/*
 * Collects values that the host hands over one element at a time: lists of enumerated values, the
 * landing calls of an elevator group, and three properties of a lift. ReadElements calls an
 * element reader with positions 0, 1, 2 and so on; the reader asks the host, stores the element
 * and answers with a Step that says whether to continue. Enumerated values and landing call
 * statuses go straight into the caller's value, while a lift's entries are gathered in a list that
 * is inserted once complete. A read that breaks off sets refusal.listFailed.
 */
#include <limits>

#include "stack/encoding/primitives/Primitives.h"
#include "stack/logic/HostValueReader.h"
#include "stack/types/lifts/BACnetAssignedLandingCalls.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"
#include "stack/types/lifts/BACnetLandingDoorStatus.h"
#include "stack/types/lifts/BACnetLiftCarCallList.h"

namespace QVRBACnetStack {
namespace {

// A host that never stops saying "more follows" must not hang the stack.
constexpr uint32_t kMaxListElements = 200'000;
// What a host with an empty list of enumerated values gives as its only element.
constexpr uint32_t kNoElement = std::numeric_limits<uint32_t>::max();

// What became of one element. `more` and `last` mean that it is stored; `refused`, that the host
// returned false, which is not logged yet; `broken`, that the answer was unusable or could not be
// stored, which the element reader must log itself, as ReadElements adds no line for it.
enum class Step : uint8_t { more, last, refused, broken };

constexpr Step After(bool moreFollows) { return moreFollows ? Step::more : Step::last; }

Step Broken(const char* reason, const LogSite& site = {}) {
  site.Error("%s", reason);
  return Step::broken;
}

struct ListTexts {
  const char* callback;
  const char* refused;
};

}  // namespace

// Calls `takeElement(position)` up to the last element. A host that refuses the very first one has an empty list.
// Its lines report under the read that `site` names, as do those of ReadLiftList: the caller passes its own Log().
template <class TakeElement>
static bool ReadElements(const ListTexts& texts, HostRefusal& refusal, TakeElement takeElement, const LogSite& site) {
  Step step = Step::more;
  uint32_t count = 0;
  while (step == Step::more && count < kMaxListElements) step = takeElement(count++);
  // When the host refuses position 0, count is 1 and the empty list is a success. When it gives
  // position 0 with more to follow and then refuses position 1, count is 2 and the read fails.
  if (step == Step::last || (step == Step::refused && count == 1)) return true;

  if (step == Step::refused) site.Error("%s", texts.refused);
  // The loop ended at its limit: positions 0 to 199999 were taken and the last still announced
  // more.
  if (step == Step::more) site.Error("%s still had more after %u elements; the read is refused", texts.callback, count);
  // Raised for a late refusal, the limit and a broken element alike.
  refusal.listFailed = true;
  return false;
}

namespace {

// A list without elements is still a value; half a list is none.
bool Finish(BACnetAbstractSyntaxType& value, bool complete) {
  // Elements were appended to `value` as they came, so a break at the fifth would leave four
  // behind.
  if (!complete) value.Reset();
  value.SetValid(complete);
  return complete;
}

}  // namespace

// Reads one landing call, for both elevator group properties. Inserting is the last step, so an
// answer that is refused or unusable adds nothing to `value`.
static Step TakeLandingCallStatus(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                  uint32_t position, BACnetAbstractSyntaxType& value) {
  std::array<uint8_t, kLentBufferLength> room{};
  LentBuffer floorText{room};
  HostLandingCall call;
  bool hasFloorText = false;
  bool moreFollows = false;
  if (!callbacks.CallbackGetListElevatorGroupLandingCallStatus(address, position, call, hasFloorText, floorText,
                                                               moreFollows)) {
    return Step::refused;
  }
  // Stricter than the octet string check: 255 is the longest length accepted, and 256 already
  // breaks the read. It applies even when hasFloorText is false.
  if (floorText.length >= kLentBufferLength) {
    Log().Error(
        "CallbackGetListElevatorGroupLandingCallStatus reported a floorTextLength [%u] longer than its capacity [%u]",
        floorText.length, kLentBufferLength);
    return Step::broken;
  }

  // Without floor text the view is empty, whatever length the host left in floorText.
  const std::string_view text = AsText(Octets(room).first(hasFloorText ? floorText.length : 0));
  std::unique_ptr<BACnetLandingCallStatus> status;
  // The command says which of direction and destination counts, and the other is not read. Any
  // other command breaks the read.
  if (call.command == HostLandingCall::Command::direction) {
    status = BACnetLandingCallStatus::CreateWithDirection(call.floorNumber, LiftCarDirection{call.direction}, text);
  } else if (call.command == HostLandingCall::Command::destination) {
    status = BACnetLandingCallStatus::CreateWithDestination(call.floorNumber, call.destination, text);
  } else {
    return Broken("Invalid command choice");
  }
  // `value` takes over the status here. moreFollows is used only now, so an element that could not
  // be stored ends the read even if the host has more.
  if (value.InsertObjectAndTakeControl(std::move(status))) return After(moreFollows);
  return Broken(address.property == PropertyId::landingCalls
                    ? "Failed to insert landingCalls entry (allocation or insert failure)"
                    : "Failed to insert landingCallControl entry (allocation or insert failure)");
}

// One element of a Lift's array: a List that `takeEntry(list, position)` fills.
template <class List, class TakeEntry>
static bool ReadLiftList(bool hasCallback, const ListTexts& texts, const char* listName,
                         BACnetAbstractSyntaxType& value, HostRefusal& refusal, TakeEntry takeEntry,
                         const LogSite& site) {
  // Tested before takeEntry can run, as that calls the callback unchecked. A missing callback is
  // logged but does not raise listFailed.
  if (!hasCallback) return site.Error("%s does not exist", texts.callback);
  auto list = TryMake<List>();
  if (!list) return site.Error("Not enough memory to create %s", listName);
  const auto takeElement = [&](uint32_t position) { return takeEntry(*list, position); };
  // On failure the half-filled list goes away with its pointer and `value` is left alone, so
  // Finish is not needed here.
  if (!ReadElements(texts, refusal, takeElement, site)) return false;
  // Comes after the read and not with an insert, so that a list that stayed empty is marked valid
  // as well.
  list->MarkValid();
  return value.InsertObjectAndTakeControl(std::move(list));
}

static bool ReadAssignedLandingCalls(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                     BACnetAbstractSyntaxType& value, HostRefusal& refusal) {
  constexpr ListTexts kTexts{"CallbackGetSequenceLiftAssignedLandingCall",
                             "Failed to get assigned landing call from callback"};
  const auto& callback = callbacks.CallbackGetSequenceLiftAssignedLandingCall;
  const auto takeCall = [&](BACnetAssignedLandingCalls& calls, uint32_t position) {
    uint8_t floor = 0;
    uint32_t number = 0;
    bool moreFollows = false;
    if (!callback(address, position, floor, number, moreFollows)) return Step::refused;
    const LiftCarDirection direction{number};
    // The enum can hold a number that is no direction of a call, so both bounds are checked: 4
    // passes, while 2 and 6 break the read.
    if (direction < LiftCarDirection::up || direction > LiftCarDirection::upAndDown) {
      return Broken("Invalid direction. Must be UP (3), DOWN (4), or UP_AND_DOWN (5).");
    }
    auto call = TryMake<BACnetLandingCall>(floor, direction);
    if (!call) return Broken("Out of memory");
    if (!calls.InsertLandingCall(std::move(call)))
      return Broken("Failed to add landing call to assigned landing calls");
    return After(moreFollows);
  };
  return ReadLiftList<BACnetAssignedLandingCalls>(bool(callback), kTexts, "the assignedLandingCalls", value, refusal,
                                                  takeCall, Log());
}

static bool ReadLandingDoorStatus(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                  BACnetAbstractSyntaxType& value, HostRefusal& refusal) {
  constexpr ListTexts kTexts{"CallbackGetSequenceLiftLandingDoorStatus",
                             "Failed to get landing door status from callback"};
  const auto& callback = callbacks.CallbackGetSequenceLiftLandingDoorStatus;
  // Takes the same steps as takeCall: ask, make, insert, and only then report whether more
  // follows. A refusal is passed on unlogged, because at position 0 it means an empty list.
  const auto takeDoor = [&](BACnetLandingDoorStatus& doors, uint32_t position) {
    uint8_t floor = 0;
    uint32_t status = 0;
    bool moreFollows = false;
    if (!callback(address, position, floor, status, moreFollows)) return Step::refused;
    auto door = TryMake<BACnetLandingDoor>(floor, DoorStatus{status});
    if (!door) return Broken("Out of memory");
    if (!doors.InsertLandingDoor(std::move(door))) return Broken("Failed to add landing call to landing door status");
    return After(moreFollows);
  };
  return ReadLiftList<BACnetLandingDoorStatus>(bool(callback), kTexts, "landingDoorStatus", value, refusal, takeDoor,
                                               Log());
}

static bool ReadRegisteredCarCalls(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                   BACnetAbstractSyntaxType& value, HostRefusal& refusal) {
  constexpr ListTexts kTexts{"CallbackGetSequenceLiftRegisteredCarCall",
                             "Failed to get registered car call from callback"};
  const auto& callback = callbacks.CallbackGetSequenceLiftRegisteredCarCall;
  const auto takeFloor = [&](BACnetLiftCarCallList& calls, uint32_t position) {
    uint8_t floor = 0;
    bool moreFollows = false;
    if (!callback(address, position, floor, moreFollows)) return Step::refused;
    // The list takes its entries as BACnet unsigned values, so the floor octet, 0 to 255, is
    // wrapped in one.
    auto number = TryMake<BACnetPrimitiveUINT>(floor);
    if (!number) return Broken("Out of memory");
    if (!calls.InsertFloorNumber(std::move(number)))
      return Broken("Failed to add floor number to registered car calls");
    return After(moreFollows);
  };
  return ReadLiftList<BACnetLiftCarCallList>(bool(callback), kTexts, "the registeredCarCalls", value, refusal,
                                             takeFloor, Log());
}

bool UseCallbackGetList(const BACnetStackCallbacks& callbacks, const PropertyAddress& address, Datatype datatype,
                        BACnetAbstractSyntaxType& value, HostRefusal& refusal) {
  const ReportingScope scope;  // the lines of the element readers report as this function
  constexpr ListTexts kTexts{"CallbackGetListOfEnumerations", "Error occurred during CallbackGetListOfEnumerations"};
  if (datatype != Datatype::enumerated) return false;
  if (!callbacks.CallbackGetListOfEnumerations) {
    return Log().Error("CallbackGetList does not exist for objectType=[%u], propertyIdentifier=[%u]",
                       unsigned(address.object.GetObjectType()), unsigned(address.property));
  }
  const auto takeElement = [&](uint32_t position) {
    // Preset for each call, so a host that returns true without writing an element adds nothing.
    uint32_t element = kNoElement;
    bool moreFollows = false;
    // This callback can give an empty list, so even its first refusal is a failure.
    if (!callbacks.CallbackGetListOfEnumerations(address, position, element, moreFollows))
      return Broken(kTexts.refused);
    // 4294967295 adds no element but does not end the loop; moreFollows alone decides that. Given
    // first with nothing to follow, it yields an empty list that Finish marks valid. It can
    // therefore not be read as an ordinary enumerated value.
    if (element != kNoElement && !value.Emplace<BACnetPrimitiveENUM>(element)) return Broken("Out of memory");
    return After(moreFollows);
  };
  return Finish(value, ReadElements(kTexts, refusal, takeElement, Log()));
}

bool UseCallbackGetElevatorGroupProperty(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                         BACnetAbstractSyntaxType& value, HostRefusal& refusal) {
  const ReportingScope scope;  // the lines of the element readers report as this function
  constexpr ListTexts kTexts{"CallbackGetListElevatorGroupLandingCallStatus",
                             "Could not get an element via the CallbackGetListElevatorGroupLandingCall"};
  // Lets the caller go on to its general readers for another property, with neither a log line nor
  // listFailed.
  if (address.property != PropertyId::landingCalls && address.property != PropertyId::landingCallControl) return false;
  if (!callbacks.CallbackGetListElevatorGroupLandingCallStatus)
    return Log().Error("%s does not exist", kTexts.callback);

  const auto takeStatus = [&](uint32_t position) { return TakeLandingCallStatus(callbacks, address, position, value); };
  if (address.property == PropertyId::landingCalls) {
    return Finish(value, ReadElements(kTexts, refusal, takeStatus, Log()));
  }

  // landingCallControl is read as one value and not as a list, so just position 0 is asked and the
  // host's moreFollows makes no difference. A refusal is a failure here, as there is no empty list
  // for it to mean.
  const Step step = takeStatus(0);
  if (step == Step::more || step == Step::last) return true;
  // A broken step has already logged its own reason.
  if (step == Step::refused) Log().Error("Could not get the landingCallControl via the %s", kTexts.callback);
  refusal.listFailed = true;
  return false;
}

bool UseCallbackGetLiftProperty(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                BACnetAbstractSyntaxType& value, HostRefusal& refusal) {
  const ReportingScope scope;  // the lines of the element readers report as this function
  switch (address.property) {
    case PropertyId::assignedLandingCalls:
      return ReadAssignedLandingCalls(callbacks, address, value, refusal);
    case PropertyId::landingDoorStatus:
      return ReadLandingDoorStatus(callbacks, address, value, refusal);
    case PropertyId::registeredCarCall:
      return ReadRegisteredCarCalls(callbacks, address, value, refusal);
    default:
      return false;
  }
}

}  // namespace QVRBACnetStack
