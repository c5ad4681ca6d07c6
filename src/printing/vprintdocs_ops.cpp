// The printing and output operations of the document printer by their script names.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "helpers/vappdata.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/draw_text.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "printing/tbarcode.h"
#include "printing/vcompiler.h"
#include "printing/vprintdocs_methods.h"
#include "printing/vprintdocs_output.h"
#include "reports/tcanvas.h"
#include "reports/tprinter.h"

namespace printing {
namespace {

using xbase::Value;
using D = VPrintDocs;
using Args = std::span<const Value>;

// The argument counts only when it is a number; text, logical or nil all yield the fallback, so a
// numeric string is not converted.
double OpNumber(Args args, size_t index, double fallback) {
  return MethodArg(args, index).is_number() ? MethodArg(args, index).number() : fallback;
}
// The argument counts only when it is a logical; any other type, not just nil, yields the
// fallback.
bool OpLogical(Args args, size_t index, bool fallback) {
  return MethodArg(args, index).is_logical() ? MethodArg(args, index).logical() : fallback;
}
// Text goes through VCOLOR and a number passes unchanged; nil, logical or any other type gives the
// fallback.
Value OpColor(const Value& color, const Value& fallback) {
  if (color.is_text()) return VCOLOR(color.text());
  return color.is_number() ? color : fallback;
}

// DevOut(nXPos, xVar, cPicture, lWhen, nAlign, lSkip, nWidth, lBox, nTextColor, nBackColor, cStyle).
Value DevOut(D& d, Args args) {
  // Pane colour, transparency, alignment and style are all saved before any change so that
  // `restore` can put them back on both exits below. A missing text canvas returns before anything
  // is touched or saved.
  kit::XCanvas& canvas = d.canvas();
  TCanvas* text_canvas = d.text_canvas();
  if (text_canvas == nullptr) return {};
  // nTextColor (argument 8) falls back to the document's nColorDefault.
  const Value color = OpColor(MethodArg(args, 8), d.Get("nColorDefault"));
  const Value pane_before = canvas.Get("nClrPane");
  const bool transparent_before = canvas.transparent();
  // The background changes only when nBackColor is passed. A non-colour value such as a logical
  // falls back to 0xFFFFFF, and painting is made opaque so the pane shows.
  if (!MethodArg(args, 9).is_nil()) {
    canvas.Set("nClrPane", OpColor(MethodArg(args, 9), Value::Integer(0xFFFFFF)));
    canvas.SetTransparent(false);
  }
  std::string style_before;
  // SetStyle returns the style it replaces. An empty previous style is never put back by
  // `restore`.
  if (MethodArg(args, 10).is_text()) style_before = d.SetStyle(MethodArg(args, 10));
  const int alignment_before = canvas.text_alignment();
  int alignment = int(OpNumber(args, 4, 0));
  canvas.SetTextAlignment(alignment);
  // Captures by reference, so it restores whatever `style_before` holds when it runs.
  const auto restore = [&] {
    canvas.Set("nClrPane", pane_before);
    canvas.SetTransparent(transparent_before);
    canvas.SetTextAlignment(alignment_before);
    if (!style_before.empty()) d.SetStyle(Value::Text(style_before));
  };
  // With lWhen false nothing is drawn, nCurrCol is not advanced and no row is skipped.
  if (!OpLogical(args, 3, true)) {
    restore();
    return {};
  }
  const Value& value = MethodArg(args, 1);
  // A numeric value overrides nAlign with alignment 2, which also keeps the alignment-6 branch
  // below from running.
  if (value.is_number()) {
    alignment = 2;
    canvas.SetTextAlignment(2);
  }
  std::string picture = MethodArg(args, 2).is_text() ? MethodArg(args, 2).text() : std::string();
  // A picture with "@s" switches to memo output and the clause is cut out before formatting:
  // "@s20X" becomes "X", so FormatColumnValue never sees it.
  const int memo_chars = VPICSCRLLNUM(picture, "@s");
  if (memo_chars > 0) {
    const size_t at = picture.find("@s");
    size_t end = at + 2;
    while (end < picture.size() && std::isdigit(static_cast<unsigned char>(picture[end]))) ++end;
    picture.erase(at, end - at);
  }
  std::string text = FormatColumnValue(value, Value::Text(picture)).text();
  // The column advance, and the width under alignment 6, use the memo character count when one is
  // set, else the formatted text's length.
  const size_t length = memo_chars > 0 ? size_t(memo_chars) : text.size();
  const D::Cell cell = d.MeasureB();
  const double x = MethodArg(args, 0).is_number() ? MethodArg(args, 0).number() : d.Number("nCurrCol");
  const double y = d.Number("nYPos");
  double width = OpNumber(args, 6, 0);
  const bool boxed = OpLogical(args, 7, false);
  double shift = 0;
  // The box is the given width, or the text's measured advance plus 2 device units converted to
  // units, and nHeightRow + 4 high; the text is then drawn 2 units in from its corner.
  if (boxed) {
    const double box_width =
        width > 0 ? width : canvas.ToUnits(kit::LayoutAdvance(canvas.font(), kit::FromCp1252(text)) + 2);
    canvas.RoundRect(QRectF(x, y, box_width, d.Number("nHeightRow") + 4), 5, 5);
    shift = 2;
  }
  // Alignment 6 with no width gets a box `length` cells wide and trimmed text. For example, a cell
  // width of 2 and 10 characters give a width of 20.
  if (alignment == 6 && width == 0) {
    width = cell.width * double(length);
    text = std::string(xbase::TrimBlanks(text));
  }
  double rows = 1;
  // MemoOut reads nYPos itself, so nYPos is moved to the shifted row only for the call and then
  // restored. x is passed less nXOffSet because MemoOut adds nXOffSet back. jump is false, so
  // MemoOut never skips; only `rows` is used, by lSkip below.
  if (memo_chars > 0) {
    const Value saved_y = d.Get("nYPos");
    d.SetNumber("nYPos", y + shift);
    rows = d.MemoOut(Value::Number(x + shift - d.Number("nXOffSet")), text, Value::Number(cell.width * memo_chars), {},
                     memo_chars, Value::Logical(true), true, false, true);
    d.Set("nYPos", saved_y);
  } else {
    text_canvas->TextOut(std::vector<Value>{Value::Number(x + shift), Value::Number(y + shift), Value::Text(text),
                                            Value::Number(width), color});
  }
  restore();
  // This overwrites the nCurrCol that MemoOut sets. With a cell width of 2.5 and 10 characters,
  // nCurrCol becomes x + 22.5.
  d.SetNumber("nCurrCol", x + 0.9 * cell.width * double(length));
  // With lSkip, a boxed value first moves nYPos down 5 more units, then skips as many rows as were
  // printed (1 unless memo output wrapped).
  if (OpLogical(args, 5, false)) {
    if (boxed) d.SetNumber("nYPos", d.Number("nYPos") + 5);
    d.Skip(rows, false);
  }
  return {};
}

// DocOut(nX, cMemo, nWidth, lCutText): lines no wider than nWidth at the left edge.
Value DocOut(D& d, Args args) {
  // Nothing is printed without a text canvas or when cMemo is not text; nWidth defaults to the
  // document's nWidth.
  TCanvas* canvas = d.text_canvas();
  if (canvas == nullptr || !MethodArg(args, 1).is_text()) return {};
  const double width = OpNumber(args, 2, d.Number("nWidth"));
  const bool cut = OpLogical(args, 3, true);
  const QFontMetricsF metrics = canvas->metrics();
  std::string rest = MethodArg(args, 1).text();
  // Each pass takes characters until a line break or until the measured prefix reaches `width`.
  // The character that reaches the width is kept in the line.
  while (!rest.empty()) {
    size_t taken = 0;
    bool at_return = false;
    while (taken < rest.size()) {
      const char c = rest[taken++];
      if (c == '\r' || c == '\n') {
        at_return = true;
        break;
      }
      // The whole prefix is measured again for every character added.
      if (canvas->ToUnits(metrics.horizontalAdvance(kit::FromCp1252(rest.substr(0, taken)))) >= width) break;
    }
    // The break character is left out of the line, and a "\r\n" pair is consumed as one break.
    size_t line_end = at_return ? taken - 1 : taken;
    size_t next = taken;
    if (at_return && rest[taken - 1] == '\r' && taken < rest.size() && rest[taken] == '\n') ++next;
    // With lCutText, the line scans back over at most a quarter of its length for a blank. For
    // taken = 20 it checks indices 20 down to 15; a blank at 17 ends the line there, and the next
    // line begins at that blank.
    if (cut && !at_return && taken < rest.size()) {
      const size_t low = taken - taken / 4;
      for (size_t i = taken; i >= low && i > 0; --i) {
        if (rest[i] == ' ') {
          line_end = i;
          next = i;
          break;
        }
      }
    }
    // Each line is drawn at nXOffSet on the current nYPos, one row per line.
    canvas->TextOut(std::vector<Value>{d.Get("nXOffSet"), d.Get("nYPos"), Value::Text(rest.substr(0, line_end)),
                                       Value::Number(width), d.Get("nColorDefault")});
    d.Skip(1, false, false);
    // At least one character is always consumed, so the loop ends even when a single character is
    // already wider than `width`.
    rest.erase(0, std::max<size_t>(next, 1));
  }
  return {};
}

// Nothing runs while lCompile is true or when there is no compiled program. The statements run
// with the document itself and its statement variables in context; RunWhile answers nil, RunIf
// answers its logical result.
Value RunBlock(D& d, Args args, bool loop) {
  if (d.Get("lCompile").logical() || !d.program()) return {};
  const xbase::EvalContext context = FormatContext(Value::FromObject(d.shared_from_this()), d.StatementVariables());
  const double n = OpNumber(args, 0, 0);
  if (loop) {
    d.program()->RunWhile(n, context);
    return {};
  }
  return Value::Logical(d.program()->RunIf(n, context));
}

}  // namespace

// `plain` adapts a void function of the document into a script method that answers nil. Each
// captureless lambda below converts to the function pointer it takes.
void AddPrintDocsOutputMethods(xbase::ClassBuilder<D>& builder) {
  const auto plain = [&builder](const char* name, void (*call)(D&, Args)) {
    builder.Method(name, [call](xbase::Object& self, Args args) {
      call(static_cast<D&>(self), args);
      return Value();
    });
  };
  // Begin answers the document itself, so a script can chain further calls on the result.
  builder.Method("Begin", [](xbase::Object& self, Args args) {
    static_cast<D&>(self).Begin(MethodArg(args, 0));
    return Value::FromObject(self.shared_from_this());
  });
  plain("Print", [](D& d, Args a) { d.Print(MethodArg(a, 0)); });
  plain("End", [](D& d, Args) { d.End(); });
  plain("PrintHeader", [](D& d, Args) { d.PrintHeader(); });
  plain("PrintTemplates", [](D& d, Args) { d.PrintTemplates(); });
  plain("PrintFooter", [](D& d, Args) { d.PrintFooter(); });
  plain("PrintHeaders", [](D& d, Args a) { d.PrintHeaders(d.StructureFor(MethodArg(a, 0), "PrintHeaders")); });
  plain("PrintTitles", [](D& d, Args a) { d.PrintTitles(d.StructureFor(MethodArg(a, 0), "PrintTitles")); });
  plain("PrintBody", [](D& d, Args a) { d.PrintBody(d.StructureFor(MethodArg(a, 0), "PrintBody"), OpLogical(a, 1, false)); });
  // PrintTaxs is PrintBody over its own structure, with the second argument forced to true.
  plain("PrintTaxs", [](D& d, Args a) { d.PrintBody(d.StructureFor(MethodArg(a, 0), "PrintTaxs"), true); });
  plain("PrintTotals", [](D& d, Args a) { d.PrintTotals(d.StructureFor(MethodArg(a, 0), "PrintTotals")); });
  // The defaults are one row, with both flags true.
  plain("Skip", [](D& d, Args a) { d.Skip(OpNumber(a, 0, 1), OpLogical(a, 1, true), OpLogical(a, 2, true)); });
  plain("StartPage", [](D& d, Args) { d.StartPage(); });
  plain("EndPage", [](D& d, Args) { d.EndPage(); });
  plain("NextPage", [](D& d, Args a) { d.NextPage(OpLogical(a, 0, false), OpLogical(a, 1, false)); });
  plain("NextPageBody", [](D& d, Args) { d.NextPageBody(); });
  builder.Method("RunIf", [](xbase::Object& self, Args args) { return RunBlock(static_cast<D&>(self), args, false); });
  builder.Method("RunWhile", [](xbase::Object& self, Args args) { return RunBlock(static_cast<D&>(self), args, true); });
  // n must be a whole number from 1 to kBodyStructures and selects body[n - 1]. Each entry runs
  // either its sublist or its single statement, wrapped as a one-element span.
  plain("RunBody", [](D& d, Args a) {
    const double n = OpNumber(a, 0, 0);
    if (!d.program() || n < 1 || n > double(kBodyStructures) || n != std::floor(n)) return;
    const xbase::EvalContext context = FormatContext(Value::FromObject(d.shared_from_this()), d.StatementVariables());
    for (const BodyEntry& entry : d.program()->script().body[size_t(n) - 1]) {
      if (entry.is_sublist) {
        RunScriptStatements(entry.sublist, context);
      } else {
        RunScriptStatements(std::span<const ScriptStatement>(&entry.statement, 1), context);
      }
    }
  });
  builder.Method("GenPDF", [](xbase::Object& self, Args a) {
    return Value::Logical(static_cast<D&>(self).GenPDF(MethodArg(a, 0), MethodArg(a, 1)));
  });
  AddCashDrawerMethod(builder);
  plain("DevOut", [](D& d, Args a) { DevOut(d, a); });
  // DevCenter is DevOut with no picture, lWhen true, alignment 6 and lSkip true, in a box of the
  // given width (default nWidth). The text is therefore drawn and a row skipped.
  plain("DevCenter", [](D& d, Args a) {
    const std::vector<Value> args{MethodArg(a, 0), MethodArg(a, 1), Value(), Value::Logical(true), Value::Integer(6),
                                  Value::Logical(true), Value::Number(OpNumber(a, 2, d.Number("nWidth")))};
    DevOut(d, args);
  });
  // chars defaults to 1, and MemoOut raises an argument error unless a positive width is also
  // passed. The answer is the number of rows used.
  builder.Method("MemoOut", [](xbase::Object& self, Args a) {
    D& d = static_cast<D&>(self);
    const std::string memo = MethodArg(a, 1).is_text() ? MethodArg(a, 1).text() : std::string();
    return Value::Integer(d.MemoOut(MethodArg(a, 0), memo, MethodArg(a, 2), MethodArg(a, 3), OpNumber(a, 4, 1), MethodArg(a, 5),
                                    OpLogical(a, 6, true), OpLogical(a, 7, true), OpLogical(a, 8, true)));
  });
  plain("DocOut", [](D& d, Args a) { DocOut(d, a); });
  // The pen width is restored afterwards. By default the line runs from nXOffSet to the document's
  // nWidth at nYPos, horizontal because y2 defaults to y, with pen width 1.
  plain("Line", [](D& d, Args a) {
    kit::XCanvas& canvas = d.canvas();
    const double y = OpNumber(a, 1, d.Number("nYPos"));
    const Value before = canvas.pen_object()->Get("nWidth");
    canvas.pen_object()->Set("nWidth", Value::Number(OpNumber(a, 4, 1)));
    canvas.MoveTo(OpNumber(a, 0, d.Number("nXOffSet")), y);
    canvas.LineTo(OpNumber(a, 2, d.Number("nWidth")), OpNumber(a, 3, y));
    canvas.pen_object()->Set("nWidth", before);
  });
  plain("PrintLine", [](D& d, Args a) {
    TCanvas* canvas = d.text_canvas();
    if (canvas == nullptr) return;
    // The dash count defaults to 80 and is clamped to 0–10000; one row is skipped afterwards.
    const int count = int(std::clamp(OpNumber(a, 2, 80), 0.0, 10'000.0));
    canvas->TextOut(std::vector<Value>{Value::Number(OpNumber(a, 0, 1)), Value::Number(OpNumber(a, 1, d.Number("nYPos"))),
                                       Value::Text(std::string(size_t(count), '-'))});
    d.Skip(1);
  });
  // The four numbers form a QRectF of left, top, width, height. The fill unpacks VCOLOR's number
  // with the low byte as red, so 0x0000FF gives QColor(255, 0, 0).
  plain("Rectangle", [](D& d, Args a) {
    kit::XCanvas& canvas = d.canvas();
    const Value before = canvas.pen_object()->Get("nWidth");
    if (MethodArg(a, 4).is_number()) canvas.pen_object()->Set("nWidth", MethodArg(a, 4));
    std::optional<QColor> fill;
    if (MethodArg(a, 5).is_text() && !MethodArg(a, 5).text().empty()) {
      const int rgb = int(VCOLOR(MethodArg(a, 5).text()).number());
      fill = QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    }
    canvas.RoundRect(QRectF(OpNumber(a, 0, 0), OpNumber(a, 1, 0), OpNumber(a, 2, 0), OpNumber(a, 3, 0)), 5, 5, fill);
    canvas.pen_object()->Set("nWidth", before);
  });
  plain("ImgPaint", [](D& d, Args a) {
    ImgPaint(d, MethodArg(a, 0).is_text() ? MethodArg(a, 0).text() : std::string(), MethodArg(a, 1), MethodArg(a, 2), MethodArg(a, 3),
             MethodArg(a, 4), OpLogical(a, 5, false), OpLogical(a, 6, true));
  });
  // Paints the named picture from 1,1 over the paper size plus the physical offset, less 1. jump
  // is false, so the stamp never breaks the page.
  plain("SheetStamp", [](D& d, Args a) {
    const QSize paper = d.device()->PaperSize();
    const QPoint offset = d.device()->PhysicalOffset();
    const double top = d.canvas().ToUnits(offset.y());
    const double left = d.canvas().ToUnits(offset.x());
    ImgPaint(d, MethodArg(a, 0).is_text() ? MethodArg(a, 0).text() : std::string(), Value::Integer(1), Value::Integer(1),
             Value::Number(paper.height() + top - 1), Value::Number(paper.width() + left - 1), false, false);
  });
  // A TBarcode object must be in oCodeBar. The type defaults to 8 and the value is trimmed, with
  // non-text values converted by TextForm. The bar code is drawn from (left, top) to (left +
  // argument 3, top + argument 4); argument 5 defaults to 2.
  plain("PrintBarCode", [](D& d, Args a) {
    const Value barcode_value = d.Get("oCodeBar");
    auto barcode = barcode_value.is_object() ? std::dynamic_pointer_cast<TBarcode>(barcode_value.object_ref()) : nullptr;
    if (!barcode) {
      os::DebugOutput("PrintBarCode: no hay c\xF3" "digo de barras");
      return;
    }
    barcode->SetType(int(OpNumber(a, 6, 8)));
    const std::string value(
        xbase::TrimBlanks(MethodArg(a, 0).is_text() ? MethodArg(a, 0).text() : xbase::TextForm(MethodArg(a, 0))));
    barcode->SetValue(Value::Text(value));
    const double left = OpNumber(a, 1, d.Number("nCurrCol"));
    const double top = OpNumber(a, 2, d.Number("nYPos"));
    barcode->Print(left, top, left + OpNumber(a, 3, 0), top + OpNumber(a, 4, 0), OpNumber(a, 5, 2), d.canvas());
  });
}

}  // namespace printing
