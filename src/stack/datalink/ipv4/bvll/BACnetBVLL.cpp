#include "stack/datalink/ipv4/bvll/BACnetBVLL.h"

#include "stack/datalink/ipv4/bvll/BvllFormat.h"
#include "stack/datalink/ipv4/bvll/NpduMessages.h"
#include "stack/datalink/ipv4/bvll/TableMessages.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/HexText.h"

namespace QVRBACnetStack {
namespace {

// Rendering answers false when memory runs out.

bool RenderResult(BvlcResultCode code, RenderElementList& elements) {
  RenderableValue* result = elements.AddValue("Result");
  if (!result) return false;
  std::array<uint8_t, sizeof(code)> octets{};
  WriteBigEndian(octets, static_cast<uint16_t>(code));
  return TryAllocate([&] {
    result->SetValueString(GetResultCodeName(code));
    result->SetAttribute("code", OctetsToHexString(octets));
  });
}

bool RenderOriginatingDevice(const BIpAddress& address, RenderElementList& elements) {
  RenderableValue* device = nullptr;
  return TryAllocate([&] {
           device = elements.AddValue("OriginatingDevice");
           if (device) device->SetValueString(BIpAddressText(address));
         }) &&
         device;
}

}  // namespace

BACnetBVLL& BACnetBVLL::operator=(const BACnetBVLL& other) {
  if (this == &other) return *this;
  Reset();
  if (!other.message_) return *this;
  message_ = other.message_->Clone();
  if (!message_) {
    Log().Error("Unable to generate service from object factory");
    return *this;
  }
  valid_ = other.valid_;
  return *this;
}

void BACnetBVLL::Reset() {
  message_.reset();
  valid_ = false;
}

bool BACnetBVLL::HasMessage(const LogSite& site) const {
  if (!message_) return site.Error("service pointer m_bvllBase is NULL");
  return true;
}

BvllFunction BACnetBVLL::GetFunction() const { return HasMessage() ? message_->GetFunction() : BvllFunction{}; }

uint16_t BACnetBVLL::GetLength() const { return HasMessage() ? message_->GetLength() : 0; }

void BACnetBVLL::SetLength(uint16_t length) {
  if (HasMessage()) message_->SetLength(length);
}

// The NPDU

bool BACnetBVLL::HasNPDU() const { return As<BvllNpduMessage>() != nullptr; }

Octets BACnetBVLL::GetNPDU() const {
  if (const auto* message = As<BvllNpduMessage>()) return message->GetNPDUPtr();
  if (message_) Log().Error("bvll is not a function that contains an NPDU");
  return {};
}

bool BACnetBVLL::SetNPDU(Octets npdu) {
  if (auto* message = As<BvllNpduMessage>()) return message->SetNPDU(npdu);
  if (message_) Log().Error("bvll is not a function that contains an NPDU");
  return false;
}

size_t BACnetBVLL::GetNPDULength() const {
  if (const auto* message = As<BvllNpduMessage>()) return message->GetNPDULength();
  if (message_) Log().Error("Unable to identify BVLL Function");
  return 0;
}

void BACnetBVLL::SetNPDULength(size_t length) {
  if (auto* message = As<BvllNpduMessage>()) message->SetNPDULength(length);
}

size_t BACnetBVLL::GetNPDUOffset(const LogSite& site) const {
  return HasMessage(site) ? message_->GetFixedLength() : 0;
}

// Fields

std::optional<BvlcResultCode> BACnetBVLL::GetResultCode() const {
  if (const auto* message = As<BACnetBVLCResult>()) return message->GetResultCode();
  if (message_) Log().Error("bvll is not a result function");
  return std::nullopt;
}

std::optional<uint16_t> BACnetBVLL::GetRegisterForeignDevice() const {
  if (const auto* message = As<BACnetRegisterForeignDevice>()) return message->GetTimeToLive();
  return std::nullopt;
}

std::optional<BIpAddress> BACnetBVLL::GetForwardedNPDU() const {
  if (const auto* message = As<BACnetForwardedNPDU>()) return message->GetIpAddress();
  return std::nullopt;
}

std::optional<BIpAddress> BACnetBVLL::GetDeleteForeignDeviceTableEntry() const {
  if (const auto* message = As<BACnetDeleteForeignDeviceTableEntry>()) return message->GetIpAddress();
  return std::nullopt;
}

// Building

bool BACnetBVLL::SetFunction(BvllFunction function) {
  valid_ = false;
  message_ = BACnetBVLLBase::Factory(function);
  if (!message_) return Log().Error("Unable to generate service from object factory");
  return true;
}

bool BACnetBVLL::SetResultCode(BvlcResultCode code) {
  if (!SetFunction(BvllFunction::result)) return false;
  As<BACnetBVLCResult>()->SetResultCode(code);
  return valid_ = true;
}

bool BACnetBVLL::SetNakResultCodeByFunction(BvllFunction function) {
  if (const auto nak = GetNakOf(function)) return SetResultCode(*nak);
  return Log().Error("bvllFunction=[%u] does not have a NAK result code", static_cast<unsigned>(function));
}

bool BACnetBVLL::SetRegisterForeignDevice(uint16_t timeToLive, const LogSite& site) {
  if (!SetFunction(BvllFunction::registerForeignDevice)) return false;
  As<BACnetRegisterForeignDevice>(site)->SetTimeToLive(timeToLive);
  return valid_ = true;
}

bool BACnetBVLL::SetNpduMessage(BvllFunction function, size_t npduLength, const LogSite& site) {
  return valid_ = SetFunction(function) && As<BvllNpduMessage>(site)->SetNPDULength(npduLength);
}

bool BACnetBVLL::SetOriginalUnicastNPDU(size_t npduLength) {
  return SetNpduMessage(BvllFunction::originalUnicastNpdu, npduLength);
}

bool BACnetBVLL::SetOriginalBroadcastNPDU(size_t npduLength) {
  return SetNpduMessage(BvllFunction::originalBroadcastNpdu, npduLength);
}

bool BACnetBVLL::SetDistributeBroadcastToNetwork(size_t npduLength) {
  return SetNpduMessage(BvllFunction::distributeBroadcastToNetwork, npduLength);
}

bool BACnetBVLL::SetForwardedNPDU(Octets originatingAddress, size_t npduLength) {
  Reset();
  return originatingAddress.size() == kIpv4MacLength && SetNpduMessage(BvllFunction::forwardedNpdu, npduLength) &&
         As<BACnetForwardedNPDU>()->SetIpAddress(originatingAddress);
}

bool BACnetBVLL::SetReadBroadcastDistributionTableAck(std::span<const BACnetBVLLBDTEntry> entries) {
  if (!SetFunction(BvllFunction::readBroadcastDistributionTableAck)) return false;
  return valid_ = As<BACnetReadBroadcastDistributionTableAck>()->SetBDTEntries(entries) || entries.empty();
}

bool BACnetBVLL::SetReadForeignDeviceTableAck(std::span<const BACnetBVLLFDTEntry> entries) {
  if (!SetFunction(BvllFunction::readForeignDeviceTableAck)) return false;
  return valid_ = As<BACnetReadForeignDeviceTableAck>()->SetFDTEntries(entries) || entries.empty();
}

// The wire

size_t BACnetBVLL::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (input.empty()) return Log().Error("Invalid parameters");
  if (input.size() < BACnetBVLLBase::kHeaderLength) {
    return Log().Error("Buffer does not have enough bytes to decode a proper BVLL. bufferLength=[%zu]", input.size());
  }
  if (input[0] != BACnetBVLLBase::kType) {
    return Log().Error("Invalid BVLC type, expecting 0x81 for BACnet IP. bvlcType=[%u]", input[0]);
  }
  if (!SetFunction(BvllFunction{input[1]})) return Log().Error("Invalid BVLC type");
  const size_t length = message_->Decode(input, error);
  valid_ = length != 0;
  return length;
}

bool BACnetBVLL::CanEncode(MutableOctets output, BACnetStackErrorContainer& error, const LogSite& site) const {
  if (output.empty()) return Abort({error, site}, AbortReason::other, "Invalid parameters");
  if (!IsValid()) return Abort({error, site}, AbortReason::other, "Invalid bvll object");
  if (output.size() < BACnetBVLLBase::kHeaderLength) {
    return Abort({error, site}, AbortReason::segmentationNotSupported, "Not enough space to encode this object");
  }
  return true;
}

size_t BACnetBVLL::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  return CanEncode(output, error) ? message_->Encode(output, error) : 0;
}

size_t BACnetBVLL::EncodeHeaderOfNPDU(MutableOctets output, size_t npduLength, BACnetStackErrorContainer& error,
                                      const LogSite& site) const {
  if (!CanEncode(output, error, site)) return 0;
  return message_->EncodeFixedPart(output, static_cast<uint16_t>(GetNPDUOffset(site) + npduLength), error);
}

// Rendering

bool BACnetBVLL::GetElements(RenderElementList& elements) const {
  if (!HasMessage()) return false;
  if (const auto* result = As<BACnetBVLCResult>()) return RenderResult(result->GetResultCode(), elements);
  if (const auto origin = GetForwardedNPDU()) return RenderOriginatingDevice(*origin, elements);
  return message_->GetElements(elements);
}

bool BACnetBVLL::GetAttributes(RenderAttributes& attributes) const {
  if (!HasMessage()) return false;
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["function"] = std::string(GetBvllFormat(message_->GetFunction()).functionName);
    return true;
  });
}

}  // namespace QVRBACnetStack
