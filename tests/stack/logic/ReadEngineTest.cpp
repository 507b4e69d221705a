/*
 * Checks where the answer to a read comes from: refusal, host, store, default, or a value derived
 * from other properties. The tests arrange one source after another on the same object and read
 * again, so each expectation depends on the steps before it. Answers are compared as encoded hex
 * or as an error's class and code, which also catches an answer that has the right value but the
 * wrong type. The later tests call the business logic directly for names, message lengths and
 * timeouts.
 */
#include "EngineFixture.h"
#include "stack/logic/HostProperties.h"
#include "stack/network/BACnetNetworkParameters.h"

namespace QVRBACnetStack {
namespace {

using ReadEngine = EngineFixture;

TEST_F(ReadEngine, RefusesWhatIsNotThereBeforeAskingAnybody) {
  const auto input = Add(ObjectType::analogInput);
  // Served at index 1, so the host could answer the indexed read below. The error 2/50, not an
  // array, shows that it was not asked.
  host.Serve(input, presentValue, 1.0f, 1);
  EXPECT_EQ(host.Read({ObjectType::analogInput, 9}, presentValue), "error 1/31");
  EXPECT_EQ(host.Read(input, highLimit), "error 2/32");
  EXPECT_EQ(host.Read(input, presentValue, 1), "error 2/50");
  // A log buffer is not open to a plain read, even though the object and the property exist.
  EXPECT_EQ(host.Read(Add(ObjectType::trendLog), logBuffer), "error 2/27");
}

TEST_F(ReadEngine, TheHostComesBeforeTheStoreAndItsErrorCodeDecidesWhetherTheStoreIsAsked) {
  const auto input = Add(ObjectType::analogInput);
  // With neither host nor store holding a value, the default 0x5F, 95, is given: no units.
  EXPECT_EQ(host.Read(input, units), "91 5F");
  Store(input, units, "91 01");
  // The store holds 1 throughout, so "91 01" means that the host declined and the store was asked.
  // That happens for success and for the reject code, while the other codes end the read and reach
  // the peer as an error or an abort.
  const std::pair<FakeHost::Value, const char*> cases[] = {
      {FakeHost::Enumerated{62}, "91 3E"},        {ErrorCode::success, "91 01"},
      {ErrorCode::unknownProperty, "error 2/32"}, {ErrorCode::deviceBusy, "error 0/3"},
      {ErrorCode::abortOther, "abort 0"},         {ErrorCode::rejectParameterOutOfRange, "91 01"},
  };
  for (const auto& [served, answer] : cases) {
    host.Serve(input, units, served);
    EXPECT_EQ(host.Read(input, units), answer);
  }
}

TEST_F(ReadEngine, PresentValueIsNeverMadeUp) {
  const auto input = Add(ObjectType::analogInput);
  EXPECT_EQ(host.Read(input, presentValue), "error 2/27");
  // No callback at all gives another error than a callback that declines. In neither case does a
  // default step in, unlike for units.
  host.callbacks.CallbackGetPropertyReal = {};
  EXPECT_EQ(host.Read(input, presentValue), "error 2/72");
}

TEST_F(ReadEngine, WhatNobodyHoldsReadsAsItsDefault) {
  const auto input = Add(ObjectType::analogInput, {description, covIncrement, interfaceValue, eventTimeStamps});
  const auto binary = Add(ObjectType::binaryInput, {changeOfStateTime});
  const auto point = Add(ObjectType::accessPoint, {zoneFrom});
  // A date and a time with all their bytes FF, BACnet's form for unspecified.
  const std::string unspecified = "A4 FF FF FF FF B4 FF FF FF FF";
  // The Add calls in this table run before the first read, so the device's bit string already
  // covers all the objects. Its 0A bytes are one for the 7 unused bits and nine of flags, which
  // gives 65 types. The first flag byte, 92, sets bits 0, 3 and 6: Analog Input, Binary Input and
  // Calendar. The default name is "Object 0,1", from type 0 and instance 1.
  const std::tuple<BACnetObjectIdentifier, PropertyId, std::string> cases[] = {
      {input, objectName, "75 0B 00 4F 62 6A 65 63 74 20 30 2C 31"},
      {input, description, "71 00"},
      {input, covIncrement, "44 3F 80 00 00"},
      {input, interfaceValue, "00"},
      {input, eventTimeStamps, Repeated("2E " + unspecified + " 2F", 3)},
      {binary, changeOfStateTime, unspecified},
      {point, zoneFrom, "1C 09 3F FF FF"},
      {point, accessEventTime, "2E " + unspecified + " 2F"},
      {point, accessDoors, ""},
      {Add(ObjectType::calendar), dateList, ""},
      {Add(ObjectType::file), fileAccessMethod, "91 01"},
      {kDevice, apduTimeout, "22 27 10"},
      {kDevice, protocolRevision, "21 1E"},
      {kDevice, firmwareRevision, "75 08 00 36 2E 31 2E 31 2E 30"},
      // Analog Input, Binary Input, Calendar; Device, File; Access Point; Network Port.
      {kDevice, protocolObjectTypesSupported, "85 0A 07 92 A0 00 00 40 00 00 80 00"},
  };
  for (const auto& [object, property, answer] : cases) {
    EXPECT_EQ(host.Read(object, property), answer) << unsigned(property);
  }
}

TEST_F(ReadEngine, ValuesOfTheHostAreCheckedBeforeTheyAreBelieved) {
  const auto input = Add(ObjectType::analogInput, {description});
  // The longest text accepted. With the character set byte it takes 256 bytes, hence FE and the
  // two-byte length 01 00. One character more is refused.
  host.Serve(input, description, std::string(255, 'A'));
  EXPECT_EQ(host.Read(input, description), "75 FE 01 00 00 " + Repeated("41", 255));
  host.Serve(input, description, std::string(256, 'A'));
  EXPECT_EQ(host.Read(input, description), "error 2/37");
  // The callback claims 257 bytes without writing them. Such an answer is dropped and the default,
  // an empty text, is read instead of whatever the buffer holds.
  host.callbacks.CallbackGetPropertyCharString = [](auto&, LentBuffer& text, auto&) {
    return (text.length = 257), true;
  };
  EXPECT_EQ(host.Read(input, description), "71 00");

  const auto date = Add(ObjectType::dateValue);
  // 255 means any month and passes through as FF. BACnet also has special months 13 and 14, so 15
  // is the first number past them.
  host.Serve(date, presentValue, HostDate{124, 255, 1, 3});
  EXPECT_EQ(host.Read(date, presentValue), "A4 7C FF 01 03");
  host.Serve(date, presentValue, HostDate{124, 15, 1, 3});
  EXPECT_EQ(host.Read(date, presentValue), "error 2/37");
}

TEST_F(ReadEngine, AnArrayComesFromTheStoreOrElementByElementFromTheHost) {
  const auto value = Add(ObjectType::multiStateValue, {stateText});
  EXPECT_EQ(host.Read(value, stateText, 0), "21 00");

  // Index 0 serves the number of elements. With 2 promised and only the first one served, the
  // whole read fails; a shortened array would mislead the peer.
  host.Serve(value, stateText, uint32_t{2}, 0);
  host.Serve(value, stateText, std::string("A"), 1);
  EXPECT_EQ(host.Read(value, stateText), "error 2/72");
  host.Serve(value, stateText, std::string("B"), 2);
  EXPECT_EQ(host.Read(value, stateText), "72 00 41 72 00 42");
  EXPECT_EQ(host.Read(value, stateText, 2), "72 00 42");
  EXPECT_EQ(host.Read(value, stateText, 3), "error 2/42");

  // For an array the store takes precedence: its single element hides the two that the host still
  // serves, so index 2 no longer exists.
  Store(value, stateText, "72 00 43");
  EXPECT_EQ(host.Read(value, stateText, 0), "21 01");
  EXPECT_EQ(host.Read(value, stateText, 2), "error 2/42");
}

TEST_F(ReadEngine, AListOfTheHostEndsWellOrNotAtAll) {
  const auto lift = Add(ObjectType::lift, {faultSignals});
  const auto serve = [&](auto step) { host.callbacks.CallbackGetListOfEnumerations = step; };
  // The engine asks for position 0, 1 and so on for as long as more is set. Here it gets 4 and 5
  // and then stops.
  serve([](auto&, uint32_t position, uint32_t& element, bool& more) {
    return (element = position + 4), (more = position == 0), true;
  });
  EXPECT_EQ(host.Read(lift, faultSignals), "91 04 91 05");
  // Success with neither the element nor more touched reads as an empty list, not as one element
  // of 0.
  serve([](auto&, uint32_t, uint32_t&, bool&) { return true; });
  EXPECT_EQ(host.Read(lift, faultSignals), "");
  // Promises more at positions 0 and 1, then fails at 2. The two elements already received are
  // given up, since a list cut short would look complete.
  serve([](auto&, uint32_t position, uint32_t&, bool& more) { return more = position < 2; });
  EXPECT_EQ(host.Read(lift, faultSignals), "error 2/27");
  // Never ends, so the engine has to stop asking by itself and reports an error.
  serve([](auto&, uint32_t, uint32_t&, bool& more) { return more = true; });
  EXPECT_EQ(host.Read(lift, faultSignals), "error 2/27");
}

TEST_F(ReadEngine, LandingCallsOfAGroupAndOfALift) {
  const auto group = Add(ObjectType::elevatorGroup, {landingCalls});
  uint32_t callCount = 0;
  bool announcesMore = false;
  host.callbacks.CallbackGetListElevatorGroupLandingCallStatus = [&](auto&, uint32_t position, HostLandingCall& call,
                                                                     bool&, LentBuffer&, bool& more) {
    call = {.floorNumber = 2, .command = HostLandingCall::Command::destination, .destination = 7};
    more = announcesMore;
    // A refusal at position 0 means no calls. After more was announced, the same refusal at
    // position 1 makes the read fail.
    return position < callCount;
  };
  EXPECT_EQ(host.Read(group, landingCalls), "");
  callCount = 1;
  // 09 02 is the floor and 29 07 the destination, under context tags 0 and 2.
  EXPECT_EQ(host.Read(group, landingCalls), "09 02 29 07");
  announcesMore = true;
  EXPECT_EQ(host.Read(group, landingCalls), "error 2/27");

  const auto lift = Add(ObjectType::lift, {assignedLandingCalls});
  host.Serve(lift, assignedLandingCalls, uint32_t{2}, 0);
  host.callbacks.CallbackGetSequenceLiftAssignedLandingCall = [](const PropertyAddress& door, uint32_t, uint8_t& floor,
                                                                 uint32_t& direction, bool&) {
    // Door 1 gets direction 3, which is accepted, and door 2 gets 2, which is refused for a
    // landing call.
    return (floor = 5), (direction = door.arrayIndex == 1u ? 3 : 2), true;
  };
  EXPECT_EQ(host.Read(lift, assignedLandingCalls, 1), "0E 09 05 19 03 0F");
  EXPECT_EQ(host.Read(lift, assignedLandingCalls, 2), "error 2/27");
}

// The element readers and the set functions work for the function that their caller entered, and say so.
TEST_F(ReadEngine, TheHostsReadersAndWritersReportUnderTheFunctionEnteredOrTheSlotInserter) {
  const auto lift = Add(ObjectType::lift, {faultSignals, assignedLandingCalls, registeredCarCall});
  const auto group = Add(ObjectType::elevatorGroup, {landingCalls});
  host.Serve(lift, assignedLandingCalls, uint32_t{1}, 0);
  host.Serve(lift, registeredCarCall, uint32_t{1}, 0);
  // Announces more for good, which drives the list reader to its limit and its "still had more"
  // message.
  host.callbacks.CallbackGetListOfEnumerations = [](auto&, uint32_t, uint32_t&, bool& more) { return more = true; };
  host.callbacks.CallbackGetSequenceLiftAssignedLandingCall = [](auto&, uint32_t, uint8_t&, uint32_t& direction,
                                                                 bool&) { return (direction = 2), true; };
  host.callbacks.CallbackGetListElevatorGroupLandingCallStatus = [](auto&, uint32_t, HostLandingCall& call, bool&,
                                                                    LentBuffer&, bool&) {
    return (call.command = HostLandingCall::Command{9}), true;
  };
  const auto write = [&](BACnetObjectIdentifier object, PropertyId property, Datatype datatype, std::string_view hex) {
    BACnetPropertyProfile profile;
    // The profile is made up by hand, so a case can pair a property with a datatype it does not
    // have and reach checks that an ordinary write would not.
    profile.Set(true, true, datatype, false, false, false);
    BACnetAbstractSyntaxType value;
    ASSERT_TRUE(DecodeAll(value, hex));
    ErrorCode code = ErrorCode::success;
    SetValueUsingCallbacks({host.callbacks, {device.GetDeviceInstance(), object, property}}, profile, value, code);
  };
  const auto slot = [&](ObjectType type, auto& callback) {
    const auto value = Add(type, {priorityArray, relinquishDefault});
    // Sets isNull to false and returns true, so slot 1 counts as filled and the engine goes on to
    // fetch the value. The second callback then claims 300 bytes, more than its buffer holds.
    host.callbacks.CallbackGetPropertyBool = [](auto&, bool& isNull, ErrorCode&) { return !(isNull = false); };
    callback = [](auto&, LentBuffer& buffer, ErrorCode&) { return (buffer.length = 300), true; };
    host.Read(value, priorityArray, 1);
  };
  struct Case {
    std::function<void()> act;
    std::string_view text;
    std::string_view reporter;
  };
  const Case cases[] = {
      {[&] { host.Read(lift, faultSignals); }, "still had more", "QVRBACnetStack::UseCallbackGetList"},
      {[&] { host.Read(lift, assignedLandingCalls, 1); }, "Invalid direction",
       "QVRBACnetStack::UseCallbackGetLiftProperty"},
      {[&] { host.Read(lift, registeredCarCall, 1); }, "CallbackGetSequenceLiftRegisteredCarCall does not exist",
       "QVRBACnetStack::UseCallbackGetLiftProperty"},
      {[&] { host.Read(group, landingCalls); }, "Invalid command choice",
       "QVRBACnetStack::UseCallbackGetElevatorGroupProperty"},
      {[&] { write(lift, outOfService, Datatype::boolean, "44 3F 80 00 00"); }, "Value is not valid",
       "QVRBACnetStack::UseCallbackSetPropertyBool"},
      {[&] { write(lift, description, Datatype::objectIdentifier, "C4 00 00 00 01"); }, "Unsupported datatype",
       "QVRBACnetStack::BACnetBusinessLogic::SetValueUsingCallbacks"},
      {[&] { write(group, landingCallControl, Datatype::landingCallStatus, "21 01"); }, "Invalid datatype",
       "QVRBACnetStack::UseCallbackSetSpecificProperty"},
      {[&] { slot(ObjectType::octetstringValue, host.callbacks.CallbackGetPropertyOctetString); }, "capacity",
       "QVRBACnetStack::BACnetBusinessLogic::InsertPriorityArrayOctetString"},
      {[&] { slot(ObjectType::characterstringValue, host.callbacks.CallbackGetPropertyCharString); }, "capacity",
       "QVRBACnetStack::BACnetBusinessLogic::InsertPriorityArrayCharString"},
      {[&] { slot(ObjectType::bitstringValue, host.callbacks.CallbackGetPropertyBitString); }, "capacity",
       "QVRBACnetStack::BACnetBusinessLogic::InsertPriorityArrayBitString"},
  };
  // Has to be there, though it accepts anything: the case for landingCallControl is about the
  // datatype, not about a missing callback.
  host.callbacks.CallbackSetElevatorGroupLandingCallControl = [](auto...) { return true; };
  for (const auto& [act, text, reporter] : cases) {
    // Throws away what earlier cases and the setup wrote, so the reporter found below belongs to
    // this act.
    log.Take();
    act();
    EXPECT_EQ(ReporterOf(log.Take(), text), reporter) << text;
  }
}

TEST_F(ReadEngine, StatusFlagsFollowThreePropertiesOrElseTheHost) {
  const auto value = Add(ObjectType::binaryValue);
  host.Serve(value, eventState, FakeHost::Enumerated{2});
  host.Serve(value, outOfService, true);
  host.Serve(value, reliability, FakeHost::Enumerated{7});
  // 90 is 1001: in alarm from the event state and out of service. The host serves a reliability,
  // but the property is not enabled, so the fault bit stays clear until it is, giving D0, 1101.
  EXPECT_EQ(host.Read(value, statusFlags), "82 04 90");
  device.SetPropertyEnabled(value, reliability, true);
  EXPECT_EQ(host.Read(value, statusFlags), "82 04 D0");

  // One of the three now fails, so the flags cannot be derived, and the host has none of its own
  // to offer. Once it serves them, they are used as they are: 0010, or 20.
  host.Serve(value, eventState, ErrorCode::deviceBusy);
  EXPECT_EQ(host.Read(value, statusFlags), "error 2/72");
  host.Serve(value, statusFlags, FakeHost::Bits{{0, 0, 1, 0}});
  EXPECT_EQ(host.Read(value, statusFlags), "82 04 20");
}

TEST_F(ReadEngine, PresentValueFollowsTheHostsPriorityArray) {
  const auto output = Add(ObjectType::analogOutput);
  host.Serve(output, relinquishDefault, 2.0f);
  // The lowest filled slot number wins, so 1.0 at 8 is in force. The 0.0 at 12 is a value and not
  // a null, which the array shows as 44 00 00 00 00 after three nulls.
  ServeSlots(output, {{8, 1.0f}, {12, 0.0f}});
  EXPECT_EQ(host.Read(output, presentValue), "44 3F 80 00 00");
  EXPECT_EQ(host.Read(output, currentCommandPriority), "21 08");
  EXPECT_EQ(host.Read(output, priorityArray),
            Repeated("00", 7) + " 44 3F 80 00 00 00 00 00 44 00 00 00 00 " + Repeated("00", 4));
  EXPECT_EQ(host.Read(output, priorityArray, 0), "21 10");
  EXPECT_EQ(host.Read(output, priorityArray, 17), "error 2/42");

  // Slot 12 is still said to be filled but no longer has a value. The whole array fails, as a null
  // there would be a false statement.
  host.Serve(output, priorityArray, ErrorCode::success, 12);
  EXPECT_EQ(host.Read(output, priorityArray), "error 2/72");

  // All slots turn null, so the relinquish default of 2.0 applies and no priority is in command.
  ServeSlots(output, {});
  EXPECT_EQ(host.Read(output, presentValue), "44 40 00 00 00");
  EXPECT_EQ(host.Read(output, currentCommandPriority), "00");
}

TEST_F(ReadEngine, AnImpossibleDateSpoilsPresentValueOnlyWhenItIsInForce) {
  const auto date = Add(ObjectType::dateValue, {priorityArray, relinquishDefault});
  // The zeros only mark slots 3 and 9 as filled; the dates served next take their place.
  ServeSlots(date, {{3, 0}, {9, 0}});
  host.Serve(date, priorityArray, HostDate{124, 5, 1, 3}, 3);
  host.Serve(date, priorityArray, HostDate{124, 15, 1, 3}, 9);
  // The array read needs slot 9 with its month 15 and fails. Present value needs only slot 3, the
  // higher priority, and fails once the bad date moves there.
  EXPECT_EQ(host.Read(date, priorityArray), "error 2/37");
  EXPECT_EQ(host.Read(date, presentValue), "A4 7C 05 01 03");
  host.Serve(date, priorityArray, HostDate{124, 15, 1, 3}, 3);
  EXPECT_EQ(host.Read(date, presentValue), "error 2/37");
}

TEST_F(ReadEngine, AnObjectIsFoundByItsExactNameAndAMissCannotForgeALogLine) {
  const auto input = Add(ObjectType::analogInput);
  host.Serve(input, objectName, std::string("Bronze"));
  BACnetObjectIdentifier found;
  EXPECT_TRUE(BACnetBusinessLogic::GetObjectByName(device, host.callbacks, "Bronze", found));
  EXPECT_EQ(found, input);
  // Case, a trailing space and a missing last letter each prevent a match. The line break in the
  // last name is logged as \x0a, so the message stays on one line.
  for (const char* name : {"bronze", "Bronze ", "Bronz", "a\nb"}) {
    EXPECT_FALSE(BACnetBusinessLogic::GetObjectByName(device, host.callbacks, name, found));
  }
  EXPECT_THAT(log.TakeMessages(), Contains("FYI: No object found with name=[a\\x0ab]"));
}

TEST_F(ReadEngine, LimitsOfAnAnswerAndOfAWait) {
  constexpr uint8_t kAccepts480 = 3;
  constexpr uint8_t kAccepts1476 = 5;
  const auto maxLength = [&](DataLinkType link, uint8_t code) {
    return BACnetBusinessLogic::GetMaxAPDULength(device, host.callbacks, link, code);
  };
  // The smaller limit applies: first the requester's 480, then that of the MS/TP link although the
  // requester accepts 1476. Code 6 has no length assigned and gives 0.
  EXPECT_EQ(maxLength(DataLinkType::sc, kAccepts480), 480);
  EXPECT_EQ(maxLength(DataLinkType::mstp, kAccepts1476), 480);
  EXPECT_EQ(maxLength(DataLinkType::sc, 6), 0);

  BACnetNetworkParameters request;
  request.SetMaxApduLengthAccepted(kAccepts1476);
  request.SetMaxSegmentsAccepted(3);  // eight
  request.SetSegmentedResponseAccepted(true);
  const auto usable = [&] {
    return BACnetBusinessLogic::GetUsableResponseLength(host.callbacks, device, DataLinkType::sc, request);
  };
  // Each segment of 1476 loses 5 bytes to its header, so eight carry 8 * 1471 = 11768 and four
  // carry 5884. A device that can only receive segments must fit the answer into one message with
  // a 3-byte header, leaving 1473.
  EXPECT_EQ(usable(), 11768u);
  // The settings are returned by reference, so this changes the device itself and stays in force
  // for the calls below.
  device.GetSegmentationSettings().maxSegmentsToTransmit = 4;
  EXPECT_EQ(usable(), 5884u);
  device.GetSegmentationSettings().supported = Segmentation::segmentedReceive;
  EXPECT_EQ(usable(), 1473u);

  uint32_t seconds = 0;
  host.Serve(kDevice, apduTimeout, uint32_t{2600});
  EXPECT_TRUE(BACnetBusinessLogic::GetExternalRequestTimeout(device, host.callbacks, seconds));
  // The result is in whole seconds and rounded up: 11 fits four waits of 2600 ms, which make 10.4
  // s.
  EXPECT_EQ(seconds, 11u);
}

}  // namespace
}  // namespace QVRBACnetStack
