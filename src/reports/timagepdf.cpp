/*
 * Adds Log to the kit's PDF writer: it joins every argument's text form after a fixed prefix,
 * converts it from code page 1252 and writes it to the debug output.
 */
#include "reports/timagepdf.h"

#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"

TImagePDF::TImagePDF(std::shared_ptr<const xbase::ClassInfo> info) : XImagePDF(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TImagePDF::Class() {
  static const auto info =
      xbase::ClassBuilder<TImagePDF>("TIMAGEPDF", XImagePDF::Class()).Method("Log", &TImagePDF::Log).Build();
  return info;
}

xbase::Value TImagePDF::Log(std::span<const xbase::Value> args) {
  std::string line = "I2PDF_Log:";
  for (const xbase::Value& arg : args) line.append(" ").append(xbase::TextForm(arg));
  os::DebugOutput(os::Cp1252ToUtf8(line));
  return xbase::Value::Integer(0);
}
