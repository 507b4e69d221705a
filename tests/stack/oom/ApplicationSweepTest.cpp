// What the application layer does on its own: the notifications that a changed value sends to its subscribers, the
// transactions of a peer's requests that time out, and the texts that it makes for a line or hands over, each run
// once with each of its allocations failing in turn (or a share of them, chosen by the seed that the run prints).

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/enums/AccessEnums.h"
#include "stack/enums/IdentifierEnums.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/services/device/BACnetDeviceCommunicationControlRequest.h"
#include "stack/services/device/BACnetReinitializeDeviceRequest.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class OutOfMemoryOfTheApplication : public OutOfMemory {};

constexpr BACnetObjectIdentifier kValue{ObjectType::analogValue, 1};

std::vector<uint8_t> IpFrameOf(std::string_view apdu) {
  const bool confirmed = (Hex(apdu).front() >> 4) == 0;
  std::vector<uint8_t> frame = Hex(confirmed ? "81 0A 00 00 01 04" : "81 0A 00 00 01 00");
  const std::vector<uint8_t> octets = Hex(apdu);
  frame.insert(frame.end(), octets.begin(), octets.end());
  frame[2] = static_cast<uint8_t>(frame.size() >> 8);
  frame[3] = static_cast<uint8_t>(frame.size());
  return frame;
}

void Deliver(FakeHost& host, std::string_view apdu) {
  host.Receive({.octets = IpFrameOf(apdu),
                .peer = Hex(FakeHost::kPeerIpAddress),
                .localEndpoint = Hex(FakeHost::kOwnIpAddress)});
}

// A device on BACnet/IP whose host serves Analog Value 1's Present_Value, which a peer may subscribe to, with enough
// objects that its object list reads in several segments.
std::shared_ptr<FakeHost> MakeDevice() {
  auto host = std::make_shared<FakeHost>();
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->AddIpDevice();
  host->AcceptWrites();
  host->stack.AddObject(FakeHost::kDevice, kValue);
  for (uint32_t instance = 2; instance <= 30; ++instance) {
    host->stack.AddObject(FakeHost::kDevice, {ObjectType::analogInput, instance});
  }
  device.SetPropertySubscribable(kValue, PropertyId::presentValue, true);
  host->Serve(kValue, PropertyId::presentValue, 20.0f);
  host->Run();
  host->TakeSent();
  return host;
}

// A change of the value that the host tells the stack of, and the seconds after it in which the notifications that
// wait for their time go out.
Operation Changing(std::string name, std::vector<std::string> subscriptions, uint64_t seconds = 0) {
  return {std::move(name), [subscriptions, seconds] {
            auto host = MakeDevice();
            {
              const FailingAllocator::Pause pause;
              for (const std::string& subscription : subscriptions) Deliver(*host, subscription);
              host->TakeSent();
              host->Serve(kValue, PropertyId::presentValue, 42.0f);
            }
            RunInHost(host->callbacks);
            return Trial{[host, seconds] {
              host->stack.UpdateValue(FakeHost::kDevice, kValue, PropertyId::presentValue);
              host->Run();
              host->Advance(seconds);
            }};
          }};
}

TEST_F(OutOfMemoryOfTheApplication, NotificationsOfAChange) {
  Sweep([] {
    return std::vector<Operation>{
        Changing("a change that a SubscribeCOV asked to hear of, confirmed",
                 {"00 05 11 05 09 12 1C 00 80 00 01 29 01 39 3C"}),
        Changing("a change that a SubscribeCOV asked to hear of, unconfirmed",
                 {"00 05 12 05 09 13 1C 00 80 00 01 29 00 39 3C"}),
        Changing("a change that a SubscribeCOVPropertyMultiple asked to hear of",
                 {"00 05 1A 1E 09 15 19 00 29 3C 39 05 4E 0C 00 80 00 01 1E 0E 09 55 0F 1C 3F 80 00 00 29 01 1F 4F"},
                 /*seconds=*/6),
    };
  });
}

// The Device's object list, as a peer that takes segments of 50 octets in a window of one asks for it.
const std::string kSegmentedRead = "02 70 40 0C 0C 02 05 EF 9E 19 4C";

// A conversation with a peer in which it stops: each step an APDU, or "+N", N seconds that pass.
Operation Conversing(std::string name, std::vector<std::string> steps) {
  return {std::move(name), [steps] {
            auto host = MakeDevice();
            RunInHost(host->callbacks);
            auto frames = std::make_shared<std::vector<std::variant<FakeHost::Frame, uint64_t>>>();
            for (const std::string& step : steps) {
              if (step.starts_with('+')) {
                frames->emplace_back(uint64_t{std::strtoull(step.c_str() + 1, nullptr, 10)});
              } else {
                frames->emplace_back(FakeHost::Frame{.octets = IpFrameOf(step),
                                                     .peer = Hex(FakeHost::kPeerIpAddress),
                                                     .localEndpoint = Hex(FakeHost::kOwnIpAddress)});
              }
            }
            return Trial{[host, frames] {
              for (const auto& step : *frames) {
                if (const auto* seconds = std::get_if<uint64_t>(&step)) {
                  host->Advance(*seconds);
                  continue;
                }
                {
                  const FailingAllocator::Pause pause;
                  host->Queue(std::get<FakeHost::Frame>(step));
                }
                host->Run();
              }
            }};
          }};
}

TEST_F(OutOfMemoryOfTheApplication, TransactionsThatAPeerLeaves) {
  Sweep([] {
    return std::vector<Operation>{
        // The device sends the first segment, the peer acknowledges none: it is sent again until the device gives up.
        Conversing("a segmented answer that the peer never acknowledges",
                   {kSegmentedRead, "+5", "+5", "+5", "+5", "+5"}),
        Conversing("a segmented answer whose peer acknowledges one segment and goes away",
                   {kSegmentedRead, "40 40 00 01", "+5", "+5", "+5", "+5"}),
        Conversing("a segmented answer whose peer asks for a segment again",
                   {kSegmentedRead, "42 40 00 01", "40 40 00 01", "40 40 01 01", "40 40 02 01"}),
        // The peer sends the first segment of a request, and then nothing; then a segment out of order.
        Conversing("a segmented request that stops after its first segment",
                   {"0C 05 42 00 01 0F 0C 00 80 00 01 19 1C 3E 75 21 00 61 62 63 64", "+5", "+5", "+5"}),
        // Refused, with the first subscription that failed: the object does not exist.
        Conversing("a SubscribeCOVPropertyMultiple of an object that does not exist",
                   {"00 05 44 1E 09 15 19 00 29 3C 39 05 4E 0C 00 80 00 63 1E 0E 09 55 0F 1C 3F 80 00 00 29 01 1F 4F"}),
        Conversing("a segmented request whose segments come out of order",
                   {"0C 05 43 00 01 0F 0C 00 80 00 01 19 1C 3E 75 21 00 61 62 63 64",
                    "0C 05 43 02 01 65 66 67 68 69 6A", "08 05 43 01 01 6B 6C 6D 3F", "+5"}),
    };
  });
}

// A text made for a line: what it renders, or "(no memory)".
Operation Rendering(std::string name, std::function<LogText()> render) {
  const auto whole = std::make_shared<std::string>(render().c_str());
  return {std::move(name), [render, whole] {
            auto text = std::make_shared<std::string>();
            return Trial{[render, text] {
                           const LogText rendered = render();
                           const FailingAllocator::Pause pause;
                           *text = rendered.c_str();
                         },
                         [text, whole]() -> std::string {
                           return *text == *whole || *text == "(no memory)" ? "" : "rendered as " + *text;
                         }};
          }};
}

// A password handed over as a copy: the password, or none with a line.
template <class Request>
Operation CopyingThePassword(std::string name, std::function<void(Request&)> fill) {
  return {std::move(name), [fill] {
            auto request = std::make_shared<Request>();
            fill(*request);
            auto copy = std::make_shared<std::string>();
            return Trial{[request, copy] {
                           std::string password = request->GetPassword();
                           const FailingAllocator::Pause pause;
                           *copy = std::move(password);
                         },
                         [request, copy]() -> std::string {
                           if (copy->empty() || *copy == *request->GetPasswordIfPresent()) return {};
                           return "the copy is " + *copy;
                         }};
          }};
}

const std::string kPassword(20, 'p');  // the longest that a password may be

TEST_F(OutOfMemoryOfTheApplication, TextsForALineOrTheHost) {
  Sweep([] {
    return std::vector<Operation>{
        // Lines that a caller holds back until it knows whether to keep them: when memory cannot hold one, it is
        // written at once.
        {"lines held back, and dropped",
         [] {
           return Trial{[] {
             HeldLogLines held;
             Log().Notice("a notice of %u lines held back", 3u);
             Log().Debug("a debug line held back");
             Log().Error("an error held back");
             held.Drop();
           }};
         }},
        {"lines held back in a hold of a hold",
         [] {
           return Trial{[] {
             HeldLogLines outer;
             {
               HeldLogLines inner;
               Log().Notice("a notice held back twice");
             }
           }};
         }},
        Rendering("the type name of a Property Identifier",
                  [] { return RenderForLog([] { return BACnetPropertyIdentifier().GetTypeName(); }); }),
        Rendering("the type name of a Door Secured Status",
                  [] { return RenderForLog([] { return BACnetDoorSecuredStatus().GetTypeName(); }); }),
        CopyingThePassword<BACnetDeviceCommunicationControlRequest>(
            "BACnetDeviceCommunicationControlRequest::GetPassword",
            [](auto& request) {
              std::string encoded = "09 05 19 01 2D 15 00";
              for (size_t count = 0; count < kPassword.size(); ++count) encoded += " 70";
              BACnetStackErrorContainer error;
              request.Decode(Hex(encoded), error);
            }),
        CopyingThePassword<BACnetReinitializeDeviceRequest>(
            "BACnetReinitializeDeviceRequest::GetPassword",
            [](auto& request) { request.SetReinitializeDevice(ReinitializedStateOfDevice::warmstart, kPassword, 0); }),
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
