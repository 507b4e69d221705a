/*
 * Replaces the host callbacks through which the stack sends frames, closes WebSockets and starts
 * or stops listening, and turns their calls into short texts. Note joins these in events_ in call
 * order until TakeEvents empties it. From and TickWith feed in one client's frame and then take
 * the events, so any left over from earlier steps come out in the same answer. StartHub builds on
 * AddScDevice and leaves no events behind.
 */
#include "support/FakeScHost.h"

#include <gtest/gtest.h>

#include "stack/datalink/BACnetDataLinkLayer.h"

namespace QVRBACnetStack {
namespace {

// The client's number, or else the whole string.
std::string ShortName(std::string_view connectionString) {
  return std::string(connectionString.substr(connectionString.rfind('=') + 1));
}

// The first octet is set last, over whatever the number put there, so Vmac(2) is "02 00 00 00 00
// 02".
std::string NumberedOctets(size_t length, uint8_t first, unsigned number) {
  std::vector<uint8_t> octets(length);
  WriteBigEndian(octets, number);
  octets.front() = first;
  return ToHex(octets);
}

FakeHost::Frame FrameFrom(unsigned client, std::string_view hex) {
  const std::string connection = FakeScHost::Connection(client);
  return {.octets = Hex(hex),
          .peer = {connection.begin(), connection.end()},
          .port = FakeScHost::kScPort,
          .localEndpoint = {FakeScHost::kAcceptUri.begin(), FakeScHost::kAcceptUri.end()}};
}

}  // namespace

FakeScHost::FakeScHost() {
  // The capture copies the callback that FakeHost installed before this assignment replaces it, so
  // frames for other ports still take the earlier path.
  callbacks.CallbackSendMessageForPort = [this, sendElsewhere = callbacks.CallbackSendMessageForPort](
                                             Octets frame, Octets connection, uint32_t port, bool broadcast) -> size_t {
    if (port != kScPort) return sendElsewhere(frame, connection, port, broadcast);
    // A broken socket reports 0 octets sent and leaves no event.
    if (brokenSockets.contains(AsText(connection))) return 0;
    Note(ShortName(AsText(connection)) + ": " + ToHex(frame));
    return frame.size();
  };
  callbacks.CallbackDisconnectWebsocket = [this](std::string_view connection) {
    Note("close " + ShortName(connection));
  };
  callbacks.CallbackSCStopListening = [this](std::string_view uri) { Note("stop " + std::string(uri)); };
  callbacks.CallbackSCStartListening = [this](std::string_view uri) {
    // Noted before the answer, so a refused attempt shows up as well.
    Note("listen " + std::string(uri));
    return !refusedUris.contains(uri);
  };
}

void FakeScHost::AddScDevice() {
  AddDevice();
  EXPECT_TRUE(stack.SetBACnetSCUuid(Hex(kOwnUuid)));
  EXPECT_TRUE(stack.AddNetworkPortObjectWithNetworkNumber(kDevice, kScPort, NetworkType::secureConnect,
                                                          ProtocolLevel::bacnetApplication, kLocalNetwork,
                                                          NetworkNumberQuality::unknown));
}

void FakeScHost::StartHub(uint16_t maximumPeers) {
  AddScDevice();
  EXPECT_TRUE(stack.AddBACnetSCAcceptUri(kDevice, kScPort, /*connectionRole=*/0, kAcceptUri));
  EXPECT_TRUE(stack.SetBACnetSCHubFunctionConfig(kDevice, kScPort, true, maximumPeers));
  // Lets the stack act on the new configuration, then drops the events of starting up.
  Run();
  TakeEvents();
}

BACnetDataLinkSC& FakeScHost::Link() { return stack.GetDataLinkLayer().GetFirstSCDataLink(); }

std::string FakeScHost::Vmac(unsigned node) { return NumberedOctets(kScVmacLength, 0x02, node); }

std::string FakeScHost::Uuid(unsigned node) { return NumberedOctets(kScUuidLength, 0xDD, node); }

std::string FakeScHost::ConnectRequest(const std::string& vmac, const std::string& uuid,
                                       const std::string& maximumLengths) {
  return "06 02 12 34 22 00 01 00 " + vmac + " " + uuid + " " + maximumLengths;
}

std::string FakeScHost::From(unsigned client, std::string_view hex) {
  Receive(FrameFrom(client, hex));
  return TakeEvents();
}

std::string FakeScHost::TickWith(unsigned client, std::string_view hex) {
  Queue(FrameFrom(client, hex));
  // Exactly one tick, so a test can see what a single step does.
  stack.Tick();
  return TakeEvents();
}

void FakeScHost::Note(const std::string& event) { events_ += (events_.empty() ? "" : " | ") + event; }

}  // namespace QVRBACnetStack
