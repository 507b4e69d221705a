#pragma once

#include <atomic>
#include <memory>

#include "stack/datalink/BACnetDataLink.h"
#include "stack/datalink/mstp/BACnetMSTPEngine.h"

namespace QVRBACnetStack {

// The data link of an MS/TP port (clause 9). The host drives the line. In packet mode it exchanges whole frames
// through its receive and send callbacks; once it registers its serial entries, byte mode, through a BACnetMSTPEngine.
class BACnetDataLinkMSTP final : public BACnetDataLink {
 public:
  DataLinkType GetDataLinkType() const override { return DataLinkType::mstp; }
  bool IsReady() const override { return IsByteModeRunning() || BACnetDataLink::IsReady(); }
  void Reset() override;
  void ClaimForNetworkPort(NetworkPortClaim claim) override;
  bool ProcessIncomingPacket(Octets frame, Octets source, Octets destination) override;
  bool ProcessOutgoingPacket(BACnetDBDevice* device, BACnetNetworkParameters& parameters,
                             BACnetPacket& packet) override;
  size_t SendEncodedPacket(Octets frame, Octets connectionString, bool broadcast) override;

  // The MAC given at the claim.
  bool SetMac(Octets mac);
  std::optional<uint8_t> GetMac() const { return mac_; }
  // The MAC_Address of the port, as the host serves it.
  std::optional<uint8_t> ReadMacFromHost() const;

  // Byte mode

  // Null in packet mode. Once made it stays. The serial thread may call this.
  BACnetMSTPEngine* GetEngine() const { return engine_; }
  bool IsByteModeRunning() const { return GetEngine() && GetEngine()->IsRunning(); }
  void UpdateByteModeFunctions(const BACnetStackCallbacks& callbacks);
  // False while the engine has no MAC to start with.
  bool RefreshByteModeConfiguration();
  // Also lets a port that still has no usable MAC say so once more.
  void MarkConfigurationChanged() {
    refreshNeeded_ = true;
    startFailureReported_ = false;
  }
  // True when the count differs from the last.
  bool NoteNetworkPortActivationCount(uint32_t count) { return std::exchange(activationCount_, count) != count; }

  bool CanSendSubordinateReply() const { return IsByteModeRunning() && GetEngine()->IsReplyWindowOpen(); }
  bool QueueSubordinateReply(Octets npdu, uint8_t destination, uint8_t source);
  uint32_t TakeDroppedReplyCount() { return GetEngine() ? GetEngine()->TakeDroppedReplyCount() : 0; }

 private:
  PropertyAddress AddressOf(PropertyId property) const;
  MstpConfiguration ReadSettingsFromHost() const;
  void RestartConfiguration();

  std::optional<uint8_t> mac_;
  std::unique_ptr<BACnetMSTPEngine> ownedEngine_;
  std::atomic<BACnetMSTPEngine*> engine_ = nullptr;
  bool refreshNeeded_ = true;
  bool startFailureReported_ = false;
  uint32_t activationCount_ = 0;
};

}  // namespace QVRBACnetStack
