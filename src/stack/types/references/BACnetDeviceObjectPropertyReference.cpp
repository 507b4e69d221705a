#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

#include <array>

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/text/NumberParsing.h"
#include "stack/types/references/IdentifierMembers.h"

namespace QVRBACnetStack {
namespace {

using Reference = BACnetDeviceObjectPropertyReference;
// Object type, object instance, property and array index, as far as the text gives them.
using CompactFields = std::array<std::optional<uint32_t>, 4>;

bool SplitCompactString(std::string_view text, CompactFields& numbers, const LogSite& site = {}) {
  for (std::optional<uint32_t>& number : numbers) {
    const size_t comma = text.find(',');
    const std::string_view field = text.substr(0, comma);
    if (field.empty()) return site.Error("DeviceObjectPropertyReference string has an empty field");
    number = StringToUInt32(field);
    if (!number) {
      return site.Error("DeviceObjectPropertyReference string has a malformed numeric field=[%s]",
                        EscapeForLog(field).c_str());
    }
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
  return site.Error("DeviceObjectPropertyReference string has more than four fields");
}

}  // namespace

// BACnetDeviceObjectPropertyReference ::= SEQUENCE {
//   object-identifier [0] BACnetObjectIdentifier, property-identifier [1] BACnetPropertyIdentifier,
//   property-array-index [2] Unsigned OPTIONAL, device-identifier [3] BACnetObjectIdentifier OPTIONAL }
constinit const Schema BACnetDeviceObjectPropertyReference::kSchema{
    .name = "BACnetDeviceObjectPropertyReference",
    .datatype = Datatype::deviceObjectPropertyReference,
    .fields = {
        Context<&Reference::objectIdentifier_>(0, "", "Failed to decode objectIdentifier",
                                               "Unable to encode the objectIdentifier"),
        Context<&Reference::propertyIdentifier_>(1, "", "Failed to decode propertyIdentifier",
                                                 "Unable to encode the propertyIdentifier"),
        Context<&Reference::propertyArrayIndex_>(2, "PropertyArrayIndex", "propertyArrayIndex is present but malformed",
                                                 "Unable to encode the propertyArrayIndex")
            .Optional(),
        Context<&Reference::deviceIdentifier_>(3, "DeviceIdentifier", "deviceIdentifier is present but malformed",
                                               "Unable to encode the deviceIdentifer")
            .Optional(),
    }};

BACnetDeviceObjectPropertyReference::BACnetDeviceObjectPropertyReference(ObjectType objectType, uint32_t objectInstance,
                                                                         PropertyId property,
                                                                         std::optional<uint32_t> arrayIndex,
                                                                         std::optional<uint32_t> deviceInstance) {
  if (!SetDeviceObjectPropertyReference(objectType, objectInstance, property, arrayIndex, deviceInstance)) {
    Log().Error("Failed to set the device object property reference");
  }
}

std::unique_ptr<Reference> BACnetDeviceObjectPropertyReference::CreateFromCompactString(std::string_view text) {
  if (text.empty()) return Log().Error("DeviceObjectPropertyReference compact string does not exist");
  CompactFields numbers;
  if (!SplitCompactString(text, numbers)) return nullptr;
  const auto& [type, instance, property, arrayIndex] = numbers;
  if (!property)
    return Log().Error("DeviceObjectPropertyReference string must be 'objType,objInst,propId[,arrayIndex]'");

  auto reference = TryMake<Reference>();
  if (!reference) return Log().Error("out of memory creating BACnetDeviceObjectPropertyReference");
  if (*type > BACnetObjectIdentifier::kMaxObjectType) {
    return Log().Error("DeviceObjectPropertyReference string has an out-of-range object type=[%u]", *type);
  }
  if (!reference->SetDeviceObjectPropertyReference(static_cast<ObjectType>(*type), *instance, PropertyId{*property},
                                                   arrayIndex)) {
    return Log().Error("Failed to set DeviceObjectPropertyReference from compact string");
  }
  return reference;
}

bool BACnetDeviceObjectPropertyReference::SetDeviceObjectPropertyReference(ObjectType objectType,
                                                                           uint32_t objectInstance, PropertyId property,
                                                                           std::optional<uint32_t> arrayIndex,
                                                                           std::optional<uint32_t> deviceInstance) {
  // All or nothing: the identifiers fill a copy, which is taken only when both succeeded.
  Reference copy;
  if (!AssignObject(copy.objectIdentifier_, objectType, objectInstance)) return false;
  if (deviceInstance && !copy.SetDeviceIdentifier(*deviceInstance))
    return Log().Error("Failed to set the device identifier");

  objectIdentifier_ = copy.objectIdentifier_;
  propertyIdentifier_.SetValue(property);
  SetOrReset(propertyArrayIndex_, arrayIndex);
  deviceIdentifier_ = copy.deviceIdentifier_;
  return MarkValid();
}

bool BACnetDeviceObjectPropertyReference::SetDeviceIdentifier(uint32_t instance) {
  if (!AssignDevice(deviceIdentifier_, instance)) return false;
  TagMembers();
  return true;
}

bool BACnetDeviceObjectPropertyReference::UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance) {
  return NamesDevice(deviceIdentifier_, oldInstance) && SetDeviceIdentifier(newInstance);
}

bool BACnetDeviceObjectPropertyReference::MeetsValueConstraints() const { return IsAbsentOrDevice(deviceIdentifier_); }

}  // namespace QVRBACnetStack
