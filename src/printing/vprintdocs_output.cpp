/*
 * Draws text, rules, pictures and word-wrapped memo text for the document printer, shared by its
 * body printing and its script methods. ImgPaint resolves a script-given name inside the images
 * folder through PictureInImages and ReadSafePicture, which refuse escaping paths, large files and
 * oversized images before decoding. MemoOut wraps the text with WrapText, moves to a new page or
 * grows a ticket when the block would pass the page, and draws through the text canvas's TextRect.
 * Map mode, alignment and pen width changed by these helpers are saved and put back before they
 * return.
 */
#include "printing/vprintdocs_output.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "helpers/vappdata.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "printing/tbarcode.h"
#include "printing/vcompiler.h"
#include "reports/tcanvas.h"
#include "reports/tprinter.h"

namespace printing {
namespace {

using xbase::Value;

// The file size is checked before reading, and the side length from the image header before
// decoding.
constexpr qint64 kMaxPictureBytes = 32LL * 1024 * 1024;
constexpr int kMaxPictureSide = 20'000;

// TextRect takes right and bottom edges here, not a width and height.
Value MemoRect(double left, double top, double right, double bottom) {
  Value rect = Value::NewArray();
  rect.array() = {Value::Number(left), Value::Number(top), Value::Number(right), Value::Number(bottom)};
  return rect;
}
// The picture a script names, inside the images folder: a plain name or a relative path (no
// "..", no drive, no NUL), a regular file of at most 32 MB. The empty path when refused.
std::filesystem::path PictureInImages(const std::string& name) {
  // Backslashes become slashes and a leading configured folder is stripped. What remains must be
  // non-empty, free of NUL, not start with '/' and have no drive letter.
  const Value folder_value = OptionalSetting("DIR_Imagenes");
  std::string folder = folder_value.is_text() ? folder_value.text() : std::string();
  std::string relative = name;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (!folder.empty() && relative.compare(0, folder.size(), folder) == 0) relative.erase(0, folder.size());
  if (relative.empty() || relative.find('\0') != std::string::npos || relative[0] == '/' ||
      (relative.size() > 1 && relative[1] == ':')) {
    return {};
  }
  const std::filesystem::path path(relative);
  // Any ".." component refuses the whole name.
  for (const auto& part : path) {
    if (part == "..") return {};
  }
  const std::filesystem::path full = std::filesystem::path(folder.empty() ? "." : folder) / path;
  std::error_code error;
  // The error_code overloads do not throw. A missing file fails is_regular_file, and a failed
  // file_size returns the largest uintmax_t, which also exceeds the limit.
  if (!std::filesystem::is_regular_file(full, error) || std::filesystem::file_size(full, error) > kMaxPictureBytes) {
    return {};
  }
  return full;
}

// reader.size() reads only the header. An unknown size (invalid QSize) is not refused here and is
// left to ReadPictureFile.
QImage ReadSafePicture(const std::filesystem::path& path) {
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)) return {};
  return kit::ReadPictureFile(QString::fromStdString(path.string()));
}

}  // namespace

// `start <= size` makes empty text one empty line and a trailing "\n" add a final empty line, so
// "ab\n" gives "ab" and "". rfind(' ', chars) may cut at index `chars` itself: "abc def" with
// chars 3 gives "abc" and "def". A blank at index 0, or none at all, forces a hard cut.
std::vector<std::string> WrapText(std::string_view text, size_t chars) {
  chars = std::max<size_t>(chars, 1);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) lines.emplace_back();
    while (!line.empty()) {
      if (line.size() <= chars) {
        lines.emplace_back(line);
        break;
      }
      size_t cut = line.rfind(' ', chars);
      if (cut == std::string_view::npos || cut == 0) cut = chars;
      lines.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    start = end + 1;
  }
  return lines;
}

// Non-text values are converted with TextForm before drawing.
void TextIn(VPrintDocs& document, double x, const Value& text, double width, int alignment) {
  TCanvas* canvas = document.text_canvas();
  if (canvas == nullptr) return;
  const int before = canvas->text_alignment();
  canvas->SetTextAlignment(alignment);
  canvas->TextOut(std::vector<Value>{Value::Number(x), document.Get("nYPos"),
                                     text.is_text() ? text : Value::Text(xbase::TextForm(text)), Value::Number(width),
                                     document.Get("nColorDefault")});
  canvas->SetTextAlignment(before);
}

void Rule(VPrintDocs& document, double y, int pen_width) {
  kit::XCanvas& canvas = document.canvas();
  const Value before = canvas.pen_object()->Get("nWidth");
  canvas.pen_object()->Set("nWidth", Value::Integer(pen_width));
  canvas.MoveTo(document.Number("nXOffSet"), y);
  canvas.LineTo(document.Number("nWidth"), y);
  canvas.pen_object()->Set("nWidth", before);
}

// Sizes are taken in map mode 1, and a missing or non-positive height or width uses the image's
// pixel size converted to units. With jump, page checks on and a numeric nPageHeight, a picture
// that overflows grows a ticket, or else starts a new page and draws at the new nYPos.
bool ImgPaint(VPrintDocs& document, const std::string& file, const Value& x, const Value& y, const Value& height,
              const Value& width, bool transparent, bool jump) {
  if (file.empty()) return false;
  const std::filesystem::path path = PictureInImages(file);
  if (path.empty()) {
    os::DebugOutput("ImgPaint: imagen no v\xE1lida o inexistente: " + file);
    return false;
  }
  QImage image = ReadSafePicture(path);
  if (image.isNull()) return false;
  (void)transparent;
  kit::XCanvas& canvas = document.canvas();
  const int map_mode = canvas.map_mode();
  canvas.SetMapMode(1);
  const double h = height.is_number() && height.number() > 0 ? height.number() : canvas.ToUnits(image.height());
  const double w = width.is_number() && width.number() > 0 ? width.number() : canvas.ToUnits(image.width());
  double top = y.is_number() ? y.number() : document.Number("nYPos");
  const Value page_height = document.Get("nPageHeight");
  if (jump && document.page_checks() && page_height.is_number() && top + h > page_height.number()) {
    if (document.ticket()) {
      document.GrowTicket(top + h);
    } else {
      document.NextPage(true);
      top = document.Number("nYPos");
    }
  }
  const double left = x.is_number() ? x.number() : document.Number("nCurrCol");
  canvas.DrawPicture(QRectF(left, top, w, h), image);
  canvas.SetMapMode(map_mode);
  return true;
}

}  // namespace printing

using xbase::Value;

// An empty memo reports 0 rows; lWhen false reports 1 row without drawing anything.
int VPrintDocs::MemoOut(const Value& x, const std::string& memo, const Value& width, const Value& height, double chars,
                        const Value& cut, bool when, bool jump, bool templates) {
  if (memo.empty()) return 0;
  if (!when) return 1;
  kit::XCanvas& canvas = this->canvas();
  TCanvas* text = text_canvas();
  const Cell cell = MeasureB();
  // A zero cell would divide by zero in the line count and row count below.
  if (cell.width <= 0 || cell.height <= 0 || text == nullptr) {
    os::DebugOutput("MemoOut: la letra B mide cero; no se imprime");
    return 0;
  }
  const int alignment = canvas.text_alignment();
  const int map_mode = canvas.map_mode();
  canvas.SetTextAlignment(0);
  canvas.SetMapMode(1);
  size_t per_line = 0;
  double box_width = width.is_number() && width.number() > 0 ? width.number() : 0;
  // More than 1 character per line fixes the line length, with the width defaulting to chars
  // cells. Otherwise the width sets it: a width of 50 with cells 4 wide gives 12 characters. With
  // neither, state is restored before raising.
  if (chars > 1) {
    per_line = size_t(chars);
    if (box_width == 0) box_width = chars * cell.width;
  } else if (box_width > 0) {
    per_line = std::max<size_t>(1, size_t(box_width / cell.width));
  } else {
    canvas.SetTextAlignment(alignment);
    canvas.SetMapMode(map_mode);
    xbase::Raise(xbase::ErrorCode::kArgument, "MemoOut needs a width or characters per line", "MEMOOUT");
  }
  const std::vector<std::string> lines = printing::WrapText(memo, per_line);
  const double rows = double(lines.size());
  (void)cut;
  const double computed = cell.height * rows;
  double top = Number("nYPos");
  const double left = (x.is_number() ? x.number() : Number("nCurrCol")) + Number("nXOffSet");
  // The block is at least the computed text height and nHeightRow, or taller if a larger height is
  // given.
  const double block = std::max({height.is_number() ? height.number() : computed, computed, Number("nHeightRow")});
  if (BeyondPage(top + block)) {
    if (ticket()) {
      GrowTicket(top + block);
    } else {
      NextPage(templates);
      // After a page break the text starts at nInitDataRow when that is numeric.
      top = Get("nInitDataRow").is_number() ? Number("nInitDataRow") : Number("nYPos");
      SetNumber("nYPos", top);
    }
  }
  // No page, a ticket's included, reaches past kMaxTicketLength: the lines below it could never be
  // seen, and laying out and painting them all (a long text cut one character a line) took
  // minutes and gigabytes. They are not drawn, but still counted as rows the text takes.
  const double room = std::max(Number("nPageHeight"), kMaxTicketLength) - std::max(top, 0.0);
  // With nPageHeight 280 as the larger bound, top 30 and cell height 5, room is 250. Of 200 lines,
  // min(50, 200) + 1 = 51 are kept.
  const size_t kept = std::min(lines.size(), size_t(room > 0 ? std::min(room / cell.height, rows) : 0.0) + 1);
  std::string wrapped;
  for (size_t i = 0; i < kept; ++i) wrapped += (i == 0 ? "" : "\n") + lines[i];
  const Value drawn = text->TextRect(std::vector<Value>{printing::MemoRect(left, top, left + box_width, top + block), Value::Text(wrapped),
                                                        Get("nColorDefault")});
  // Rows come from TextRect's returned height over the cell height, or 1 when it is not a positive
  // number. Lines not drawn are added on: 25 / 5 = 5 rows plus 149 undrawn lines gives 154.
  int used = drawn.is_number() && drawn.number() > 0 ? int(std::lround(drawn.number() / cell.height)) : 1;
  used = std::max(used, 1) + int(lines.size() - kept);
  // nCurrCol ends at the block's right edge, which already includes nXOffSet.
  SetNumber("nCurrCol", left + box_width);
  canvas.SetTextAlignment(alignment);
  canvas.SetMapMode(map_mode);
  if (jump) Skip(used, true, templates);
  return used;
}
