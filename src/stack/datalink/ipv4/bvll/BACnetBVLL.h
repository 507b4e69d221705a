#pragma once

#include <optional>

#include "stack/datalink/ipv4/bvll/ControlMessages.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetBVLLBDTEntry;
class BACnetBVLLFDTEntry;

// Holds one BVLL message of whatever function, as a value. Asking an empty holder for anything is logged and fails.
class BACnetBVLL final : public ICodable, public IRenderable {
 public:
  BACnetBVLL() = default;
  BACnetBVLL(const BACnetBVLL& other) { *this = other; }
  // Ends empty when memory runs out.
  BACnetBVLL& operator=(const BACnetBVLL& other);

  bool IsValid() const { return message_ && valid_; }
  void Reset();

  BvllFunction GetFunction() const;
  // The BVLC length.
  uint16_t GetLength() const;
  void SetLength(uint16_t length);

  // The NPDU. Its length goes by the BVLC length, whatever octets are held.

  bool HasNPDU() const;
  Octets GetNPDU() const;
  bool SetNPDU(Octets npdu);
  size_t GetNPDULength() const;
  void SetNPDULength(size_t length);

  // The field of one function; nothing for any other.

  std::optional<BvlcResultCode> GetResultCode() const;
  // The Time-to-Live.
  std::optional<uint16_t> GetRegisterForeignDevice() const;
  // The originating device.
  std::optional<BIpAddress> GetForwardedNPDU() const;
  std::optional<BIpAddress> GetDeleteForeignDeviceTableEntry() const;

  // Building. Each replaces the message, and answers whether the new one is valid.

  bool SetResultCode(BvlcResultCode code);
  // Changes nothing for a function that has no NAK.
  bool SetNakResultCodeByFunction(BvllFunction function);
  // Its line is that of the registration that sends the message.
  bool SetRegisterForeignDevice(uint16_t timeToLive, const LogSite& site = {});
  bool SetOriginalUnicastNPDU(size_t npduLength = 0);
  bool SetOriginalBroadcastNPDU(size_t npduLength = 0);
  bool SetDistributeBroadcastToNetwork(size_t npduLength = 0);
  bool SetForwardedNPDU(Octets originatingAddress, size_t npduLength = 0);
  bool SetReadBroadcastDistributionTableAck(std::span<const BACnetBVLLBDTEntry> entries);
  bool SetReadForeignDeviceTableAck(std::span<const BACnetBVLLFDTEntry> entries);

  // A message with an NPDU answers where that begins.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  // All that goes before an NPDU which the caller encodes, and the size of that.
  // These two serve the packet's Encode, and so their lines report under the caller's name.
  size_t EncodeHeaderOfNPDU(MutableOctets output, size_t npduLength, BACnetStackErrorContainer& error,
                            const LogSite& site = {}) const;
  size_t GetNPDUOffset(const LogSite& site = {}) const;

  std::string GetTypeName() const override { return "BVLL"; }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  // A new message, not yet valid.
  bool SetFunction(BvllFunction function);
  // Its lines are those of the setter that asks for the message.
  bool SetNpduMessage(BvllFunction function, size_t npduLength, const LogSite& site = {});
  bool HasMessage(const LogSite& site = {}) const;
  bool CanEncode(MutableOctets output, BACnetStackErrorContainer& error, const LogSite& site = {}) const;
  // The message, if it is of this class.
  template <class Message>
  Message* As(const LogSite& site = {}) const {
    return HasMessage(site) ? dynamic_cast<Message*>(message_.get()) : nullptr;
  }

  std::unique_ptr<BACnetBVLLBase> message_;
  bool valid_ = false;
};

}  // namespace QVRBACnetStack
