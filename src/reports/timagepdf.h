#pragma once

#include <memory>
#include <span>

#include "platform/kit/print/x_image_pdf.h"

// The system's PDF writer: the kit's, with Log(cText, nFlag), which writes the text to the
// debug output and answers 0.
class TImagePDF : public kit::XImagePDF {
 public:
  explicit TImagePDF(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  xbase::Value Log(std::span<const xbase::Value> args);
};
