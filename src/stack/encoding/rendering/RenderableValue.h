#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stack/encoding/IRenderable.h"

namespace QVRBACnetStack {

// A node built by hand, for a field that is not a BACnet value of its own.
class RenderableValue final : public IRenderable {
 public:
  explicit RenderableValue(std::string typeName) : typeName_(std::move(typeName)) {}

  void SetValueString(std::string text) { valueText_ = std::move(text); }
  // When memory runs out the attribute is left out.
  void SetAttribute(const std::string& name, std::string text);
  // The new child, which this node owns; null when memory runs out.
  RenderableValue* AddChild(std::string typeName);

  // These give an empty text, and GetAttributes adds nothing, when memory runs out.
  std::string GetTypeName() const override;
  std::string GetValueString() const override;
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  std::string typeName_;
  std::string valueText_;
  RenderAttributes attributes_;
  std::vector<std::unique_ptr<IRenderable>> children_;
};

}  // namespace QVRBACnetStack
