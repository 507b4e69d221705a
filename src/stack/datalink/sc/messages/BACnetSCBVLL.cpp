#include "stack/datalink/sc/messages/BACnetSCBVLL.h"

#include <cstdio>

#include "stack/datalink/sc/messages/Messages.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/text/BACnetStackCommon.h"
#include "stack/encoding/text/HexText.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

using namespace BvlcControl;

// How log lines and rendered trees name one of the two option lists.
struct OptionListNames {
  const char* capitalised;
  const char* lower;
  const char* mustUnderstandAttribute;
};

constexpr OptionListNames kDestinationList{"Destination", "destination", "mustUnderstand"};
constexpr OptionListNames kDataList{"Data", "data", "everySegment"};

bool DecodeVmac(OctetReader& reader, std::optional<BACnetSCVmac>& vmac, const char* which, const LogSite& site = {}) {
  if (!reader.Has(kScVmacLength)) {
    return site.Error("%s Virtual Address flag is set, but buffer does not contain enough bytes for the address",
                      which);
  }
  vmac = IdentityFrom<BACnetSCVmac>(reader.Read(kScVmacLength));
  return true;
}

bool EncodeVmac(OctetWriter& writer, const std::optional<BACnetSCVmac>& vmac, const char* which,
                const LogSite& site = {}) {
  if (!vmac) return true;
  if (!writer.Has(kScVmacLength)) {
    return site.Error("%s Virtual Address flag is set, but buffer does not contain enough bytes to encode the address",
                      which);
  }
  writer.Write(*vmac);
  return true;
}

bool DecodeOptions(OctetReader& reader, BACnetSCHeaderOptions& options, const OptionListNames& names,
                   const LogSite& site = {}) {
  do {
    if (options.size() == BACnetSCBVLL::kMaxOptionsInList) {
      return site.Error("More than %u %s options in one list", BACnetSCBVLL::kMaxOptionsInList, names.lower);
    }
    BACnetSCHeaderOption option;
    const size_t length = option.Decode(reader.GetRest());
    if (length == 0) return site.Error("Failed to decode a %s option", names.lower);
    if (!TryAllocate([&] { options.push_back(std::move(option)); })) {
      return site.Error("Out of memory when storing a decoded %s option", names.lower);
    }
    reader.Read(length);
  } while (options.back().HasMoreOptions());
  return true;
}

bool EncodeOptions(OctetWriter& writer, const BACnetSCHeaderOptions& options, const OptionListNames& names,
                   const LogSite& site = {}) {
  for (size_t index = 0; index < options.size(); ++index) {
    const size_t length = options[index].Encode(writer.GetRest());
    if (length == 0) return site.Error("Failed to encode %sOption at index=[%zu]", names.lower, index);
    writer.Advance(length);
  }
  return true;
}

void RenderVmac(RenderElementList& elements, const std::optional<BACnetSCVmac>& vmac, const char* name) {
  RenderableValue* node = vmac ? elements.AddValue(name) : nullptr;
  if (node) node->SetValueString(BACnetSCCommon::VMACToString(*vmac));
}

void RenderOptions(RenderElementList& elements, const BACnetSCHeaderOptions& options, const OptionListNames& names) {
  const std::string optionName = std::string(names.capitalised) + "Option";
  RenderableValue* list = options.empty() ? nullptr : elements.AddValue(optionName + "s");
  if (!list) return;
  for (const BACnetSCHeaderOption& option : options) {
    RenderableValue* node = list->AddChild(optionName);
    if (!node) return;
    node->SetAttribute("headerOptionType", std::to_string(option.GetHeaderOptionType()));
    node->SetAttribute("moreOptions", option.HasMoreOptions() ? "true" : "false");
    node->SetAttribute(names.mustUnderstandAttribute, option.IsMustUnderstand() ? "true" : "false");
    std::string data;
    if (!option.GetHeaderData().empty() && BACnetStackCommon::OctstringToString(option.GetHeaderData(), data)) {
      node->SetValueString(std::move(data));
    }
  }
}

}  // namespace

std::unique_ptr<BACnetSCBVLL> BACnetSCBVLL::BvllFactory(BvlcFunction function) {
  using enum BvlcFunction;
  switch (function) {
    case result:
      return TryMake<BACnetSCBVLCResult>();
    case encapsulatedNpdu:
      return TryMake<BACnetSCEncapsulatedNPDU>();
    case addressResolution:
      return TryMake<BACnetSCAddressResolution>();
    case addressResolutionAck:
      return TryMake<BACnetSCAddressResolutionACK>();
    case advertisement:
      return TryMake<BACnetSCAdvertisement>();
    case advertisementSolicitation:
      return TryMake<BACnetSCAdvertisementSolicitation>();
    case connectRequest:
      return TryMake<BACnetSCConnectRequest>();
    case connectAccept:
      return TryMake<BACnetSCConnectAccept>();
    case disconnectRequest:
      return TryMake<BACnetSCDisconnectRequest>();
    case disconnectAck:
      return TryMake<BACnetSCDisconnectACK>();
    case heartbeatRequest:
      return TryMake<BACnetSCHeartbeatRequest>();
    case heartbeatAck:
      return TryMake<BACnetSCHeartbeatACK>();
    case proprietaryMessage:
      return TryMake<BACnetSCProprietaryMessage>();
  }
  return Log().Error("Invalid bvlcFunction=[%u]", static_cast<unsigned>(function));
}

void BACnetSCBVLL::Reset() { header_ = Header{function_}; }

size_t BACnetSCBVLL::GetHeaderLength() const {
  size_t length = BvlcHeader::kFixedLength;
  if (header_.originatingVmac) length += kScVmacLength;
  if (header_.destinationVmac) length += kScVmacLength;
  for (const BACnetSCHeaderOption& option : header_.destinationOptions) length += option.GetEncodedLength();
  for (const BACnetSCHeaderOption& option : header_.dataOptions) length += option.GetEncodedLength();
  return length;
}

// Addresses and options

bool BACnetSCBVLL::SetOriginatingVirtualAddress(Octets vmac) {
  const auto address = IdentityFrom<BACnetSCVmac>(vmac);
  if (!address && !vmac.empty()) return Log().Error("Invalid originatingAddress, must be an octetstring of 6 bytes");
  header_.originatingVmac = address;
  SetControl(kOriginatingVmacBit, address.has_value());
  return true;
}

bool BACnetSCBVLL::SetDestinationVirtualAddress(Octets vmac) {
  const auto address = IdentityFrom<BACnetSCVmac>(vmac);
  if (!address && !vmac.empty()) {
    return Log().Error("Invalid destinationVirtualAddress, must be an octetstring of 6 bytes");
  }
  header_.destinationVmac = address;
  SetControl(kDestinationVmacBit, address.has_value());
  return true;
}

uint8_t BACnetSCBVLL::GetHelloCapabilities() const {
  const auto hello = std::ranges::find_if(header_.destinationOptions, &BACnetSCHeaderOption::IsHelloOption);
  return hello == header_.destinationOptions.end() ? 0 : hello->GetHelloCapabilities();
}

bool BACnetSCBVLL::SetHelloCapabilities(uint8_t capabilities) {
  BACnetSCHeaderOptions& options = header_.destinationOptions;
  const auto found = std::ranges::find_if(options, &BACnetSCHeaderOption::IsHelloOption);
  if (found != options.end()) return found->MakeHelloOption(found->HasMoreOptions(), capabilities);
  BACnetSCHeaderOption hello;
  if (!hello.MakeHelloOption(false, capabilities) || !TryAllocate([&] { options.push_back(std::move(hello)); })) {
    return false;
  }
  Relink(options, kDestinationOptionsBit);
  return true;
}

bool BACnetSCBVLL::AddDataOption(const BACnetSCHeaderOption& option) {
  if (!TryAllocate([&] { header_.dataOptions.push_back(option); })) return false;
  Relink(header_.dataOptions, kDataOptionsBit);
  return true;
}

size_t BACnetSCBVLL::RemoveDestinationOptionsOfType(uint8_t type) {
  return RemoveOptionsOfType(header_.destinationOptions, kDestinationOptionsBit, type);
}

size_t BACnetSCBVLL::RemoveDataOptionsOfType(uint8_t type) {
  return RemoveOptionsOfType(header_.dataOptions, kDataOptionsBit, type);
}

size_t BACnetSCBVLL::RemoveOptionsOfType(BACnetSCHeaderOptions& options, unsigned controlBit, uint8_t type) {
  const size_t removed =
      std::erase_if(options, [&](const BACnetSCHeaderOption& option) { return option.GetHeaderOptionType() == type; });
  Relink(options, controlBit);
  return removed;
}

void BACnetSCBVLL::Relink(BACnetSCHeaderOptions& options, unsigned controlBit) {
  for (BACnetSCHeaderOption& option : options) option.SetMoreOptions(&option != &options.back());
  SetControl(controlBit, !options.empty());
}

// Coding

size_t BACnetSCBVLL::Decode(Octets input, BACnetStackErrorContainer& /*error*/) {
  const ReportingScope scope;
  Reset();
  if (input.empty()) return Log().Error("Buffer does not exist");
  OctetReader reader(input);
  if (DecodeHeader(reader)) return reader.GetPosition();
  Reset();
  return 0;
}

bool BACnetSCBVLL::DecodeHeader(OctetReader& reader) {
  if (!reader.Has(BvlcHeader::kFixedLength)) return Log().Error("Buffer is smaller than the minimum size of a SC BVLC");
  header_.function = BvlcFunction{reader.ReadUInt8()};
  header_.controlFlags = reader.ReadUInt8();
  header_.messageId = reader.ReadUInt16();
  if (HasControl(kOriginatingVmacBit) && !DecodeVmac(reader, header_.originatingVmac, "Originating")) return false;
  if (HasControl(kDestinationVmacBit) && !DecodeVmac(reader, header_.destinationVmac, "Destination")) return false;
  if (HasDestinationOptions() && !DecodeOptions(reader, header_.destinationOptions, kDestinationList)) return false;
  return !HasDataOptions() || DecodeOptions(reader, header_.dataOptions, kDataList);
}

size_t BACnetSCBVLL::Encode(MutableOctets output, BACnetStackErrorContainer& /*error*/) const {
  const ReportingScope scope;
  if (output.empty()) return Log().Error("Buffer does not exist");
  OctetWriter writer(output);
  if (!writer.Has(BvlcHeader::kFixedLength)) return Log().Error("Buffer is smaller than the minimum size of a SC BVLC");
  writer.WriteUInt8(static_cast<uint8_t>(header_.function));
  writer.WriteUInt8(header_.controlFlags);
  writer.WriteUInt16(header_.messageId);
  const bool written = EncodeVmac(writer, header_.originatingVmac, "Originating") &&
                       EncodeVmac(writer, header_.destinationVmac, "Destination") &&
                       EncodeOptions(writer, header_.destinationOptions, kDestinationList) &&
                       EncodeOptions(writer, header_.dataOptions, kDataList);
  return written ? writer.GetPosition() : 0;
}

// Rendering

// A tree that memory cut short keeps what it has, and a name that memory cannot hold is empty.

std::string BACnetSCBVLL::GetTypeName() const {
  std::string name;
  if (!TryAllocate([&] { name = std::string("BACnetSC") + GetBvlcFunctionName(function_); })) return {};
  return name;
}

bool BACnetSCBVLL::GetElements(RenderElementList& elements) const {
  const size_t before = elements.size();
  TryAllocate([&] {
    RenderVmac(elements, header_.originatingVmac, "OriginatingVirtualAddress");
    RenderVmac(elements, header_.destinationVmac, "DestinationVirtualAddress");
    RenderOptions(elements, header_.destinationOptions, kDestinationList);
    RenderOptions(elements, header_.dataOptions, kDataList);
  });
  return elements.size() > before;
}

bool BACnetSCBVLL::GetAttributes(RenderAttributes& attributes) const {
  return TryAllocate([&] {
           attributes["bvlcFunction"] = OctetText(static_cast<uint8_t>(header_.function));
           attributes["controlFlags"] = OctetText(header_.controlFlags);
           attributes["messageId"] = std::to_string(header_.messageId);
         }) ||
         !attributes.empty();
}

std::string BACnetSCBVLL::OctetText(uint8_t octet) { return OctetsToHexString({&octet, 1}); }

BACnetSCBVLL::MethodName BACnetSCBVLL::OwnMethodName(const char* method) const {
  MethodName name;
  std::snprintf(name.text, sizeof name.text, "QVRBACnetStack::BACnetSC%s::%s", GetBvlcFunctionName(function_), method);
  return name;
}

// Messages with a payload

void BACnetSCPayloadMessage::Reset() {
  BACnetSCBVLL::Reset();
  ResetPayload();
}

size_t BACnetSCPayloadMessage::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (input.empty()) return Log().Named(OwnMethodName("Decode").c_str()).Error("Buffer does not exist");
  OctetReader reader(input);
  if (DecodeBVLLBase(reader, error) && DecodePayload(reader, error)) return reader.GetPosition();
  Reset();
  return 0;
}

bool BACnetSCPayloadMessage::DecodeBVLLBase(OctetReader& reader, BACnetStackErrorContainer& error) {
  const size_t length = BACnetSCBVLL::Decode(reader.GetRest(), error);
  if (length == 0) {
    return Log().InClass(typeid(BACnetSCBVLL)).Error("Failed to decode the common parameters of the BVLL packet");
  }
  reader.Read(length);
  return true;
}

size_t BACnetSCPayloadMessage::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Log().Named(OwnMethodName("Encode").c_str()).Error("Buffer does not exist");
  const size_t headerLength = BACnetSCBVLL::Encode(output, error);
  if (headerLength == 0) {
    return Log()
        .Named(OwnMethodName("Encode").c_str())
        .Error("Failed to encode the common parameters of the BVLL packet");
  }
  OctetWriter writer(output);
  writer.Advance(headerLength);
  return EncodePayload(writer) ? writer.GetPosition() : 0;
}

}  // namespace QVRBACnetStack
