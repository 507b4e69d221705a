/*
 * Checks how a Channel passes one written value on to the members of its list, in its own device,
 * in a device hosted by the same stack and in a remote one. Tests write Present_Value through the
 * fake host, then look at the host's recorded writes, at the requests sent and at Write_Status
 * with Reliability. A remote member passes through two waits, first for the device's announcement
 * and then for its answer, and tests play the remote side with AnnounceRemote and host.Ask. The
 * last test exercises the bookkeeping class ChannelWrite alone.
 */
#include "stack/application/ServiceTest.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/generated/References.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/groups/BACnetStackChannel.h"
#include "stack/objects/lighting/BACnetStackLightingOutput.h"
#include "support/PropertyReads.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;
using testing::Not;
using enum PropertyId;

constexpr BACnetObjectIdentifier kChannel{ObjectType::channel, 1};
constexpr BACnetObjectIdentifier kAnalog{ObjectType::analogOutput, 1};
constexpr BACnetObjectIdentifier kBinary{ObjectType::binaryOutput, 1};
constexpr BACnetObjectIdentifier kLight{ObjectType::lightingOutput, 1};
constexpr uint32_t kRemote = 77;
// REAL 1.0.
constexpr const char* kOne = "44 3F 80 00 00";
// A lighting command in context tags: operation 1 (fade to), target level 50.0 and a fade time of
// 07 D0, 2000 ms.
constexpr const char* kFadeTo50 = "09 01 1C 42 48 00 00 4A 07 D0";

// Each pair is what Status() returns, Write_Status first and Reliability second. The three
// failures share Write_Status 3 and differ in Reliability alone.
constexpr const char* kIdle = "91 00 91 00";
constexpr const char* kInProgress = "91 01 91 00";
constexpr const char* kSuccessful = "91 02 91 00";
constexpr const char* kProcessError = "91 03 91 08";
constexpr const char* kConfigurationError = "91 03 91 0A";
constexpr const char* kCommunicationFailure = "91 03 91 0C";

// Without a device the reference means the Channel's own device. The result is one list element in
// hex, so elements can be joined with spaces into a whole list.
std::string Member(BACnetObjectIdentifier object, PropertyId property = presentValue,
                   std::optional<uint32_t> device = {}) {
  return Encoded(
      BACnetDeviceObjectPropertyReference(object.GetObjectType(), object.GetInstance(), property, {}, device));
}

class ChannelTest : public ServiceTest {
 protected:
  ChannelTest() {
    host.AcceptWrites();
    device.AddObject(kAnalog);
    device.AddObject(kBinary);
    AnnounceRemote();  // binds nothing yet, but shows the device where a Who-Is can go
  }

  BACnetStackChannel& AddChannel(std::vector<std::string> members, uint32_t instance = 1,
                                 Datatype datatype = Datatype::real) {
    // The list goes in as a property write, so it is decoded and checked like one from a peer.
    // Members need not exist yet: tests name objects that they add later or not at all. What the
    // write made the device send is dropped, so that a later TakeApdus shows the traffic of the
    // value alone.
    auto& channel = *device.AddObjectWithState<BACnetStackChannel>(instance, datatype);
    device.SetPropertyEnabled({ObjectType::channel, instance}, reliability, true);
    std::string list;
    for (const std::string& member : members) list += member + " ";
    EXPECT_EQ(host.Write({ObjectType::channel, instance}, listOfObjectPropertyReferences, list), "ok");
    host.TakeSent();
    return channel;
  }

  // Priority 9 comes back in the expectations, as host.writes[2].priority and as the closing 49 09
  // of a request.
  void Write(std::string_view value) { ASSERT_EQ(host.Write(kChannel, presentValue, value, 9), "ok"); }
  // Write_Status and Reliability.
  std::string Status() { return host.Read(kChannel, writeStatus) + " " + host.Read(kChannel, reliability); }
  size_t CountWrites(BACnetObjectIdentifier object) const {
    return std::ranges::count(host.writes, object, [](const auto& write) { return write.address.object; });
  }

  // An I-Am from device 77 (4D). Older traffic is dropped first, so the result is what the
  // announcement itself set off: the requests that were waiting for the address, or an empty
  // string.
  std::string AnnounceRemote() {
    host.TakeSent();
    return host.Ask("10 00 C4 02 00 00 4D 22 05 C4 91 03 21 07");
  }
  // A confirmed request begins with two header bytes, the invoke id and the service choice, at
  // three characters a byte in hex. The invoke id is therefore at offset 6 and the service at 9.
  // ServiceOf limits its offset because substr throws past the end; InvokeIdOf has no such limit
  // and needs a real request.
  static std::string InvokeIdOf(const std::string& request) { return request.substr(6, 2); }
  static std::string ServiceOf(const std::string& request) {
    return request.substr(std::min<size_t>(9, request.size()));
  }
};

TEST_F(ChannelTest, KeepsReferencesAndDelaysAtOneSize) {
  BACnetStackChannel& channel = AddChannel({Member(kAnalog), Member(kBinary), Member(kLight)});
  const ObjectContext context{device, host.callbacks, kChannel};
  const auto readDelays = [&] {
    return Answered(executionDelay, {}, [&](const PropertyRead& read) { return channel.ReadGenerated(context, read); });
  };
  const auto writeDelays = [&](std::string_view hex, std::optional<uint32_t> index = {}) {
    BACnetAbstractSyntaxType value;
    BACnetStackErrorContainer error;
    EXPECT_TRUE(DecodeAll(value, hex));
    return channel.WriteGenerated(context, {executionDelay, index, value, error}).IsServed() ? "ok" : Outcome(error);
  };
  const auto writeList = [&](std::string hex, std::optional<uint32_t> index = {}) {
    return host.Write(kChannel, listOfObjectPropertyReferences, hex, {}, index);
  };

  // Three members, so an array of three delays fits and one of two is refused, as are a BOOLEAN
  // among the delays and index 4. Of these writes, the first and the one to index 2 take effect.
  EXPECT_EQ(writeDelays("21 01 21 02 21 03"), "ok");
  EXPECT_EQ(writeDelays("21 09 21 09"), "error 2/227");
  EXPECT_EQ(writeDelays("21 09 21 09 11"), "error 2/9");
  EXPECT_EQ(writeDelays("21 09", 4), "error 2/42");
  EXPECT_EQ(writeDelays("21 07", 2), "ok");
  EXPECT_EQ(writeList("22 01 01", 0), "error 2/227");
  BACnetAbstractSyntaxType references;
  // 257 references are refused as a whole list just as the size 257 (01 01) was at index 0.
  // InsertObjectAndTakeControl takes ownership, hence a clone for each entry.
  for (int count = 0; count < 257; ++count)
    references.InsertObjectAndTakeControl(channel.GetObjectPropertyReference(0)->Clone());
  BACnetStackErrorContainer error;
  EXPECT_TRUE(channel.WriteGenerated(context, {listOfObjectPropertyReferences, {}, references, error}).IsFailed());
  EXPECT_EQ(Outcome(error), "error 2/227");
  // Tag 3 should name a device but holds object type 0, so the second reference is bad. The good
  // one before it must not be stored either, and the delays stay as they were.
  EXPECT_EQ(writeList(Member(kLight) + " " + Member(kLight) + " 3C 00 00 00 01"), "error 2/37");
  EXPECT_EQ(writeList(Member(kLight) + " 3C 00 00 00 01", 1), "error 2/37");
  EXPECT_EQ(readDelays(), "21 01 21 07 21 03");

  // Either property can set the common size. Shrinking the list to 2 drops the delay of 3; growing
  // the delays to 3 then adds a delay of 0 and a reference with the unused instance 3F FF FF.
  EXPECT_EQ(writeList("21 02", 0), "ok");
  EXPECT_EQ(writeDelays("21 03", 0), "ok");
  EXPECT_EQ(writeList(Member(kLight), 2), "ok");
  EXPECT_EQ(readDelays(), "21 01 21 07 21 00");
  EXPECT_EQ(host.Read(kChannel, listOfObjectPropertyReferences),
            Member(kAnalog) + " " + Member(kLight) + " 0C 00 3F FF FF 19 55");
  // The Channel keeps its list itself, so a peer may empty it whole; the delays follow.
  EXPECT_EQ(writeList(""), "ok");
  EXPECT_EQ(host.Read(kChannel, listOfObjectPropertyReferences), "");
  EXPECT_EQ(readDelays(), "");
}

TEST_F(ChannelTest, CoercesItsValueForEachLocalMember) {
  auto& light = *device.AddObjectWithState<BACnetStackLightingOutput>(1);
  device.SetPropertyEnabled(kAnalog, valueSourceArray, true);
  device.SetPropertyEnabled(kLight, valueSource, true);
  AddChannel({Member(kAnalog), Member(kBinary, presentValue, FakeHost::kDevice), Member(kLight),
              Member(kAnalog, presentValue, BACnetObjectIdentifier::kNoInstance), "0C 00 3F FF FF 19 55"});

  // Out of service, the Channel accepts the value but passes nothing on, so the status stays idle.
  host.Serve(kChannel, outOfService, true);
  Write(kOne);
  host.Serve(kChannel, outOfService, false);
  EXPECT_EQ(Status(), kIdle);
  host.writes.clear();

  // The unsigned 1 becomes REAL 1.0 for the analog output, enumerated 1 for the binary one and
  // level 1.0 for the light. The two members with the no-instance number, one as device and one as
  // object, get no write and do not spoil the success.
  Write("21 01");
  EXPECT_EQ(Status(), kSuccessful);
  ASSERT_EQ(host.writes.size(), 3u);
  EXPECT_EQ(std::get<float>(host.writes[1].value), 1.0f);
  EXPECT_EQ(std::get<FakeHost::Enumerated>(host.writes[2].value).value, 1u);
  EXPECT_EQ(host.writes[2].priority, 9);
  EXPECT_EQ(light.GetTrackingValue(), 1.0f);
  // The value source that the members record is the Channel with its device, not whoever wrote to
  // the Channel.
  const std::string channelAsSource = "1E 0C 02 05 EF 9E 1C 0D 40 00 01 1F";
  EXPECT_EQ(host.Read(kAnalog, valueSourceArray, 9), channelAsSource);
  EXPECT_EQ(host.Read(kLight, valueSource), channelAsSource);

  Write("21 65");  // too bright
  EXPECT_EQ(Status(), kProcessError);
  // A character string has no counterpart in the members' datatypes, which counts as a
  // configuration error, whereas 101 (65) above could be converted but was out of range. Resizing
  // the list afterwards clears the old result.
  Write("72 00 41");
  EXPECT_EQ(Status(), kConfigurationError);
  EXPECT_EQ(host.Write(kChannel, listOfObjectPropertyReferences, "21 00", {}, 0), "ok");
  EXPECT_EQ(Status(), kIdle);
}

TEST_F(ChannelTest, AHostsRefusalFailsTheWriteButNotTheOtherMembers) {
  AddChannel({Member(kInput), Member(kAnalog), Member(kBinary)});
  host.Serve(kInput, presentValue, ErrorCode::writeAccessDenied);
  Write(kOne);
  EXPECT_EQ(Status(), kConfigurationError);
  EXPECT_EQ(CountWrites(kBinary), 1u);

  // An input has nothing to relinquish; an output has.
  Write("00");
  EXPECT_EQ(Status(), kSuccessful);
  // The same Null now meets a refusal from an output, and a busy one counts as a process error
  // rather than a configuration error.
  host.Serve(kAnalog, presentValue, ErrorCode::busy);
  Write("00");
  EXPECT_EQ(Status(), kProcessError);
}

TEST_F(ChannelTest, ACircleOrALongChainComesToAnEnd) {
  // Each Channel points back to Channel 1 and on to the next. The value travels 1, 2, 3 and so on
  // up to 9 and stops short of 10, and each way back to 1 is cut because 1 is still passing the
  // value on. The second write shows that this mark is cleared afterwards, and the success that a
  // cut is no failure.
  for (uint32_t instance = 1; instance <= 10; ++instance) {
    AddChannel({Member(kChannel), Member({ObjectType::channel, instance + 1})}, instance);
  }
  Write(kOne);
  EXPECT_EQ(CountWrites({ObjectType::channel, 9}), 1u);
  EXPECT_EQ(CountWrites({ObjectType::channel, 10}), 0u);
  EXPECT_THAT(log.Take(), HasSubstr("Channel instance=[1] is already passing this value on"));
  Write(kOne);
  EXPECT_EQ(CountWrites({ObjectType::channel, 9}), 2u);
  EXPECT_EQ(Status(), kSuccessful);
}

TEST_F(ChannelTest, PassesALightingCommandToEveryKindOfMember) {
  constexpr BACnetObjectIdentifier kHostLight{ObjectType::lightingOutput, 2};
  std::vector<BACnetObjectIdentifier> told;
  host.callbacks.CallbackSetPropertyLightingCommand = [&](const PropertyAddress& address, auto command, auto, auto&) {
    told.push_back(address.object);
    return command.targetLevel == 50.0f;
  };
  device.AddObjectWithState<BACnetStackLightingOutput>(1);
  device.AddObject(kHostLight);
  // Channel 1 reaches the local lights through Channel 2 and the remote one directly. The value
  // written carries the tag pair 0E and 0F around the command; the members and the remote request
  // get the command without it.
  AddChannel({Member({ObjectType::channel, 2}), Member(kLight, lightingCommand, kRemote)}, 1,
             Datatype::lightingCommand);
  AddChannel({Member(kLight, lightingCommand), Member(kHostLight, lightingCommand)}, 2, Datatype::lightingCommand);

  Write(std::string("0E ") + kFadeTo50 + " 0F");
  EXPECT_EQ(host.Read(kLight, lightingCommand), kFadeTo50);
  EXPECT_EQ(told.back(), kHostLight);
  EXPECT_EQ(ServiceOf(AnnounceRemote()), std::string("0F 0C 0D 80 00 01 1A 01 7C 3E ") + kFadeTo50 + " 3F 49 09");
}

TEST_F(ChannelTest, WaitsForTheAddressAndThenForTheAnswer) {
  AddChannel({Member(kBinary, presentValue, kRemote)});
  Write(kOne);
  // With no address known, a Who-Is for device 77 goes out instead of the write, and a second
  // value from a peer is refused until the first is done. The announcement then releases the
  // request, with 1.0 already converted to enumerated 1.
  EXPECT_EQ(host.TakeApdus(), "10 08 09 4D 19 4D");
  EXPECT_EQ(host.Write(kChannel, presentValue, kOne), "error 1/82");
  const std::string request = AnnounceRemote();
  EXPECT_EQ(ServiceOf(request), "0F 0C 01 00 00 01 19 55 3E 91 01 3F 49 09");
  EXPECT_EQ(Status(), kInProgress);
  host.Ask("20 " + InvokeIdOf(request) + " 0F");
  EXPECT_EQ(Status(), kSuccessful);

  const struct {
    const char *value, *error, *status;
  } refusals[] = {
      {kOne, "91 02 91 09", kConfigurationError},
      {"00", "91 02 91 09", kSuccessful},
      {kOne, "91 02 91 25", kProcessError},
  };
  // The address is known by now, so each write sends its request at once and TakeApdus yields the
  // invoke id to answer. A wrong datatype (09) fails a value but not a Null, and a value out of
  // range (25) is a process error.
  for (const auto& [value, error, status] : refusals) {
    Write(value);
    host.Ask("50 " + InvokeIdOf(host.TakeApdus()) + " 0F " + error);
    EXPECT_EQ(Status(), status) << value << " refused with " << error;
  }
  Write(kOne);
  host.Advance(60);
  EXPECT_EQ(Status(), kCommunicationFailure);
}

TEST_F(ChannelTest, GivesUpADeviceThatNeverAnnouncesItself) {
  AddChannel({Member(kBinary, presentValue, kRemote)});
  Write(kOne);
  // The clock jumps back an hour, yet the wait still ends 40 s after the write. The late
  // announcement then finds nothing to send, because the waiting write was dropped on giving up.
  host.now -= 3600;  // must not prolong the wait
  host.Run();
  host.Advance(39);
  EXPECT_EQ(Status(), kInProgress);
  host.Advance(1);
  EXPECT_EQ(Status(), kCommunicationFailure);
  EXPECT_EQ(AnnounceRemote(), "");
}

TEST_F(ChannelTest, AWriteByAnotherObjectReplacesOneThatWaits) {
  AddChannel({Member(kAnalog, presentValue, kRemote)});
  Write(kOne);
  const PropertyAddress targets[] = {{FakeHost::kDevice, kChannel, presentValue}, {kRemote, kBinary, presentValue}};
  // Unlike a peer, which gets error 1/82, an object in the device may overwrite a waiting value.
  // The old 1.0 must not go out once the address is known: the analog output gets 2.0 at priority
  // 12 (0C). The binary output is written directly rather than through the Channel, so its 2 stays
  // unsigned.
  WriteValueToPropertyReferences({device, host.callbacks, kInput}, targets, BACnetPrimitiveUINT(2), 12);

  const std::string requests = AnnounceRemote();
  EXPECT_THAT(requests, Not(HasSubstr(kOne)));
  EXPECT_THAT(requests, HasSubstr("0F 0C 00 40 00 01 19 55 3E 44 40 00 00 00 3F 49 0C"));
  EXPECT_THAT(requests, HasSubstr("0F 0C 01 00 00 01 19 55 3E 21 02 3F 49 0C"));
}

TEST_F(ChannelTest, WritesToADeviceOnItsOwnVirtualNetworkWithoutABinding) {
  BACnetDatabase& database = host.stack.GetDatabase();
  ASSERT_TRUE(database.AddDevice(kRemote));
  // The second device needs its interface, the writeProperty service and the target object before
  // it can take the write. No announcement is made here, and the status is final as soon as Write
  // returns.
  BACnetDBDevice& other = *database.GetDBDevice(kRemote);
  other.SetInterface(host.stack);
  other.SetServiceEnabled(ServicesSupported::writeProperty, true);
  other.AddObject(kAnalog);
  ASSERT_TRUE(host.stack.GetNetworkLayer().AddVirtualNetwork(900));
  ASSERT_TRUE(host.stack.GetNetworkLayer().AddVirtualDevice(900, kRemote));

  AddChannel({Member(kAnalog, presentValue, kRemote)});
  Write(kOne);
  EXPECT_EQ(Status(), kSuccessful);
  EXPECT_EQ(host.writes.back().address.deviceInstance, kRemote);
}

// Only a device on one of the virtual networks leaves the others there unprobed.
TEST_F(ChannelTest, ItsDeviceProbesADeviceThatTheStackHostsOnAVirtualNetwork) {
  ASSERT_TRUE(host.stack.GetDatabase().AddDevice(kRemote));
  ASSERT_TRUE(host.stack.GetNetworkLayer().AddVirtualNetwork(900));
  ASSERT_TRUE(host.stack.GetNetworkLayer().AddVirtualDevice(900, kRemote));
  // The binding is requested without any Channel. What is sent at once is discarded, so the Who-Is
  // expected is one sent in the second that follows.
  device.GetAddressBindings().Acquire(kRemote);
  host.TakeApdus();
  host.Advance(1);
  EXPECT_THAT(host.TakeApdus(), HasSubstr("10 08 09 4D 19 4D"));
}

TEST_F(ChannelTest, ItsBindingsFollowRenumberingAndDeletion) {
  const DABTable& bindings = device.GetAddressBindings();
  // The member in the own device needs no binding and the two in device 77 share one, which with
  // device 5 makes two. When the own device becomes 5, its reference follows the new number and
  // the entry for 5 goes. Deleting the Channel releases the last entry together with the write
  // still waiting for 77.
  AddChannel({Member(kAnalog, presentValue, FakeHost::kDevice), Member(kAnalog, presentValue, 5),
              Member(kAnalog, presentValue, kRemote), Member(kBinary, presentValue, kRemote)});
  Write(kOne);
  EXPECT_EQ(bindings.EntryCount(), 2u);

  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 5));
  EXPECT_EQ(host.Read(kChannel, listOfObjectPropertyReferences, 1), Member(kAnalog, presentValue, 5));
  EXPECT_EQ(bindings.EntryCount(), 1u);

  device.DeleteObject(kChannel);
  EXPECT_EQ(bindings.EntryCount(), 0u);
  EXPECT_FALSE(bindings.HasPendingWrites(kRemote));
}

TEST(ChannelWriteTest, KeepsTheMostTellingFailureOfTheCurrentWrite) {
  using enum Reliability;
  const std::pair<std::vector<Reliability>, Reliability> cases[] = {
      {{processError, noSensor, noFaultDetected}, processError},
      {{processError, communicationFailure, processError}, communicationFailure},
      {{communicationFailure, configurationError, communicationFailure}, configurationError},
  };
  ChannelWrite write;
  // Three steps from here run past the largest 32-bit number, so the ids are also tested across
  // the wrap.
  uint32_t id = UINT32_MAX - 1;
  for (const auto& [answers, worst] : cases) {
    const uint32_t earlier = std::exchange(id, ChannelWrite::NextWriteId(id));
    write.StartWrite(id);
    for (size_t count = 0; count < answers.size(); ++count) write.CountMemberWrite();
    write.FinishFanOut();
    // An answer to the previous write must not count. Its configurationError outranks the results
    // expected of the first two cases, so it would show there. The write stays in progress until
    // the last counted member has answered.
    EXPECT_FALSE(write.CompleteRemoteWrite(earlier, configurationError));
    for (const Reliability answer : answers) {
      EXPECT_TRUE(write.IsWriteInProgress());
      write.CompleteRemoteWrite(id, answer);
    }
    EXPECT_EQ(write.GetResult(), worst);
  }
}

}  // namespace
}  // namespace QVRBACnetStack
