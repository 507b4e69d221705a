/*
 * Packs property reads and writes into one run of octets, and turns such a run into the confirmed
 * request of a BACnet service. Append grows the octets and the count together. The Create
 * functions walk the octets with an OctetReader, through NextRead or NextWrite, which check an
 * element's length and object identifier before it reaches a request. The first failure gives up
 * the whole request, so a caller gets null rather than a request with some elements left out.
 * Packing and unpacking must agree on the order and width of the fields, since the octets do not
 * describe their own layout.
 */
#include "stack/application/client/PropertyArrays.h"

#include "stack/encoding/OctetCursor.h"
#include "stack/services/properties/BACnetReadPropertyMultipleRequest.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "stack/services/properties/BACnetWritePropertyMultipleRequest.h"
#include "stack/services/properties/BACnetWritePropertyRequest.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {
namespace {

using Request = std::unique_ptr<BACnetConfirmedServiceRequest>;

// Flags, object type, instance, property and index take 1 + 2 + 4 + 4 + 4 octets. A write adds 1
// for the datatype, 1 for the priority and 2 for the text length, which makes 19.
constexpr size_t kReadElementLength = 15;
constexpr size_t kWriteHeaderLength = 19;
constexpr unsigned kArrayIndexFlag = 0;
constexpr unsigned kPriorityFlag = 1;
constexpr unsigned kBitsPerOctet = 8;

// The size of `field` sets the width. Each turn stores the low octet and shifts the rest down, so
// 0x1234 in two octets becomes 34 12. Bits beyond the width are dropped.
void WriteLittleEndian(MutableOctets field, uint32_t value) {
  for (uint8_t& octet : field) octet = static_cast<uint8_t>(std::exchange(value, value >> kBitsPerOctet));
}

uint32_t ReadLittleEndian(Octets field) {
  uint32_t value = 0;
  // Runs from the last octet to the first: 34 12 gives 0x12, then 0x1234. An empty field gives 0.
  for (auto octet = field.rbegin(); octet != field.rend(); ++octet) value = value << kBitsPerOctet | *octet;
  return value;
}

// The room for one more element; empty when memory runs out.
MutableOctets Extend(PropertyArrays& properties, size_t length) {
  // The count rises only once the resize has succeeded, so it keeps matching the octets. The span
  // returned points into the vector and holds only until the vector grows again.
  if (!TryAllocate([&] { properties.octets.resize(properties.octets.size() + length); })) return {};
  ++properties.count;
  return MutableOctets(properties.octets).last(length);
}

void PackTarget(const ReadPropertyElement& target, bool hasPriority, OctetWriter& writer) {
  // An absent index and index 0 are both packed as 0, and only the flag tells them apart. With an
  // index and a priority the flags are 3.
  writer.WriteUInt8(target.arrayIndex.has_value() << kArrayIndexFlag | hasPriority << kPriorityFlag);
  WriteLittleEndian(writer.Advance(2), static_cast<uint32_t>(target.objectType));
  WriteLittleEndian(writer.Advance(4), target.instance);
  WriteLittleEndian(writer.Advance(4), static_cast<uint32_t>(target.property));
  WriteLittleEndian(writer.Advance(4), target.arrayIndex.value_or(0));
}

// Reads without checking the length, so the caller must have made sure that the whole element is
// there.
ReadPropertyElement UnpackTarget(uint8_t flags, OctetReader& reader) {
  ReadPropertyElement target;
  target.objectType = static_cast<ObjectType>(ReadLittleEndian(reader.Read(2)));
  target.instance = ReadLittleEndian(reader.Read(4));
  target.property = static_cast<PropertyId>(ReadLittleEndian(reader.Read(4)));
  // Read even when the flag is clear, so that the reader ends up at the field after it.
  const uint32_t arrayIndex = ReadLittleEndian(reader.Read(4));
  if (TestBit(flags, kArrayIndexFlag)) target.arrayIndex = arrayIndex;
  return target;
}

std::optional<WritePropertyElement> UnpackWriteElement(OctetReader& reader) {
  if (!reader.Has(kWriteHeaderLength)) return std::nullopt;
  const uint8_t flags = reader.ReadUInt8();
  WritePropertyElement element;
  element.target = UnpackTarget(flags, reader);
  element.datatype = Datatype{reader.ReadUInt8()};
  const uint8_t priority = reader.ReadUInt8();
  if (TestBit(flags, kPriorityFlag)) element.priority = priority;
  const size_t textLength = ReadLittleEndian(reader.Read(2));

  // The first comparison relies on Datatype numbering the primitives up to objectIdentifier.
  const bool hasTextForm = element.datatype <= Datatype::objectIdentifier || element.datatype == Datatype::dateTime ||
                           element.datatype == Datatype::deviceObjectPropertyReference;
  if (!hasTextForm || !reader.Has(textLength)) return std::nullopt;
  // The text is a view, so the packed octets must outlive the element.
  element.valueText = AsText(reader.Read(textLength));
  return element;
}

bool CheckObjectIdentifier(const ReadPropertyElement& target, const LogSite& site) {
  const auto type = static_cast<unsigned>(target.objectType);
  // Both limits are inclusive, so kNoInstance itself passes.
  if (type <= BACnetObjectIdentifier::kMaxObjectType && target.instance <= BACnetObjectIdentifier::kNoInstance) {
    return true;
  }
  return site.Error("Invalid object identifier in propertyArrays, type=[%u] instance=[%u]", type, target.instance);
}

}  // namespace

static bool DecodeWritePropertyValue(const WritePropertyElement& element, BACnetAbstractSyntaxType& value) {
  // A reference is built from its compact form and handed over as an object; the other datatypes
  // are parsed by the value itself.
  if (element.datatype != Datatype::deviceObjectPropertyReference)
    return value.DecodeString(element.datatype, element.valueText);
  auto reference = BACnetDeviceObjectPropertyReference::CreateFromCompactString(element.valueText);
  if (!reference) return Log().Error("failed to build the DeviceObjectPropertyReference from the compact value string");
  if (value.InsertObjectAndTakeControl(std::move(reference))) return true;
  return Log().Error("failed to insert the DeviceObjectPropertyReference write value");
}

namespace {

bool HasNextElement(const OctetReader& reader, const LogSite& site = {}) {
  // Tells a count that is too high for the octets from an element that is cut short, which
  // NextRead and NextWrite report.
  return !reader.IsAtEnd() || site.Error("propertyArraysCount exceeds the supplied propertyArraysLength");
}

std::optional<ReadPropertyElement> NextRead(OctetReader& reader, const LogSite& site = {}) {
  if (!reader.Has(kReadElementLength)) {
    return site.Error("Failed to extract the read property properties from the propertyArrays");
  }
  const uint8_t flags = reader.ReadUInt8();
  const ReadPropertyElement element = UnpackTarget(flags, reader);
  if (!CheckObjectIdentifier(element, site)) return std::nullopt;
  return element;
}

// Also fills `value` from the element's text.
std::optional<WritePropertyElement> NextWrite(OctetReader& reader, BACnetAbstractSyntaxType& value,
                                              const LogSite& site = {}) {
  const std::optional<WritePropertyElement> element = UnpackWriteElement(reader);
  if (!element) return site.Error("Failed to extract the write property properties from the propertyArrays");
  if (!CheckObjectIdentifier(element->target, site)) return std::nullopt;
  // The value is decoded last, after the element has proved complete and its object identifier
  // valid.
  if (!DecodeWritePropertyValue(*element, value)) return site.Error("failed to decode the string value");
  return element;
}

}  // namespace

bool PropertyArrays::Append(const ReadPropertyElement& element) {
  OctetWriter writer(Extend(*this, kReadElementLength));
  // When Extend fails, the writer has no room at all, and neither count nor octets have changed.
  if (!writer.Has(kReadElementLength)) return false;
  PackTarget(element, /*hasPriority=*/false, writer);
  return true;
}

bool PropertyArrays::Append(const WritePropertyElement& element) {
  // The length field has two octets, so 65535 is the longest text. Testing this before Extend
  // keeps a refused element out of the count.
  if (element.valueText.size() > UINT16_MAX) return false;
  OctetWriter writer(Extend(*this, kWriteHeaderLength + element.valueText.size()));
  // Extend gives all the room or none, so testing for the header also covers the text. The text
  // "21.5" takes 19 + 4 = 23 octets.
  if (!writer.Has(kWriteHeaderLength)) return false;
  PackTarget(element.target, element.priority.has_value(), writer);
  writer.WriteUInt8(static_cast<uint8_t>(element.datatype));
  writer.WriteUInt8(element.priority.value_or(0));
  WriteLittleEndian(writer.Advance(2), static_cast<uint32_t>(element.valueText.size()));
  writer.Write(AsOctets(element.valueText));
  return true;
}

Request CreateReadProperty(const PropertyArrays& properties) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetInterface::SendReadProperty">;
  if (properties.count != 1) return Here().Error("ReadProperty (serviceType=12) requires exactly one property element");
  OctetReader reader(properties.octets);
  const auto read = NextRead(reader, Here());
  if (!read) return nullptr;
  auto request = TryMake<BACnetReadPropertyRequest>(read->objectType, read->instance, read->property, read->arrayIndex);
  if (!request) return Here().Error("Failed to prepare the ReadProperty request");
  if (!request->IsValid()) return Here().Error("The ReadProperty request could not be built");
  return request;
}

Request CreateReadPropertyMultiple(const PropertyArrays& properties) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetInterface::CreateReadPropertyMultiple">;
  auto request = TryMake<BACnetReadPropertyMultipleRequest>();
  if (!request) return Here().Error("Failed to prepare the ReadPropertyMultiple request");
  OctetReader reader(properties.octets);
  // With a count of 0 the loop does not run, and the request comes back without specifications.
  for (size_t index = 0; index < properties.count; ++index) {
    if (!HasNextElement(reader, Here())) return nullptr;
    const auto read = NextRead(reader, Here());
    if (!read) return nullptr;
    if (!request->InsertReadAccessSpecification(read->objectType, read->instance, read->property, read->arrayIndex)) {
      return Here().Error("failed to insert ReadAccessSpecification");
    }
  }
  return request;
}

Request CreateWriteProperty(const PropertyArrays& properties) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetInterface::SendWriteProperty">;
  if (properties.count != 1) {
    return Here().Error("WriteProperty (serviceType=15) requires exactly one property element");
  }
  OctetReader reader(properties.octets);
  BACnetAbstractSyntaxType value;
  const auto write = NextWrite(reader, value, Here());
  if (!write) return nullptr;
  // Binds by position, so the names must follow the order in which ReadPropertyElement declares
  // its fields.
  const auto& [type, instance, property, arrayIndex] = write->target;
  auto request = TryMake<BACnetWritePropertyRequest>(type, instance, property, value, arrayIndex, write->priority);
  if (!request || !request->IsValid()) return Here().Error("Failed to prepare the WriteProperty request");
  return request;
}

Request CreateWritePropertyMultiple(const PropertyArrays& properties) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetInterface::CreateWritePropertyMultiple">;
  auto request = TryMake<BACnetWritePropertyMultipleRequest>();
  if (!request) return Here().Error("Failed to prepare the WritePropertyMultiple request");
  OctetReader reader(properties.octets);
  for (size_t index = 0; index < properties.count; ++index) {
    if (!HasNextElement(reader, Here())) return nullptr;
    // Declared inside the loop, so that each element starts from a fresh value.
    BACnetAbstractSyntaxType value;
    const auto write = NextWrite(reader, value, Here());
    if (!write) return nullptr;
    const auto& [type, instance, property, arrayIndex] = write->target;
    // An absent index or priority is passed on as an empty optional, not as the 0 that was packed
    // for it.
    if (!request->InsertWriteAccessSpecification(type, instance, property, value, arrayIndex, write->priority)) {
      return Here().Error("failed to insert WriteAccessSpecification");
    }
  }
  return request;
}

}  // namespace QVRBACnetStack
