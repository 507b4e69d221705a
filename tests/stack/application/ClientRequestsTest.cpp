/*
 * Tests a BACnet device in the client role: how each kind of request looks on the wire, what is
 * refused before a frame leaves, and how retries, segmentation and the search for other devices
 * run over time. Sent frames wait in the fake host and lines wait in the log until a test takes
 * them, so leftovers must be taken before a step that expects silence. In the simple tests the
 * test itself plays the peer; the segmented exchanges carry frames between two stacks and drop one
 * on the way.
 */
#include <numeric>

#include "ClientTest.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/objects/DABTable.h"
#include "stack/services/files/BACnetAtomicWriteFileRequest.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "stack/transaction/ClientTransactions.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using enum ConfirmedService;

// One element without an array index and one with it, so that both encodings are covered.
constexpr ReadPropertyElement kValue{ObjectType::analogValue, 2, PropertyId::presentValue};
constexpr ReadPropertyElement kSlot{ObjectType::analogValue, 2, PropertyId::priorityArray, 8};

class ClientRequestsTest : public ClientTest {
 protected:
  ClientRequestsTest() {
    host.callbacks.HookTimeout = [this](uint8_t, const PeerFields&) { heard.push_back("timeout"); };
    host.callbacks.HookAbort = [this](uint8_t, bool, AbortReason reason, const PeerFields&) {
      heard.push_back("abort " + std::to_string(static_cast<int>(reason)));
    };
    // Each octet is its offset modulo 256, so a segment that is missing, doubled or out of place
    // changes the content.
    std::iota(content.begin(), content.end(), 0);
  }

  SentRequest Read() { return stack.SendReadProperty(readProperty, peer, PropertyArrays(kValue)); }
  bool IsOutstanding(const SentRequest& sent) {
    return stack.GetDatabase().GetSentConfirmedRequests().IsRequestOutstanding(sent.value());
  }
  // A refusal is three things at once: no request, the reason in the log, and nothing on the
  // network. Frames still waiting from an earlier request would fail the last check.
  void ExpectRefused(const SentRequest& sent, const std::string& reason) {
    EXPECT_FALSE(sent) << reason;
    EXPECT_THAT(log.Take(), HasSubstr(reason));
    EXPECT_THAT(host.TakeSent(), IsEmpty()) << reason;
  }

  BACnetInterface& stack = host.stack;
  std::vector<std::string> heard;
  std::vector<uint8_t> content = std::vector<uint8_t>(4000);  // three segments
};

TEST_F(ClientRequestsTest, EachServiceGoesOutAsItsParametersSay) {
  PropertyArrays reads(kValue);
  // Behind the leading 01 the record is little-endian: object type 2 in two octets, then instance
  // 2, property 87 (hex 57) and index 8 in four octets each.
  EXPECT_EQ(ToHex(PropertyArrays(kSlot).octets), "01 02 00 02 00 00 00 57 00 00 00 08 00 00 00");
  stack.SendReadProperty(readProperty, peer, reads);
  // On the wire, type and instance share four octets: type 2 shifted left by 22 bits plus instance
  // 2 gives 00 80 00 02.
  EXPECT_EQ(TakeRequest(), "0C 0C 00 80 00 02 19 55");
  reads.Append(kSlot);
  stack.SendReadProperty(readPropertyMultiple, peer, reads);
  // Both properties belong to one object, so the object identifier appears once and 1E to 1F
  // encloses both. The index 19 08 follows only the second.
  EXPECT_EQ(TakeRequest(), "0E 0C 00 80 00 02 1E 09 55 09 57 19 08 1F");

  PropertyArrays writes(WritePropertyElement{kValue, Datatype::real, "21.5", 8});
  // The value stays text until the request is built: datatype 04, priority 08, length 04 00, then
  // the four characters of 21.5.
  EXPECT_EQ(ToHex(writes.octets), "02 02 00 02 00 00 00 55 00 00 00 00 00 00 00 04 08 04 00 32 31 2E 35");
  stack.SendWriteProperty(writeProperty, peer, writes);
  EXPECT_EQ(TakeRequest(), "0F 0C 00 80 00 02 19 55 3E 44 41 AC 00 00 3F 49 08");
  // A second object opens a second list. The text is read as object type 0, instance 3 and
  // property 85, which become 0C 00 00 00 03 and 19 55. No priority is given, so no 39 follows the
  // value.
  writes.Append({{ObjectType::trendLog, 1, PropertyId::logDeviceObjectProperty},
                 Datatype::deviceObjectPropertyReference,
                 "0,3,85"});
  stack.SendWriteProperty(writePropertyMultiple, peer, writes);
  EXPECT_EQ(TakeRequest(),
            "10 0C 00 80 00 02 1E 09 55 2E 44 41 AC 00 00 2F 39 08 1F "
            "0C 05 00 00 01 1E 09 84 2E 0C 00 00 00 03 19 55 2F 1F");

  stack.SendAtomicReadFile(peer, 1, FileAccess::record, 2, 3);
  EXPECT_EQ(TakeRequest(), "06 C4 02 80 00 01 1E 31 02 21 03 1F");
  // A two-octet big-endian length precedes each record: 00 02 AA BB is one record and 00 00 an
  // empty one. The count of 2 in the request is derived from them, and the start of -1 goes out as
  // the signed octet FF.
  stack.SendAtomicWriteFile(peer, 1, FileAccess::record, -1, Hex("00 02 AA BB 00 00"));
  EXPECT_EQ(TakeRequest(), "07 C4 02 80 00 01 1E 31 FF 21 02 62 AA BB 60 1F");
  stack.SendReinitializeDevice(peer, ReinitializedStateOfDevice::warmstart, {"ab"});
  EXPECT_EQ(TakeRequest(), "14 09 01 1B 00 61 62");
}

TEST_F(ClientRequestsTest, WhatMakesNoRequestIsNotSent) {
  // Works on a copy: claims `count` elements whatever the octets hold, and cuts octets off the
  // end, so the count and the data can be made to disagree.
  const auto counted = [](PropertyArrays properties, size_t count, size_t cut = 0) {
    properties.count = count;
    properties.octets.resize(properties.octets.size() - cut);
    return properties;
  };
  const auto read = [&](ConfirmedService service, const PropertyArrays& properties) {
    return stack.SendReadProperty(service, peer, properties);
  };
  const auto write = [&](Datatype datatype, std::string_view text, size_t cut = 0) {
    return stack.SendWriteProperty(writePropertyMultiple, peer,
                                   counted(PropertyArrays(WritePropertyElement{kValue, datatype, text}), 1, cut));
  };
  const PropertyArrays one(kValue);
  ExpectRefused(read(readProperty, {}), "No properties added");
  ExpectRefused(read(readRange, one), "Unsupported serviceType");
  // ReporterOf takes the log here, so the same calls are repeated below through ExpectRefused,
  // which also checks that no frame was sent.
  for (const auto& [service, properties, text, reporter] :
       {std::tuple{readProperty, counted(one, 2), "requires exactly one", "SendReadProperty"},
        {readPropertyMultiple, counted(one, 2), "propertyArraysCount exceeds", "CreateReadPropertyMultiple"},
        {readPropertyMultiple, counted(one, 1, 1), "Failed to extract the read", "CreateReadPropertyMultiple"}}) {
    EXPECT_FALSE(read(service, properties));
    EXPECT_EQ(ReporterOf(log.Take(), text), std::string("QVRBACnetStack::BACnetInterface::") + reporter) << text;
  }
  EXPECT_FALSE(stack.SendWriteProperty(writeProperty, peer,
                                       counted(PropertyArrays(WritePropertyElement{kValue, Datatype::real, "1"}), 2)));
  EXPECT_EQ(ReporterOf(log.Take(), "requires exactly one"), "QVRBACnetStack::BACnetInterface::SendWriteProperty");
  ExpectRefused(read(readProperty, counted(one, 2)), "requires exactly one");
  ExpectRefused(read(readPropertyMultiple, counted(one, 2)), "propertyArraysCount exceeds");
  ExpectRefused(read(readPropertyMultiple, counted(one, 1, 1)), "Failed to extract the read");
  // An object type has ten bits in an object identifier, so 1024 is the first value that does not
  // fit.
  ExpectRefused(read(readProperty, PropertyArrays(ReadPropertyElement{ObjectType{1024}})), "type=[1024]");
  // The record still announces four characters but only three are left. An unknown datatype fails
  // at the same step, whereas "warm" is extracted and fails only when it is turned into a real.
  ExpectRefused(write(Datatype::real, "21.5", 1), "Failed to extract the write");
  ExpectRefused(write(Datatype{13}, "1"), "Failed to extract the write");
  ExpectRefused(write(Datatype::real, "warm"), "failed to decode the string value");
  // The first announces three octets and holds two; the second has a whole record followed by half
  // a length.
  for (const char* records : {"00 03 AA BB", "00 01 AA 00"}) {
    ExpectRefused(stack.SendAtomicWriteFile(peer, 1, FileAccess::record, 0, Hex(records)), "malformed record-access");
  }
  ExpectRefused(stack.SendAtomicReadFile(peer, 1, FileAccess{2}, 0, 1), "invalid fileAccessMethod");
  // The text is 21 characters long, one more than BACnet allows for this password.
  ExpectRefused(stack.SendReinitializeDevice(peer, {}, {"twenty-one characters"}), "invalid reinitializeDeviceRequest");
  ExpectRefused(stack.SendReadProperty(readProperty, {}, one), "ConnectionString does not exist");
  ExpectRefused(stack.SendReadProperty(readProperty, {peerAddress, 9, 0, {}}, one), "networkPortInstance=[9]");

  // The smallest APDU size that BACnet permits is 50, so with 49 even a well-formed read is
  // refused.
  host.Serve(kDevice, PropertyId::maxApduLengthAccepted, 49u);
  ExpectRefused(Read(), "Invalid max apdu length accepted");
}

TEST_F(ClientRequestsTest, TheHeadersTellWhatWeAcceptAndWhereTheRequestGoes) {
  const std::vector<uint8_t> mac{0x0A};
  NoteInvokeId(stack.SendConfirmedRequestWithNetworkControl(CreateReadProperty(PropertyArrays(kValue)),
                                                            {peerAddress, FakeHost::kIpPort, 7, mac},
                                                            {NetworkPriority::urgent, 9}));
  // Control octet 25 is destination present (20), reply expected (04) and urgent (01); network 7,
  // a one-octet address 0A and hop count 9 follow. In the APDU, 02 accepts a segmented response
  // and 45 offers 16 segments of up to 1476 octets.
  EXPECT_THAT(host.TakeNpdus(), StartsWith(WithInvokeId("01 25 00 07 01 0A 09 02 45 ii 0C")));

  // The port that a request leaves by decides the APDU size it offers: on MS/TP the low digit
  // falls from 5 to 3, although the device is the same.
  ASSERT_TRUE(stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, 3, NetworkType::mstp,
                                                          ProtocolLevel::bacnetApplication, 0, {}));
  stack.SendReadProperty(readProperty, {mac, 3, 0, {}}, PropertyArrays(kValue));
  EXPECT_THAT(host.TakeSent().at(0).Hex(), HasSubstr("01 04 02 43"));  // 480 octets
  // The segments offered are counted in the device's own Max_APDU_Length_Accepted: 65000 / 1476 gives 44, not 64.
  device.GetSegmentationSettings().maxSegmentsAccepted = 64;
  // The field can only say 32 or 64, so 44 is rounded down to 32, which is code 5. Dividing by the
  // 480 octets of this port would give 135 and the code for 64.
  stack.SendReadProperty(readProperty, {mac, 3, 0, {}}, PropertyArrays(kValue));
  EXPECT_THAT(host.TakeSent().at(0).Hex(), HasSubstr("01 04 02 53"));

  // A device that can only transmit segments cannot take a segmented answer, so the flag 02 and
  // the segment code both become 0.
  device.GetSegmentationSettings().supported = Segmentation::segmentedTransmit;
  Read();
  EXPECT_THAT(host.TakeApdus(), StartsWith("00 05"));
}

TEST_F(ClientRequestsTest, AnUnansweredRequestGoesOutFourTimes) {
  const SentRequest sent = Read();
  const std::string request = host.TakeNpdus();
  // The request is repeated after 10, 20 and 30 seconds, and the empty string is the end at 40
  // seconds, where the timeout is reported instead. Looking at 9 seconds into each round shows
  // that nothing happens early.
  for (const std::string& expected : {request, request, request, std::string()}) {
    host.Advance(9);
    EXPECT_THAT(host.sent, IsEmpty());
    EXPECT_THAT(heard, IsEmpty());
    host.Advance(1);
    EXPECT_EQ(host.TakeNpdus(), expected);
  }
  EXPECT_THAT(heard, ElementsAre("timeout"));
  EXPECT_FALSE(IsOutstanding(sent));
}

TEST_F(ClientRequestsTest, ARequestThatCannotBeSegmentedIsAbortedAsTooLong) {
  const auto write = [&](uint8_t peerSegments) {
    return stack.SendConfirmedRequest(std::make_unique<BACnetAtomicWriteFileRequest>(1, 0, content), peer,
                                      {.destinationMaxSegments = peerSegments});
  };
  // The content needs three segments, so a peer that takes two is refused and one that takes three
  // is not.
  ExpectRefused(write(2), "even when segmented");
  EXPECT_TRUE(write(3));
  // Clears the frame of the accepted request, which ExpectRefused would otherwise find.
  host.TakeSent();
  // Now the peer would take three segments, but our own device may not send any.
  device.GetSegmentationSettings().supported = Segmentation::segmentedReceive;
  ExpectRefused(write(3), "does not include segmented transmission");
  EXPECT_THAT(heard, ElementsAre("abort 11", "abort 11"));
}

// The sending of segments reports as such, not as the helper that does it for the interface.
TEST_F(ClientRequestsTest, AFirstSegmentThatCannotBeSentIsALineOfTheSegmentedSending) {
  // A return of 0 tells the stack that nothing went out.
  host.callbacks.CallbackSendMessageForPort = [](auto&&...) -> size_t { return 0; };
  log.Take();
  EXPECT_FALSE(stack.SendConfirmedRequest(std::make_unique<BACnetAtomicWriteFileRequest>(1, 0, content), peer,
                                          {.destinationMaxSegments = 3}));
  // Taken once and kept, because both reporters are looked up in the same text.
  const std::string lines = log.Take();
  EXPECT_EQ(ReporterOf(lines, "FillWindow: failed to send segment sequenceNumber=[0]"),
            "QVRBACnetStack::BACnetInterface::FillWindow");
  EXPECT_EQ(ReporterOf(lines, "Failed to send the first segment of the outgoing confirmed request"),
            "QVRBACnetStack::BACnetInterface::SendConfirmedSegmented");
}

// Whichever frame of the exchange is lost, the timers of the two sides make up for it.
class SegmentedExchangeTest : public ClientRequestsTest, public testing::WithParamInterface<size_t> {
 protected:
  SegmentedExchangeTest() {
    // Carry numbers the frames of both directions in one sequence from 0, so the parameter may hit
    // a request, an acknowledgement or an answer.
    lost = {GetParam()};
    server.stack.AddFileObject(kServer, 1, /*writable=*/true, false, /*accessMethod=*/1);
  }
};

TEST_P(SegmentedExchangeTest, ALongRequestArrivesWhole) {
  std::vector<uint8_t> written;
  server.callbacks.CallbackWriteFile = [&](uint32_t, uint32_t, int32_t, Octets data, int32_t&, ErrorCode&) {
    // Replaces what was there, so the comparison below holds only if one call delivers the whole
    // content.
    written.assign(data.begin(), data.end());
    return true;
  };
  device.GetSegmentationSettings().proposedWindowSize = 4;
  // The client proposes a window of 4, but the server takes only 1 for even parameters and 2 for
  // odd ones, so the client has to follow the smaller window.
  server.Device().GetSegmentationSettings().maxReceiveWindowSize = GetParam() % 2 + 1;

  const SentRequest sent = stack.SendAtomicWriteFile(peer, 1, FileAccess::stream, 0, content);
  ConverseFor(30);
  EXPECT_EQ(written, content);
  EXPECT_FALSE(IsOutstanding(sent));
  EXPECT_THAT(heard, IsEmpty());
}

TEST_P(SegmentedExchangeTest, ALongAnswerIsDeliveredOnce) {
  // Claims every request and records our own aborts beside the answers, so a second delivery or an
  // abort shows up in the list.
  struct Listener final : ClientProcedure {
    bool OwnsRequest(const SentConfirmedRequestKey&) const override { return true; }
    void TakeAnswer(const SentConfirmedRequestKey&, const BACnetPDU& pdu) override {
      answers.push_back(pdu.GetPDUType());
    }
    void TakeOwnAbort(const SentConfirmedRequestKey&, AbortReason) override { answers.push_back(PduType::abort); }
    std::vector<PduType> answers;
  } listener;
  stack.GetDatabase().GetClientTransactions().procedures.push_back(&listener);
  // An encoded object identifier takes five octets, so 700 objects need at least 3500, more than
  // two APDUs of 1476 can hold.
  for (uint32_t instance = 0; instance < 700; ++instance)
    server.Device().AddObject({ObjectType::analogInput, instance});

  stack.SendReadProperty(readProperty, peer,
                         PropertyArrays(ReadPropertyElement{ObjectType::device, kServer, PropertyId::objectList}));
  ConverseFor(30);
  EXPECT_THAT(listener.answers, ElementsAre(PduType::complexAck));
  // Lost frames are counted as well. Seven frames have the numbers 0 to 6, so with those
  // parameters a frame really was lost.
  EXPECT_GE(carried, 7u);
  EXPECT_THAT(heard, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(LostFrame, SegmentedExchangeTest, testing::Range<size_t>(0, 8));

// A hub's own device asks a node that has joined it.
TEST_F(ClientRequestsTest, ABACnetSCPeerIsKnownByItsVmacThroughEveryRetry) {
  FakeScHost hub;
  hub.StartHub();
  hub.Join(2);
  const std::string connection = FakeScHost::Connection(2);
  const std::vector<uint8_t> vmac = Hex(FakeScHost::Vmac(2));
  const std::string named = connection + ";020000000002";
  const auto answer = [&](const std::string& apdu) {
    return hub.From(2, "01 04 00 09 " + FakeScHost::kOwnVmac + " 01 00 " + WithInvokeId(apdu));
  };

  // The same node named in three ways: VMAC appended to the connection string, VMAC as the
  // separate address, and VMAC alone in place of the connection string.
  for (const PeerFields& node : {PeerFields{AsOctets(named), FakeScHost::kScPort, kLocalNetwork, {}},
                                 PeerFields{AsOctets(connection), FakeScHost::kScPort, kLocalNetwork, vmac},
                                 PeerFields{vmac, FakeScHost::kScPort, kLocalNetwork, {}}}) {
    SCOPED_TRACE(ToHex(node.connectionString));
    // 2000 octets make two segments, and 0E 45 ii 00 01 below is segment 0 with a window of 1 and
    // more to follow.
    const SentRequest sent = hub.stack.SendAtomicWriteFile(node, 1, FileAccess::stream, 0, Octets(content).first(2000));
    NoteInvokeId(sent);
    const std::string first = hub.TakeEvents();
    EXPECT_THAT(first.substr(0, 80), HasSubstr(FakeScHost::kOwnVmac + WithInvokeId(" 01 04 0E 45 ii 00 01 07")));
    hub.Advance(6);
    // Compared as a bool, so a failure prints the message and not two long frames.
    EXPECT_TRUE(hub.TakeEvents() == first) << "the window is sent again";

    // Acknowledging segment 0 releases segment 1, the last one: 0A no longer has the bit for more
    // to follow.
    EXPECT_THAT(answer("41 ii 00 01").substr(0, 80), HasSubstr(WithInvokeId("0A 45 ii 01 01 07")));
    EXPECT_EQ(answer("41 ii 01 01"), "");
    // Every segment is acknowledged but no answer comes, so the request timer runs out and sending
    // begins again at segment 0.
    hub.Advance(10);
    EXPECT_EQ(hub.TakeEvents().substr(0, 80), first.substr(0, 80)) << "the request starts over";

    answer("41 ii 00 01");
    // The answer arrives without an acknowledgement of segment 1 and still completes the request.
    answer("30 ii 07 09 00");
    EXPECT_FALSE(hub.stack.GetDatabase().GetSentConfirmedRequests().IsRequestOutstanding(sent.value()));
  }
}

TEST_F(ClientRequestsTest, AWhoIsForEveryDeviceHasNoLimits) {
  const PeerFields everyone{{}, FakeHost::kIpPort, kLocalNetwork, {}};
  // Without an address only a broadcast has somewhere to go.
  EXPECT_FALSE(stack.SendWhoIsWithLimits(0, 1, everyone, /*broadcast=*/false));
  // 0 to 4194303 covers every instance, so the limits are left out. Ending at 4194302 is a real
  // restriction, and the limits are sent.
  EXPECT_TRUE(stack.SendWhoIsWithLimits(0, 4194303, everyone, /*broadcast=*/true));
  EXPECT_TRUE(stack.SendWhoIsWithLimits(0, 4194302, peer, /*broadcast=*/false));
  ASSERT_EQ(host.sent.size(), 2u);
  EXPECT_EQ(host.sent[0].Hex(), "81 0B 00 08 01 00 10 08");
  EXPECT_TRUE(host.sent[0].broadcast);
  EXPECT_EQ(host.sent[1].Hex(), "81 0A 00 0E 01 00 10 08 09 00 1B 3F FF FE");
}

TEST_F(ClientRequestsTest, TheTickSeeksTheDevicesThatAreReferredTo) {
  DABTable& bindings = device.GetAddressBindings();
  // Marks device 5 as one to be found; the table holds no address for it yet.
  bindings.Acquire(kServer);
  host.Advance(1);
  EXPECT_EQ(host.TakeNpdus(), "") << "no way is known until some device has announced itself";

  // Device 99 announces itself. It is not the one sought, but it is enough to set off a global
  // Who-Is limited to 5.
  host.ReceiveIp("81 0B 00 14 01 00 10 00 C4 02 00 00 63 22 05 C4 91 00 21 07");
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].Hex(), "81 0B 00 10 01 20 FF FF 00 FF 10 08 09 05 19 05");
  Converse();
  EXPECT_EQ(bindings.GetState(kServer), DABTable::State::bound);

  // An hour later the bound device is asked again, this time directly at its known address instead
  // of by broadcast.
  host.now += 3600;
  host.Run();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].peer, peerAddress);
  EXPECT_EQ(host.TakeNpdus(), "01 00 10 08 09 05 19 05");
}

}  // namespace
}  // namespace QVRBACnetStack
