#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "stack/encoding/Datatype.h"
#include "stack/encoding/ObjectType.h"
#include "stack/encoding/Octets.h"
#include "stack/encoding/PropertyId.h"

namespace QVRBACnetStack {

class BACnetConfirmedServiceRequest;

// One property to read. Packed, with its numbers least significant octet first:
//
//   | flags | object type (2) | instance (4) | property (4) | array index (4) |     flag bit 0: the index applies
struct ReadPropertyElement {
  ObjectType objectType{};
  uint32_t instance = 0;
  PropertyId property{};
  std::optional<uint32_t> arrayIndex = {};
};

// One value to write, given as text. Packed, it goes on where a ReadPropertyElement ends:
//
//   | datatype | priority | length of the text (2) | text |                         flag bit 1: the priority applies
struct WritePropertyElement {
  ReadPropertyElement target;
  Datatype datatype{};  // a primitive, a date-time, or a reference as "type,instance,property[,index]"
  std::string_view valueText;
  std::optional<uint8_t> priority = {};
};

// The properties that a client request names: elements of one kind, packed end to end.
struct PropertyArrays {
  PropertyArrays() = default;
  explicit PropertyArrays(const ReadPropertyElement& element) { Append(element); }
  explicit PropertyArrays(const WritePropertyElement& element) { Append(element); }

  // False, and no change, when memory runs out or the text is too long for its length field.
  bool Append(const ReadPropertyElement& element);
  bool Append(const WritePropertyElement& element);

  size_t count = 0;
  std::vector<uint8_t> octets;
};

// Each builds the request of its service. Null, and a log line, when the elements do not make one.
std::unique_ptr<BACnetConfirmedServiceRequest> CreateReadProperty(const PropertyArrays& properties);
std::unique_ptr<BACnetConfirmedServiceRequest> CreateReadPropertyMultiple(const PropertyArrays& properties);
std::unique_ptr<BACnetConfirmedServiceRequest> CreateWriteProperty(const PropertyArrays& properties);
std::unique_ptr<BACnetConfirmedServiceRequest> CreateWritePropertyMultiple(const PropertyArrays& properties);

}  // namespace QVRBACnetStack
