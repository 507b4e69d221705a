/*
 * Hands the pending values of the selected ports to the host through its set callbacks, and gives
 * back the earlier values when one is refused. The constructor flattens all ports into one list of
 * entries, sorts it by kind and records what is in use now; this must be finished before Run
 * replaces anything. Run then walks the list and stops at the first refusal, after which the
 * entries already handed over get their earlier values again. FindPropertyWithoutCallback stands
 * apart as a check that can be made before an activation. None of this changes the ports.
 */
#include "stack/database/ports/HostHandOver.h"

#include <algorithm>
#include <array>

#include "stack/database/ports/HostNPortProperty.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

using OctetString = PendingPortValues::OctetString;

// BACnet priorities run from 1 to 16, so 0 is none of them.
constexpr uint8_t kNoPriority = 0;
// That of BACnet_IPv6_Multicast_Address.
constexpr size_t kLongestOctetString = 18;

void LogMissingCallback(const LogSite& site, const char* callback, const char* pending = "changes") {
  site.Error("%s does not exist, unable to activate the pending network port %s", callback, pending);
}

// A missing callback and a refusal both give nothing, and the host's error code is dropped. For
// octets, `value` is a LentBuffer: the host writes into the lent memory and the returned copy
// carries the length.
template <class T>
std::optional<T> Ask(const BACnetStackCallbacks::GetProperty<T>& callback, const PropertyAddress& address,
                     T value = {}) {
  ErrorCode code = ErrorCode::success;
  if (!callback || !callback(address, value, code)) return std::nullopt;
  return value;
}

// The host fills a buffer of `most` octets, which is then cut to the reported length. A length
// outside the limits makes the value unknown: with least and most both 1, an answer of 6 octets
// gives nothing.
std::optional<OctetString> AskOctets(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                     size_t least, size_t most) {
  OctetString octets(most);
  const auto answer = Ask(callbacks.CallbackGetPropertyOctetString, address, LentBuffer{octets});
  if (!answer || answer->length < least || answer->length > most) return std::nullopt;
  octets.resize(answer->length);
  return octets;
}

// Goes through the same function that serves reads of the property, with a value and an error
// container that are used only here. A declined read and a failed one both count as unknown.
std::optional<BACnetHostNPort> AskHostNPort(const ObjectContext& context, PropertyId property) {
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  if (!BuildNetworkPortFdBbmdAddress(context, {property, {}, value, error}).IsServed()) return std::nullopt;
  return *value.GetAs<BACnetHostNPort>();
}

}  // namespace

// Values are checked in a fixed order of types, so with several callbacks missing only the first
// is logged and returned.
std::optional<PropertyId> HostHandOver::FindPropertyWithoutCallback(const PendingPortValues& pending,
                                                                    const BACnetStackCallbacks& callbacks) {
  // The check before an activation, whose lines these are.
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::CheckPendingNetworkPortChanges">;
  // Reads the first element of the map, so each caller has to test for an empty one before.
  const auto firstOf = [](const auto& values, const char* callback) {
    LogMissingCallback(Here(), callback);
    return values.begin()->first;
  };
  const bool takesOctets = callbacks.CallbackSetPropertyOctetString != nullptr;

  if (!pending.unsignedValues.empty() && !callbacks.CallbackSetPropertyUInt) {
    return firstOf(pending.unsignedValues, "CallbackSetPropertyUInt");
  }
  if (!pending.macAddress.empty() && !takesOctets) {
    LogMissingCallback(Here(), "CallbackSetPropertyOctetString", "MAC address");
    return PropertyId::macAddress;
  }
  if (!pending.booleans.empty() && !callbacks.CallbackSetPropertyBool) {
    return firstOf(pending.booleans, "CallbackSetPropertyBool");
  }
  if (!pending.octetStrings.empty() && !takesOctets) {
    return firstOf(pending.octetStrings, "CallbackSetPropertyOctetString");
  }
  if (!pending.reals.empty() && !callbacks.CallbackSetPropertyReal) {
    return firstOf(pending.reals, "CallbackSetPropertyReal");
  }
  if (!pending.arrayElements.empty() && !takesOctets) {
    return firstOf(pending.arrayElements, "CallbackSetPropertyOctetString");
  }
  // The callbacks needed depend on the host type of each value, so one test for all is not enough.
  // The called function logs what it misses.
  for (const auto& [property, value] : pending.hostNPorts) {
    if (!HasFdBbmdAddressCallbacks(callbacks, value.GetHost().GetHostAddressType())) return property;
  }
  return std::nullopt;
}

// The device and the callbacks are kept by reference and must outlive this object.
HostHandOver::HostHandOver(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks, SelectedPorts ports)
    : device_(device), callbacks_(callbacks) {
  for (const SelectedPort& port : ports) Collect(port);
  // Sorts across ports: if ports 1 and 2 each have a network number and a MAC address, both
  // numbers go first and both MAC addresses after them. A stable sort keeps the order of
  // collection within a kind.
  std::ranges::stable_sort(entries_, {}, &Entry::kind);
  for (Entry& entry : entries_) {
    // A network number already has its earlier value from Collect and is not asked for again.
    if (!entry.earlier) entry.earlier = ReadEarlierValue(entry);
  }
}

ObjectContext HostHandOver::ContextOf(const Entry& entry) const {
  return {device_, callbacks_, {ObjectType::networkPort, entry.port}};
}

// Makes one entry for each pending value. Kind sets the place in the order, while the type held in
// the variant decides which callback is used.
void HostHandOver::Collect(const SelectedPort& port) {
  const PendingPortValues& pending = port.state.GetPending();
  const auto collect = [&](Kind kind, const auto& values) {
    for (const auto& [property, value] : values) entries_.push_back({kind, port.instance, property, value});
  };

  if (pending.networkNumber) {
    // Widened to uint32_t, so that it goes out through the unsigned callback. The earlier number
    // is taken from the port's own state and not from the host.
    Entry entry{Kind::networkNumber, port.instance, PropertyId::networkNumber, uint32_t{*pending.networkNumber}};
    entry.earlier = uint32_t{port.state.GetNetworkNumber()};
    entries_.push_back(std::move(entry));
  }
  collect(Kind::unsignedValue, pending.unsignedValues);
  collect(Kind::hostNPort, pending.hostNPorts);
  if (!pending.macAddress.empty()) {
    entries_.push_back({Kind::macAddress, port.instance, PropertyId::macAddress, pending.macAddress});
  }
  collect(Kind::other, pending.booleans);
  collect(Kind::other, pending.octetStrings);
  collect(Kind::other, pending.reals);
  // Each element is handed over by itself: pending elements 1 and 3 of an array give two entries
  // with the same property and different indexes.
  for (const auto& [property, elements] : pending.arrayElements) {
    for (const auto& [index, element] : elements) {
      entries_.push_back({Kind::other, port.instance, property, element, index});
    }
  }
}

// Kinds with their own way of reading come first; for the others, the type of the pending value
// tells which callback to ask. Nothing is returned when the host gives no usable answer, which
// matters only if the value has to be handed back.
std::optional<HostHandOver::Value> HostHandOver::ReadEarlierValue(const Entry& entry) const {
  const ObjectContext context = ContextOf(entry);
  const PropertyAddress address = context.AddressOf(entry.property, entry.arrayIndex);
  const auto known = [](auto answer) { return answer ? std::optional<Value>(std::move(*answer)) : std::nullopt; };

  if (entry.kind == Kind::unsignedValue) return known(Ask(callbacks_.CallbackGetPropertyUInt, address));
  if (entry.kind == Kind::hostNPort) return known(AskHostNPort(context, entry.property));
  // Must stand before the general case for octets, since only an answer of exactly one octet is
  // accepted here.
  if (entry.kind == Kind::macAddress) return known(AskOctets(callbacks_, address, 1, 1));
  if (std::holds_alternative<bool>(entry.pending)) return known(Ask(callbacks_.CallbackGetPropertyBool, address));
  if (std::holds_alternative<float>(entry.pending)) return known(Ask(callbacks_.CallbackGetPropertyReal, address));
  return known(AskOctets(callbacks_, address, 0, kLongestOctetString));
}

// With no entries there is nothing to refuse, and the answer is true.
bool HostHandOver::Run() const {
  // Tested before the first value goes out, so a failure here leaves nothing to hand back.
  if (!HasCallbacks()) return false;
  for (size_t position = 0; position < entries_.size(); ++position) {
    const Entry& entry = entries_[position];
    ErrorCode code = ErrorCode::success;
    if (HandNetworkPortValueToHost(entry, entry.pending, code)) continue;

    LogRefusal(entry, code);
    // A host and port go in two calls, so the host may hold half of a refused one.
    const size_t handedOver = entry.kind == Kind::hostNPort ? position + 1 : position;
    HandBackRefusedNetworkPortActivation(std::span(entries_).first(handedOver), entry.kind);
    return false;
  }
  return true;
}

// The callback of any other value is found missing only in its turn, and then counts as a refusal.
bool HostHandOver::HasCallbacks() const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ApplyPendingNetworkPortChanges">;
  const auto has = [this](Kind kind) { return std::ranges::count(entries_, kind, &Entry::kind) != 0; };
  if (has(Kind::macAddress) && !callbacks_.CallbackSetPropertyOctetString) {
    LogMissingCallback(Here(), "CallbackSetPropertyOctetString", "MAC address");
    return false;
  }
  if (has(Kind::unsignedValue) && !callbacks_.CallbackSetPropertyUInt) {
    LogMissingCallback(Here(), "CallbackSetPropertyUInt");
    return false;
  }
  return true;
}

// Serves both directions: the pending value on the way out and the earlier one on the way back.
// The type of `value` picks the callback, so network numbers and other unsigned values share one.
bool HostHandOver::HandNetworkPortValueToHost(const Entry& entry, const Value& value, ErrorCode& code) const {
  const ObjectContext context = ContextOf(entry);
  const auto give = [&](const auto& callback, const auto& argument) {
    // A missing callback counts as a refusal, with `code` left as it was.
    return callback && callback(context.AddressOf(entry.property, entry.arrayIndex), argument, kNoPriority, code);
  };
  if (const auto* number = std::get_if<uint32_t>(&value)) return give(callbacks_.CallbackSetPropertyUInt, *number);
  if (const auto* flag = std::get_if<bool>(&value)) return give(callbacks_.CallbackSetPropertyBool, *flag);
  if (const auto* real = std::get_if<float>(&value)) return give(callbacks_.CallbackSetPropertyReal, *real);
  if (const auto* octets = std::get_if<OctetString>(&value)) {
    return give(callbacks_.CallbackSetPropertyOctetString, *octets);
  }
  // Only this type is left, so std::get finds it. `code` is not filled on this path.
  return SetNetworkPortFdBbmdAddress(context, entry.property, std::get<BACnetHostNPort>(value));
}

// Kinds are undone from last to first, but entries within a kind keep their forward order: network
// number, A, B and a MAC address go back as MAC address, A, B, network number. A value that cannot
// be restored is logged and the rest still go on. `refused` only affects the wording of the log.
void HostHandOver::HandBackRefusedNetworkPortActivation(std::span<const Entry> handedOver, Kind refused) const {
  for (const Kind kind : {Kind::other, Kind::macAddress, Kind::hostNPort, Kind::unsignedValue, Kind::networkNumber}) {
    for (const Entry& entry : handedOver) {
      if (entry.kind != kind) continue;
      ErrorCode code = ErrorCode::success;
      if (entry.earlier && HandNetworkPortValueToHost(entry, *entry.earlier, code)) continue;
      LogNotHandedBack(entry, refused, code);
    }
  }
}

// The std::get calls rely on Collect, which stores a uint32_t for both of these kinds. The line
// for a host and port has no reason code, as none is reported for it.
void HostHandOver::LogRefusal(const Entry& entry, ErrorCode code) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::ApplyPendingNetworkPortChanges">;
  const auto property = static_cast<unsigned>(entry.property);
  const auto reason = static_cast<unsigned>(code);
  switch (entry.kind) {
    case Kind::networkNumber:
      Here().Error("networkPort %u: the host refused the pending network number %u at activation: [%u]", entry.port,
                   std::get<uint32_t>(entry.pending), reason);
      break;
    case Kind::unsignedValue:
      Here().Error("networkPort %u: the host refused the pending property %u value %u at activation: [%u]", entry.port,
                   property, std::get<uint32_t>(entry.pending), reason);
      break;
    case Kind::hostNPort:
      Here().Error("networkPort %u: the host refused the pending fdBbmdAddress at activation", entry.port);
      break;
    case Kind::macAddress:
      Here().Error("networkPort %u: the host refused the pending macAddress at activation: [%u]", entry.port, reason);
      break;
    case Kind::other:
      Here().Error("networkPort %u: the host refused the pending property %u at activation", entry.port, property);
      break;
  }
}

// Either the earlier value is unknown, or the host refused it with `code`.
void HostHandOver::LogNotHandedBack(const Entry& entry, Kind refused, ErrorCode code) {
  const LogSite log = LogSite::As("HandBackRefusedNetworkPortActivation");
  const uint32_t port = entry.port;
  const auto property = static_cast<unsigned>(entry.property);
  const auto reason = static_cast<unsigned>(code);

  // The order of the tests matters. The first two branches cover both causes; the next two take
  // the entries without an earlier value, so the branches after them may read entry.earlier.
  if (entry.kind == Kind::other) {
    log.Error("networkPort %u: property %u in use before activation could not be handed back", port, property);
  } else if (entry.kind == Kind::macAddress && refused == Kind::other) {
    log.Error("networkPort %u: the macAddress in use before activation could not be handed back", port);
  } else if (!entry.earlier && entry.kind == Kind::unsignedValue) {
    log.Error("networkPort %u: property %u was accepted, and the value in use before it could not be read to hand back",
              port, property);
  } else if (!entry.earlier) {
    log.Error("networkPort %u: the %s in use before activation could not be read to hand back", port,
              entry.kind == Kind::macAddress ? "macAddress" : "fdBbmdAddress");
  } else if (entry.kind == Kind::macAddress) {
    log.Error("networkPort %u: the host refused the macAddress still in use: [%u]", port, reason);
  } else if (entry.kind == Kind::hostNPort) {
    log.Error("networkPort %u: the host refused the fdBbmdAddress still in use", port);
  } else if (entry.kind == Kind::unsignedValue) {
    log.Error("networkPort %u: the host refused property %u value %u still in use: [%u]", port, property,
              std::get<uint32_t>(*entry.earlier), reason);
  } else {
    log.Error("networkPort %u: the host refused the network number %u still in use: [%u]", port,
              std::get<uint32_t>(*entry.earlier), reason);
  }
}

}  // namespace QVRBACnetStack
