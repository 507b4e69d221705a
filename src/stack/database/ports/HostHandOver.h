#pragma once

#include <variant>
#include <vector>

#include "stack/database/ports/SelectedPorts.h"

namespace QVRBACnetStack {

// Gives the host the pending values of one activation: all of them or, as far as it takes its old ones back, none.
class HostHandOver {
 public:
  // The first pending property of the port for which the host has no callback, logged.
  static std::optional<PropertyId> FindPropertyWithoutCallback(const PendingPortValues& pending,
                                                               const BACnetStackCallbacks& callbacks);

  // Reads the values in use, before any is replaced.
  HostHandOver(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks, SelectedPorts ports);

  // False when the host refused a value. The ports are left as they are, whatever the answer.
  bool Run() const;

 private:
  // In the order in which they are handed over; they are handed back from the last kind to the first.
  enum class Kind : uint8_t { networkNumber, unsignedValue, hostNPort, macAddress, other };
  using Value = std::variant<uint32_t, bool, float, PendingPortValues::OctetString, BACnetHostNPort>;

  struct NetworkPortActivationEntry {
    Kind kind;
    uint32_t port;
    PropertyId property;
    Value pending;
    std::optional<uint32_t> arrayIndex = {};
    std::optional<Value> earlier = {};  // nothing when it could not be read
  };
  using Entry = NetworkPortActivationEntry;

  ObjectContext ContextOf(const Entry& entry) const;
  void Collect(const SelectedPort& port);
  std::optional<Value> ReadEarlierValue(const Entry& entry) const;
  bool HasCallbacks() const;
  bool HandNetworkPortValueToHost(const Entry& entry, const Value& value, ErrorCode& code) const;
  void HandBackRefusedNetworkPortActivation(std::span<const Entry> handedOver, Kind refused) const;
  static void LogRefusal(const Entry& entry, ErrorCode code);
  static void LogNotHandedBack(const Entry& entry, Kind refused, ErrorCode code);

  BACnetDBDevice& device_;
  const BACnetStackCallbacks& callbacks_;
  std::vector<Entry> entries_;
};

}  // namespace QVRBACnetStack
