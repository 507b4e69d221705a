#include "stack/encoding/rendering/RenderElementList.h"

#include <algorithm>

#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {

void RenderElementList::AddElement(const IRenderable& value, std::string_view name, uint16_t contextTagNumber,
                                   std::string_view attributeName) {
  if (contextTagNumber == kNoContextTag) attributeName = {};
  // An untagged element finds no greater number, and so goes to the end.
  const auto position = std::ranges::find_if(elements_, [&](const RenderElement& element) {
    return element.contextTagNumber != kNoContextTag && element.contextTagNumber > contextTagNumber;
  });
  // Memory that runs out leaves the list as it was: the element is left out, and the rest stays whole.
  TryAllocate([&] {
    elements_.insert(position, {std::string(name), contextTagNumber, &value, std::string(attributeName)});
  });
}

RenderableValue* RenderElementList::AddValue(std::string typeName, uint16_t contextTagNumber,
                                             std::string_view attributeName) {
  const bool added = TryAllocate([&] {
    ownedNodes_.push_back(std::make_unique<RenderableValue>(std::move(typeName)));
    AddElement(*ownedNodes_.back(), "", contextTagNumber, attributeName);
  });
  return added ? ownedNodes_.back().get() : nullptr;
}

}  // namespace QVRBACnetStack
