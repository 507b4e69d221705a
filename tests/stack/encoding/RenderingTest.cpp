/*
 * Checks the order in which child elements are listed for rendering, and how a node's attributes
 * merge into an existing set.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {
namespace {

TEST(Rendering, TaggedElementsStandInTagOrder) {
  RenderableValue parent("parent");
  parent.AddChild("first");
  RenderElementList list;
  EXPECT_TRUE(parent.GetElements(list));
  list.AddValue("c", 3);
  list.AddValue("a", 1);
  list.AddValue("last");
  list.AddValue("b", 1);

  std::string shown;
  // Tagged elements move ahead of those with higher tags, and equal tags keep the order of adding,
  // so a comes before b. Untagged ones hold their place.
  for (const RenderElement& element : list) shown += element.value->GetTypeName() + ":" + element.attributeName + " ";
  EXPECT_EQ(shown, "first: a:context b:context c:context last: ");
}

TEST(Rendering, AttributesReplaceThoseOfTheSameName) {
  RenderableValue node("node");
  RenderAttributes attributes{{"kept", "1"}, {"name", "old"}};
  // False means that the node had nothing to add.
  EXPECT_FALSE(node.GetAttributes(attributes));
  node.SetAttribute("name", "new");
  EXPECT_TRUE(node.GetAttributes(attributes));
  EXPECT_EQ(attributes, (RenderAttributes{{"kept", "1"}, {"name", "new"}}));
}

}  // namespace

}  // namespace QVRBACnetStack
