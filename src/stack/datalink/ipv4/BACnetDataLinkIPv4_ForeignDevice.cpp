// This node's own registration with a remote BBMD (Annex J.5).

#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/OutgoingFrame.h"
#include "stack/datalink/ipv4/Exchange.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/discovery/BACnetIAmRequest.h"

namespace QVRBACnetStack {
namespace {

// An unclaimed link passes no port at all rather than 0, since 0 is itself a valid object
// instance.
std::optional<uint32_t> ClaimedPort(const std::optional<NetworkPortClaim>& claim) {
  return claim ? std::optional(claim->networkPortInstance) : std::nullopt;
}

}  // namespace

// Builds the I-Am from the device's current property values. Null means that a property could not
// be read, memory ran out or the service did not fit the PDU; the reason has then been logged, so
// the caller adds no message.
static std::unique_ptr<BACnetPDU> MakeIAm(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv4::SendIAmAsForeignDevice">;
  const BACnetObjectIdentifier object = device.GetDeviceIdentifier();
  uint32_t maxApduLength = 0;
  uint32_t vendor = 0;
  uint32_t segmentation = 0;
  if (!BACnetBusinessLogic::GetPropertyUInt(callbacks, device, object, PropertyId::maxApduLengthAccepted,
                                            maxApduLength)) {
    return Here().Error("Failed to get the max apdu length accepted property");
  }
  if (!BACnetBusinessLogic::GetPropertyUInt(callbacks, device, object, PropertyId::vendorIdentifier, vendor)) {
    return Here().Error("Failed to get the vendor identifier property");
  }
  if (!BACnetBusinessLogic::GetPropertyEnum(callbacks, device, object, PropertyId::segmentationSupported,
                                            segmentation)) {
    return Here().Error("Failed to get the segmentation supported property");
  }
  auto pdu = TryMake<BACnetUnconfirmedRequestPDU>();
  if (!pdu) return Here().Error("Not enough memory to create pdu");
  const BACnetIAmRequest iAm(device.GetDeviceInstance(), maxApduLength, static_cast<Segmentation>(segmentation),
                             vendor);
  if (!pdu->SetService(iAm)) return Here().Error("Failed to set the IAmRequest in the outgoing PDU");
  return pdu;
}

// Sends first and changes the registration only once the request has gone out, so a failed send
// leaves an earlier registration as it was. Success means only that the request was sent; the
// BBMD's decision arrives later in ProcessBVLLResult.
bool BACnetDataLinkIPv4::RegisterAsForeignDevice(const BIpAddress& bbmdAddress, uint16_t timeToLive) {
  if (!IsReady()) return Log().Error("Send message callback does not exist");
  BACnetIPPacket request;
  request.SetValid(request.GetBVLL().SetRegisterForeignDevice(timeToLive));
  FrameBuffer room;
  const Octets frame = EncodeFrame(request, room);
  if (frame.empty() || !SendToHost(frame, bbmdAddress, /*broadcast=*/false)) return false;

  // A renewal leaves the registration standing meanwhile; a move to another BBMD does not.
  if (bbmdAddress != registration_.bbmdAddress) EndRegistration();
  // These fields are set after EndRegistration, which empties the whole structure.
  registration_.bbmdAddress = bbmdAddress;
  // A shorter time takes effect at once. With 500 seconds left and a renewal for 60, the next
  // LetRegistrationLapse cuts the deadline to now + 60, even before the BBMD has answered.
  registration_.timeToLive = timeToLive;
  registration_.pending = true;
  return true;
}

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::ProcessBVLLResult(Exchange& exchange) {
  const std::optional<BvlcResultCode> code = exchange.GetRequest().GetResultCode();
  if (!code) return Fail(Log().Error("Could not get the result code from BVLL"));
  // Without a request under way there is nothing to decide. The first success clears the pending
  // flag, so a repeated one ends here and does not move the deadline.
  if (!registration_.pending) return Next::nothing;

  // The comparison covers host and port, so a result from another port of the same host does not
  // count.
  if (!std::ranges::equal(exchange.sender, registration_.bbmdAddress)) {
    Log().Notice(
        "Ignoring a BVLC-Result while a foreign device registration is pending: it did not arrive from the registered "
        "BBMD");
  } else if (code == BvlcResultCode::success) {
    return AcceptRegistration(exchange.parameters);
  } else if (code == BvlcResultCode::registerForeignDeviceNak) {
    Log().Error("Received RegisterForeignDeviceNak, resetting ForeignDevice flags and settings");
    // This also ends a registration that was still standing when its renewal was refused.
    EndRegistration();
    return Next::reportNak;
  }
  Log().Notice(
      "Ignoring BVLC-Result code=[0x%04X] while a foreign device registration is pending: it is not a registration "
      "answer",
      static_cast<unsigned>(*code));
  return Next::nothing;
}

BACnetDataLinkIPv4::Next BACnetDataLinkIPv4::AcceptRegistration(const BACnetNetworkParameters& parameters) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv4::ProcessBVLLResult">;
  // Set before the I-Am below, because SendIAmAsForeignDevice refuses to run, and
  // SendOutgoingPacket does not address the BBMD, until IsForeignDevice is true.
  registration_.accepted = true;
  registration_.pending = false;
  // At time 1000 a Time-to-Live of 60 gives a deadline of 1060. A clock reading 0 leaves the old
  // deadline in place.
  if (const auto now = static_cast<int64_t>(callbacks_->Now())) registration_.deadline = now + registration_.timeToLive;

  BACnetDBDevice* device = FindServedDevice();
  if (!device) return Fail(Here().Error("Unable to get the main device"));
  if (!EnableNetworkPortForeignDeviceProperties(*device, ClaimedPort(claim_))) {
    return Fail(Here().Error("Failed to enable the required foreign device properties of the network port object"));
  }
  // The flag is set before the result of the send is known, so a failed I-Am is not tried again on
  // a renewal. EndRegistration clears it, and the next new registration announces the device
  // again.
  if (!std::exchange(registration_.announced, true) && !SendIAmAsForeignDevice(parameters)) {
    return Fail(Here().Error("Failed to send first IAm as a Foreign Device"));
  }
  return Next::nothing;
}

// Loop calls this only with an accepted registration and a time callback in place; the callbacks
// are used here without a check.
bool BACnetDataLinkIPv4::LetRegistrationLapse() {
  const auto now = static_cast<int64_t>(callbacks_->Now());
  if (now == 0) return false;
  // A clock that went back must not prolong it.
  registration_.deadline = std::min(registration_.deadline, now + registration_.timeToLive);
  // The deadline second itself still counts. With a deadline of 1060 and a Time-to-Live of 60, a
  // clock set back to 400 moves the deadline to 460, and the registration ends at 461.
  if (now <= registration_.deadline) return false;
  EndRegistration();
  return true;
}

void BACnetDataLinkIPv4::EndRegistration(const LogSite& site) {
  // Empties the registration first and then looks at what it was. One that was never accepted has
  // not enabled the properties of the network port, so there is nothing to reset. The registration
  // is gone even if the reset below fails.
  if (!std::exchange(registration_, {}).accepted) return;
  BACnetDBDevice* device = FindServedDevice();
  if (!device) {
    site.Error("Unable to get the main device");
  } else if (!ResetNetworkPortForeignDeviceProperties(*device, ClaimedPort(claim_))) {
    site.Error("Failed to reset the foreign device properties of the network port object");
  }
}

// May be null, so callers check it: a claimed link serves the device that claimed it, an unclaimed
// one the database's default device.
BACnetDBDevice* BACnetDataLinkIPv4::FindServedDevice() const {
  return IsClaimed() ? FindClaimingDevice() : database_->GetDefaultDevice();
}

bool BACnetDataLinkIPv4::SendIAmAsForeignDevice(const BACnetNetworkParameters& parameters) {
  if (!IsForeignDevice()) return Log().Error("Device is not a foreign device, cannot call SendIAmAsForeignDevice");
  BACnetDBDevice* device = FindServedDevice();
  if (!device) return Log().Error("Device does not exist");
  std::unique_ptr<BACnetPDU> iAm = MakeIAm(*device, *callbacks_);
  if (!iAm) return false;
  BACnetIPPacket packet;
  packet.InsertAPDUAndTakeOwnership(std::move(iAm));

  if (device->IsUnconfigured() && packet.IsForbiddenWhileUnconfigured()) {
    Log().Notice("Foreign device I-Am not sent: device [%u] is unconfigured", device->GetDeviceInstance());
    // Holding the I-Am back on purpose counts as success, here and below, so that
    // AcceptRegistration does not report a failure.
    return true;
  }
  // A communication control whose time has run out is ended here and no longer holds the I-Am
  // back.
  if (device->IsDeviceCommunicationControlActive() && !EndExpiredDeviceCommunicationControl(*device, *callbacks_)) {
    Log().Notice("Foreign device I-Am not sent: device communication control has disabled initiation");
    return true;
  }
  // The NPDU and the BVLC function are completed by hand because this packet goes straight to
  // SendOutgoingPacket and skips the choice made in ProcessOutgoingPacket.
  packet.GetNPDU().SetDestination(kGlobalBroadcastNetwork, {});
  packet.GetNPDU().SetValid(true);
  packet.GetBVLL().SetDistributeBroadcastToNetwork();
  // Not a broadcast on the wire: the frame goes as a unicast to the BBMD, which does the
  // broadcasting.
  if (SendOutgoingPacket(parameters, device, packet, /*broadcast=*/false)) return true;
  return Log().Error("Failed to send a DistributeBroadcastToNetwork IAm to the BBMD");
}

}  // namespace QVRBACnetStack
