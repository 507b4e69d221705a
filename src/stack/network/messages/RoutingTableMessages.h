#pragma once

#include <span>
#include <vector>

#include "stack/network/messages/BACnetNetworkLayerProtocolMessage.h"
#include "stack/network/messages/BACnetRoutingTableEntry.h"

namespace QVRBACnetStack {

// Clause 6.4.7: | number of ports | entry | entry | ...  With no entry it asks for the router's table.
class BACnetInitializeRoutingTable
    : public NetworkMessage<BACnetInitializeRoutingTable, NetworkMessageType::initializeRoutingTable> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone BACnetInitializeRoutingTable";
  static constexpr size_t kMaxPorts = 255;

  virtual bool AddPort(const BACnetRoutingTableEntry& port);
  bool SetPorts(std::span<const BACnetRoutingTableEntry> ports);
  const std::vector<BACnetRoutingTableEntry>& GetPorts() const { return ports_; }

  // A failure keeps the earlier entries.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "InitializeRoutingTable"; }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  std::vector<BACnetRoutingTableEntry> ports_;
};

// Clause 6.4.8: the table, in answer to a query, or an empty body, in answer to an update.
class BACnetInitializeRoutingTableAck final
    : public NetworkMessage<BACnetInitializeRoutingTableAck, NetworkMessageType::initializeRoutingTableAck,
                            BACnetInitializeRoutingTable> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone the BACnetInitializeRoutingTableAck";

  bool AddPort(const BACnetRoutingTableEntry& port) override;
  void ClearRoutingTableData();
  bool HasRoutingTableData() const { return hasRoutingTableData_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "InitializeRoutingTableAck"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  bool hasRoutingTableData_ = true;
};

}  // namespace QVRBACnetStack
