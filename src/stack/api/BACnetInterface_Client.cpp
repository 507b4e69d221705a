// The requests that a local device sends as a client.

#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/api/BACnetInterface.h"
#include "stack/application/client/ConfirmedRequestSender.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/datalink/sc/BACnetSCPacket.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/text/HexText.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/DABTable.h"
#include "stack/services/device/BACnetReinitializeDeviceRequest.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/services/files/BACnetAtomicReadFileRequest.h"
#include "stack/services/files/BACnetAtomicWriteFileRequest.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {
namespace {

using Request = std::unique_ptr<BACnetConfirmedServiceRequest>;

// From "URI;001122334455". Nothing for the broadcast VMAC, which names no peer.
std::optional<BACnetSCVmac> GetScVmacFromConnectionString(Octets connectionString, DataLinkType type) {
  const std::string_view text = AsText(connectionString);
  const size_t separator = text.find(';');
  if (type != DataLinkType::sc || separator == std::string_view::npos) return std::nullopt;
  BACnetSCVmac vmac{};
  if (HexToOctets(text.substr(separator + 1), vmac) != vmac.size() || std::ranges::equal(vmac, kBroadcastVmac)) {
    return std::nullopt;
  }
  return vmac;
}

bool AddressPeer(const PeerFields& peer, DataLinkType type, bool broadcast, BACnetNetworkParameters& parameters,
                 const LogSite& site = {}) {
  // Only a broadcast may leave without a peer's address.
  const bool addressed =
      peer.connectionString.empty() && broadcast
          ? parameters.SetClientBroadcast(type, peer.network, peer.address, site)
          : parameters.SetClientNetworkParameters(peer.connectionString, type, broadcast, peer.network, peer.address);
  if (!addressed) return site.Error("Failed to set the network parameters");
  if (const auto vmac = GetScVmacFromConnectionString(peer.connectionString, type)) {
    parameters.SetOriginatingVirtualAddress(*vmac);
  }
  return true;
}

bool HasProperties(const PropertyArrays& properties, const LogSite& site = {}) {
  return properties.count != 0 || site.Error("No properties added to the list");
}

bool CheckFileAccess(FileAccess access, const LogSite& site = {}) {
  if (access == FileAccess::stream || access == FileAccess::record) return true;
  return site.Error("invalid fileAccessMethod, must be 0 = streamAccess or 1 = recordAccess (request/wire convention)");
}

bool InsertRecords(Octets records, BACnetAtomicWriteFileRequest& request) {
  OctetReader reader(records);
  while (reader.Has(sizeof(uint16_t))) {
    const uint16_t length = reader.ReadUInt16();
    if (!reader.Has(length) || !request.InsertFileRecordAccessData(reader.Read(length))) return false;
  }
  return reader.IsAtEnd();
}

BACnetWhoIsRequest MakeWhoIs(uint32_t lowLimit, uint32_t highLimit) {
  if (lowLimit != 0 || highLimit != BACnetObjectIdentifier::kNoInstance) return {lowLimit, highLimit};
  BACnetWhoIsRequest everyDevice;
  everyDevice.MarkValid();
  return everyDevice;
}

}  // namespace

// The way out

bool BACnetInterface::HasSendPath(const LogSite& site) const {
  if (callbacks_.CallbackSendMessageForPort || dataLinkLayer_->HasMstpByteModePort()) return true;
  return site.Error("CallbackSendMessageForPort does not exist");
}

bool BACnetInterface::CanSendTo(const PeerFields& peer, const LogSite& site) const {
  return HasSendPath(site) && (!peer.connectionString.empty() || site.Error("ConnectionString does not exist"));
}

const BACnetDataLink* BACnetInterface::ResolveDataLink(uint32_t networkPortInstance, const LogSite& site) {
  if (const BACnetDataLink* link = dataLinkLayer_->ResolveOutgoingDataLink(networkPortInstance)) return link;
  return site.Error("Failed to resolve a data link for networkPortInstance=[%u]", networkPortInstance);
}

std::unique_ptr<BACnetPacket> BACnetInterface::PreparePacket(DataLinkType type, bool broadcast) {
  std::unique_ptr<BACnetPacket> packet = BACnetPacket::CreateForDataLinkType(type);
  if (!packet) return Log().Error("Out of memory when creating the packet");

  if (type == DataLinkType::ipv4) {
    BACnetBVLL& bvll = packet->AsIPPacket()->GetBVLL();
    broadcast ? bvll.SetOriginalBroadcastNPDU() : bvll.SetOriginalUnicastNPDU();
  } else if (type == DataLinkType::sc) {
    BACnetSCBVLL* message = static_cast<BACnetSCPacket&>(*packet).GetOrCreateBVLL();
    if (!message) return Log().Error("Out of memory when creating the encapsulatedNPDU");
    if (broadcast) message->SetDestinationVirtualAddress(kBroadcastVmac);
  }
  return packet;
}

// Confirmed requests

SentRequest BACnetInterface::SendConfirmedRequestWithNetworkControl(Request request, const PeerFields& peer,
                                                                    const NetworkControl& control,
                                                                    const RequestOptions& options) {
  if (!request) return Log().Error("confirmed request does not exist");
  if (!CanSendTo(peer)) return std::nullopt;

  DataLinkType type = DataLinkType::ipv4;  // in whose frames co-hosted devices talk
  if (peer.networkPortInstance != BACNET_NETWORK_PORT_DEFAULT ||
      !BACnetNetworkParameters::IsInternalPeerAddress(peer.connectionString)) {
    const BACnetDataLink* link = ResolveDataLink(peer.networkPortInstance);
    if (!link) return std::nullopt;
    type = link->GetDataLinkType();
  }

  BACnetNetworkParameters parameters;
  if (!AddressPeer(peer, type, /*broadcast=*/false, parameters)) return std::nullopt;
  if (!parameters.SetNpduPriority(control.priority)) {
    return Log().Error("Invalid network priority=[%u]; must be 0..3", static_cast<unsigned>(control.priority));
  }
  if (control.hopCount) parameters.SetHopCount(*control.hopCount);

  BACnetDBDevice* device = options.device ? options.device : database_->GetDefaultDevice();
  if (!device) {
    return Log().Error(
        "A device was not added to the QVR BACnet Stack and one device must exist to send messages as a BACnet Client."
        "  Call the BACnetStack_AddDevice function to add a device to the stack.");
  }
  return ConfirmedRequestSender(*this, *device, peer, parameters)
      .Send(std::move(request), options.destinationMaxSegments);
}

SentRequest BACnetInterface::SendConfirmedRequest(Request request, const PeerFields& peer,
                                                  const RequestOptions& options) {
  return SendConfirmedRequestWithNetworkControl(std::move(request), peer, {}, options);
}

bool BACnetInterface::TrackSentConfirmedRequest(const SentConfirmedRequestKey& request, uint32_t ownerId,
                                                bool datatypeRefusalsSucceed) {
  return database_->GetSentConfirmedRequests().TrackRequest(request, ownerId, datatypeRefusalsSucceed);
}

// A null request has had its log line.
SentRequest BACnetInterface::SendBuiltRequest(Request request, const PeerFields& peer, const RequestOptions& options,
                                              const LogSite& site) {
  if (!request) return std::nullopt;
  SentRequest sent = SendConfirmedRequest(std::move(request), peer, options);
  if (!sent) site.Error("Failed to sent the confirmed request");
  return sent;
}

SentRequest BACnetInterface::SendReadProperty(ConfirmedService service, const PeerFields& peer,
                                              const PropertyArrays& properties) {
  if (!CanSendTo(peer) || !HasProperties(properties)) return std::nullopt;
  switch (service) {
    case ConfirmedService::readProperty:
      return SendBuiltRequest(CreateReadProperty(properties), peer);
    case ConfirmedService::readPropertyMultiple:
      return SendBuiltRequest(CreateReadPropertyMultiple(properties), peer);
    default:
      return Log().Error(
          "Unsupported serviceType for SendReadProperty. Expected ReadProperty (12) or ReadPropertyMultiple (14)");
  }
}

SentRequest BACnetInterface::SendWriteProperty(ConfirmedService service, const PeerFields& peer,
                                               const PropertyArrays& properties, const RequestOptions& options) {
  if (!CanSendTo(peer) || !HasProperties(properties)) return std::nullopt;
  switch (service) {
    case ConfirmedService::writeProperty:
      return SendBuiltRequest(CreateWriteProperty(properties), peer, options);
    case ConfirmedService::writePropertyMultiple:
      return SendBuiltRequest(CreateWritePropertyMultiple(properties), peer, options);
    default:
      return Log().Error(
          "Unsupported serviceType for SendWriteProperty. Expected WriteProperty (15) or WritePropertyMultiple (16)");
  }
}

SentRequest BACnetInterface::SendAtomicReadFile(const PeerFields& peer, uint32_t file, FileAccess access, int32_t start,
                                                uint32_t count) {
  if (!CanSendTo(peer) || !CheckFileAccess(access)) return std::nullopt;
  auto request = TryMake<BACnetAtomicReadFileRequest>(file, access, start, count);
  if (!request || !request->IsValid()) return Log().Error("failed to create the atomicReadFile");
  return SendBuiltRequest(std::move(request), peer);
}

SentRequest BACnetInterface::SendAtomicWriteFile(const PeerFields& peer, uint32_t file, FileAccess access,
                                                 int32_t start, Octets data) {
  if (!CanSendTo(peer) || !CheckFileAccess(access)) return std::nullopt;
  auto request = access == FileAccess::stream ? TryMake<BACnetAtomicWriteFileRequest>(file, start, data)
                                              : TryMake<BACnetAtomicWriteFileRequest>(file, start);
  if (!request || !request->IsValid()) return Log().Error("failed to create the atomicWriteFile");
  if (access == FileAccess::record && !InsertRecords(data, *request)) {
    return Log().Error(
        "SendAtomicWriteFile: malformed record-access fileData buffer (expected [2-byte length][data]* with no "
        "trailing bytes)");
  }
  return SendBuiltRequest(std::move(request), peer);
}

SentRequest BACnetInterface::SendReinitializeDevice(const PeerFields& peer, ReinitializedStateOfDevice state,
                                                    HostText password) {
  if (!CanSendTo(peer)) return std::nullopt;
  const auto text = password.text.empty() ? std::nullopt : std::optional(password.text);
  auto request = TryMake<BACnetReinitializeDeviceRequest>(state, text, password.characterSet);
  if (!request) return Log().Error("failed to create the reinitializeDeviceRequest");
  if (!request->IsValid()) {
    return Log().Error(
        "invalid reinitializeDeviceRequest: the reinitialized state, the password (1 to 20 characters) or its encoding "
        "was refused");
  }
  return SendBuiltRequest(std::move(request), peer);
}

// Who-Is

bool BACnetInterface::SendWhoIsWithLimits(uint32_t lowLimit, uint32_t highLimit, const PeerFields& peer,
                                          bool broadcast) {
  if (!HasSendPath()) return false;
  const BACnetDataLink* link = ResolveDataLink(peer.networkPortInstance);
  if (!link) return false;
  const DataLinkType type = link->GetDataLinkType();
  if (peer.connectionString.empty() && !(broadcast && type == DataLinkType::ipv4)) {
    return Log().Error("ConnectionString does not exist");
  }

  BACnetNetworkParameters parameters;
  if (!AddressPeer(peer, type, broadcast, parameters)) return false;
  const std::unique_ptr<BACnetPacket> packet = PreparePacket(type, broadcast);
  if (!packet) return Log().Error("Failed to create the outgoing packet");
  auto pdu = TryMake<BACnetUnconfirmedRequestPDU>();
  if (!pdu) return Log().Error("Not enough memory to create pdu");
  if (!pdu->SetService(MakeWhoIs(lowLimit, highLimit))) return Log().Error("Failed to set the Who-Is request");
  packet->InsertAPDUAndTakeOwnership(std::move(pdu));
  return dataLinkLayer_->ProcessOutgoingPacket(database_->GetDefaultDevice(), parameters, type, *packet,
                                               peer.networkPortInstance);
}

// Asks again for the devices that this one refers to. A device on one of our virtual networks needs no address for the
// others that we host there; any other device asks for them too.
bool BACnetInterface::ProbeAddressBindings(BACnetDBDevice& device, int64_t now) {
  DABTable& bindings = device.GetAddressBindings();
  if (!bindings.NoteTime(now)) return false;

  const bool isVirtual = networkLayer_->IsVirtualDevice(device.GetDeviceInstance());
  const auto isCoHosted = [this, isVirtual](uint32_t instance) {
    return isVirtual && networkLayer_->IsVirtualDevice(instance);
  };
  for (const PlannedWhoIs& whoIs : bindings.BuildWhoIsPlan(now, isCoHosted)) {
    if (!whoIs.CanBeSent()) continue;
    const DeviceRoute& route = whoIs.route;
    SendWhoIsWithLimits(whoIs.lowLimit, whoIs.highLimit,
                        {route.connectionString.Get(), route.networkPortInstance, route.network, route.mac.Get()},
                        whoIs.broadcast);
  }
  bindings.MarkProbed(now, isCoHosted);
  return true;
}

}  // namespace QVRBACnetStack
