/*
 * Supplies the values that properties have when nobody has set them, each built directly into the
 * caller's container. GetDefaultPropertyValue searches from the particular to the general: the
 * Device object's own defaults, references that point nowhere, a few special properties, and last
 * the default of the datatype. The inner functions that return an optional use nothing for "no
 * default here, look further" and false for "memory ran out, stop". The public functions log
 * failures and return a plain bool, except that GetDefaultDeviceProperty stays silent about a
 * property without a default.
 */
#include "stack/database/generated/DefaultValues.h"

#include <cstdio>
#include <optional>

#include "stack/api/ApiVersion.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/AddressProxySettings.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/enums/EngineeringUnits.h"
#include "stack/objects/DABTable.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {
namespace {

constexpr uint32_t kApduTimeout = 10'000;  // milliseconds
constexpr uint32_t kNumberOfApduRetries = 3;
constexpr uint32_t kMaxApduLengthAccepted = 1476;
constexpr uint32_t kProtocolVersion = 1;
constexpr uint32_t kProtocolRevision = 30;
constexpr uint32_t kVendorIdentifier = STACK_VENDOR_IDENTIFIER;
// The count rests on colorTemperature having the highest number of the object types. A type
// numbered above it would get no bit in Protocol_Object_Types_Supported until this changes.
constexpr size_t kObjectTypeCount = static_cast<size_t>(ObjectType::colorTemperature) + 1;

// Where a reference that nobody has set points: to no instance of the type that it is meant for.
struct UnassignedReference {
  // Holder and property together are the key, and the target is the type that the reference names.
  // Belongs_To of an access credential, for one, points to an access user without an instance.
  ObjectType holder;
  PropertyId property;
  ObjectType target;
};

constexpr UnassignedReference kUnassignedReferences[] = {
    {ObjectType::accessCredential, PropertyId::belongsTo, ObjectType::accessUser},
    {ObjectType::accessCredential, PropertyId::lastAccessPoint, ObjectType::accessPoint},
    {ObjectType::accessPoint, PropertyId::accessEventCredential, ObjectType::accessCredential},
    {ObjectType::accessPoint, PropertyId::zoneFrom, ObjectType::accessZone},
    {ObjectType::accessPoint, PropertyId::zoneTo, ObjectType::accessZone},
    {ObjectType::accessZone, PropertyId::lastCredentialAdded, ObjectType::accessCredential},
    {ObjectType::accessZone, PropertyId::lastCredentialRemoved, ObjectType::accessCredential},
};

bool InsertUnassignedObjectReference(BACnetAbstractSyntaxType& value, ObjectType type) {
  // The device is left out and the instance is the one that stands for none, so the reference has
  // a proper type but leads to no object.
  return value.Emplace<BACnetDeviceObjectReference>(std::nullopt, type, BACnetObjectIdentifier::kNoInstance);
}

bool InsertUnspecifiedTimeStamp(BACnetAbstractSyntaxType& value) {
  return value.InsertObjectAndTakeControl(MakeUnspecifiedTimeStamp());
}

BACnetDateTime UnspecifiedDateTime() {
  BACnetDateTime dateTime;
  dateTime.SetUnspecified();
  return dateTime;
}

bool InsertText(BACnetAbstractSyntaxType& value, std::string_view text) {
  return value.Emplace<BACnetPrimitiveCharSTRING>(text);
}

bool InsertObjectName(BACnetAbstractSyntaxType& value, BACnetObjectIdentifier object) {
  // Two numbers of at most 10 digits, 8 other characters and the terminator make 29, which fits.
  // Type 2 with instance 7 gives "Object 2,7".
  char name[32];
  std::snprintf(name, sizeof name, "Object %u,%u", unsigned(object.GetObjectType()), object.GetInstance());
  return InsertText(value, name);
}

bool InsertFirmwareRevision(BACnetAbstractSyntaxType& value) {
  // Four numbers of at most 10 digits, three dots and the terminator make 44, which fits.
  char version[48];
  std::snprintf(version, sizeof version, "%u.%u.%u.%u", BACnetStack_GetAPIMajorVersion(),
                BACnetStack_GetAPIMinorVersion(), BACnetStack_GetAPIPatchVersion(), BACnetStack_GetAPIBuildVersion());
  return InsertText(value, version);
}

template <size_t kCount, class IsSet>
bool InsertBits(BACnetAbstractSyntaxType& value, IsSet isSet) {
  // Each bit takes a whole octet here, holding 0 or 1, and is not packed. With three bits of which
  // just bit 1 is set, the octets are 0, 1, 0.
  std::array<uint8_t, kCount> octetPerBit{};
  for (size_t bit = 0; bit < kCount; ++bit) octetPerBit[bit] = isSet(bit);
  return value.Emplace<BACnetPrimitiveBitSTRING>(Octets(octetPerBit));
}

}  // namespace

template <class Primitive>
static bool InsertEmpty(BACnetAbstractSyntaxType& value) {
  auto empty = TryMake<Primitive>();
  if (!empty) return false;
  // A new string without content has to be marked valid by hand, which tells an empty value from
  // one that was never set.
  empty->SetValid(true);
  return value.InsertObjectAndTakeControl(std::move(empty));
}

static bool InsertAddressBindings(BACnetAbstractSyntaxType& value, const DABTable& table) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetDefaultDeviceProperty">;
  // Marked before the loop, so that a table without entries reads as an empty list and not as a
  // missing value.
  value.SetValid(true);
  for (size_t index = 0; index < table.EntryCount(); ++index) {
    auto binding = TryMake<BACnetAddressBinding>();
    if (!binding) return Here().Error("DAB read: failed to allocate BACnetAddressBinding for entry index=[%zu]", index);
    // An entry for which the table gives no binding is skipped without failing the read, and its
    // unused binding is freed. On false, the bindings inserted before stay in the container, so
    // the caller must go by the result.
    if (table.GetBinding(index, *binding) && !value.InsertObjectAndTakeControl(std::move(binding))) {
      return Here().Error("DAB read: failed to insert BACnetAddressBinding at index=[%zu]", index);
    }
  }
  return true;
}

// Nullopt for a property that has no default here; false when memory runs out, which is told.
static std::optional<bool> InsertDeviceDefault(BACnetDBDevice& device, PropertyId property,
                                               BACnetAbstractSyntaxType& value) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetDefaultDeviceProperty">;
  // Passes a success through, and turns a failed insert into a log entry and false.
  const auto told = [](bool inserted) { return inserted || Here().Error("out of memory"); };
  switch (property) {
    case PropertyId::objectName:
      return told(InsertText(value, "Vornholt BACnet Device"));
    case PropertyId::vendorName:
      return told(InsertText(value, "Vornholt"));
    case PropertyId::vendorIdentifier:
      return told(value.Emplace<BACnetPrimitiveUINT>(kVendorIdentifier));
    case PropertyId::modelName:
      return told(InsertText(value, "QVR BACnet Stack"));
    case PropertyId::firmwareRevision:
      return told(InsertFirmwareRevision(value));
    case PropertyId::applicationSoftwareVersion:
      return told(InsertText(value, "v1"));

    case PropertyId::protocolVersion:
      return told(value.Emplace<BACnetPrimitiveUINT>(kProtocolVersion));
    case PropertyId::protocolRevision:
      return told(value.Emplace<BACnetPrimitiveUINT>(kProtocolRevision));
    case PropertyId::protocolObjectTypesSupported:
      // The bit number is the object type's number, so bit 0 tells whether the type with the value
      // 0 is supported.
      return told(InsertBits<kObjectTypeCount>(
          value, [&](size_t type) { return device.IsObjectTypeSupported(static_cast<ObjectType>(type)); }));
    case PropertyId::protocolServicesSupported:
      return told(InsertBits<kServicesSupportedBitCount>(
          value, [&](size_t service) { return device.GetServicesSupported()[service]; }));

    case PropertyId::maxApduLengthAccepted:
      return told(value.Emplace<BACnetPrimitiveUINT>(kMaxApduLengthAccepted));
    case PropertyId::segmentationSupported:
      return told(value.Emplace<BACnetPrimitiveENUM>(Segmentation::noSegmentation));
    case PropertyId::apduTimeout:
      return told(value.Emplace<BACnetPrimitiveUINT>(kApduTimeout));
    case PropertyId::numberOfApduRetries:
      return told(value.Emplace<BACnetPrimitiveUINT>(kNumberOfApduRetries));

    case PropertyId::deviceAddressBinding:
      // Not wrapped in told, because InsertAddressBindings logs its own failures with the index of
      // the entry.
      return InsertAddressBindings(value, device.GetAddressBindings());
    case PropertyId::deviceAddressProxyTable:
      return InsertDeviceAddressProxyTable(device, value);

    default:
      // Sends GetDefaultPropertyValue on to its more general defaults, whereas
      // GetDefaultDeviceProperty turns it into false.
      return std::nullopt;
  }
}

bool GetDefaultPropertyValue(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                             Datatype datatype, BACnetAbstractSyntaxType& value) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetDefaultPropertyValue">;
  const auto told = [](bool inserted) { return inserted || Here().Error("out of memory"); };
  const ObjectType type = object.GetObjectType();
  // A Device default that memory ran out for is not answered with its datatype's default instead.
  if (type == ObjectType::device) {
    if (const std::optional<bool> answered = InsertDeviceDefault(device, property, value)) return *answered;
  }
  // Searched before the datatype's default, because a reference needs a target type that its
  // datatype alone cannot tell.
  for (const UnassignedReference& reference : kUnassignedReferences) {
    if (reference.holder == type && reference.property == property) {
      return told(InsertUnassignedObjectReference(value, reference.target));
    }
  }
  switch (property) {
    case PropertyId::accessEventAuthenticationFactor:
      return told(value.Emplace<BACnetAuthenticationFactor>(AuthenticationFactorType::undefined, 0u, Octets()));
    // Made from type and instance, so two objects of a device do not share a default name. A
    // Device object does not get here, as its name was answered above.
    case PropertyId::objectName:
      return told(InsertObjectName(value, object));
    case PropertyId::statusFlags:
      return told(value.Emplace<BACnetStatusFlags>(false, false, false, false));
    case PropertyId::units:
      // The datatype's default would be 0, which as an engineering unit means square metres.
      return told(value.Emplace<BACnetPrimitiveENUM>(EngineeringUnits::noUnits));
    case PropertyId::interfaceValue:
      // NULL whatever datatype the caller passes, so an interface value that nobody has set does
      // not read as a number such as 0.
      return told(value.Emplace<BACnetPrimitiveNULL>());
    default:
      // The datatype counts only from here on; the cases above ignore it.
      return GetDefaultDatatypeValue(datatype, value);
  }
}

bool GetDefaultDeviceProperty(BACnetDBDevice& device, PropertyId property, BACnetAbstractSyntaxType& value) {
  // No default and no memory both come out as false. The datatype's default is not tried, since
  // this function is not given a datatype.
  return InsertDeviceDefault(device, property, value).value_or(false);
}

// False when memory runs out; nullopt for a datatype that has no default.
static std::optional<bool> InsertDatatypeDefault(Datatype datatype, BACnetAbstractSyntaxType& value) {
  switch (datatype) {
    case Datatype::null:
      return value.Emplace<BACnetPrimitiveNULL>();
    case Datatype::boolean:
      return value.Emplace<BACnetPrimitiveBOOL>(false);
    case Datatype::unsignedInteger:
      return value.Emplace<BACnetPrimitiveUINT>(0u);
    case Datatype::signedInteger:
      return value.Emplace<BACnetPrimitiveINT>(0);
    case Datatype::real:
      return value.Emplace<BACnetPrimitiveREAL>(0.0f);
    case Datatype::doubleReal:
      return value.Emplace<BACnetPrimitiveDOUBLE>(0.0);
    case Datatype::octetString:
      // Octet strings and bit strings are made by InsertEmpty, which sets the valid mark that an
      // empty one needs.
      return InsertEmpty<BACnetPrimitiveOctSTRING>(value);
    case Datatype::characterString:
      return InsertText(value, "");
    case Datatype::bitString:
      return InsertEmpty<BACnetPrimitiveBitSTRING>(value);
    case Datatype::enumerated:
      return value.Emplace<BACnetPrimitiveENUM>(0u);
    case Datatype::date:
      return value.Emplace<BACnetPrimitiveDATE>(BACnetPrimitiveDATE(0, 1, 1, 1));  // Monday, 1 January 1900
    case Datatype::time:
      return value.Emplace<BACnetPrimitiveTIME>(BACnetPrimitiveTIME(0, 0, 0, 0));
    case Datatype::timeStamp:
      // Time stamps and date-times start out unspecified, while a plain date or time gets a fixed
      // value.
      return InsertUnspecifiedTimeStamp(value);
    case Datatype::dateTime:
      return value.Emplace<BACnetDateTime>(UnspecifiedDateTime());
    default:
      return std::nullopt;
  }
}

bool GetDefaultDatatypeValue(Datatype datatype, BACnetAbstractSyntaxType& value) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetDefaultDatatypeValue">;
  const std::optional<bool> inserted = InsertDatatypeDefault(datatype, value);
  // A datatype without a default and a lack of memory both return false, but the log tells them
  // apart.
  if (!inserted) return Here().Error("unable to create a default value for datatype=[%u]", unsigned(datatype));
  return *inserted || Here().Error("out of memory");
}

// Each call makes a new object, since the container or array that receives it takes ownership. The
// stamp is of the kind that holds a date and a time, both unspecified. Null when memory runs out.
std::unique_ptr<BACnetObjectBase> MakeUnspecifiedTimeStamp() {
  const BACnetDateTime unspecified = UnspecifiedDateTime();
  return TryMake<BACnetTimeStamp>(unspecified.GetDate(), unspecified.GetTime());
}

}  // namespace QVRBACnetStack
