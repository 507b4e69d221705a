#include "stack/encoding/rendering/RenderElementList.h"

#include <algorithm>

#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {

bool RenderElementList::AddElement(const IRenderable& value, std::string_view name, uint16_t contextTagNumber,
                                   std::string_view attributeName) {
  if (contextTagNumber == kNoContextTag) attributeName = {};
  // An untagged element finds no greater number, and so goes to the end.
  const auto position = std::ranges::find_if(elements_, [&](const RenderElement& element) {
    return element.contextTagNumber != kNoContextTag && element.contextTagNumber > contextTagNumber;
  });
  // Memory that runs out leaves the list as it was, and the renderer answers false: a list short of an element is
  // never taken for the whole.
  return TryAllocate([&] {
    elements_.insert(position, {std::string(name), contextTagNumber, &value, std::string(attributeName)});
  });
}

RenderableValue* RenderElementList::AddValue(std::string typeName, uint16_t contextTagNumber,
                                             std::string_view attributeName) {
  if (!TryAllocate([&] { ownedNodes_.push_back(std::make_unique<RenderableValue>(std::move(typeName))); })) {
    return nullptr;
  }
  if (AddElement(*ownedNodes_.back(), "", contextTagNumber, attributeName)) return ownedNodes_.back().get();
  ownedNodes_.pop_back();
  return nullptr;
}

}  // namespace QVRBACnetStack
