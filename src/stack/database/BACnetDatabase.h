#pragma once

#include <list>

#include "stack/apdu/BACnetPDU.h"
#include "stack/database/BACnetDBDevice.h"

namespace QVRBACnetStack {

class BACnetStackNetworkKey;
class BACnetStackReceivedSegmentedResponses;
class BACnetStackSentConfirmedRequests;
class BACnetStackSubordinateProxy;
struct ClientTransactions;

// The stack's local devices. An operation that names a device which is not there answers false.
class BACnetDatabase final : public SupportedServices {
 public:
  explicit BACnetDatabase(const BACnetDatabaseSettings& settings = {});
  ~BACnetDatabase();

  // Devices

  // True, and no change, when the device is there already.
  bool AddDevice(uint32_t instance);
  void DeleteDevice(uint32_t instance);
  bool UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance);

  // Null for none.
  BACnetDBDevice* GetDBDevice(uint32_t instance);
  // The first that was added. It serves a data link that no Network Port binds to a device.
  BACnetDBDevice* GetDefaultDevice() { return devices_.empty() ? nullptr : &devices_.front(); }
  // In the order in which they were added.
  std::list<BACnetDBDevice>& GetDevices() { return devices_; }
  const std::list<BACnetDBDevice>& GetDevices() const { return devices_; }
  size_t GetDeviceCount() const { return devices_.size(); }

  // The objects of a device

  bool AddObject(uint32_t deviceInstance, ObjectType type, uint32_t instance);
  bool AddObject(uint32_t deviceInstance, BACnetObjectIdentifier object) {
    return AddObject(deviceInstance, object.GetObjectType(), object.GetInstance());
  }
  bool AddFileObject(uint32_t deviceInstance, uint32_t instance, bool writable, bool configurationFile,
                     FileAccessMethod accessMethod);
  // A refusal leaves no new object behind.
  bool AddNetworkPortObject(uint32_t deviceInstance, uint32_t instance, NetworkType type,
                            const NetworkPortParameters& parameters);
  bool DeleteObject(uint32_t deviceInstance, BACnetObjectIdentifier object);
  bool ObjectExists(uint32_t deviceInstance, BACnetObjectIdentifier object);

  bool SetPropertyEnabled(uint32_t deviceInstance, BACnetObjectIdentifier object, PropertyId property, bool enabled);
  bool SetPropertyByObjectTypeEnabled(uint32_t deviceInstance, ObjectType type, PropertyId property, bool enabled);
  bool SetPropertyByObjectTypeWritable(uint32_t deviceInstance, ObjectType type, PropertyId property, bool writable);
  bool SetServiceEnabled(uint32_t deviceInstance, ServicesSupported service, bool enabled);

  // True when it holds for any device

  bool IsConfirmedServiceSupported(ConfirmedService service) const override;
  bool IsUnconfirmedServiceSupported(UnconfirmedService service) const override;
  bool IsAnyDeviceCommunicationControlActive() const;
  bool IsAnySCNetworkPortOutOfService() const;
  bool IsAnySubordinateProxyEnabled() const;

  // The requests that the devices have sent (_Transactions.cpp)

  ClientTransactions& GetClientTransactions() { return *transactions_; }
  BACnetStackSentConfirmedRequests& GetSentConfirmedRequests();
  BACnetStackReceivedSegmentedResponses& GetReceivedSegmentedResponses();
  BACnetStackSubordinateProxy& GetSubordinateProxy() { return *subordinateProxy_; }
  // One that no outstanding request to the recipient has, by whichever way that went.
  std::optional<uint8_t> GetInvokeId(const BACnetStackNetworkKey& recipient);

  void Loop(const TickArguments& arguments);

 private:
  BACnetDatabaseSettings settings_;
  std::list<BACnetDBDevice> devices_;
  std::unique_ptr<ClientTransactions> transactions_;
  std::unique_ptr<BACnetStackSubordinateProxy> subordinateProxy_;
};

}  // namespace QVRBACnetStack
