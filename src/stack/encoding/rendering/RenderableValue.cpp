#include "stack/encoding/rendering/RenderableValue.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {

RenderableValue* RenderableValue::AddChild(std::string typeName) {
  auto child = TryMake<RenderableValue>(std::move(typeName));
  RenderableValue* added = child.get();
  return child && TryAllocate([&] { children_.push_back(std::move(child)); }) ? added : nullptr;
}

bool RenderableValue::GetElements(RenderElementList& elements) const {
  for (const auto& child : children_) elements.AddElement(*child, "");
  return !children_.empty();
}

bool RenderableValue::GetAttributes(RenderAttributes& attributes) const {
  for (const auto& [name, text] : attributes_) attributes[name] = text;
  return !attributes_.empty();
}

}  // namespace QVRBACnetStack
