// The refusals and notices of the network layer, its routers and the PDUs that it carries, each driven down the path
// on which it writes its line. The hub limits the lines that peers drive, and a line then takes memory for its count:
// with that memory failing, each refusal still answers as it does with all it needs, and leaves what it was asked to
// change as it does then.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/network/BACnetNPDU.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/network/BACnetPacket.h"
#include "stack/network/messages/BACnetRoutingTableEntry.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/network/router/BACnetVirtualRouter.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Refusals.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "support/FakeHost.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class NetworkLinesSweep : public OutOfMemory {};

// Each of `calls` on what `make` built, under a hold of its own as Refusals.h runs them: the answers and what `show`
// tells of it afterwards are those of the run in which nothing fails.
template <class T>
Operation Driven(std::string name, std::function<std::shared_ptr<T>()> make, Calls<T> calls,
                 std::function<std::string(T&)> show) {
  std::string whole;
  {
    const std::shared_ptr<T> value = make();
    whole = AnswersOf(*value, calls);
    whole += show(*value);
  }
  return {std::move(name), [make, calls, show, whole] {
            std::shared_ptr<T> value = make();
            auto answers = std::make_shared<std::string>();
            return Trial{[=] { *answers = AnswersOf(*value, calls); },
                         [=]() -> std::string {
                           const std::string shown = *answers + show(*value);
                           return shown == whole ? "" : "answered and left " + shown + " where it gives " + whole;
                         }};
          }};
}

// PDUs

// A segment of a getAlarmSummary whose octets are not padding: the reassembly refuses it.
const std::vector<uint8_t> kAlarmSummarySegment = Hex("08 05 01 00 01 03 09 01");

// A request that its caller made and did not fill, made as the caller's own, whatever the sweep fails.
std::unique_ptr<BACnetConfirmedServiceRequest> UnfilledRequest() {
  const FailingAllocator::Pause pause;
  return std::make_unique<BACnetReadPropertyRequest>();
}

const Calls<BACnetConfirmedRequestPDU> kConfirmedRequestRefusals = {
    [](BACnetConfirmedRequestPDU& pdu) -> int64_t { return pdu.SetConfirmedRequestAndTakeControl(5, 1, nullptr); },
    [](BACnetConfirmedRequestPDU& pdu) -> int64_t {
      return pdu.SetConfirmedRequestAndTakeControl(9, 1, UnfilledRequest());
    },
    [](BACnetConfirmedRequestPDU& pdu) -> int64_t {
      return pdu.SetConfirmedRequestAndTakeControl(5, 1, UnfilledRequest());
    },
    [](BACnetConfirmedRequestPDU& pdu) -> int64_t { return pdu.SetServiceRequestAndTakeControl(nullptr); },
    [](BACnetConfirmedRequestPDU& pdu) -> int64_t { return pdu.SetServiceRequestAndTakeControl(UnfilledRequest()); },
    [](BACnetConfirmedRequestPDU& pdu) -> int64_t { return pdu.SetProposedWindowSize(200); },
};

void DecodeAlarmSummarySegment(BACnetConfirmedRequestPDU& pdu) {
  BACnetStackErrorContainer error;
  EXPECT_TRUE(pdu.Decode(kAlarmSummarySegment, error) != 0 && pdu.IsValid());
}

// Routers

std::string Shown(const BACnetPhysicalRouter& router) {
  std::string shown = "ports";
  for (const BACnetRouterPort& port : router.GetPorts()) {
    shown += " " + std::to_string(port.portId) + ":" + std::to_string(port.networkNumber) + ":" +
             std::to_string(port.disableReasons);
  }
  shown += ", routes";
  for (const BACnetRouterRoute& route : router.GetRoutes()) {
    shown += " " + std::to_string(route.dnet) + ":" + std::to_string(route.portId) + (route.learned ? "L" : "");
  }
  return shown + ", held " + std::to_string(router.GetHeldMessageCount());
}

std::string Shown(const BACnetVirtualRouter& router) {
  std::string shown = "networks";
  for (const auto& [network, devices] : router.GetVirtualNetworks()) {
    shown += " " + std::to_string(network) + ":";
    for (const uint32_t device : devices) shown += " " + std::to_string(device);
  }
  return shown;
}

const std::vector<uint8_t> kHeldData = Hex("01 24 00 28 01 63 FF 10 08");
const std::vector<uint8_t> kNeighbour = Hex("C0 A8 01 14 BA C0");

// Ports 1 and 2 of BACnet/IP on networks 10 and 20, a route to network 100 learned through port 1 and one to 200 that
// the operator set, and a message from port 1 held for network 40.
std::shared_ptr<BACnetPhysicalRouter> MakePhysicalRouter() {
  auto router = std::make_shared<BACnetPhysicalRouter>();
  router->AddPort(1, 10, DataLinkType::ipv4);
  router->AddPort(2, 20, DataLinkType::ipv4);
  router->SetRoutingEnabled(true);
  router->LearnRouteFromNetwork(100, 1, kNeighbour, {.second = 5});
  router->StoreRoute(200, 2, false);
  router->HoldMessage({.heldAt = {.second = 7}, .ingressPortId = 1, .ingressNetwork = 10, .dnet = 40}, kHeldData);
  return router;
}

const Calls<BACnetPhysicalRouter> kPhysicalRouterRefusals = {
    [](BACnetPhysicalRouter& router) -> int64_t { return router.CanUpdatePortNetworkNumber(10, 20); },
    [](BACnetPhysicalRouter& router) -> int64_t { return router.UpdatePortNetworkNumber(10, 0xFFFF); },
    [](BACnetPhysicalRouter& router) -> int64_t { return router.ForgetLearnedRoute(10, 1); },
    [](BACnetPhysicalRouter& router) -> int64_t { return router.ForgetLearnedRoute(100, 2); },
    [](BACnetPhysicalRouter& router) -> int64_t { return router.ForgetLearnedRoute(200, 2); },
    [](BACnetPhysicalRouter& router) -> int64_t {
      BACnetHeldMessage header{.ingressPortId = 2, .ingressNetwork = 20, .comparedReplyLength = 4, .dnet = 50};
      return static_cast<int64_t>(router.HoldMessage(header, kHeldData));
    },
};

// A port disabled drops what it held, and says so.
const Calls<BACnetPhysicalRouter> kPortDisabled = {
    [](BACnetPhysicalRouter& router) -> int64_t {
      return router.SetPortDisableReason(1, PortDisableReason::outOfService, true);
    },
};
const Calls<BACnetPhysicalRouter> kHeldMessagesDropped = {
    [](BACnetPhysicalRouter& router) -> int64_t {
      router.DropHeldMessagesOnPort(1);
      return static_cast<int64_t>(router.GetHeldMessageCount());
    },
};

std::shared_ptr<BACnetVirtualRouter> MakeVirtualRouter() {
  auto router = std::make_shared<BACnetVirtualRouter>();
  router->AddVirtualNetwork(500);
  router->AddVirtualNetwork(600);
  router->AddVirtualDevice(500, 77);
  router->AddVirtualDevice(600, 88);
  return router;
}

const Calls<BACnetVirtualRouter> kVirtualRouterRefusals = {
    [](BACnetVirtualRouter& router) -> int64_t { return router.UpdateVirtualDeviceInstance(77, 1u << 22); },
    [](BACnetVirtualRouter& router) -> int64_t { return router.UpdateVirtualDeviceInstance(99, 100); },
    [](BACnetVirtualRouter& router) -> int64_t { return router.UpdateVirtualDeviceInstance(77, 88); },
    [](BACnetVirtualRouter& router) -> int64_t { return router.UpdateVirtualNetworkNumber(700, 800); },
    [](BACnetVirtualRouter& router) -> int64_t { return router.UpdateVirtualNetworkNumber(500, 600); },
    [](BACnetVirtualRouter& router) -> int64_t { return router.UpdateVirtualNetworkNumber(500, 0); },
};

// The network layer

// Alone, routing between two ports of BACnet/IP, with device 77 behind its virtual router.
std::shared_ptr<BACnetNetworkLayer> MakeNetworkLayer() {
  auto layer = std::make_shared<BACnetNetworkLayer>();
  layer->GetPhysicalRouter().AddPort(1, 10, DataLinkType::ipv4);
  layer->GetPhysicalRouter().AddPort(2, 20, DataLinkType::ipv4);
  layer->GetPhysicalRouter().SetRoutingEnabled(true);
  layer->GetVirtualRouter().AddVirtualNetwork(500);
  layer->GetVirtualRouter().AddVirtualDevice(500, 77);
  return layer;
}

std::string Shown(const BACnetNetworkLayer& layer) {
  return Shown(layer.GetPhysicalRouter()) + "; " + Shown(layer.GetVirtualRouter());
}

const Calls<BACnetNetworkLayer> kNetworkLayerRefusals = {
    // A frame from BACnet/IP that names no port: two ports share the type.
    [](BACnetNetworkLayer& layer) -> int64_t {
      BACnetNetworkParameters parameters;
      parameters.SetDataLinkType(DataLinkType::ipv4);
      return layer.ResolveParametersPortId(parameters);
    },
    // An answer to network 40 with no address to answer.
    [](BACnetNetworkLayer& layer) -> int64_t {
      BACnetNetworkParameters parameters;
      parameters.SetDestinationNetwork(40);
      BACnetNPDU npdu;
      return layer.PrepareOutgoingNPDU(parameters, nullptr, npdu) + 2 * npdu.IsValid();
    },
    [](BACnetNetworkLayer& layer) -> int64_t { return layer.UpdateVirtualDeviceInstance(77, 1u << 22); },
};

// A device of BACnet/IP with device 77 behind its virtual router, whose initiation is disabled.
struct Link {
  Link() {
    host.AddIpDevice();
    host.stack.GetNetworkLayer().AddVirtualNetwork(500);
    host.stack.GetNetworkLayer().AddVirtualDevice(500, 77);
    host.Device().SetDeviceCommunicationControl(EnableDisable::disableInitiation);
  }

  FakeHost host;
};

const Calls<Link> kLinkRefusals = {
    [](Link& link) -> int64_t {
      return link.host.stack.GetDataLinkLayer().GetIpv4DataLink(0)->UpdateVirtualDeviceInstance(77, 1u << 22);
    },
    // A request that the device would initiate.
    [](Link& link) -> int64_t {
      BACnetNetworkParameters parameters;
      BACnetPacket packet;
      return link.host.stack.GetDataLinkLayer().ProcessOutgoingPacket(&link.host.Device(), parameters,
                                                                      DataLinkType::ipv4, packet, FakeHost::kIpPort);
    },
};

std::string Shown(Link& link) {
  return Shown(link.host.stack.GetNetworkLayer().GetVirtualRouter()) + ", sent " +
         std::to_string(link.host.sent.size());
}

TEST_F(NetworkLinesSweep, RefusalsAndNoticesOfTheNetworkLayer) {
  Sweep([] {
    return std::vector<Operation>{
        Refusal<BACnetConfirmedRequestPDU>("a Confirmed-Request's setters refused", kConfirmedRequestRefusals),
        Refusal<BACnetConfirmedRequestPDU>(
            "a getAlarmSummary reassembled from octets that are not padding", DecodeAlarmSummarySegment,
            {[](BACnetConfirmedRequestPDU& pdu) -> int64_t { return pdu.AcceptReassembledParameterlessRequest(); }}),
        Refusal<BACnetComplexACKPDU>(
            "a Complex-ACK given a window too large",
            {[](BACnetComplexACKPDU& pdu) -> int64_t { return pdu.SetProposedWindowSize(128); }}),
        RefusedConstruction<BACnetRoutingTableEntry>("a routing table entry for network 0",
                                                     [] { return std::make_optional<BACnetRoutingTableEntry>(0, 1); }),
        Driven<BACnetPhysicalRouter>("a physical router's refusals", MakePhysicalRouter, kPhysicalRouterRefusals,
                                     [](BACnetPhysicalRouter& router) { return Shown(router); }),
        Driven<BACnetPhysicalRouter>("a port disabled with a message held", MakePhysicalRouter, kPortDisabled,
                                     [](BACnetPhysicalRouter& router) { return Shown(router); }),
        Driven<BACnetPhysicalRouter>("a port's held messages dropped", MakePhysicalRouter, kHeldMessagesDropped,
                                     [](BACnetPhysicalRouter& router) { return Shown(router); }),
        Driven<BACnetVirtualRouter>("a virtual router's refusals", MakeVirtualRouter, kVirtualRouterRefusals,
                                    [](BACnetVirtualRouter& router) { return Shown(router); }),
        Driven<BACnetNetworkLayer>("the network layer's refusals", MakeNetworkLayer, kNetworkLayerRefusals,
                                   [](BACnetNetworkLayer& layer) { return Shown(layer); }),
        Driven<Link>(
            "a link's refusals", [] { return std::make_shared<Link>(); }, kLinkRefusals,
            [](Link& link) { return Shown(link); }),
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
