/*
 * Builds a BACnet/SC node that is asking a hub for a connection, or has been accepted by it, and
 * feeds frames and WebSocket reports to its stack. AskingAHub opens the socket and reads the
 * request's message ID from the recorded events, and JoinedToAHub answers with that same ID.
 * Deliver and Report then drive the stack, each running the host afterwards.
 */
#include "stack/oom/ScInSweep.h"

#include "allocator/FailingAllocator.h"
#include "stack/oom/HostInSweep.h"

namespace QVRBACnetStack::OutOfMemorySweep {

const std::string kPrimary = "wss://primary";

const std::string kNakDetails =
    "4D 65 73 73 61 67 65 20 69 73 20 74 72 75 6E 63 61 74 65 64 20 6F 72 20 6D 61 6C 66 6F 72 6D 65 64";

void Deliver(FakeHost& host, const FakeHost::Frame& frame) {
  {
    // Queueing is the host's own work, so failures are paused for it; Run stays outside the pause.
    const FailingAllocator::Pause pause;
    host.Queue(frame);
  }
  host.Run();
}

void Report(FakeHost& host, const std::string& connection, BACnetSCWebsocketStatus status) {
  const uint32_t closeCode = status == BACnetSCWebsocketStatus::closedWithError ? 1006 : 0;
  host.stack.SetBACnetSCWebSocketStatus(connection, static_cast<uint8_t>(status), closeCode);
  host.Run();
}

FakeHost::Frame FromTheHub(std::string_view hex) {
  return FakeHost::Frame{.octets = Hex(hex), .peer = {kPrimary.begin(), kPrimary.end()}, .port = FakeScHost::kScPort};
}

std::shared_ptr<FakeScHost> AskingAHub(std::string& messageId) {
  auto host = std::make_shared<FakeScHost>();
  host->callbacks.CallbackInitiateWebsocket = [](std::string_view) { return true; };
  host->AddScDevice();
  host->stack.SetBACnetSCHubConnector(FakeHost::kDevice, FakeScHost::kScPort, {}, kPrimary, "");
  host->Run();
  host->stack.SetBACnetSCWebSocketStatus(kPrimary, static_cast<uint8_t>(BACnetSCWebsocketStatus::connected), 0);
  host->Run();
  const std::string sent = host->TakeEvents();
  messageId = sent.substr(sent.find(": ") + std::size(": 06 02"), 5);
  return host;
}

std::shared_ptr<FakeScHost> JoinedToAHub() {
  std::string id;
  auto host = AskingAHub(id);
  Deliver(*host, FromTheHub("07 02 " + id + " 22 00 01 00 " + FakeScHost::Vmac(100) + " " + FakeScHost::Uuid(100) +
                            " 18 00 05 D9"));
  host->TakeEvents();
  RunInHost(host->callbacks);
  return host;
}

}  // namespace QVRBACnetStack::OutOfMemorySweep
