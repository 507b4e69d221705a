/*
 * Tells whether two requests come from the same subscriber, and derives the recipient and the
 * increment under which a subscription is listed.
 */
#include "stack/reporting/cov/CovSubscriber.h"

#include <algorithm>
#include <limits>

#include "stack/types/cov/BACnetRecipientProcess.h"

namespace QVRBACnetStack {

bool IsSameSubscriber(const BACnetNetworkParameters& stored, const BACnetNetworkParameters& requesting) {
  using Parameters = BACnetNetworkParameters;
  const auto same = [&](Octets (Parameters::*field)() const) {
    return std::ranges::equal((stored.*field)(), (requesting.*field)());
  };
  // The network port separates two requests when both name one; otherwise the addresses alone
  // decide.
  if (stored.HasNetworkPortInstance() && requesting.HasNetworkPortInstance() &&
      stored.GetNetworkPortInstance() != requesting.GetNetworkPortInstance()) {
    return false;
  }
  if (stored.GetSourceNetwork() != requesting.GetSourceNetwork() || !same(&Parameters::GetSourceAddress)) return false;
  // Without a source address the peer is known by its relay address and connection string, and
  // both must match.
  if (stored.GetSourceAddress().empty()) {
    return same(&Parameters::GetRelayAddress) && same(&Parameters::GetConnectionString);
  }
  // A source address on the local network is a BACnet/SC node's, which may come back over another connection.
  return same(stored.GetSourceNetwork() == kLocalNetwork ? &Parameters::GetScVmac : &Parameters::GetRelayAddress);
}

BACnetAddress MakeRecipientAddress(const BACnetNetworkParameters& subscriber) {
  if (IsNetworkNumber(subscriber.GetSourceNetwork()) && !subscriber.GetSourceAddress().empty()) {
    return {subscriber.GetSourceNetwork(), subscriber.GetSourceAddress()};
  }
  // A BACnet/SC peer is listed by its VMAC if known, then by its relay address; the connection
  // string is the last resort.
  if (subscriber.GetDataLinkType() == DataLinkType::sc) {
    if (subscriber.HasScVmac()) return {kLocalNetwork, subscriber.GetScVmac()};
    if (!subscriber.GetRelayAddress().empty()) return {kLocalNetwork, subscriber.GetRelayAddress()};
  }
  return {kLocalNetwork, subscriber.GetConnectionString()};
}

BACnetRecipientProcess MakeRecipientProcess(const CovSubscriber& subscriber) {
  return {subscriber.processIdentifier, BACnetRecipient(MakeRecipientAddress(subscriber.address))};
}

std::optional<float> ListedIncrements::Get(const MonitoredProperty& monitored, std::optional<float> own) {
  if (own || !GetCOVIncrementDatatype(monitored)) return own;
  // 0 is listed here because a missing increment lets any difference count.
  if (monitored.property != PropertyId::presentValue) return 0.0f;
  // The empty object at the start differs from any real one, so the first call reads. One object
  // is remembered: the order A, A, B, A reads three times.
  if (lastObject_ != monitored.object) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    lastObject_ = monitored.object;
    // The limit is applied before the cast, since a double beyond the range of float has no
    // defined conversion: 1e300 becomes the largest float. An object without an increment gives 0.
    lastIncrement_ = static_cast<float>(std::min(read_(monitored.object).value_or(0), kLargest));
  }
  return lastIncrement_;
}

}  // namespace QVRBACnetStack
