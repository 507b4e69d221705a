#pragma once

#include <memory>
#include <optional>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/ICodable.h"
#include "stack/encoding/IRenderable.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// Clause 6.2.4.
enum class NetworkMessageType : uint8_t {
  whoIsRouterToNetwork = 0x00,
  iAmRouterToNetwork = 0x01,
  iCouldBeRouterToNetwork = 0x02,
  rejectMessageToNetwork = 0x03,
  routerBusyToNetwork = 0x04,
  routerAvailableToNetwork = 0x05,
  initializeRoutingTable = 0x06,
  initializeRoutingTableAck = 0x07,
  establishConnectionToNetwork = 0x08,
  disconnectConnectionToNetwork = 0x09,
  whatIsNetworkNumber = 0x12,
  networkNumberIs = 0x13,
  firstProprietary = 0x80,
  lastProprietary = 0xFF,
};

// The body of a network-layer message (clause 6.4): what follows the type octet. A body may be empty, so 0 from Decode
// or Encode is a failure only with the abort `other` recorded.
class BACnetNetworkLayerProtocolMessage : public ICodable, public IRenderable {
 public:
  enum class FactoryStatus : uint8_t { standard = 0, unknown = 2, proprietary = 3 };

  // An empty message of a type; null for an unknown type, or when memory runs out.
  static std::unique_ptr<BACnetNetworkLayerProtocolMessage> Factory(NetworkMessageType type, FactoryStatus& status);

  virtual void Reset() = 0;
  virtual std::unique_ptr<BACnetNetworkLayerProtocolMessage> Clone() const = 0;
  virtual NetworkMessageType GetMessageType() const = 0;
  // Known only for the messages whose body is free-form.
  virtual std::optional<size_t> GetBodyLength() const { return std::nullopt; }

  bool GetElements(RenderElementList& /*elements*/) const override { return true; }
  bool GetAttributes(RenderAttributes& /*attributes*/) const override { return true; }
};

// Gives a message class its Reset and Clone. The class states `kCloneFailed`, the line for exhausted memory, or null
// for none.
template <class Derived, NetworkMessageType Type, class Base = BACnetNetworkLayerProtocolMessage>
class NetworkMessage : public Base {
 public:
  NetworkMessageType GetMessageType() const override { return Type; }
  void Reset() override { static_cast<Derived&>(*this) = Derived(); }
  std::unique_ptr<BACnetNetworkLayerProtocolMessage> Clone() const override {
    auto clone = TryMake<Derived>(static_cast<const Derived&>(*this));
    if constexpr (Derived::kCloneFailed != nullptr) {
      if (!clone) Log().InClass(typeid(Derived)).Error("%s", Derived::kCloneFailed);
    }
    return clone;
  }
};

}  // namespace QVRBACnetStack
