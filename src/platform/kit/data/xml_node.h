#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/object.h"

namespace kit {

// An element of an XML document: a name, attributes in the order given, a data text and child
// elements. Texts are code-page 1252 bytes, as the run time holds them; ToXml writes the
// element with Qt's XML writer, attributes in the order given, escaping "<", "&", quotes and
// the rest as XML requires.
//
// The language sees it as an object of class TXMLNODE with the members cName, cData and
// aAttributes (a hash of name -> value) and the methods AddBelow(oNode) and ToString().
class XmlNode : public xbase::Object {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  XmlNode(std::string_view name, Attributes attributes, std::string_view data);
  static std::shared_ptr<const xbase::ClassInfo> Class();

  const std::string& name() const { return name_; }
  const Attributes& attributes() const { return attributes_; }
  const std::string& data() const { return data_; }
  const std::vector<std::shared_ptr<XmlNode>>& children() const { return children_; }

  // Adds child below this node; a child that holds this node (a cycle) is not added.
  void AddChild(std::shared_ptr<XmlNode> child);
  // The element and its children as XML text without a declaration, in code page 1252
  // (characters that 1252 lacks cannot occur: every text came in as 1252).
  std::string ToXml() const;

 private:
  std::string name_;
  Attributes attributes_;
  std::string data_;
  std::vector<std::shared_ptr<XmlNode>> children_;
};

}  // namespace kit
