#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stack/encoding/rendering/RenderableValue.h"

namespace QVRBACnetStack {

struct RenderElement {
  std::string name;
  uint16_t contextTagNumber = kNoContextTag;
  const IRenderable* value = nullptr;
  std::string attributeName;  // under which a reader shows the tag number; empty when there is none
};

// The children that a node hands over. Tagged elements stand in ascending tag order.
class RenderElementList {
 public:
  // The list refers to `value`, which must outlive it. False when memory runs out: the list stays as it was, and
  // the renderer answers false.
  [[nodiscard]] bool AddElement(const IRenderable& value, std::string_view name,
                                uint16_t contextTagNumber = kNoContextTag, std::string_view attributeName = "context");
  // Adds an unnamed node that the list owns, for the caller to fill; null when memory runs out.
  RenderableValue* AddValue(std::string typeName, uint16_t contextTagNumber = kNoContextTag,
                            std::string_view attributeName = "context");

  size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  const RenderElement& operator[](size_t index) const { return elements_[index]; }
  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }

 private:
  std::vector<RenderElement> elements_;
  std::vector<std::unique_ptr<RenderableValue>> ownedNodes_;
};

}  // namespace QVRBACnetStack
