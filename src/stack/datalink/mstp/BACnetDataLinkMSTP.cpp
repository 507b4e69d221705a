#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"

#include "stack/datalink/mstp/BACnetMSTPPacket.h"
#include "stack/host/BACnetStackCallbacks.h"

namespace QVRBACnetStack {
namespace {

template <class Value>
std::optional<Value> ReadFromHost(const BACnetStackCallbacks::GetProperty<Value>& get, const PropertyAddress& address,
                                  Value value = {}) {
  ErrorCode error = ErrorCode::success;
  if (!get || !get(address, value, error)) return std::nullopt;
  return value;
}

}  // namespace

void BACnetDataLinkMSTP::Reset() {
  BACnetDataLink::Reset();
  mac_.reset();
  if (BACnetMSTPEngine* engine = GetEngine()) engine->SetHostFunctions({});
  RestartConfiguration();
}

void BACnetDataLinkMSTP::ClaimForNetworkPort(NetworkPortClaim claim) {
  BACnetDataLink::ClaimForNetworkPort(claim);
  RestartConfiguration();
}

void BACnetDataLinkMSTP::RestartConfiguration() {
  MarkConfigurationChanged();
  if (BACnetMSTPEngine* engine = GetEngine()) engine->RequestReset();
}

bool BACnetDataLinkMSTP::SetMac(Octets mac) {
  if (mac.size() != kMstpMacLength) return false;
  mac_ = mac.front();
  return true;
}

// Frames

bool BACnetDataLinkMSTP::ProcessIncomingPacket(Octets frame, Octets source, Octets destination) {
  if (frame.empty()) return Log().Error("Buffer is NULL or empty");
  if (source.empty()) return Log().Error("SourceConnectionString is NULL or empty");
  if (destination.empty()) return Log().Error("DestinationConnectionString is NULL or empty");
  if (source.size() != kMstpMacLength) return Log().Error("Invalid sourceConnectionStringLength for BACnetMSTP");
  if (destination.size() != kMstpMacLength)
    return Log().Error("Invalid destinationConnectionStringLength for BACnetMSTP");
  if (source.front() == kMstpBroadcastMac) {
    return Log().Error(
        "source MAC 0xFF is the MS/TP broadcast address and is never legal as a station's own source address - "
        "discarding");
  }

  BACnetNetworkParameters parameters;
  parameters.SetConnectionString(source);
  parameters.SetDataLinkType(DataLinkType::mstp);
  parameters.SetBroadcast(destination.front() == kMstpBroadcastMac);
  StampNetworkParameters(parameters);
  BACnetMSTPPacket incoming;
  BACnetMSTPPacket outgoing;
  return ProcessReceivedNpdu(frame, incoming, parameters, outgoing);
}

bool BACnetDataLinkMSTP::ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                                               BACnetPacket& packet) {
  if (!BACnetDataLink::ProcessOutgoingPacket(device, parameters, packet)) {
    return Log().Error("Failed to do standard processing for the outgoingPacket");
  }
  if (WasDeliveredInternally()) return true;
  if (!SendOutgoingPacket(parameters, device, packet, /*broadcast=*/parameters.GetConnectionString().empty())) {
    return Log().Error("Failed to send the outgoing BACnet MS/TP packet");
  }
  return true;
}

size_t BACnetDataLinkMSTP::SendEncodedPacket(Octets frame, Octets connectionString, bool broadcast) {
  if (!IsByteModeRunning()) return BACnetDataLink::SendEncodedPacket(frame, connectionString, broadcast);
  if (!broadcast && connectionString.size() != kMstpMacLength) {
    return Log().Error("Not sending: an MS/TP unicast needs a one-octet destination, connectionStringLength=[%zu]",
                       connectionString.size());
  }
  return GetEngine()->QueueFrame(frame, broadcast ? kMstpBroadcastMac : connectionString.front()) ? frame.size() : 0;
}

bool BACnetDataLinkMSTP::QueueSubordinateReply(Octets npdu, uint8_t destination, uint8_t source) {
  return IsByteModeRunning() && GetEngine()->QueueReply(npdu, destination, source);
}

// Byte mode

void BACnetDataLinkMSTP::UpdateByteModeFunctions(const BACnetStackCallbacks& callbacks) {
  BACnetMSTPEngine::SerialEntries entries = callbacks.mstpSerialEntries;
  const bool wanted = IsClaimed() && BACnetMSTPEngine::CanRunOn(entries);
  if (!ownedEngine_) {
    if (!wanted) return;
    ownedEngine_ = TryMake<BACnetMSTPEngine>();
    if (!ownedEngine_) {
      Log().Error("Out of memory creating the MS/TP engine; the port stays in packet mode");
      return;
    }
    MarkConfigurationChanged();
  }
  if (!wanted) entries.front() = nullptr;
  ownedEngine_->SetNetworkPortInstance(GetNetworkPortInstance());
  ownedEngine_->SetHostFunctions(entries);
  engine_ = ownedEngine_.get();
}

bool BACnetDataLinkMSTP::RefreshByteModeConfiguration() {
  if (!IsByteModeRunning()) return false;
  if (!refreshNeeded_ && GetEngine()->IsConfigured()) return true;

  std::optional<uint8_t> mac = ReadMacFromHost();
  if (!mac) mac = mac_;
  if (!mac || *mac > kMstpMaxManagerMac) {
    if (std::exchange(startFailureReported_, true)) return false;
    return Log().Error(
        "The MS/TP engine cannot start: the port's MAC_Address is not available (0 to 127, one octet) through "
        "CallbackGetPropertyOctetString");
  }
  MstpConfiguration configuration = ReadSettingsFromHost();
  configuration.mac = *mac;
  GetEngine()->ApplyConfiguration(configuration);
  refreshNeeded_ = startFailureReported_ = false;
  return true;
}

PropertyAddress BACnetDataLinkMSTP::AddressOf(PropertyId property) const {
  return {claim_->deviceInstance, {ObjectType::networkPort, claim_->networkPortInstance}, property};
}

std::optional<uint8_t> BACnetDataLinkMSTP::ReadMacFromHost() const {
  if (!claim_ || !callbacks_) return std::nullopt;
  std::array<uint8_t, 8> room{};
  const auto mac =
      ReadFromHost(callbacks_->CallbackGetPropertyOctetString, AddressOf(PropertyId::macAddress), LentBuffer{room});
  if (!mac || mac->length != kMstpMacLength) return std::nullopt;
  return room.front();
}

// What the host does not serve, or serves out of range, keeps its default.
MstpConfiguration BACnetDataLinkMSTP::ReadSettingsFromHost() const {
  constexpr float kFirstUnfitBaudRate = 4294967040.0f;
  MstpConfiguration settings;
  if (!claim_ || !callbacks_) return settings;
  if (const auto highest = ReadFromHost(callbacks_->CallbackGetPropertyUInt, AddressOf(PropertyId::maxManager))) {
    settings.maxManager = std::min<uint32_t>(*highest, kMstpMaxManagerMac);
  }
  if (const auto frames = ReadFromHost(callbacks_->CallbackGetPropertyUInt, AddressOf(PropertyId::maxInfoFrames))) {
    settings.maxInfoFrames = std::clamp<uint32_t>(*frames, 1, UINT8_MAX);
  }
  const auto speed = ReadFromHost(callbacks_->CallbackGetPropertyReal, AddressOf(PropertyId::linkSpeed));
  if (speed && *speed >= 1.0f && *speed < kFirstUnfitBaudRate) settings.baudRate = static_cast<uint32_t>(*speed);
  return settings;
}

}  // namespace QVRBACnetStack
