// What the objects' sweeps share: a device with one object of each type that keeps a state, and a peer's requests.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/oom/Sweep.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {

// One object type whose objects keep a state: how the device makes one.
struct StateRow {
  ObjectType type;
  std::function<bool(BACnetDBDevice&, uint32_t)> add;
};

// Every type, and the Network Port that the device has already.
const std::vector<StateRow>& StateRows();
const StateRow& StateRowOf(ObjectType type);

inline constexpr uint32_t kInstance = 1;

// A device on BACnet/IP with the object, every property of its type enabled and writable, whose clock stands at
// Wednesday 2024-05-01 12:00:00.
std::shared_ptr<FakeHost> MakeDeviceWith(const StateRow& row);

// A confirmed request from a peer, as a whole BACnet/IP frame: its service and parameters in hex. Requests that wait
// together need invoke IDs of their own, or the later ones are taken for repeats of the first.
FakeHost::Frame FromAPeer(uint8_t service, const std::string& parameters, uint8_t invokeId = 1);
FakeHost::Frame ReadingAllOf(BACnetObjectIdentifier object);
// What a peer reads of all the object's properties, with every allocation succeeding.
std::string ReadAllOf(FakeHost& host, BACnetObjectIdentifier object);

// A WriteProperty of each property that reads a value, with that value. Every value is read before the first write
// waits, since a read runs the stack, which would take the writes that wait with every allocation succeeding.
void QueueWritesOfWhatItReads(FakeHost& host, BACnetObjectIdentifier object);

// Made afresh for each run with every allocation succeeding, then called while memory runs out; `look` tells what it
// shows, which after the call must be what it showed before or what the whole call made of it.
template <class Made>
Operation Judged(std::string name, std::function<std::shared_ptr<Made>()> make, std::function<void(Made&)> call,
                 std::function<std::string(Made&)> look) {
  auto whole = std::make_shared<std::optional<std::string>>();
  return {std::move(name), [=] {
            std::shared_ptr<Made> made;
            auto before = std::make_shared<std::string>();
            {
              const FailingAllocator::Pause pause;
              made = make();
              *before = look(*made);
            }
            return Trial{[=] { call(*made); },
                         [=] {
                           const FailingAllocator::Pause pause;
                           const std::string after = look(*made);
                           if (!whole->has_value()) *whole = after;
                           if (after == *before || after == **whole) return std::string();
                           return "it shows neither what it showed before, " + *before +
                                  ", nor what the whole call made of it, " + **whole + ", but " + after;
                         }};
          }};
}

// What `make` makes, with every allocation succeeding: the arguments of a call, which its caller makes.
template <class Make>
auto Given(Make make) {
  const FailingAllocator::Pause pause;
  return make();
}

}  // namespace QVRBACnetStack::OutOfMemorySweep
