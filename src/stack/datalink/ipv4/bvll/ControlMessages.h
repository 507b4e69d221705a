// The BVLL messages of a fixed size.

#pragma once

#include <optional>

#include "stack/datalink/ipv4/BIpAddress.h"
#include "stack/datalink/ipv4/bvll/BACnetBVLLBase.h"

namespace QVRBACnetStack {

// Annex J.2.1.1.
enum class BvlcResultCode : uint16_t {
  success = 0x0000,
  writeBroadcastDistributionTableNak = 0x0010,
  readBroadcastDistributionTableNak = 0x0020,
  registerForeignDeviceNak = 0x0030,
  readForeignDeviceTableNak = 0x0040,
  deleteForeignDeviceTableEntryNak = 0x0050,
  distributeBroadcastToNetworkNak = 0x0060,
};

const char* GetResultCodeName(BvlcResultCode code);
// The code that refuses a request to a BBMD; nothing for a function that is no such request.
std::optional<BvlcResultCode> GetNakOf(BvllFunction function);

// | header | result code (2) |
class BACnetBVLCResult final : public BvllMessage<BACnetBVLCResult, BvllFunction::result> {
 public:
  BvlcResultCode GetResultCode() const { return code_; }
  void SetResultCode(BvlcResultCode code) { code_ = code; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  void ReadFields(OctetReader& reader) override;
  void WriteFields(OctetWriter& writer) const override;

  BvlcResultCode code_ = BvlcResultCode::success;
};

// | header | Time-to-Live in seconds (2) |
class BACnetRegisterForeignDevice final
    : public BvllMessage<BACnetRegisterForeignDevice, BvllFunction::registerForeignDevice> {
 public:
  uint16_t GetTimeToLive() const { return timeToLive_; }
  void SetTimeToLive(uint16_t timeToLive) { timeToLive_ = timeToLive; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  void ReadFields(OctetReader& reader) override;
  void WriteFields(OctetWriter& writer) const override;

  uint16_t timeToLive_ = 0;
};

// | header | B/IP address of the entry (6) |
class BACnetDeleteForeignDeviceTableEntry final
    : public BvllMessage<BACnetDeleteForeignDeviceTableEntry, BvllFunction::deleteForeignDeviceTableEntry> {
 public:
  const BIpAddress& GetIpAddress() const { return address_; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  void ReadFields(OctetReader& reader) override;
  void WriteFields(OctetWriter& writer) const override;

  BIpAddress address_{};
};

// These two are the header alone.
class BACnetReadBroadcastDistributionTable final
    : public BvllMessage<BACnetReadBroadcastDistributionTable, BvllFunction::readBroadcastDistributionTable> {};
class BACnetReadForeignDeviceTable final
    : public BvllMessage<BACnetReadForeignDeviceTable, BvllFunction::readForeignDeviceTable> {};

}  // namespace QVRBACnetStack
