// Registering with a BBMD, and staying registered (Annex U.4.5).

#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/OutgoingFrame.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"

namespace QVRBACnetStack {
namespace {

constexpr uint16_t kMaxRetrySeconds = 320;

}  // namespace

std::optional<BIpv6Address> BACnetDataLinkIPv6::GetForeignDeviceBbmdAddress() const {
  return registration_ ? std::optional(registration_->bbmd) : std::nullopt;
}

bool BACnetDataLinkIPv6::RegisterAsForeignDevice(const BIpv6Address& bbmd, uint16_t timeToLive) {
  if (!IsIpv6Unicast(bbmd) || timeToLive == 0) {
    return Log().Error("A foreign device registers with a unicast B/IPv6 address and a Time-to-Live above 0");
  }
  Registration next{.bbmd = bbmd, .requestedTimeToLive = timeToLive};
  // What the same BBMD accepted holds while it is asked again.
  if (IsRegistered() && registration_->bbmd == bbmd) {
    next.registered = true;
    next.acceptedAt = registration_->acceptedAt;
    next.acceptedTimeToLive = registration_->acceptedTimeToLive;
  }
  DropForeignDeviceRegistration(bbmd);
  foreignDeviceTable_.clear();
  mode_ = IPMode::foreign;
  registration_ = next;
  return SendRegisterForeignDevice();
}

bool BACnetDataLinkIPv6::RenewForeignDeviceRegistration() {
  if (!registration_) return false;
  registration_->renewalRequested = true;
  if (SendRegisterForeignDevice()) return true;
  SetFdRegistrationFailure(true);
  return false;
}

void BACnetDataLinkIPv6::DropForeignDeviceRegistration(const std::optional<BIpv6Address>& nextBbmd) {
  const std::optional<Registration> old = std::exchange(registration_, std::nullopt);
  if (old && old->bbmd == nextBbmd) return;
  if (old && (old->registered || old->requestOutstanding)) {
    const bool sent = localAddress_ && SendAsDefaultDevice({.function = Bvll6Function::deleteForeignDeviceTableEntry,
                                                            .address = *localAddress_},
                                                           old->bbmd);
    if (!sent) {
      Log().Error(
          "The old BBMD was not sent a Delete-Foreign-Device-Table-Entry; its entry for this node lapses with its "
          "Time-to-Live");
    }
  }
  SetFdRegistrationFailure(false);
}

bool BACnetDataLinkIPv6::SendRegisterForeignDevice() {
  Registration& registration = *registration_;
  registration.lastSent = ReadClock().value_or(0);
  if (!GetSourceVmac()) return Log().Error("Not registering as a foreign device: there is no device to send as");
  registration.requestOutstanding = true;
  const BACnetIPv6BVLLHeader request{.function = Bvll6Function::registerForeignDevice,
                                     .timeToLive = registration.requestedTimeToLive};
  return SendAsDefaultDevice(request, registration.bbmd) ||
         Log().Error("Failed to send the Register-Foreign-Device; it is sent again in %u seconds",
                     Registration::kRepeatSeconds);
}

bool BACnetDataLinkIPv6::ProcessRegistrationAnswer(Bvll6Result code) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::ProcessIncomingPacket">;
  Registration& registration = *registration_;
  if (registration.requestOutstanding && code == Bvll6Result::success) {
    registration.registered = true;
    registration.requestOutstanding = registration.renewalRequested = false;
    registration.acceptedAt = ReadClock().value_or(0);
    registration.acceptedTimeToLive = registration.requestedTimeToLive;
    registration.retryInterval = Registration::kRepeatSeconds;
    SetFdRegistrationFailure(false);
    return true;
  }
  if (registration.requestOutstanding && code == Bvll6Result::registerForeignDeviceNak) {
    registration.retryInterval = std::min<uint16_t>(2 * registration.retryInterval, kMaxRetrySeconds);
    Here().Error("The BBMD refused this node's foreign device registration; it asks again in %u seconds",
                 registration.retryInterval);
    if (registration.registered || registration.renewalRequested) SetFdRegistrationFailure(true);
    registration.registered = registration.requestOutstanding = registration.renewalRequested = false;
    return true;
  }
  if (registration.registered && code == Bvll6Result::distributeBroadcastToNetworkNak) {
    Here().Error("The BBMD refused a Distribute-Broadcast-To-Network: this node registers with it again");
    registration.registered = false;
    SendRegisterForeignDevice();
    return true;
  }
  return false;
}

bool BACnetDataLinkIPv6::TickForeignDeviceRegistration(uint64_t now) {
  if (!registration_) return false;
  Registration& registration = *registration_;
  registration.lastSent = std::min(registration.lastSent, now);
  registration.acceptedAt = std::min(registration.acceptedAt, now);
  const uint64_t age = now - registration.acceptedAt;
  const uint64_t silence = now - registration.lastSent;

  const bool lapsed = registration.registered && age >= registration.acceptedTimeToLive;
  if (lapsed) {
    Log().Error("The foreign device registration lapsed: the BBMD did not accept a renewal within its Time-to-Live");
    registration.registered = false;
    SetFdRegistrationFailure(true);
  }

  const uint64_t halfLife = std::max(registration.acceptedTimeToLive / 2, 1);
  bool due = silence >= registration.retryInterval;
  if (registration.requestOutstanding) {
    due = silence >= Registration::kRepeatSeconds;
  } else if (registration.registered) {
    due = age >= halfLife && silence >= std::min<uint64_t>(halfLife, Registration::kRepeatSeconds);
  }
  if (!due) return lapsed;
  if (registration.renewalRequested && registration.requestOutstanding) SetFdRegistrationFailure(true);
  SendRegisterForeignDevice();
  return true;
}

// A Distribute-Broadcast-To-Network differs from an Original-Broadcast-NPDU only in its function.
size_t BACnetDataLinkIPv6::BroadcastThroughBbmd(Octets frame) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLinkIPv6::SendEncodedPacket">;
  FrameBuffer copy;
  if (frame.size() + kIpv6MacLength > copy.size()) {
    return Here().Error(
        "Not sending a broadcast of %zu octets: as a Forwarded-NPDU it would be over the %zu octets the BBMD can "
        "forward",
        frame.size(), copy.size());
  }
  std::copy(frame.begin(), frame.end(), copy.begin());
  copy[BACnetIPv6BVLL::kFunctionOffset] = static_cast<uint8_t>(Bvll6Function::distributeBroadcastToNetwork);
  return BACnetDataLink::SendEncodedPacket(Octets(copy).first(frame.size()), registration_->bbmd, false);
}

void BACnetDataLinkIPv6::SetFdRegistrationFailure(bool failed) {
  if (BACnetDBDevice* device = FindClaimingDevice())
    SetNetworkPortReliability(*device, GetNetworkPortInstance(), failed);
}

}  // namespace QVRBACnetStack
