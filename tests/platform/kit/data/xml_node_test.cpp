/*
 * Tests XmlNode, a tree of named elements with attributes and text. A node writes itself as XML,
 * refuses any child that would form a cycle, and shows its members to the scripting layer through
 * Get and Send.
 */
#include "platform/kit/data/xml_node.h"

#include <memory>

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(XmlNodeTest, WritesNestedElementsWithEscapedText) {
  auto root = std::make_shared<XmlNode>("Comprobante", XmlNode::Attributes{{"Total", "1<2"}}, "");
  auto child = std::make_shared<XmlNode>("Concepto", XmlNode::Attributes{}, "Caf\xE9 & t\xE9");
  root->AddChild(child);
  // The < in the attribute and the & in the text are escaped, and bytes above ASCII pass through
  // unchanged.
  EXPECT_EQ(root->ToXml(), "<Comprobante Total=\"1&lt;2\"><Concepto>Caf\xE9 &amp; t\xE9</Concepto></Comprobante>");
}

TEST(XmlNodeTest, RefusesACycle) {
  auto a = std::make_shared<XmlNode>("a", XmlNode::Attributes{}, "");
  auto b = std::make_shared<XmlNode>("b", XmlNode::Attributes{}, "");
  // b->AddChild(a) is refused because a already holds b, and a->AddChild(a) is refused because a
  // node may not contain itself.
  a->AddChild(b);
  b->AddChild(a);
  a->AddChild(a);
  EXPECT_TRUE(b->children().empty());
  EXPECT_EQ(a->children().size(), 1u);
  // b has no children and no text, so it is written as an empty element.
  EXPECT_EQ(a->ToXml(), "<a><b/></a>");
}

TEST(XmlNodeTest, TheLanguageSeesItsMembers) {
  auto node = std::make_shared<XmlNode>("n", XmlNode::Attributes{{"k", "v"}}, "d");
  // cName, cData and aAttributes answer the name, the text and the attributes, and ToString gives
  // the same text as ToXml.
  EXPECT_EQ(node->Get("cName").text(), "n");
  EXPECT_EQ(node->Get("cData").text(), "d");
  EXPECT_EQ(node->Get("aAttributes").hash().Find("k")->text(), "v");
  EXPECT_EQ(node->Send("ToString", {}).text(), "<n k=\"v\">d</n>");
}

}  // namespace
}  // namespace kit
