#pragma once

#include <utility>

#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/addressing/Subordinate.h"

namespace QVRBACnetStack {

class BACnetStackDeviceAddressProxyTable;

// An MS/TP port, which may answer Who-Is for the subordinate nodes on its network: they never hold the token, and so
// cannot answer themselves. It keeps what the subordinate proxy finds out, and mirrors it in the device's proxy table.
class BACnetStackNetworkPortMSTP final : public BACnetStackNetworkPortBase {
 public:
  using Bindings = std::vector<BACnetAddressBinding>;
  // Of either list.
  static constexpr unsigned kMaxBindings = 32;

  // An I-Am that came from the MAC of a bound subordinate.
  struct HeardIAm {
    Subordinate bound;
    BACnetIAmRequest iAm;
  };

  explicit BACnetStackNetworkPortMSTP(const NetworkPortParameters& parameters)
      : BACnetStackNetworkPortBase(NetworkType::mstp, parameters) {}

  static bool IsSubordinateProxyProperty(PropertyId property) {
    return property >= PropertyId::autoSubordinateDiscovery && property <= PropertyId::subordinateProxyEnable;
  }
  PropertyResult GetNetworkPortProperty(const PropertyRead& read) const override;
  PropertyResult SetNetworkPortProperty(const PropertyWrite& write) override;
  PropertyResult RemoveListElements(const ObjectContext& context, const PropertyWrite& elements) override;
  void OnDeleted(BACnetDBDevice&, BACnetObjectIdentifier) override { DetachAddressProxyTable(); }

  void AttachAddressProxyTable(BACnetStackDeviceAddressProxyTable& table) { proxyTable_ = &table; }
  void DetachAddressProxyTable();

  // Settings

  // Whether the port's data link can act as a subordinate proxy.
  bool IsSubordinateProxyCapable() const { return proxyCapable_; }
  void SetProxyCapable(bool capable) { proxyCapable_ = capable; }
  bool IsSubordinateProxyEnabled() const { return proxyEnabled_; }
  // Stays off on a port that is not capable. Switching it off forgets every subordinate.
  void SetSubordinateProxyEnable(bool enable);
  bool GetAutoSubordinateDiscovery() const { return autoDiscovery_; }
  void SetAutoSubordinateDiscovery(bool enable) { autoDiscovery_ = enable; }

  void RequestDiscoveryRestart() { discoveryRestartRequested_ = true; }
  bool TakeDiscoveryRestartRequest() { return std::exchange(discoveryRestartRequested_, false); }

  // Manual_Subordinate_Address_Binding: the subordinates that an operator has named

  // It names one station on this port's network.
  bool IsValidSubordinateBinding(const BACnetAddressBinding& binding) const;
  // One that is listed already may stay, even if the port's network number has changed since.
  bool IsAcceptableManualBinding(const BACnetAddressBinding& binding) const;
  const Bindings& GetManualSubordinateAddressBindings() const { return manualBindings_; }
  bool IsManualSubordinateAddressBinding(Subordinate subordinate) const;

  // Subordinate_Address_Binding: those that answer

  const Bindings& GetSubordinateAddressBindings() const { return bindings_; }
  bool HasSubordinateAddressBinding(Subordinate subordinate) const;
  bool AddSubordinateAddressBinding(const BACnetAddressBinding& binding);
  // In a full list it takes the place of the oldest discovered one.
  bool AddManualSubordinateAddressBinding(const BACnetAddressBinding& binding);
  void RemoveSubordinateAddressBinding(Subordinate subordinate);
  // The same for one that answers Who-Is itself, and which the proxy table may keep.
  void ForgetSubordinate(Subordinate subordinate, int64_t now);
  void ClearSubordinateBindings();

  // Their I-Ams

  // Ignores one of a device that is not bound to that MAC.
  void CacheSubordinateIAm(uint8_t mac, const BACnetIAmRequest& iAm, int64_t now);
  // Null for none. A stale one still serves until it is read again.
  const BACnetIAmRequest* GetSubordinateIAm(Subordinate subordinate) const;
  bool IsCachedIAmFresh(Subordinate subordinate) const;
  void MarkCachedIAmsStale();
  void AnnounceCachedIAms(int64_t now);
  // Has the proxy table learn a device that is no subordinate.
  void ForwardSubordinateIAm(uint8_t mac, const BACnetIAmRequest& iAm, int64_t now);
  void StoreHeardIAm(Subordinate bound, const BACnetIAmRequest& iAm);
  std::optional<HeardIAm> TakeHeardIAm() { return std::exchange(heardIAm_, {}); }

 private:
  struct CachedIAm {
    Subordinate subordinate;
    BACnetIAmRequest iAm;
    bool stale = false;
  };

  PropertyResult WriteManualBindings(const PropertyWrite& write);
  PropertyResult RemoveManualBindings(const PropertyWrite& elements);
  const CachedIAm* FindCachedIAm(Subordinate subordinate) const;
  void RemoveCachedIAm(Subordinate subordinate);

  bool proxyCapable_ = false;
  bool proxyEnabled_ = false;
  bool autoDiscovery_ = false;
  bool discoveryRestartRequested_ = false;
  Bindings manualBindings_;
  Bindings bindings_;  // oldest first
  std::vector<CachedIAm> cachedIAms_;
  std::optional<HeardIAm> heardIAm_;
  BACnetStackDeviceAddressProxyTable* proxyTable_ = nullptr;
};

}  // namespace QVRBACnetStack
