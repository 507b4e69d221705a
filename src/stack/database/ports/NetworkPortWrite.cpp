/*
 * Decides whether a written network port property is accepted, and holds an accepted value on the
 * port until activation. WriteNetworkPortProperty is the way in: it first lets IPv6 and MS/TP
 * ports take properties of their own, then searches the table kRules, and last uses a switch for
 * properties that need separate code. PendingWrite carries one write through its checks; a refusal
 * fills the write's error and ends in PropertyResult::failed. Its pending values are touched only
 * after the last check, so a refused write leaves earlier ones alone. PendingWrite tests that the
 * host's Set callbacks exist, but does not call them.
 */
#include <algorithm>
#include <cmath>

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/HostNPortProperty.h"
#include "stack/database/ports/NetworkPortProperties.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv4.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/ports/PortAnswers.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortBase;
using Ipv6Port = BACnetStackNetworkPortIpv6;

constexpr uint32_t kMaxManager = 127;
constexpr uint32_t kMaxInfoFrames = 255;
// An IPv6 address has 128 bits, so a prefix cannot be longer.
constexpr uint32_t kMaxPrefixLength = 128;

// Declared ahead because the two types need each other: HoldByRule takes a rule, and a rule points
// to a member of PendingWrite.
struct WriteRule;

// One write of a value that the host gets at activation. Every check runs before the value is held; each check
// records and logs its own refusal.
class PendingWrite {
 public:
  // `port` is null for an object without a state.
  PendingWrite(const ObjectContext& context, Port* port, const PropertyWrite& write)
      : context_(context), callbacks_(context.callbacks), port_(port), write_(write) {}

  bool HoldByRule(const WriteRule& rule);
  bool HoldHostNPort();
  // These three need a port.
  bool HoldNetworkNumber();
  bool HoldDnsServers();
  bool HoldAcceptFdRegistrations();

  // The checks of the rules, for a value of the rule's datatype.

  bool CheckMaxManager() const {
    // 127 passes and 128 is refused; 0 passes too, as there is no lower bound.
    return Unsigned() <= kMaxManager || OutOfRange(Here(), "value for maxManager is greater than %u", kMaxManager);
  }
  bool CheckMaxInfoFrames() const {
    // Unlike maxManager this has a lower bound: 0 and 256 are both refused.
    return (Unsigned() >= 1 && Unsigned() <= kMaxInfoFrames) ||
           OutOfRange(Here(), "value for maxInfoFrames is out of the range %u..%u", 1u, kMaxInfoFrames);
  }
  bool CheckLifetime() const {
    return Unsigned() <= UINT16_MAX || OutOfRange(Here(), "value for fdSubscriptionLifetime is greater than 65535");
  }
  bool CheckIpv4UdpPort() const {
    return Unsigned() <= UINT16_MAX || OutOfRange(Here(), "bacnetIpUdpPort %u is greater than 65535", Unsigned());
  }
  bool CheckIpv6UdpPort() const { return CheckWithin(0, UINT16_MAX); }
  // A length of 0 is refused, so the accepted range is 1 to 128.
  bool CheckPrefixLength() const { return CheckWithin(1, kMaxPrefixLength); }
  bool CheckIpv4Address() const { return CheckLength(BACnetHostAddress::kIpv4Length); }
  bool CheckIpv6Address() const { return CheckLength(BACnetHostAddress::kIpv6Length); }
  bool CheckIpv4Group() const;
  bool CheckIpv6Group() const;
  bool CheckLinkSpeed() const;

 private:
  // C variadic, so that the compiler checks each format against its arguments. `failure` is the caller's Here(), so
  // that the log line names the line of the check that refused.
  [[gnu::format(printf, 2, 3)]] static bool OutOfRange(const FailureContext& failure, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    failure.site.Write(LogKind::error, format, arguments);
    va_end(arguments);
    // The checks are written as `condition || OutOfRange(...)`, so they depend on Error giving
    // false.
    return Error(failure.error, ErrorClass::property, ErrorCode::valueOutOfRange);
  }
  // The attribute counts parameters from 1. A static member has no hidden `this`, so 2 is the
  // format and 3 the first variadic argument; making this non-static would shift both.
  [[gnu::format(printf, 2, 3)]] static bool Denied(const FailureContext& failure, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    failure.site.Write(LogKind::error, format, arguments);
    va_end(arguments);
    return Error(failure.error, ErrorClass::property, ErrorCode::writeAccessDenied);
  }
  // Default arguments are evaluated where Here() is called, so the builtins yield the file and
  // line of that call. Passing them on from a shared helper would make all refusals log the same
  // line.
  FailureContext Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) const {
    return {write_.error, LogSite::As("QVRBACnetStack::BACnetDBDevice::SetNetworkPortProperty", file, line)};
  }

  unsigned Property() const { return static_cast<unsigned>(write_.property); }
  uint32_t Instance() const { return context_.GetInstance(); }
  // This getter and the next three dereference the result of GetAs, which is null for a value of
  // another class. RequireDatatype must have passed for the same position before they are used.
  uint32_t Unsigned() const { return write_.value.GetAs<BACnetPrimitiveUINT>()->GetValue(); }
  bool Boolean() const { return write_.value.GetAs<BACnetPrimitiveBOOL>()->GetValue(); }
  float Real() const { return write_.value.GetAs<BACnetPrimitiveREAL>()->GetValue(); }
  Octets OctetsAt(size_t index = 0) const { return write_.value.GetAs<BACnetPrimitiveOctSTRING>(index)->GetValue(); }

  // True with a port; otherwise the failure is recorded through FailWithoutPort. Members that
  // dereference port_ rely on this test or on the caller's own.
  bool RequirePort() const { return port_ || FailWithoutPort(context_, Here()); }
  bool RequirePortType(NetworkType type) const;
  bool RequireDatatype(Datatype datatype, const char* name = nullptr, size_t index = 0) const;
  bool RequireHandOver(Datatype datatype, const char* name) const;
  bool RequireFlagOff(PropertyId flag) const;
  bool IsFlagOn(PropertyId flag) const;
  bool CheckWithin(uint32_t least, uint32_t most) const;
  bool CheckLength(size_t length) const;
  bool IsListedLinkSpeed() const;
  bool CheckNetworkNumberIsFree(uint16_t number) const;
  bool CheckDnsServers(size_t addressLength) const;
  void Hold(Datatype datatype);

  // Context and write are held by reference, so a PendingWrite must not outlive the call that made
  // it.
  const ObjectContext& context_;
  const BACnetStackCallbacks& callbacks_;
  // May be null until RequirePort has passed, because some checks run before the port is asked
  // for.
  Port* port_;
  const PropertyWrite& write_;
};

// A property that is held as one primitive.
struct WriteRule {
  PropertyId property;
  Datatype datatype;
  // Empty means that the port type is not checked.
  std::optional<NetworkType> onlyOn = {};
  // Runs after the datatype check, so it may use the getters freely. Null means that a matching
  // datatype is enough.
  bool (PendingWrite::*check)() const = nullptr;
  // The property is read-only while this one is TRUE.
  std::optional<PropertyId> lockedBy = {};
  // Its log lines give its name and not its number, and a missing port is found only after every other check.
  const char* name = nullptr;
};

// Builds the table at compile time. The `using enum` stays inside the function, so the short
// property names do not spill into the namespace.
constexpr auto MakeRules() {
  using enum PropertyId;
  using W = PendingWrite;
  constexpr Datatype kUnsigned = Datatype::unsignedInteger;
  constexpr Datatype kOctets = Datatype::octetString;
  constexpr NetworkType kIpv4 = NetworkType::ipv4;
  constexpr NetworkType kIpv6 = NetworkType::ipv6;
  // A row with a name must have neither onlyOn nor lockedBy, and its check must not use port_:
  // HoldByRule reaches all of these before it has tested the port. That is why linkSpeed, whose
  // check reads a flag of the port, has no name.
  return std::to_array<WriteRule>({
      {maxManager, kUnsigned, {}, &W::CheckMaxManager, {}, "maxManager"},
      {maxInfoFrames, kUnsigned, {}, &W::CheckMaxInfoFrames, {}, "maxInfoFrames"},
      {fdSubscriptionLifetime, kUnsigned, {}, &W::CheckLifetime, {}, "fdSubscriptionLifetime"},
      {linkSpeed, Datatype::real, {}, &W::CheckLinkSpeed},
      {linkSpeedAutonegotiate, Datatype::boolean},

      {ipAddress, kOctets, kIpv4, &W::CheckIpv4Address, ipDhcpEnable},
      {ipDefaultGateway, kOctets, kIpv4, &W::CheckIpv4Address, ipDhcpEnable},
      {ipSubnetMask, kOctets, kIpv4, &W::CheckIpv4Address, ipDhcpEnable},
      {ipDhcpEnable, Datatype::boolean, kIpv4},
      {bacnetIpUdpPort, kUnsigned, kIpv4, &W::CheckIpv4UdpPort},
      {bacnetIpMulticastAddress, kOctets, kIpv4, &W::CheckIpv4Group},
      {bacnetIpNatTraversal, Datatype::boolean, kIpv4},

      {ipv6Address, kOctets, kIpv6, &W::CheckIpv6Address, ipv6AutoAddressingEnable},
      {ipv6DefaultGateway, kOctets, kIpv6, &W::CheckIpv6Address, ipv6AutoAddressingEnable},
      {ipv6PrefixLength, kUnsigned, kIpv6, &W::CheckPrefixLength, ipv6AutoAddressingEnable},
      {ipv6AutoAddressingEnable, Datatype::boolean, kIpv6},
      {bacnetIpv6UdpPort, kUnsigned, kIpv6, &W::CheckIpv6UdpPort},
      {bacnetIpv6MulticastAddress, kOctets, kIpv6, &W::CheckIpv6Group},
  });
}

// The lookup takes the first row that matches, so a second row for the same property would have no
// effect.
constexpr auto kRules = MakeRules();

// Runs the steps of one rule in a fixed order, which decides the error a client sees when several
// things are wrong. Example: 200 written to maxManager on an object without a state passes the
// datatype step and is refused by CheckMaxManager as valueOutOfRange, before the missing port is
// noticed.
bool PendingWrite::HoldByRule(const WriteRule& rule) {
  if (!rule.name && !RequirePort()) return false;
  // Dereferences port_, which the line above has tested for rules without a name.
  if (rule.onlyOn && !RequirePortType(*rule.onlyOn)) return false;
  // Must come before the check, which reads the value without testing its class.
  if (!RequireDatatype(rule.datatype, rule.name)) return false;
  if (rule.check && !(this->*rule.check)()) return false;
  // Comes after the value check, so a malformed address is reported as out of range even while
  // DHCP makes the property read-only.
  if (rule.lockedBy && !RequireFlagOff(*rule.lockedBy)) return false;
  // The second RequirePort is for rules with a name, which skipped the first one. Hold
  // dereferences port_ without a test.
  if (!RequireHandOver(rule.datatype, rule.name) || !RequirePort()) return false;
  Hold(rule.datatype);
  return true;
}

// Stores the value under its property, in the map for its datatype. A second write before
// activation replaces the first.
void PendingWrite::Hold(Datatype datatype) {
  PendingPortValues& pending = port_->GetPending();
  switch (datatype) {
    case Datatype::unsignedInteger:
      pending.unsignedValues[write_.property] = Unsigned();
      break;
    case Datatype::real:
      pending.reals[write_.property] = Real();
      break;
    case Datatype::boolean:
      pending.booleans[write_.property] = Boolean();
      // Autonegotiation and a fixed speed must not be pending together. Example: a speed is
      // written, then linkSpeedAutonegotiate TRUE; the speed is dropped here, and CheckLinkSpeed
      // refuses a new one while the flag stays TRUE. Writing FALSE drops nothing.
      if (write_.property == PropertyId::linkSpeedAutonegotiate && Boolean())
        pending.reals.erase(PropertyId::linkSpeed);
      break;
    // Octet strings are the only other datatype in kRules. A new datatype there needs its own case
    // here, or OctetsAt would dereference null.
    default:
      pending.octetStrings[write_.property].assign(OctetsAt().begin(), OctetsAt().end());
  }
}

// Takes both properties that hold a host and a UDP port. The port may be null on entry, and a
// missing one is reported only after the value and the callbacks have been checked.
bool PendingWrite::HoldHostNPort() {
  const bool isGlobalAddress = write_.property == PropertyId::bacnetIpGlobalAddress;
  // Only the global address is tied to IPv4. A null port is let through, for RequirePort to report
  // further down.
  if (isGlobalAddress && port_ && port_->GetNetworkType() != NetworkType::ipv4) {
    return Denied(Here(), "networkPort %u is not a BACnet/IP port, bacnetIpGlobalAddress is not writable", Instance());
  }
  const auto* value = write_.value.GetAs<BACnetHostNPort>();
  // A value of another class and a host that is not valid get the same error, invalidDataType.
  if (!value || !value->GetHost().IsValid()) {
    return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType, "unable to extract the fdBbmdAddress");
  }
  const BACnetHostAddress& host = value->GetHost();
  const BACnetHostAddress::Type hostType = host.GetHostAddressType();
  // The length test applies only to a host given as an IP address: 4 octets pass and 16 are
  // refused. Other kinds of host have no address length to compare.
  if (isGlobalAddress && hostType == BACnetHostAddress::Type::ipAddress &&
      host.GetIpAddressLength() != BACnetHostAddress::kIpv4Length) {
    return OutOfRange(Here(), "a bacnetIpGlobalAddress of [%zu] octets is not an IPv4 address",
                      host.GetIpAddressLength());
  }
  // The kind of host is passed along because it decides which callbacks must exist.
  if (!HasFdBbmdAddressCallbacks(callbacks_, hostType)) return Abort(write_.error, AbortReason::other);
  if (!RequireReinitializeDevice(context_, write_, "fdBbmdAddress", Here().site) || !RequirePort()) return false;
  // The port can still refuse the value; the write is then aborted instead of being reported as
  // served.
  return port_->SetPendingHostNPort(write_.property, *value) ||
         Abort(Here(), AbortReason::other, "failed to hold the pending fdBbmdAddress");
}

// Does not use kRules because the number must also be compared with other networks, which differs
// between virtual and physical ports.
bool PendingWrite::HoldNetworkNumber() {
  if (!RequireDatatype(Datatype::unsignedInteger, "network number")) return false;
  // Must come before the cast to 16 bits: 65536 would become 0 and pass as a different number.
  // 65535 is refused as well, since BACnet keeps it for the global broadcast.
  if (Unsigned() > Port::kMaxNetworkNumber) return OutOfRange(Here(), "cannot set a networkNumber greater than 65534");
  const auto number = static_cast<uint16_t>(Unsigned());
  if (!CheckNetworkNumberIsFree(number) || !RequireHandOver(Datatype::unsignedInteger, "networkNumber")) return false;
  return port_->SetPendingNetworkNumber(number) ||
         Abort(Here(), AbortReason::other, "failed to store the pending network number");
}

bool PendingWrite::CheckNetworkNumberIsFree(uint16_t number) const {
  // A physical port may take 0, and its number is compared here only with the virtual networks of
  // this device. Without a stack there are none to compare. Clashes with other ports are looked
  // for at activation, by NetworkRenumbering.
  if (!port_->IsVirtual()) {
    BACnetInterface* stack = context_.device.GetInterface();
    if (number == 0 || !stack || !stack->GetNetworkLayer().GetVirtualRouter().HasVirtualNetwork(number)) return true;
    return OutOfRange(Here(), "networkNumber=[%u] is a virtual network of this device", number);
  }
  if (number == 0) return OutOfRange(Here(), "cannot set a networkNumber of 0 to a virtualNetwork");
  // Passing the port's own instance keeps it from clashing with itself, so writing its current
  // number again is accepted. Pending numbers count too: if port 2 has 10 pending, virtual port 3
  // cannot take 10.
  const std::optional<uint32_t> other = FindOtherPortUsingNetworkNumber(context_.device, number, Instance());
  return !other ||
         OutOfRange(Here(), "networkNumber=[%u] is the Network_Number (active or pending) of Network Port object=[%u]",
                    number, *other);
}

// Serves the IPv4 and the IPv6 property; which one was written selects the port type, the locking
// flag and the address length.
bool PendingWrite::HoldDnsServers() {
  const bool isIpv4 = write_.property == PropertyId::ipDnsServer;
  if (port_->GetNetworkType() != (isIpv4 ? NetworkType::ipv4 : NetworkType::ipv6)) {
    return Denied(Here(),
                  "networkPort %u is not a BACnet/IP port of the type property %u belongs to, it is not writable",
                  Instance(), Property());
  }
  // Goes by the pending flag if there is one, so switching DHCP off and then writing the servers
  // works within one activation.
  if (IsFlagOn(isIpv4 ? PropertyId::ipDhcpEnable : PropertyId::ipv6AutoAddressingEnable)) {
    return Denied(Here(), "networkPort %u property ipDnsServer is read-only while ipDhcpEnable is TRUE", Instance());
  }
  if (!CheckDnsServers(isIpv4 ? BACnetHostAddress::kIpv4Length : BACnetHostAddress::kIpv6Length)) return false;
  if (!callbacks_.CallbackSetPropertyOctetString) {
    return Abort(Here(), AbortReason::other,
                 "no host Set callback for networkPort property ipDnsServer, a written value could never be handed "
                 "over at activation");
  }
  if (!RequireReinitializeDevice(context_, write_, "networkPort property ipDnsServer", Here().site)) return false;

  // Fetched only after the last check, so that a refused write adds no empty entry.
  PendingPortValues::Elements& elements = port_->GetPending().arrayElements[write_.property];
  // Elements are keyed by BACnet array index, which starts at 1. A write to index 3 sets only
  // elements[3]; a whole array of two addresses sets elements[1] and elements[2]. A single-element
  // write leaves other pending elements in place.
  const uint32_t firstIndex = write_.arrayIndex.value_or(1);
  const size_t count = write_.arrayIndex ? 1 : write_.value.GetSize();
  for (uint32_t position = 0; position < count; ++position) {
    elements[firstIndex + position].assign(OctetsAt(position).begin(), OctetsAt(position).end());
  }
  return true;
}

// The size of the array is the host's, and no write changes it.
bool PendingWrite::CheckDnsServers(size_t addressLength) const {
  // Index 0 of a BACnet array is its size, so the host is asked for that element. No callback, a
  // failed read and a size of 0 all refuse the write.
  uint32_t size = 0;
  ErrorCode code = ErrorCode::success;
  const auto& getSize = callbacks_.CallbackGetPropertyUInt;
  if (!getSize || !getSize(context_.AddressOf(write_.property, 0), size, code) || size == 0) {
    return Denied(Here(),
                  "networkPort %u: the host does not serve ipDnsServer, a written address could never be handed over",
                  Instance());
  }
  // True only for an index that is present and 0; an absent index means the whole array.
  if (write_.arrayIndex == 0u)
    return Denied(Here(), "networkPort %u: the size of ipDnsServer is the host's", Instance());
  // An absent index compares as less than any number, so a whole-array write passes here. With a
  // size of 2, index 3 is refused.
  if (write_.arrayIndex > size) {
    return Error(Here(), ErrorClass::property, ErrorCode::invalidArrayIndex,
                 "networkPort %u: ipDnsServer holds %u addresses, not [%u]", Instance(), size, *write_.arrayIndex);
  }
  // A whole array must have exactly the host's number of elements; with a size of 2, both one and
  // three addresses are refused.
  if (!write_.arrayIndex && write_.value.GetSize() != size) {
    return Error(Here(), ErrorClass::property, ErrorCode::invalidArrayIndex,
                 "ipDnsServer holds %u addresses, %zu written", size, write_.value.GetSize());
  }
  // All written elements are checked before HoldDnsServers stores the first one, so an array is
  // held whole or not at all. With an index, only position 0 of the value is looked at.
  for (size_t position = 0; position < (write_.arrayIndex ? 1 : size); ++position) {
    if (!RequireDatatype(Datatype::octetString, nullptr, position)) return false;
    if (OctetsAt(position).size() != addressLength) {
      return OutOfRange(Here(), "networkPort property %u holds %zu-octet addresses, not %zu octets", Property(),
                        addressLength, OctetsAt(position).size());
    }
  }
  return true;
}

// This one goes to the data link, not to the host.
bool PendingWrite::HoldAcceptFdRegistrations() {
  // The cast gives null for other port types, so these are refused along with IPv4 ports that are
  // not in BBMD mode.
  const auto* ipv4Port = dynamic_cast<const BACnetStackNetworkPortIpv4*>(port_);
  if (!ipv4Port || ipv4Port->GetBacnetIpMode() != IPMode::bbmd) {
    return Denied(Here(), "networkPort %u is not a BBMD, bbmdAcceptFdRegistrations is not writable", Instance());
  }
  constexpr const char* kName = "bbmdAcceptFdRegistrations";
  // No Set callback is required, as the host is not told of this value. CallbackReinitializeDevice
  // is still needed for activation.
  if (!RequireDatatype(Datatype::boolean, kName) || !RequireReinitializeDevice(context_, write_, kName, Here().site))
    return false;
  port_->GetPending().acceptFdRegistrations = Boolean();
  return true;
}

bool PendingWrite::RequirePortType(NetworkType type) const {
  return port_->GetNetworkType() == type ||
         Denied(Here(), "networkPort %u is not a %s port, property %u is not writable", Instance(),
                type == NetworkType::ipv4 ? "BACnet/IP" : "BACnet/IPv6", Property());
}

// Makes the getters usable for the element at `index`, which counts from 0 within the written
// value. With a name the log line uses it, otherwise the property number.
bool PendingWrite::RequireDatatype(Datatype datatype, const char* name, size_t index) const {
  // An Unsigned of 64 bits has the same datatype, and another class.
  const bool matches = datatype == Datatype::unsignedInteger
                           ? write_.value.GetAs<BACnetPrimitiveUINT>(index) != nullptr
                           : write_.value.GetObjectByDatatype(datatype, index) != nullptr;
  if (matches) return true;
  if (name) return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType, "unable to extract the %s", name);
  return Error(Here(), ErrorClass::property, ErrorCode::invalidDataType,
               "unable to extract the value of networkPort property %u", Property());
}

// A value that could never be activated is not taken.
bool PendingWrite::RequireHandOver(Datatype datatype, const char* name) const {
  // One Set callback per datatype: an Unsigned needs CallbackSetPropertyUInt even if the other
  // three exist. A datatype not listed here counts as having none.
  const bool hasCallback = (datatype == Datatype::unsignedInteger && callbacks_.CallbackSetPropertyUInt) ||
                           (datatype == Datatype::boolean && callbacks_.CallbackSetPropertyBool) ||
                           (datatype == Datatype::real && callbacks_.CallbackSetPropertyReal) ||
                           (datatype == Datatype::octetString && callbacks_.CallbackSetPropertyOctetString);
  // Both are needed: the Set callback to hand the value over, and CallbackReinitializeDevice to
  // get to activation at all.
  if (hasCallback) return RequireReinitializeDevice(context_, write_, name, Here().site);
  if (name) {
    return Abort(Here(), AbortReason::other,
                 "CallbackSetPropertyUInt does not exist, unable to notify implementor of the %s change at activation",
                 name);
  }
  return Abort(
      Here(), AbortReason::other,
      "no host Set callback for networkPort property %u, a written value could never be handed over at activation",
      Property());
}

// As it will be after activation.
bool PendingWrite::IsFlagOn(PropertyId flag) const {
  // A pending flag wins over the active one. Example: ipDhcpEnable is TRUE at the host and FALSE
  // is pending; the flag counts as off, and ipAddress can be written for the same activation.
  const auto& pending = port_->GetPending().booleans;
  if (const auto entry = pending.find(flag); entry != pending.end()) return entry->second;
  // A flag that the host cannot serve, or that is not enabled on this object, counts as off and
  // locks nothing. A failed read below has the same result.
  if (!callbacks_.CallbackGetPropertyBool || !context_.IsEnabled(flag)) return false;
  bool isOn = false;
  ErrorCode code = ErrorCode::success;
  return callbacks_.CallbackGetPropertyBool(context_.AddressOf(flag), isOn, code) && isOn;
}

bool PendingWrite::RequireFlagOff(PropertyId flag) const {
  return !IsFlagOn(flag) || Denied(Here(), "networkPort %u property %u is read-only while %s is TRUE", Instance(),
                                   Property(), NameOf(flag).c_str());
}

bool PendingWrite::CheckWithin(uint32_t least, uint32_t most) const {
  return (Unsigned() >= least && Unsigned() <= most) ||
         OutOfRange(Here(), "networkPort property %u: %u is out of range", Property(), Unsigned());
}

bool PendingWrite::CheckLength(size_t length) const {
  return OctetsAt().size() == length || OutOfRange(Here(), "networkPort property %u must be %zu octets, not %zu",
                                                   Property(), length, OctetsAt().size());
}

// 224.0.0.0/4, or 0.0.0.0 for "broadcast instead".
bool PendingWrite::CheckIpv4Group() const {
  // The length is tested first because the code below indexes four octets.
  const Octets group = OctetsAt();
  if (group.size() != BACnetHostAddress::kIpv4Length) {
    return OutOfRange(Here(), "bacnetIpMulticastAddress must be 4 octets, not %zu", group.size());
  }
  if (ReadBigEndian(group) == 0 || (group[0] & 0xF0) == 0xE0) return true;
  return OutOfRange(Here(), "bacnetIpMulticastAddress %u.%u.%u.%u is not an IPv4 multicast group", group[0], group[1],
                    group[2], group[3]);
}

bool PendingWrite::CheckIpv6Group() const {
  // The value is the group address with a two-octet UDP port at its end, so it is longer than a
  // plain IPv6 address. The length must hold before the last two octets are read.
  if (!CheckLength(sizeof(Ipv6Port::Address))) return false;
  // The port is in network byte order: final octets 0xBA 0xC0 read as 47808 and pass, while 0x00
  // 0x00 is refused.
  if (Ipv6Port::IsMulticast(OctetsAt()) && ReadBigEndian(OctetsAt().last(sizeof(uint16_t))) != 0) return true;
  return OutOfRange(
      Here(),
      "BACnet_IPv6_Multicast_Address must be a multicast address (FFxx::) followed by a UDP port that is not 0");
}

bool PendingWrite::CheckLinkSpeed() const {
  // NaN needs the isfinite test, since `NaN < 0` is false and would let it through.
  if (!std::isfinite(Real()) || Real() < 0) {
    return OutOfRange(Here(), "networkPort property linkSpeed must be a finite, non-negative rate");
  }
  // Tested here and not through lockedBy, which runs after the check; this way the flag is
  // reported before the list of speeds is read.
  if (IsFlagOn(PropertyId::linkSpeedAutonegotiate)) {
    return Denied(Here(), "networkPort %u property linkSpeed is read-only while linkSpeedAutonegotiate is TRUE",
                  Instance());
  }
  // Without linkSpeeds on this object there is no list to compare with, and any finite rate from 0
  // up is accepted.
  if (!context_.IsEnabled(PropertyId::linkSpeeds) || IsListedLinkSpeed()) return true;
  return OutOfRange(Here(),
                    "networkPort %u: the linkSpeed written is not in linkSpeeds, or linkSpeeds could not be read",
                    Instance());
}

bool PendingWrite::IsListedLinkSpeed() const {
  BACnetAbstractSyntaxType speeds;
  // A separate container, so that an error from reading linkSpeeds does not end up in the error of
  // the write.
  BACnetStackErrorContainer error;
  const PropertyRead read{PropertyId::linkSpeeds, {}, speeds, error};
  if (!BACnetBusinessLogic::GetProperty(context_.device, callbacks_, context_.object, read)) return false;
  for (size_t position = 0; position < speeds.GetSize(); ++position) {
    const auto* speed = speeds.GetAs<BACnetPrimitiveREAL>(position);
    // Compares exactly, without a tolerance: the client must write a speed just as it is listed.
    // An element that is not a REAL is skipped.
    if (speed && speed->GetValue() == Real()) return true;
  }
  return false;
}

PropertyResult ServedIf(bool held) { return held ? PropertyResult::served : PropertyResult::failed; }

}  // namespace

// Has external linkage, unlike the helpers above, so other source files can use it. A null `name`
// makes the log line give the property number instead.
bool RequireReinitializeDevice(const ObjectContext& context, const PropertyWrite& write, const char* name,
                               const LogSite& site) {
  if (context.callbacks.CallbackReinitializeDevice) return true;
  if (name) {
    return Abort({write.error, site}, AbortReason::other,
                 "CallbackReinitializeDevice does not exist, a written %s could never be activated", name);
  }
  return Abort({write.error, site}, AbortReason::other,
               "CallbackReinitializeDevice does not exist, a written networkPort property %u could never be activated",
               static_cast<unsigned>(write.property));
}

PropertyResult WriteNetworkPortProperty(const ObjectContext& context, const PropertyWrite& write) {
  // Null when the object has no state. The two casts below then give null as well, and the write
  // goes on to the general checks.
  Port* port = context.device.FindState<Port>(context.GetInstance());
  auto* ipv6Port = dynamic_cast<Ipv6Port*>(port);
  // Comes before the table, so that an IPv6 port handles its BBMD properties itself. The MS/TP
  // test below does the same for subordinate proxy properties.
  if (ipv6Port && IsIpv6BbmdNetworkPortProperty(write.property)) {
    return SetIpv6BbmdNetworkPortProperty(context, *ipv6Port, write);
  }
  auto* mstpPort = dynamic_cast<BACnetStackNetworkPortMSTP*>(port);
  if (mstpPort && mstpPort->IsSubordinateProxyProperty(write.property)) return mstpPort->SetNetworkPortProperty(write);

  PendingWrite pending(context, port, write);
  if (const auto rule = std::ranges::find(kRules, write.property, &WriteRule::property); rule != kRules.end()) {
    return ServedIf(pending.HoldByRule(*rule));
  }
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;
  // For the cases whose handlers dereference the port. HoldHostNPort is called without it, because
  // it reports a missing port itself, after the value checks.
  const auto hasPort = [&]() -> bool { return port || FailWithoutPort(context, {write.error, Here()}); };
  switch (write.property) {
    case PropertyId::fdBbmdAddress:
    case PropertyId::bacnetIpGlobalAddress:
      return ServedIf(pending.HoldHostNPort());
    case PropertyId::ipDnsServer:
    case PropertyId::ipv6DnsServer:
      return ServedIf(hasPort() && pending.HoldDnsServers());
    case PropertyId::networkNumber:
      return ServedIf(hasPort() && pending.HoldNetworkNumber());
    case PropertyId::bbmdAcceptFdRegistrations:
      return ServedIf(hasPort() && pending.HoldAcceptFdRegistrations());
    case PropertyId::command:
      return hasPort() ? RunNetworkPortCommand(context, *port, write) : PropertyResult::failed;
    default:
      // Tested before the port, so a property that is not handled here is declined and not
      // reported as a missing port.
      if (!IsNetworkPortProprietaryProperty(write.property)) return PropertyResult::declined;
      return hasPort() ? SetNetworkPortProprietaryProperty(context.device, *port, write) : PropertyResult::failed;
  }
}

}  // namespace QVRBACnetStack
