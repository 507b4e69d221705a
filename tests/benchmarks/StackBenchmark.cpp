// What the stack alone costs a hub, without sockets or TLS. Run build/release/tests/stack_benchmark on a quiet machine.

#include <benchmark/benchmark.h>

#include "log/LineLimiter.h"
#include "log/PeerDrivenLimit.h"
#include "log/PeerDrivenLogLines.h"
#include "stack/log/BACnetStackLog.h"
#include "support/FakeScHost.h"

namespace QVRBACnetStack {
namespace {

// A hub with some peers, whose wire costs next to nothing.
class Hub {
 public:
  explicit Hub(unsigned peers) {
    host_.stack.NoteHostCall();  // As the C functions do for the hub: its ticks that only relay skip what is not due.
    host_.StartHub(peers);
    for (unsigned client = 1; client <= peers; ++client) host_.Join(client);
    host_.callbacks.CallbackSendMessageForPort = [this](Octets frame, Octets, uint32_t, bool) {
      ++sent_;
      return frame.size();
    };
  }

  // From now on each tick receives this frame from the first peer.
  void KeepReceiving(const std::string& hex) {
    host_.callbacks.CallbackReceiveMessageForPort = [octets = Hex(hex),
                                                     connection = FakeScHost::Connection(1)](ReceivedFrame& frame) {
      std::ranges::copy(octets, frame.message.begin());
      std::ranges::copy(connection, frame.source.begin());
      std::ranges::copy(FakeScHost::kAcceptUri, frame.localEndpoint.begin());
      frame.sourceLength = connection.size();
      frame.localEndpointLength = FakeScHost::kAcceptUri.size();
      frame.networkPortInstance = FakeScHost::kScPort;
      return octets.size();
    };
  }

  void Measure(benchmark::State& state, int64_t framesSentPerTick) {
    for ([[maybe_unused]] auto iteration : state) host_.stack.Tick();
    if (sent_ != framesSentPerTick * state.iterations()) state.SkipWithError("the hub did not do the work");
  }
  int64_t Sent() const { return sent_; }

 private:
  FakeScHost host_;
  int64_t sent_ = 0;
};

void IdleTick(benchmark::State& state) { Hub(state.range()).Measure(state, 0); }

void RelayedFrame(benchmark::State& state) {
  Hub hub(state.range());
  hub.KeepReceiving("01 04 00 01 " + FakeScHost::Vmac(state.range()) + " 01 00 20 01 0F");
  hub.Measure(state, 1);
}

// Of the Device's Object_Identifier.
void ReadProperty(benchmark::State& state) {
  Hub hub(2);
  hub.KeepReceiving("01 04 00 01 " + FakeScHost::kOwnVmac + " 01 04 00 05 01 0C 0C 02 05 EF 9E 19 4B");
  hub.Measure(state, 1);
}

// A line that a peer drives, of a kind already written in full this minute, so that it is only counted: what a flood
// of one fault costs the relay for each frame. Each text is new in the first case, and the same in the second.
void CountedLogLine(benchmark::State& state) {
  QVRLog::LimitPeerDrivenLogLines(std::chrono::steady_clock::now);
  const QVRLog::PeerDrivenLogLines peerDriven("01:02:03:04:05:06");
  const bool sameText = state.range() != 0;
  unsigned function = 13;
  for ([[maybe_unused]] auto iteration : state) {
    Log().Error("Invalid bvlcFunction=[%u] from %s", sameText ? 13 : function++, "the first peer");
  }
  QVRLog::LimitPeerDrivenLogLines(nullptr);
}

// A frame of a BVLC function that no hub knows, from a peer that floods it: all but the first minute's line are
// counted.
void RefusedFrame(benchmark::State& state) {
  QVRLog::LimitPeerDrivenLogLines(std::chrono::steady_clock::now);
  Hub hub(2);
  hub.KeepReceiving("0D 00 00 01 " + FakeScHost::Vmac(2) + " 01 00 20 01 0F");
  hub.Measure(state, 1);
  QVRLog::LimitPeerDrivenLogLines(nullptr);
}

// A line of a kind not seen before, once the log's table of kinds has seen a thousand whose minutes are over, as a
// flood of lines that are each a kind of their own drives it: the place is found without a look at the others.
void LineOfANewKind(benchmark::State& state) {
  static const char kFormat[] = "Invalid bvlcFunction=[%u]";
  QVRLog::LineLimiter lines;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  uint64_t kind = 0;
  const auto line = [&] {
    QVRLog::LineText text("Invalid bvlcFunction=[13]");
    benchmark::DoNotOptimize(lines.Admit(
        {kFormat, kind++, kFormat}, 0, [](int, const char*) {}, "", text, now));
    if (kind % QVRLog::LineLimiter::kKinds == 0) now += std::chrono::minutes(1);
  };
  for (size_t seen = 0; seen < QVRLog::LineLimiter::kKinds; ++seen) line();
  for ([[maybe_unused]] auto iteration : state) line();
}

BENCHMARK(IdleTick)->Arg(2)->Arg(1000);
BENCHMARK(RelayedFrame)->Arg(2)->Arg(1000);
BENCHMARK(ReadProperty);
BENCHMARK(RefusedFrame);
BENCHMARK(CountedLogLine)->Arg(0)->Arg(1);
BENCHMARK(LineOfANewKind);

}  // namespace
}  // namespace QVRBACnetStack

BENCHMARK_MAIN();
