#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace QVRBACnetStack {

class RenderElementList;
using RenderAttributes = std::map<std::string, std::string>;

// The context tag number of a value that travels under none.
inline constexpr uint16_t kNoContextTag = 0xFFFF;

// Something that describes itself as a node of a tree: a type name, a value text, children and attributes.
class IRenderable {
 public:
  virtual ~IRenderable() = default;

  virtual std::string GetTypeName() const = 0;
  virtual std::string GetValueString() const { return {}; }
  // These two add to what they are given, and answer false when there is nothing to add.
  virtual bool GetElements(RenderElementList& /*elements*/) const { return false; }
  virtual bool GetAttributes(RenderAttributes& /*attributes*/) const { return false; }
};

}  // namespace QVRBACnetStack
