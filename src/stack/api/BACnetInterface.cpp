#include "stack/api/BACnetInterface.h"

#include "stack/application/client/BACnetStackRemoteFileProcedures.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/Channels.h"
#include "stack/database/InstanceCheck.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {
BACnetInterface::BACnetInterface()
    : networkLayer_(std::make_unique<BACnetNetworkLayer>()),
      dataLinkLayer_(std::make_unique<BACnetDataLinkLayer>()),
      database_(std::make_unique<BACnetDatabase>()),
      remoteFileProcedures_(std::make_unique<BACnetStackRemoteFileProcedures>()) {
  networkLayer_->InitializeServices(callbacks_, *database_);
  dataLinkLayer_->InitializeServices(callbacks_, *database_, *networkLayer_);
  InstallTransactionHooks();
  database_->GetClientTransactions().procedures.push_back(remoteFileProcedures_.get());
}

BACnetInterface::~BACnetInterface() = default;

void BACnetInterface::InstallTransactionHooks() {
  BACnetStackSentConfirmedRequests::Hooks hooks;
  hooks.canTransmit = [this] { return dataLinkLayer_->HasMstpByteModePort(); };
  hooks.transmit = [this](Octets frame, Octets connection, uint32_t networkPort, bool broadcast) {
    if (const auto sent = dataLinkLayer_->SendEncodedToIpv6(frame, connection, broadcast)) return sent;
    return dataLinkLayer_->SendEncodedToMstpPort(frame, connection, networkPort, broadcast);
  };
  hooks.deliverInternally = [this](Octets frame) { return networkLayer_->EnqueueInternalDelivery(frame); };
  hooks.mayInitiate = [this](uint32_t deviceInstance) {
    const BACnetDBDevice* device = database_->GetDBDevice(deviceInstance);
    return !device || (!device->IsUnconfigured() && !device->IsDeviceCommunicationInitiationDisabled());
  };
  hooks.reroute = [this](Octets connection, const auto& reroute, Octets frame, MutableOctets output) {
    size_t length = 0;
    for (size_t index = 0; length == 0 && index < dataLinkLayer_->GetSCDataLinkCount(); ++index) {
      length = dataLinkLayer_->GetSCDataLink(index)->RerouteRetryThroughHub(
          AsText(connection), AsText(reroute.connection.Get()), reroute.vmac.Get(), frame, output);
    }
    return length;
  };
  hooks.completed = [this](uint32_t writeId, Reliability result) {
    FinishChannelRemoteWrite(*database_, writeId, result);
  };
  database_->GetSentConfirmedRequests().SetHooks(std::move(hooks));
}

bool BACnetInterface::AddDevice(uint32_t deviceInstance) {
  if (!CheckInstance(deviceInstance)) return false;
  if (database_->GetDeviceCount() != 0) {
    return Log().Error(
        "device already exists. If attempting to add a virtual device, use AddDeviceToVirtualNetwork instead");
  }
  if (!database_->AddDevice(deviceInstance)) return false;
  BACnetDataLinkSC& link = dataLinkLayer_->GetFirstSCDataLink();
  if (link.IsUuidSet() && !link.SyncBACnetSCUuidToDevice(deviceInstance)) {
    database_->DeleteDevice(deviceInstance);
    return Log().Error("failed to sync the BACnet/SC deviceUuid to the Device object");
  }
  database_->GetDefaultDevice()->SetInterface(*this);
  return true;
}

bool BACnetInterface::IsServiceExecutionCompiled(ServicesSupported service) {
  using enum ServicesSupported;
  constexpr ServicesSupported kNeverExecuted[] = {getAlarmSummary,
                                                  getEnrollmentSummary,
                                                  readPropertyConditional,
                                                  vtOpen,
                                                  vtClose,
                                                  vtData,
                                                  authenticate,
                                                  requestKey,
                                                  auditLogQuery,
                                                  confirmedAuditNotification,
                                                  unconfirmedAuditNotification,
                                                  authRequest};
  return std::ranges::find(kNeverExecuted, service) == std::end(kNeverExecuted);
}

bool BACnetInterface::SetServiceEnabled(uint32_t deviceInstance, ServicesSupported service, bool enabled) {
  const auto bit = static_cast<uint32_t>(service);
  if (bit >= kServicesSupportedBitCount) {
    return Log().Error("attempted to enable a service that does not exist, service=[%u]", bit);
  }
  if (enabled && !IsServiceExecutionCompiled(service)) {
    return Log().Error(
        "service=[%u] is not executed by this build of the QVR BACnet Stack (its processor is not compiled, or the "
        "stack does not implement it), so it cannot be enabled. Re-compile with the STACK_OPTION_* that enables its "
        "processor (see IsServiceExecutionCompiled)",
        bit);
  }
  return database_->SetServiceEnabled(deviceInstance, service, enabled);
}

bool BACnetInterface::AddObject(uint32_t deviceInstance, BACnetObjectIdentifier object) {
  return CheckInstance(object.GetInstance()) && database_->AddObject(deviceInstance, object);
}

bool BACnetInterface::AddFileObject(uint32_t deviceInstance, uint32_t instance, bool writable, bool configurationFile,
                                    uint8_t accessMethod) {
  if (accessMethod > 1) {
    return Log().Error("invalid fileAccessMethod=[%u], must be 0 = recordAccess or 1 = streamAccess", accessMethod);
  }
  return database_->AddFileObject(deviceInstance, instance, writable, configurationFile,
                                  FileAccessMethod{accessMethod});
}

bool BACnetInterface::SetPropertyEnabled(uint32_t deviceInstance, BACnetObjectIdentifier object, PropertyId property,
                                         bool enabled) {
  return database_->SetPropertyEnabled(deviceInstance, object, property, enabled);
}

bool BACnetInterface::UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  const bool isVirtual = networkLayer_->IsVirtualDevice(oldInstance);
  if (isVirtual && networkLayer_->IsVirtualDevice(newInstance)) {
    return Log().Error("Cannot update device instance [%u] to [%u]: [%u] is still mapped on a virtual network",
                       oldInstance, newInstance, newInstance);
  }
  if (!database_->UpdateDeviceInstance(oldInstance, newInstance)) return false;
  return !isVirtual || networkLayer_->UpdateVirtualDeviceInstance(oldInstance, newInstance);
}

void BACnetInterface::UpdateDataLinkDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  dataLinkLayer_->RenumberDevice(oldInstance, newInstance);
  database_->GetSentConfirmedRequests().RenumberDevice(oldInstance, newInstance);
}

}  // namespace QVRBACnetStack
