// Initialize-Routing-Table, as a query and as an update (clause 6.6.3.8).
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/encoding/Allocation.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/RoutingTableMessages.h"

namespace QVRBACnetStack {
namespace {

// An Ack that may have to cross an MS/TP network must fit its 501 octets.
size_t GetEntriesPerAck(const BACnetNetworkParameters& parameters, DataLinkType type) {
  // An entry without port information takes four octets, so 121 of them take 484, and the port
  // count one more. That leaves 16 of the 501 for the network header and the message type.
  constexpr size_t kEntriesThatFitMstp = 121;
  // A source network means that the requester sits behind another router, so the Ack may cross
  // MS/TP even if it leaves on a faster link.
  const bool mayCrossMstp = type == DataLinkType::mstp || IsNetworkNumber(parameters.GetSourceNetwork()) ||
                            parameters.GetDestinationNetwork() == kGlobalBroadcastNetwork;
  return mayCrossMstp ? kEntriesThatFitMstp : BACnetInitializeRoutingTable::kMaxPorts;
}

}  // namespace

// One message type serves two purposes: an empty port list asks for the table, and a filled one
// changes it. The answer is addressed before the two part, because both may fill outgoing.
ReceiveResult BACnetNetworkLayer::ProcessInitializeRoutingTable(const BACnetNPDU& npdu,
                                                                const BACnetNetworkParameters& parameters,
                                                                BACnetPacket& outgoing) {
  const auto* request = npdu.GetNetworkLayerMessageAs<BACnetInitializeRoutingTable>();
  if (!request) return Fail(Log().Error("initializeRoutingTable message does not exist"));
  if (!PrepareAnswer(parameters, outgoing)) return ReceiveResult::failed;
  if (!request->GetPorts().empty()) return ProcessRoutingTableUpdate(request->GetPorts(), outgoing);
  std::vector<BACnetRoutingTableEntry> entries;
  // Building the list allocates memory. Running out of it is turned into a failed result here,
  // before any Ack has been sent.
  if (!TryAllocate([&] { entries = ListRoutingTable(); })) return Fail(Log().Error("Out of memory"));
  return AnswerInitializeRoutingTableQuery(entries, parameters, outgoing);
}

ReceiveResult BACnetNetworkLayer::ProcessRoutingTableUpdate(std::span<const BACnetRoutingTableEntry> entries,
                                                            BACnetPacket& outgoing) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::ProcessInitializeRoutingTable">;
  // An update needs both the setting that permits it and active routing. Otherwise the result is
  // handled, with outgoing never marked valid, so the requester is not told that its table was
  // applied.
  if (!acceptRoutingTableUpdates_ || !IsRouting()) {
    Here().Notice(
        "Ignoring an InitializeRoutingTable carrying [%zu] ports: applying a supplied routing table is not "
        "implemented, and cl. 6.6.3.8's Ack would assert that it was",
        entries.size());
    return ReceiveResult::handled;
  }
  if (!physicalRouter_.ApplyRoutingTableUpdate(entries)) {
    Here().Error("Initialize-Routing-Table update carrying [%zu] ports was not applied; no Ack is sent",
                 entries.size());
    return ReceiveResult::handled;
  }
  auto* ack = AttachMessage<BACnetInitializeRoutingTableAck>(outgoing.GetNPDU());
  if (!ack) return Fail(Here().Error("not enough memory to create initializeRoutingTableAck message"));
  // The Ack to an update only confirms it and carries no table; the table is sent in answer to a
  // query.
  ack->ClearRoutingTableData();
  outgoing.SetValid(true);
  return ReceiveResult::proceed;
}

// Lists the physical routes first and then the virtual networks. A node that is not routing lists
// only the virtual ones, even if it has router ports.
std::vector<BACnetRoutingTableEntry> BACnetNetworkLayer::ListRoutingTable() const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetNetworkLayer::ProcessInitializeRoutingTable">;
  std::vector<BACnetRoutingTableEntry> entries;
  if (IsRouting()) {
    for (const BACnetRouterRoute& route : physicalRouter_.GetRoutes()) {
      // Routes through a disabled port stay in the router's table but are not shown, as they
      // cannot be used at the moment.
      if (physicalRouter_.IsPortEnabled(route.portId)) entries.emplace_back(route.dnet, route.portId);
    }
  }

  // A router shows all virtual networks behind one further port; a node that only hosts them gives each its own.
  uint8_t portId = IsRouting() ? FirstFreeRouterPortId(1) : 1;
  // A router with ports 1 and 2 lists every virtual network under port ID 3. A node that is not
  // routing and hosts three networks lists them under 1, 2 and 3.
  for (const auto& [network, devices] : GetVirtualNetworks()) {
    entries.emplace_back(network, portId);
    // The count stops at 255, because one more step would wrap to 0, which is not a valid port ID
    // and means "purge" in an update.
    if (!IsRouting() && portId < UINT8_MAX) ++portId;
  }
  if (!IsRouting() && GetVirtualNetworks().size() > UINT8_MAX) {
    Here().Notice(
        "Initialize-Routing-Table query: [%zu] virtual networks; Port IDs 1..255 are numbered in order and the "
        "networks after the 255th share Port ID 255",
        GetVirtualNetworks().size());
  }
  return entries;
}

// With ports 1, 2 and 4, a start of 1 gives 3. The router holds at most six ports, so from 1 the
// search ends at 7 at the latest.
uint8_t BACnetNetworkLayer::FirstFreeRouterPortId(uint8_t start) const {
  while (FindRouterPort(start)) ++start;
  return start;
}

// The last Ack stands in `outgoing`; any before it are sent from here.
ReceiveResult BACnetNetworkLayer::AnswerInitializeRoutingTableQuery(std::span<const BACnetRoutingTableEntry> entries,
                                                                    const BACnetNetworkParameters& parameters,
                                                                    BACnetPacket& outgoing) {
  const DataLinkType type = outgoing.GetDataLinkType();
  const size_t entriesPerAck = GetEntriesPerAck(parameters, type);
  // Rounds up: 250 entries at 121 each give (250 + 120) / 121 = 3 Acks, with 121, 121 and 8
  // entries. The minimum of one makes sure that an empty table is still answered.
  size_t ackCount = std::max<size_t>(1, (entries.size() + entriesPerAck - 1) / entriesPerAck);
  // The last Ack travels back in outgoing and needs no link layer here. With the count cut to one,
  // that Ack carries the first entries instead of the last.
  if (ackCount > 1 && !dataLinkLayer_) {
    Log().Error(
        "Initialize-Routing-Table query: the routing table needs [%zu] Acks and no data link layer is wired in to send "
        "them; answering with the first [%zu] of [%zu] entries",
        ackCount, entriesPerAck, entries.size());
    ackCount = 1;
  }

  // Numbers start at 1, so Ack 3 of 121 entries each begins at entry 242. The packet is marked
  // valid only after all its entries are in, so one that failed halfway never looks ready to send.
  const auto build = [&, site = Log()](size_t number, BACnetPacket& packet) -> bool {
    const auto rest = entries.subspan((number - 1) * entriesPerAck);
    const bool prepared = PrepareOutgoingNPDU(parameters, GetDefaultDevice(), packet.GetNPDU());
    auto* ack = prepared ? AttachMessage<BACnetInitializeRoutingTableAck>(packet.GetNPDU()) : nullptr;
    if (!ack || !ack->SetPorts(rest.first(std::min(rest.size(), entriesPerAck)))) {
      return site.Error("Failed to build Initialize-Routing-Table-Ack [%zu] of [%zu]", number, ackCount);
    }
    packet.SetValid(true);
    return true;
  };

  // A failure to build an Ack ends the whole answer, while a failure to send one is logged and the
  // rest still follow. The requester can thus receive only part of the table.
  for (size_t number = 1; number < ackCount; ++number) {
    const auto packet = BACnetPacket::CreateForDataLinkType(type);
    if (!packet) return Fail(Log().Error("not enough memory to create an Initialize-Routing-Table-Ack packet"));
    if (!build(number, *packet)) return ReceiveResult::failed;
    // Every send works on its own copy, which leaves parameters as received for addressing the
    // next Ack.
    BACnetNetworkParameters copy = parameters;
    if (!dataLinkLayer_->ProcessOutgoingPacket(nullptr, copy, type, *packet, parameters.GetNetworkPortInstance())) {
      Log().Error("Failed to send Initialize-Routing-Table-Ack [%zu] of [%zu]", number, ackCount);
    }
  }
  return build(ackCount, outgoing) ? ReceiveResult::proceed : ReceiveResult::failed;
}

}  // namespace QVRBACnetStack
