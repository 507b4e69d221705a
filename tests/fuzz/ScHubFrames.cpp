// BACnet/SC frames from the WebSockets of a hub that two devices have joined. Each piece is one frame; the selector
// names the client (1 to 4, of which 3 and 4 have not joined), and its top bits let up to 7 seconds pass before it.

#include "FuzzInput.h"
#include "support/FakeScHost.h"

using namespace QVRBACnetStack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput::SilenceStandardOutput();
  FakeScHost host;
  host.StartHub();
  host.Join(1);
  host.Join(2);

  FuzzInput::Pieces pieces(data, size);
  while (const auto piece = pieces.Next()) {
    host.Advance(piece->selector >> 5);
    const std::string connection = FakeScHost::Connection(1 + piece->selector % 4);
    host.Receive({.octets = {piece->octets.begin(), piece->octets.end()},
                  .peer = {connection.begin(), connection.end()},
                  .port = FakeScHost::kScPort,
                  .localEndpoint = {FakeScHost::kAcceptUri.begin(), FakeScHost::kAcceptUri.end()}});
    host.TakeEvents();
    host.TakeSent();
  }
  return 0;
}
