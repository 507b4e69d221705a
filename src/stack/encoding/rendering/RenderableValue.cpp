/*
 * Builds and reads a tree of hand-made nodes, in which each node owns its children.
 */
#include "stack/encoding/rendering/RenderableValue.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

RenderableValue* RenderableValue::AddChild(std::string typeName) {
  auto child = TryMake<RenderableValue>(std::move(typeName));
  RenderableValue* added = child.get();
  // The pointer was taken before the move and stays good, since the node itself does not move when
  // the vector grows. If the vector cannot grow, the new node is destroyed and null is returned.
  return child && TryAllocate([&] { children_.push_back(std::move(child)); }) ? added : nullptr;
}

bool RenderableValue::GetElements(RenderElementList& elements) const {
  for (const auto& child : children_) {
    // The list only refers to the children, so this node must outlive it.
    if (!elements.AddElement(*child, "")) return false;
  }
  // False therefore means either no children or a list that could not be completed.
  return !children_.empty();
}

std::string RenderableValue::GetTypeName() const {
  return RenderedText([&] { return typeName_; });
}

std::string RenderableValue::GetValueString() const {
  return RenderedText([&] { return valueText_; });
}

void RenderableValue::SetAttribute(const std::string& name, std::string text) {
  TryAllocate([&] { attributes_[name] = std::move(text); });
}

bool RenderableValue::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    // An attribute of this node replaces one of the same name already in the set.
    for (const auto& [name, text] : attributes_) added.insert_or_assign(name, text);
    return !attributes_.empty();
  });
}

}  // namespace QVRBACnetStack
