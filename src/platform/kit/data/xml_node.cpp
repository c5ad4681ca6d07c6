/*
 * Builds an XML element tree of nodes with a name, ordered attributes, text data and shared
 * children. The tree is exposed to script as class TXMLNODE with read-only cName, cData and
 * aAttributes and the methods AddBelow and ToString. ToXml writes the tree recursively with
 * QXmlStreamWriter, turning code page 1252 text into Qt strings and the result back into 1252.
 * AddChild refuses a node that already contains this one, so the recursion ends.
 */
#include "platform/kit/data/xml_node.h"

#include <QString>
#include <QXmlStreamWriter>

#include "platform/kit/app/qt_text.h"
#include "platform/os/codepage.h"
#include "platform/xbase/error.h"

namespace kit {
namespace {

// Written with Qt's stream writer, which keeps the attributes in the order given (a DOM
// element keeps them in a hash) and escapes markup characters in data and attributes.
void Write(QXmlStreamWriter& writer, const XmlNode& node) {
  // A node with neither data nor children is written as a self-closing element. Attributes follow
  // either start call, as the writer requires.
  const bool empty = node.data().empty() && node.children().empty();
  if (empty) {
    writer.writeEmptyElement(FromCp1252(node.name()));
  } else {
    writer.writeStartElement(FromCp1252(node.name()));
  }
  for (const auto& [name, value] : node.attributes()) writer.writeAttribute(FromCp1252(name), FromCp1252(value));
  if (empty) return;
  if (!node.data().empty()) writer.writeCharacters(FromCp1252(node.data()));
  for (const std::shared_ptr<XmlNode>& child : node.children()) Write(writer, *child);
  writer.writeEndElement();
}

// Searches the subtree depth-first, starting with the node itself, for the target.
bool Holds(const XmlNode& node, const XmlNode* target) {
  if (&node == target) return true;
  for (const std::shared_ptr<XmlNode>& child : node.children()) {
    if (Holds(*child, target)) return true;
  }
  return false;
}

}  // namespace

XmlNode::XmlNode(std::string_view name, Attributes attributes, std::string_view data)
    : Object(Class()), name_(name), attributes_(std::move(attributes)), data_(data) {}

std::shared_ptr<const xbase::ClassInfo> XmlNode::Class() {
  using xbase::Value;
  static const auto info =
      xbase::ClassBuilder<XmlNode>("TXMLNODE")
          .Property("cName", xbase::MemberType::kText, [](const XmlNode& n) { return Value::Text(n.name()); }, nullptr)
          .Property("cData", xbase::MemberType::kText, [](const XmlNode& n) { return Value::Text(n.data()); }, nullptr)
          .Property("aAttributes", xbase::MemberType::kHash,
                    [](const XmlNode& n) {
                      Value hash = Value::NewHash();
                      // Attributes are copied into a new hash on each read, so changing the hash
                      // does not change the node.
                      for (const auto& [name, value] : n.attributes()) hash.hash().Set(name, Value::Text(value));
                      return hash;
                    },
                    nullptr)
          .Method("AddBelow",
                  [](xbase::Object& self, std::span<const Value> args) {
                    const Value node = args.empty() ? Value() : args[0];
                    // An argument that is not an XmlNode raises an argument error naming ADDBELOW.
                    // A node refused by AddChild is ignored without an error, and the argument is
                    // returned either way.
                    auto child = node.is_object() ? std::dynamic_pointer_cast<XmlNode>(node.object_ref()) : nullptr;
                    if (!child) xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "ADDBELOW", {node});
                    static_cast<XmlNode&>(self).AddChild(child);
                    return node;
                  })
          .Method("ToString",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Text(static_cast<XmlNode&>(self).ToXml());
                  })
          .Build();
  return info;
}

void XmlNode::AddChild(std::shared_ptr<XmlNode> child) {
  // A node may not hold itself or an ancestor: ToXml would never end.
  if (!child || Holds(*child, this)) return;
  children_.push_back(std::move(child));
}

std::string XmlNode::ToXml() const {
  QString text;
  QXmlStreamWriter writer(&text);
  Write(writer, *this);
  writer.writeEndDocument();  // finishes an empty element's "/>", and adds a line feed
  // The trailing line feed is removed, so the text ends with the root's closing tag.
  if (text.endsWith(u'\n')) text.chop(1);
  return os::Utf8ToCp1252(text.toStdString());
}

}  // namespace kit
