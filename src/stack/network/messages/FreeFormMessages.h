#pragma once

#include <vector>

#include "stack/network/messages/BACnetNetworkLayerProtocolMessage.h"

// The network-layer messages that the stack routes without understanding them.
namespace QVRBACnetStack {

// | vendor identifier (2) | data |  The NPDU keeps the real type octet.
class BACnetNetworkLayerVendorProprietaryMessage final
    : public NetworkMessage<BACnetNetworkLayerVendorProprietaryMessage, NetworkMessageType::lastProprietary> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone a BACnetVendorProprietary";
  static constexpr size_t kMaxDataLength = 61322;

  bool SetData(Octets data);
  Octets GetData() const { return data_; }
  uint16_t GetVendorId() const { return vendorId_; }
  std::optional<size_t> GetBodyLength() const override { return sizeof vendorId_ + data_.size(); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "NetworkLayerVendorProprietaryMessage"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  uint16_t vendorId_ = 0;
  std::vector<uint8_t> data_;
};

// A body of any type, kept as it was received.
class BACnetNetworkLayerRawMessage final : public NetworkMessage<BACnetNetworkLayerRawMessage, NetworkMessageType{}> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone a BACnetNetworkLayerRawMessage";
  static constexpr size_t kMaxDataLength = 61324;

  explicit BACnetNetworkLayerRawMessage(NetworkMessageType type = {}, Octets data = {});

  bool SetData(Octets data);
  Octets GetData() const { return data_; }
  NetworkMessageType GetMessageType() const override { return type_; }
  std::optional<size_t> GetBodyLength() const override { return data_.size(); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "NetworkLayerRawMessage"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  NetworkMessageType type_;
  std::vector<uint8_t> data_;
};

}  // namespace QVRBACnetStack
