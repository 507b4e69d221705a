/*
 * Serves the requests that reach this node as a BBMD and spreads broadcasts to its peers and
 * foreign devices. Handlers fill the outgoing packet of the exchange and return a Next, on which
 * ProcessIncomingPacket acts. Both kinds of broadcast go through DistributeAsForwardedNPDU, whose
 * failure is logged but does not stop the local processing.
 */
#include "stack/datalink/ipv4/Exchange.h"

namespace QVRBACnetStack {

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessRequestToBBMD(Exchange& exchange) {
  BACnetBVLL& answer = exchange.outgoing.GetBVLL();
  switch (exchange.GetRequest().GetFunction()) {
    case BvllFunction::readBroadcastDistributionTable:
      answer.SetReadBroadcastDistributionTableAck(bbmd_.GetBroadcastDistributionTable());
      return AnswerWithTable(exchange);
    case BvllFunction::readForeignDeviceTable:
      answer.SetReadForeignDeviceTableAck(bbmd_.GetForeignDeviceTable());
      return AnswerWithTable(exchange);
    case BvllFunction::registerForeignDevice:
      return ProcessBVLLRegisterForeignDevice(exchange);
    case BvllFunction::deleteForeignDeviceTableEntry:
      return ProcessBVLLDeleteForeignDeviceTableEntry(exchange);
    case BvllFunction::distributeBroadcastToNetwork:
      return ProcessBVLLDistributeBroadcastToNetwork(exchange);
    default:
      return Refuse(exchange);  // the BDT is written only through the Network Port
  }
}

// The tables

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::AnswerWithTable(Exchange& exchange) {
  const BACnetBVLL& table = exchange.outgoing.GetBVLL();
  // The answer must fit one frame, so a longer table is refused with the NAK of the read request,
  // which takes the place of the table in the outgoing BVLL.
  if (!table.IsValid() || table.GetLength() > BACnetPacket::kMaxFrameLength) return Refuse(exchange);
  exchange.outgoing.SetValid(true);
  return Next::sendAnswer;
}

// The table is touched last, once the policy, the Time-to-Live and the sender's address have all
// passed. Each failed check logs its own reason and then ends in the one Refuse at the bottom.
BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessBVLLRegisterForeignDevice(Exchange& exchange) {
  const std::optional<uint16_t> timeToLive = exchange.GetRequest().GetRegisterForeignDevice();
  if (!acceptFdRegistrations_) {
    Log().Notice("BBMD_Accept_FD_Registrations is FALSE, refusing the foreign device registration");
  } else if (!timeToLive) {
    Log().Error("Could not read the Time-to-Live of a Register-Foreign-Device message");
  } else if (!IsUsableSourceAddress(exchange.sender) || bbmd_.IsOwnAddress(exchange.sender)) {
    Log().Error("Refusing a foreign device registration from an unusable source address");
  } else if (!bbmd_.AddForeignDevice(exchange.sender, *timeToLive)) {
    Log().Error("Issue adding foreign device to table (likely full)");
  } else {
    return Answer(exchange, BvlcResultCode::success);
  }
  return Refuse(exchange);
}

// Any node may delete any entry (Annex J.2.9).
BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessBVLLDeleteForeignDeviceTableEntry(Exchange& exchange) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv4::ProcessBVLL">;
  const std::optional<BIpAddress> address = exchange.GetRequest().GetDeleteForeignDeviceTableEntry();
  // A message without a readable address fails with no answer, whereas a readable address that
  // cannot be deleted gets a NAK.
  if (!address) return Fail(Here().Error("Failed to get the foreign device table entry to delete"));
  if (bbmd_.DeleteForeignDevice(*address)) return Answer(exchange, BvlcResultCode::success);
  Here().Error("Issue removing foreign device from table");
  return Refuse(exchange);
}

// Broadcasts

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessBVLLOriginalBroadcastNPDU(Exchange& exchange) {
  // Our own was distributed when it was sent.
  if (IsBBMD() && !IsFromThisBBMD(exchange)) {
    if (exchange.npdu.empty()) return Fail(Log().Error("cannot forward an Original-Broadcast-NPDU with no NPDU"));
    // The sender becomes the origin in the Forwarded-NPDU, so that a receiver can answer it
    // directly instead of through this BBMD.
    DistributeAsForwardedNPDU(exchange, exchange.sender);
  }
  // Runs whether or not the broadcast was distributed, as this node is one of its receivers too.
  return ProcessNPDU(exchange);
}

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessBVLLDistributeBroadcastToNetwork(Exchange& exchange) {
  if (exchange.npdu.empty()) return Fail(Log().Error("cannot forward a Distribute-Broadcast-To-Network with no NPDU"));
  DistributeAsForwardedNPDU(exchange, exchange.sender);
  // A sender that is not registered has had its NAK.
  return bbmd_.FindForeignDevice(exchange.sender) ? ProcessNPDU(exchange) : Next::nothing;
}

// Recognises our own frames when they come back to us. Distributing such a frame again would send
// the same broadcast round once more. Either the link's local address or an address that the BBMD
// knows as its own is enough.
bool BACnetDataLinkIPv4::IsFromThisBBMD(const Exchange& exchange) const {
  return localAddress_ == exchange.sender || bbmd_.IsOwnAddress(exchange.sender);
}

void BACnetDataLinkIPv4::DistributeAsForwardedNPDU(const Exchange& exchange, Octets origin, const LogSite& site) {
  // A packet of its own carries the origin and the NPDU, so the exchange stays untouched for the
  // local processing that follows.
  BACnetIPPacket forward;
  // Both parts must succeed, otherwise the packet is marked invalid.
  forward.SetValid(forward.GetBVLL().SetForwardedNPDU(origin) && forward.GetBVLL().SetNPDU(exchange.npdu));
  forward.SetBBMDForward(true);
  // Handed over before each distribution because the host may set the address or the mask at any
  // time. It is nullopt while either is not set.
  bbmd_.SetLocalSubnet(GetLocalSubnet());
  if (!bbmd_.ProcessOutgoingMessageBBMD(exchange.parameters, forward)) {
    site.Error("Failed to Process any outgoing bbmd messages; the broadcast is still processed locally");
  }
}

}  // namespace QVRBACnetStack
