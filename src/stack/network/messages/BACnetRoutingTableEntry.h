/*
 * Holds one routing table entry by value, with its port info stored inline, and makes it available
 * to the generic object code for coding, cloning, comparing and rendering. An entry gets its
 * contents from the constructor or from Decode; there are no setters.
 */
#pragma once

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/InlineOctets.h"

namespace QVRBACnetStack {

// One port of a router's table (clause 6.4.7): | connected DNET (2) | port ID | port info length | port info |
class BACnetRoutingTableEntry final : public BACnetObjectBase {
 public:
  BACnetRoutingTableEntry() = default;
  BACnetRoutingTableEntry(uint16_t connectedDnet, uint8_t portId, Octets portInfo = {});

  uint16_t GetConnectedDnet() const { return connectedDnet_; }
  // In an update, 0 purges the routes to the network.
  uint8_t GetPortId() const { return portId_; }
  Octets GetPortInfo() const { return portInfo_.Get(); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  Datatype GetDatatype() const override { return Datatype::routingTableEntry; }
  // The exact encoded size, on which Encode relies for its room check: 4 without port info and at
  // most 4 + 255 = 259.
  size_t GetMinimumMemoryCount() const override { return kHeaderLength + portInfo_.size(); }
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override { *this = {}; }
  std::string GetTypeName() const override { return "RoutingTableEntry"; }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  // Two octets of DNET, one of port ID and one of port info length.
  static constexpr size_t kHeaderLength = 4;

  uint16_t connectedDnet_ = 0;
  uint8_t portId_ = 0;
  // The bound is the largest value that the one-octet length field can carry.
  InlineOctets<UINT8_MAX> portInfo_;
};

}  // namespace QVRBACnetStack
