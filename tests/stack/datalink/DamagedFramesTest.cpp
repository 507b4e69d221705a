// Frames that peers damage, cut short, lose or repeat: whatever arrives, the stack comes to rest, its transactions end
// with their timers, and it goes on answering.
#include <gtest/gtest.h>

#include <random>

#include "stack/application/client/PropertyArrays.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};
constexpr uint32_t kServer = 5;

// One frame of each kind that the stack takes in over BACnet/IP.
const char* const kFrames[] = {
    "81 0A 00 11 01 04 02 05 01 0C 0C 02 05 EF 9E 19 4D",           // ReadProperty
    "81 0A 00 14 01 04 02 05 01 0C 0C 02 05 EF 9E 19 4D 3E 09 00",  // with trailing octets
    "81 0A 00 0F 01 04 0E 05 01 00 04 0C 0C 02 05",                 // first request segment
    "81 0A 00 0D 01 04 0A 05 01 01 04 0C 00 00 01",                 // final request segment
    "81 0A 00 0D 01 04 3C 01 00 01 0E 09 00 2E 0F",                 // Complex-ACK segment
    "81 0A 00 0A 01 04 40 01 00 02",                                // Segment-ACK from a client
    "81 0A 00 0A 01 04 50 05 0C 00",                                // Error
    "81 0A 00 09 01 04 60 05 00",                                   // Reject
    "81 0A 00 09 01 00 70 01 00",                                   // Abort from a client
    "81 0A 00 09 01 04 20 05 0F",                                   // Simple-ACK
    "81 0B 00 08 01 20 FF FF 00 FF 10 08",                          // global Who-Is
    "81 0A 00 0E 01 0C 00 07 01 05 02 05 01 0C 0C 02",              // from a remote network
    "81 0A 00 07 01 80 12",                                         // What-Is-Network-Number
    "81 0A 00 0A 01 80 13 00 09 01",                                // Network-Number-Is
    "81 0A 00 0A 01 80 01 00 07 00",                                // I-Am-Router-To-Network
    "81 0A 00 08 01 80 06 00",                                      // Initialize-Routing-Table
    "81 0A 00 07 01 80 80",                                         // vendor message
    "81 04 00 12 0A 00 01 05 BA C0 01 20 FF FF 00 FF 10 08",        // Forwarded-NPDU
    "81 05 00 06 00 3C",                                            // Register-Foreign-Device
    "81 03 00 0E 0A 00 00 01 BA C0 FF FF FF 00",                    // Read-Broadcast-Distribution-Table-Ack
    "81 09 00 0C 01 20 FF FF 00 FF 10 08",                          // Distribute-Broadcast-To-Network
    "81 01 00 04",                                                  // Write-Broadcast-Distribution-Table
};

// Octets 2 and 3 of a BVLC header hold the length of the whole frame, high octet first, so a frame
// of 17 octets gets 00 11. A frame shorter than four octets has no room for the field and stays as
// it is.
void SetBvlcLength(std::vector<uint8_t>& frame) {
  if (frame.size() < 4) return;
  frame[2] = static_cast<uint8_t>(frame.size() >> 8);
  frame[3] = static_cast<uint8_t>(frame.size());
}

// Overwrites, flips, cuts or lengthens the frame; now and then leaves its BVLC length wrong.
void Damage(std::vector<uint8_t>& frame, std::mt19937& random) {
  // One to four edits are made in turn, each on the result of the one before. The count is drawn
  // once, when the loop starts.
  for (int edits = 1 + random() % 4; edits > 0; --edits) {
    switch (random() % 5) {
      case 0:
        // The right side of an assignment is evaluated first since C++17, so the value is drawn
        // before the index and the seeded sequence stays the same with each conforming compiler.
        if (!frame.empty()) frame[random() % frame.size()] = static_cast<uint8_t>(random());
        break;
      case 1:
        if (!frame.empty()) frame[random() % frame.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
      case 2:
        // The new size lies between 0 and one less than the old, so this edit can empty the frame.
        // The edits that index into it therefore check for that first, as a remainder by zero is
        // undefined.
        if (frame.size() > 1) frame.resize(random() % frame.size());
        break;
      case 3:
        for (int octets = 1 + random() % 8; octets > 0; --octets) frame.push_back(static_cast<uint8_t>(random()));
        break;
      default:
        // The octet goes in at an index from 4 to size - 1, so the four octets of the BVLC header
        // keep their places. A frame of exactly four octets would make the divisor zero, hence the
        // strict comparison.
        if (frame.size() > 4) frame.insert(frame.begin() + 4 + random() % (frame.size() - 4), random());
    }
  }
  // Two times in three the length is made to fit again, so that the damage gets past the length
  // check and reaches the decoding of NPDU and APDU.
  if (random() % 3 != 0) SetBvlcLength(frame);
}

TEST(DamagedFrames, NeverStopTheStackFromAnswering) {
  LogCapture log;
  FakeHost host;
  host.AddIpDevice();
  // A fixed seed gives the same frames on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 8000; ++round) {
    std::vector<uint8_t> frame = Hex(kFrames[random() % std::size(kFrames)]);
    Damage(frame, random);
    // The broadcast flag is drawn apart from the frame, so a unicast BVLC function may arrive as a
    // broadcast and the reverse.
    const bool broadcast = random() % 4 == 0;
    host.Receive({.octets = std::move(frame),
                  .peer = Hex(random() % 2 ? FakeHost::kPeerIpAddress : "C0 A8 01 15 BA C0"),
                  .broadcast = broadcast,
                  .localEndpoint = Hex(broadcast ? FakeHost::kIpBroadcastAddress : FakeHost::kOwnIpAddress)});
    // Time moves in rounds 0, 97, 194 and so on, by 1 to 30 seconds, so that timers also run out
    // between damaged frames and not just at the end.
    if (round % 97 == 0) host.Advance(1 + random() % 30);
    host.TakeSent();
  }
  // Five minutes without traffic let the open transactions run into their timers. What is sent
  // meanwhile is thrown away, so that the read below starts from rest.
  host.Advance(300);
  host.TakeSent();
  // An enumerated value of one octet, 8, which is the object type device.
  EXPECT_EQ(host.Read(FakeHost::kDeviceObject, PropertyId::objectType), "91 08");
}

// Two devices that read each other's long names in segments over a wire that loses, repeats and damages frames.
TEST(DamagedFrames, DoNotWedgeTwoDevicesThatTalkInSegments) {
  LogCapture log;
  FakeHost client;
  FakeHost server;
  client.AddIpDevice();
  server.AddIpDevice(kServer, FakeHost::kPeerIpAddress);
  // Both sides accept just 128 octets in an APDU, so a reading of all properties does not fit into
  // one answer and has to be segmented.
  for (auto [host, device] : {std::pair{&client, FakeHost::kDevice}, std::pair{&server, kServer}}) {
    host->stack.AddObject(device, kInput);
    host->Serve({ObjectType::device, device}, PropertyId::maxApduLengthAccepted, 128u);
  }
  const std::vector<uint8_t> serverAddress = Hex(FakeHost::kPeerIpAddress);
  const std::vector<uint8_t> clientAddress = Hex(FakeHost::kOwnIpAddress);
  const PeerFields toServer{serverAddress, FakeHost::kIpPort, kLocalNetwork, {}};
  const PeerFields toClient{clientAddress, FakeHost::kIpPort, kLocalNetwork, {}};
  const ReadPropertyElement reads[] = {
      {ObjectType::analogInput, 1, PropertyId::all},
      {ObjectType::analogInput, 1, PropertyId::presentValue},
      {ObjectType::device, kServer, PropertyId::all},
  };

  std::mt19937 random(7);
  size_t segments = 0;
  // Moves what one host has sent to the other, with losses, damage and repeats. The address is the
  // sender's, as the receiver is to see it.
  auto carry = [&](FakeHost& from, std::string_view address, FakeHost& to) {
    for (FakeHost::Frame& frame : from.TakeSent()) {
      constexpr size_t kApduOffset = 6;
      // Four octets of BVLC and two of NPDU header precede the APDU when no network addresses are
      // present. The mask keeps the PDU type and the segmented flag: 3C gives 38 and counts, while
      // an unsegmented 30 stays 30. Counting comes before loss and damage, so it tells what was
      // sent and not what arrived.
      if (frame.octets.size() > kApduOffset && (frame.octets[kApduOffset] & 0xF8) == 0x38) ++segments;
      if (random() % 12 == 0) continue;
      // The damage is done before the copying, so a repeated frame arrives twice in the same
      // state.
      if (random() % 4 == 0) Damage(frame.octets, random);
      const int copies = random() % 15 == 0 ? 2 : 1;
      for (int copy = 0; copy < copies; ++copy) {
        // The octets are copied and not moved, because a second copy may follow. For a unicast,
        // the destination that the sender named becomes the receiver's local endpoint.
        to.Receive({.octets = frame.octets,
                    .peer = Hex(address),
                    .broadcast = frame.broadcast,
                    .localEndpoint = frame.broadcast ? Hex(FakeHost::kIpBroadcastAddress) : frame.peer});
      }
    }
  };
  for (int round = 0; round < 1500; ++round) {
    if (random() % 3 == 0) {
      const ReadPropertyElement& read = reads[random() % std::size(reads)];
      // The property identifier all is meant for ReadPropertyMultiple; a single property goes by
      // ReadProperty.
      const ConfirmedService service =
          read.property == PropertyId::all ? ConfirmedService::readPropertyMultiple : ConfirmedService::readProperty;
      client.stack.SendReadProperty(service, toServer, PropertyArrays(read));
    }
    if (random() % 5 == 0) {
      const ReadPropertyElement read{ObjectType::analogInput, 1, PropertyId::all};
      server.stack.SendReadProperty(ConfirmedService::readPropertyMultiple, toClient, PropertyArrays(read));
    }
    // Segments and their acknowledgements need several trips. What six hops do not finish stays
    // open and mixes with the requests of later rounds.
    for (int hop = 0; hop < 6; ++hop) {
      carry(client, FakeHost::kOwnIpAddress, server);
      carry(server, FakeHost::kPeerIpAddress, client);
    }
    // Each side draws its own step, so the two clocks drift apart and the timers of client and
    // server run out in varying order.
    if (random() % 4 == 0) {
      client.Advance(1 + random() % 3);
      server.Advance(1 + random() % 3);
    }
  }
  // Without this check the test could pass with answers that fit into single frames, and
  // segmentation would go untested.
  ASSERT_GT(segments, 200u) << "the answers were meant to need segments";

  client.Advance(300);
  server.Advance(300);
  client.TakeSent();
  server.TakeSent();
  EXPECT_EQ(client.Read(FakeHost::kDeviceObject, PropertyId::objectType), "91 08");
  EXPECT_EQ(server.Read({ObjectType::device, kServer}, PropertyId::objectType), "91 08");
}

}  // namespace
}  // namespace QVRBACnetStack
