#include "stack/application/processors/discovery/OwnIdentity.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/logic/BACnetBusinessLogic.h"

namespace QVRBACnetStack {
namespace {

template <class Primitive>
std::optional<Primitive> ReadPrimitive(const ServiceContext& context, BACnetObjectIdentifier object,
                                       PropertyId property, const ReadFaults& faults, const LogSite& site) {
  BACnetAbstractSyntaxType value;
  BACnetStackErrorContainer error;
  if (!BACnetBusinessLogic::GetProperty(context.device, context.callbacks, object, {property, {}, value, error})) {
    site.Error("%s", faults.unreadable);
    return std::nullopt;
  }
  BACnetAbstractSyntaxType decoded;
  const auto* primitive = BACnetAbstractSyntaxType::DecodeEncodedSinglePrimitive(&value, decoded)->GetAs<Primitive>();
  if (!primitive) {
    site.Error("%s", faults.otherDatatype);
    return std::nullopt;
  }
  std::optional<Primitive> copy;
  if (!TryAllocate([&] { copy.emplace(*primitive); })) site.Error("Out of memory");
  return copy;
}

}  // namespace

static std::optional<BACnetPrimitiveUINT> GetVendorIdentifier(const ServiceContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetYouAreProcessor::GetVendorIdentifier">;
  return ReadPrimitive<BACnetPrimitiveUINT>(
      context, context.device.GetDeviceIdentifier(), PropertyId::vendorIdentifier,
      {"unable to get the device's own vendorIdentifier", "vendorIdentifier does not exist"}, Here());
}

static std::optional<BACnetPrimitiveCharSTRING> GetModelName(const ServiceContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetYouAreProcessor::GetModelName">;
  return ReadText(context, context.device.GetDeviceIdentifier(), PropertyId::modelName,
                  {"unable to get the device's own modelName", "modelName does not exist"}, Here());
}

static std::optional<BACnetPrimitiveCharSTRING> GetSerialNumber(const ServiceContext& context) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetYouAreProcessor::GetSerialNumber">;
  return ReadText(context, context.device.GetDeviceIdentifier(), PropertyId::serialNumber,
                  {"unable to get the device's own serialNumber", "serialNumber does not exist"}, Here());
}

std::optional<DeviceIdentity> ReadOwnIdentity(const ServiceContext& context) {
  const auto vendorId = GetVendorIdentifier(context);
  if (!vendorId) return std::nullopt;
  auto modelName = GetModelName(context);
  if (!modelName) return std::nullopt;
  auto serialNumber = GetSerialNumber(context);
  if (!serialNumber) return std::nullopt;
  return DeviceIdentity{vendorId->GetValue(), std::move(*modelName), std::move(*serialNumber)};
}

std::optional<IAmValues> ReadIAmValues(const ServiceContext& context, const LogSite& site) {
  const auto read = [&](auto getter, PropertyId property, uint32_t& value) {
    return getter(context.callbacks, context.device, context.device.GetDeviceIdentifier(), property, value);
  };
  IAmValues values;
  uint32_t segmentation = 0;
  if (!read(BACnetBusinessLogic::GetPropertyUInt, PropertyId::maxApduLengthAccepted, values.maxApduLengthAccepted)) {
    return site.Error("Failed to get the max apdu length accepted property");
  }
  if (!read(BACnetBusinessLogic::GetPropertyEnum, PropertyId::segmentationSupported, segmentation)) {
    return site.Error("Failed to get the segmentation supported property");
  }
  if (!read(BACnetBusinessLogic::GetPropertyUInt, PropertyId::vendorIdentifier, values.vendorId)) {
    return site.Error("Failed to get the vendor identifier property");
  }
  values.segmentation = Segmentation{segmentation};
  return values;
}

std::optional<BACnetPrimitiveCharSTRING> ReadText(const ServiceContext& context, BACnetObjectIdentifier object,
                                                  PropertyId property, const ReadFaults& faults, const LogSite& site) {
  return ReadPrimitive<BACnetPrimitiveCharSTRING>(context, object, property, faults, site);
}

}  // namespace QVRBACnetStack
