#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/object.h"
#include "printing/vprintdocs.h"

// The drawing operations of the document printer that its body printing shares with scripts.
namespace printing {

// Declares the printing and output operations by their script names.
void AddPrintDocsOutputMethods(xbase::ClassBuilder<VPrintDocs>& builder);
// CashDrawer: answers .F.; sends the drawer codes when the document prints directly.
void AddCashDrawerMethod(xbase::ClassBuilder<VPrintDocs>& builder);

// A text at (x, nYPos) in a box `width` wide (0: anchored at x by the alignment), in the default
// colour, the canvas alignment put back afterwards.
void TextIn(VPrintDocs& document, double x, const xbase::Value& text, double width, int alignment);
// A rule across the page (from nXOffSet to nWidth) at y with that pen width.
void Rule(VPrintDocs& document, double y, int pen_width);
// Draws a picture file of the images folder (see vprintdocs_output.cpp); false when nothing was
// drawn.
bool ImgPaint(VPrintDocs& document, const std::string& file, const xbase::Value& x, const xbase::Value& y,
              const xbase::Value& height, const xbase::Value& width, bool transparent, bool jump);

// Lines of at most `chars` characters: each line of the text word-wrapped at blanks, a word
// longer than a line cut; at least one character a line.
std::vector<std::string> WrapText(std::string_view text, size_t chars);

}  // namespace printing
