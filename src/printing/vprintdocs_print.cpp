// Printing a document: the device and its fonts, the pages, the company header, structure
// headers, titles and totals.

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/print_files.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "printing/print_choices.h"
#include "printing/script_ui.h"
#include "printing/vcompiler.h"
#include "printing/vpdfcreator.h"
#include "printing/vprintdocs.h"
#include "reports/tcanvas.h"
#include "reports/tprinter.h"

namespace {

using xbase::Value;

// Packs the values, in order, into one script array, the form in which the TextOut calls below
// take x, y, text, width and colour.
Value PrintArgs(std::initializer_list<Value> values) {
  Value list = Value::NewArray();
  list.array().assign(values.begin(), values.end());
  return list;
}

// Layout pixels at kLayoutDpi become tenths of a millimetre, 254 to the inch, rounded to a whole
// unit: half an inch of pixels gives 127, and the 200 units below are 2 cm.
double LayoutToUnits(double pixels) { return std::lround(pixels * 254.0 / kit::kLayoutDpi); }

}  // namespace

ScriptUi& VPrintDocs::ui() const { return ui_ != nullptr ? *ui_ : ScreenScriptUi(); }

TCanvas* VPrintDocs::text_canvas() const { return dynamic_cast<TCanvas*>(&canvas()); }

// Templates and headers drawn at the top of a page must not let BeyondPage start another page from
// inside NextPage. The previous flag returns on both normal and exceptional exit, so nested calls
// keep the outer setting.
template <class F>
void VPrintDocs::WithoutPageChecks(F&& draw) {
  const bool checks = page_checks_;
  page_checks_ = false;
  try {
    draw();
  } catch (...) {
    page_checks_ = checks;
    throw;
  }
  page_checks_ = checks;
}

bool VPrintDocs::BeyondPage(double y) const {
  const Value height = Get("nPageHeight");
  return page_checks_ && height.is_number() && y > height.number();
}

// A ticket grows instead of breaking: its height becomes the new bottom, capped at
// kMaxTicketLength, and the paper length adds the physical top offset twice. BeginDocument clears
// ticket_limit_said_, so the message shows once per document.
void VPrintDocs::GrowTicket(double bottom) {
  if (bottom > kMaxTicketLength && !ticket_limit_said_) {
    ticket_limit_said_ = true;
    ui().Info("El ticket excede 5 metros de largo; se imprimi\xF3 su principio.", "");
  }
  bottom = std::min(bottom, kMaxTicketLength);
  SetNumber("nPageHeight", bottom);
  const QPoint offset = device()->PhysicalOffset();
  device()->Set("nPaperLength", Value::Number(bottom + LayoutToUnits(offset.y()) * 2));
}

// If memory ran out after StartDoc, begun_ is already true, so returning it lets the caller still
// call End and close the device.
bool VPrintDocs::Begin(const Value& copies) {
  bool opened = false;
  RunBudgeted([&] { opened = BeginDocument(copies); });
  // A document that ran out of memory after its device opened still ends.
  return opened || begun_;
}

void VPrintDocs::Print(const Value& number) {
  RunBudgeted([&] { PrintDocument(number); });
}

void VPrintDocs::End() {
  RunBudgeted([&] { EndDocument(); });
}

// Allocation failures and xbase memory errors inside the budget scope are swallowed and mark the
// budget spent and out of memory. Any other exception leaves through here at once, skipping the
// cleanup below.
void VPrintDocs::RunBudgeted(const std::function<void()>& step) {
  {
    printing::BudgetScope scope(budget_);
    try {
      step();
    } catch (const std::bad_alloc&) {
      budget_.spent = true;
      budget_.out_of_memory = true;
    } catch (const xbase::Error& error) {
      if (error.object().general_code != xbase::ErrorCode::kMemory) throw;
      budget_.spent = true;
      budget_.out_of_memory = true;
    }
  }
  // Whenever out_of_memory is set, even from an earlier step, the program's variables and the rows
  // of all structures are freed again.
  if (budget_.out_of_memory) {
    // What the format built goes now, not when the document goes.
    if (program_variables_) program_variables_->Clear();
    for (Structure& structure : structures_) structure.rows.clear();
  }
  if (budget_.spent) TellSpent();
}

// The box shows only while spent_told_ is clear. The name drops its folder at the last slash or
// backslash: "C:\fmt\factura.frm" gives "factura.frm". With no program the name is empty.
void VPrintDocs::TellSpent() {
  if (spent_told_) return;
  spent_told_ = true;
  std::string name;
  if (program_) {
    name = program_->cFile();
    const size_t folder_end = name.find_last_of("/\\");
    if (folder_end != std::string::npos) name.erase(0, folder_end + 1);
  }
  ui().Info("El formato " + name +
                (budget_.out_of_memory ? " se detuvo: se agot\xF3 la memoria." : " se detuvo: demasiadas instrucciones."),
            "");
}

// Takes a device, copies its paper size and physical offsets into the document, makes the fonts
// and adjusts structure 1. It then configures copies, preview, title, orientation and paper, and
// starts the job. Any failure turns lIsPrinting off and returns false.
bool VPrintDocs::BeginDocument(const Value& copies) {
  Set("lIsPrinting", Value::Logical(true));
  // GenPDF hands the device of its PDF creator; any other run makes its own.
  auto printer = std::dynamic_pointer_cast<TPrinter>(given_device_ ? std::exchange(given_device_, nullptr) : kit::MakePrinter());
  if (!printer) {
    os::DebugOutput("VPrintDocs:Begin: the printer classes are not installed");
    Set("lIsPrinting", Value::Logical(false));
    return false;
  }
  device_ = printer;
  saved_printer_ = printer->printer_index();
  const std::string name = Get("cPrinterName").text();
  if (!name.empty() && name != "Default") printer->PrinterName(kit::FromCp1252(name));

  const QSize paper = printer->PaperSize();
  SetNumber("nWidth", paper.width());
  // A page height under 200 units (2 cm) would start a page for every row.
  const Value page_height = Get("nPageHeight");
  // A numeric nPageHeight of at least 200 units from the format is kept; anything else takes the
  // paper height.
  if (!page_height.is_number() || page_height.number() < 200) SetNumber("nPageHeight", paper.height());
  const QPoint offset = printer->PhysicalOffset();
  SetNumber("nXOffSet", LayoutToUnits(offset.x()));
  SetNumber("nYPos", LayoutToUnits(offset.y()));
  Set("nCurrCol", Get("nXOffSet"));
  MakeFonts();
  AdjustData(structure(1));

  const bool preview = Get("lPreView").logical();
  // The copies within what the print dialogs allow: a format asking a million (SetCopies) would
  // have the printer repeat its pages for hours.
  const Value asked = copies.is_number() ? copies : Get("nCopies");
  // Preview prints one copy. A non-numeric argument falls back to nCopies, and a non-numeric
  // nCopies to 1, before CopiesWithin bounds it.
  printer->Set("nCopies", Value::Integer(preview ? 1 : printing::CopiesWithin(asked.is_number() ? asked.number() : 1)));
  printer->Set("lPreview", Value::Logical(preview));
  printer->Set("cJobTitle", Get("cJobTitle"));
  printer->Set("nOrientation", Get("nOrientation"));
  const int kind = int(Number("nPaperSizeType"));
  // Type 2 is a ticket: its height comes from TicketPageHeight capped at kMaxTicketLength, its
  // paper width and length include both margins, and the row-count settings and nPartidas are
  // cleared.
  if (kind == 2) {
    const double height = std::min(TicketPageHeight(*this), kMaxTicketLength);
    SetNumber("nPageHeight", height);
    printer->Set("nPaperWidth", Value::Number(paper.width() + 2 * LayoutToUnits(offset.x())));
    printer->Set("nPaperLength", Value::Number(height + 2 * LayoutToUnits(offset.y())));
    SetNumber("nRowEndDatas", 0);
    SetNumber("nRowsxDeparts", 0);
    structure(1).rows_per_page = 0;
    Set("nPartidas", Value());
  } else if (kind == 256 || kind == 6) {
    printer->Set("nPaperWidth", Value::Number(paper.width() + 2 * LayoutToUnits(offset.x())));
    printer->Set("nPaperLength", Value::Number(kind == 256 ? 1760 : 1397));
  } else {
    printer->Set("nPaperSizeType", Value::Integer(1));
  }

  printer->Reset();
  if (!printer->StartDoc()) {
    // The printer said why (no printers, refused device).
    Set("lIsPrinting", Value::Logical(false));
    printer->SelectIndex(saved_printer_);
    device_.reset();
    begun_ = false;
    return false;
  }
  begun_ = true;
  pages_ = 0;
  page_limit_said_ = false;
  ticket_limit_said_ = false;
  reentry_said_ = false;
  SetNumber("nWidth", printer->PaperSize().width());
  SetNumber("nXOffSet", LayoutToUnits(printer->PhysicalOffset().x()));
  canvas().SetMapMode(int(Number("nMapMode")));
  auto pen = std::make_shared<kit::XPen>();
  pen->Set("nColor", Get("nColorDefault"));
  canvas().SetPenObject(pen);
  // The pen took nColorDefault before REPORTES_TextoColor could change it, so lines keep the
  // earlier default unless REPORTES_LineaColor sets their colour.
  const Value line = OptionalSetting("REPORTES_LineaColor");
  if (line.is_number()) pen->Set("nColor", line);
  const Value text = OptionalSetting("REPORTES_TextoColor");
  if (text.is_number()) Set("nColorDefault", text);
  return true;
}

// Nothing happens unless Begin opened the device. The first page gets templates and header with
// page checks off, then the chosen structure's body, the footer and the page's end.
void VPrintDocs::PrintDocument(const Value& number) {
  if (!begun_) return;
  Structure& items = StructureFor(number, "Print");
  if (Get("lValDocument").logical() && items.rows.empty()) ui().Info("El Documento no contiene partidas.", "");
  if (!busy_cursor_ && qApp != nullptr) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_cursor_ = true;
  }
  for (Structure& structure : structures_) Adjust(structure);
  // nOrderDatas 1 sorts rows by cCategoria, 2 by cDescrip. The sort is stable and non-text keys
  // count as empty, so keys "B", nil, "A" give nil, "A", "B". If it throws, the rows stay as they
  // were, since they are replaced only at the end.
  const int order = int(Number("nOrderDatas"));
  if (order == 1 || order == 2) {
    const char* key = order == 1 ? "cCategoria" : "cDescrip";
    try {
      std::vector<std::string> keys;
      for (const Record& row : items.rows) {
        const Value& value = row->record().Get(key);
        keys.push_back(value.is_text() ? value.text() : std::string());
      }
      std::vector<size_t> positions(items.rows.size());
      for (size_t i = 0; i < positions.size(); ++i) positions[i] = i;
      std::stable_sort(positions.begin(), positions.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
      std::vector<Record> sorted;
      for (size_t i : positions) sorted.push_back(items.rows[i]);
      items.rows = std::move(sorted);
    } catch (const std::exception& error) {
      os::DebugOutput(std::string("VPrintDocs:Print: ") + error.what());
    }
  }
  device()->Set("aAttached", Get("aAttached"));
  device()->Set("aSendTo", Get("aSendTo"));
  StartPage();
  WithoutPageChecks([&] {
    PrintTemplates();
    PrintHeader();
  });
  PrintBody(items);
  PrintFooter();
  EndPage();
}

void VPrintDocs::EndDocument() {
  if (!begun_) return;
  begun_ = false;
  auto printer = std::dynamic_pointer_cast<TPrinter>(device());
  printer->EndDoc();
  if (busy_cursor_) {
    QApplication::restoreOverrideCursor();
    busy_cursor_ = false;
  }
  if (Get("lPreView").logical()) printer->Preview();
  for (const char* font : {"oFontStd", "oFontBld", "oFontTitle", "oFontBody"}) Set(font, Value());
  Set("lIsPrinting", Value::Logical(false));
  printer->SelectIndex(saved_printer_);
  device_.reset();
  // A PDF asked for during the print runs now. The request is cleared first, so the GenPDF it
  // starts cannot find it again.
  if (pending_pdf_) {
    const auto [file, folder] = *pending_pdf_;
    pending_pdf_.reset();
    GenPDF(file, folder);
  }
}

// While a document is open the request is only recorded, a later one replacing it, unless the
// PDF's own print asks (writing_pdf_). EndDocument then runs it.
bool VPrintDocs::GenPDF(const Value& file, const Value& folder) {
  if (begun_) {
    // The statements that ask for it run again while the PDF itself prints: that asks nothing.
    if (!writing_pdf_) pending_pdf_ = {file, folder};
    return true;
  }
  const Value pdf_folder = OptionalSetting("DIR_PDF");
  const std::string base_text = pdf_folder.is_text() && !pdf_folder.text().empty() ? pdf_folder.text() : ".";
  const std::filesystem::path base = std::filesystem::weakly_canonical(kit::NativeFileName(base_text).toStdString());
  const std::string name = file.is_text() ? file.text() : std::string();
  const std::filesystem::path dir = folder.is_text() && !folder.text().empty()
                                        ? std::filesystem::weakly_canonical(kit::NativeFileName(folder.text()).toStdString())
                                        : base;
  // The folder must lie inside the DIR_PDF base, or the working folder when that is unset, after
  // resolving both: mismatch reaching base.end() means dir starts with every base component. With
  // base /data/pdf, /data/pdf/2024 passes and /data/pdf/../other is refused.
  const auto [inside, rest] = std::mismatch(base.begin(), base.end(), dir.begin(), dir.end());
  const bool plain = !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos &&
                     name != "." && name != "..";
  if (!plain || inside != base.end()) {
    ui().Info("Nombre de archivo PDF no v\xE1lido.", "");
    return false;
  }

  // The creator decides the file (one ".PDF") and writes it through the device it hands the body.
  const std::string directory = kit::ToCp1252(QString::fromStdString(dir.string())) + "/";
  auto creator = std::make_shared<vPDFcreator>();
  creator->Set("oParent", Value());
  creator->Set("cDirectory", Value::Text(directory));
  creator->Set("cFileName", Value::Text(name));
  // The creator prints through its own new printer, passing it to bBodyDoc. The block hands it to
  // Begin through given_device_, clears it so no later Begin takes it, and prints and ends only
  // when Begin opened.
  creator->Set("oDevice", Value::FromObject(std::static_pointer_cast<xbase::Object>(kit::MakePrinter())));
  bool opened = false;
  creator->Set("bBodyDoc", Value::FromBlock(xbase::MakeNativeBlock([this, &opened](std::span<const Value> args) {
    if (!args.empty() && args[0].is_object()) {
      given_device_ = std::dynamic_pointer_cast<kit::XPrinter>(args[0].object().shared_from_this());
    }
    opened = Begin();
    given_device_.reset();
    if (opened) {
      Print();
      End();
    }
    return Value();
  })));

  // The preview writes the file: on while the creator prints, put back on every path.
  struct PdfRun {
    VPrintDocs& document;
    bool preview;
    ~PdfRun() {
      document.writing_pdf_ = false;
      document.Set("lPreView", Value::Logical(preview));
    }
  };
  const int said = kit::PdfFailuresSaid();
  bool written = false;
  {
    PdfRun run{*this, Get("lPreView").logical()};
    Set("lPreView", Value::Logical(true));
    writing_pdf_ = true;
    written = creator->Print();
  }
  if (!written && kit::PdfFailuresSaid() == said) {
    const QString reason = opened ? QStringLiteral("no se pudo escribir.") : QStringLiteral("no se abri\u00F3 la impresora.");
    ui().Info(kit::ToCp1252(kit::PdfFailureText(kit::PdfFileName(directory, name), reason)), "");
  }
  return written;
}

// The company name from EMPRESA_Nombre prints 10 units below the physical top offset across
// nWidth, unless EMPRESA_RepNombre is a logical false; a missing setting still shows it. Fonts
// that fail to select are ignored. After one row, OnPrintHeader draws the format's own header.
void VPrintDocs::PrintHeader() {
  const Value shown = OptionalSetting("EMPRESA_RepNombre");
  const bool show = !(shown.is_logical() && !shown.logical());
  try {
    SelectFont(Get("oFontTitle"));
  } catch (const std::exception&) {
  }
  SetNumber("nYPos", LayoutToUnits(device()->PhysicalOffset().y()) + 10);
  canvas().SetTextAlignment(6);
  const Value company = OptionalSetting("EMPRESA_Nombre");
  if (show && company.is_text() && text_canvas() != nullptr) {
    text_canvas()->TextOut(PrintArgs({Get("nXOffSet"), Get("nYPos"), company, Get("nWidth"), Get("nColorDefault")}).array());
  }
  Skip(1);
  try {
    SelectFont(Get("oFontStd"));
  } catch (const std::exception&) {
  }
  RaiseEvent("OnPrintHeader");
}

void VPrintDocs::PrintTemplates() { RaiseEvent("OnPrintTemplates"); }

// A std::exception from the format's footer is logged, not passed on, so the last page still
// closes.
void VPrintDocs::PrintFooter() {
  try {
    RaiseEvent("OnPrintFooter");
  } catch (const std::exception& error) {
    os::DebugOutput(std::string("VPrintDocs:PrintFooter: ") + error.what());
  }
}

void VPrintDocs::PrintHeaders(Structure& structure) {
  if (!structure.header_text.is_text() || structure.header_text.text().empty() || text_canvas() == nullptr) return;
  try {
    const bool own_font = !structure.header_font.is_nil();
    if (own_font) SelectFont(structure.header_font);
    const AlignedText header = SplitAlignCode(structure.header_text.text());
    const int alignment = canvas().text_alignment();
    canvas().SetTextAlignment(header.alignment);
    text_canvas()->TextOut(PrintArgs({structure.header_x, Get("nYPos"), Value::Text(header.text),
                                      device()->Get("nPaperWidth").number() > 0 ? device()->Get("nPaperWidth")
                                                                                : Get("nWidth"),
                                      Get("nColorDefault")})
                               .array());
    canvas().SetTextAlignment(alignment);
    Skip(1.2);
    if (own_font) SelectFont(Get("oFontStd"));
  } catch (const std::exception& error) {
    os::DebugOutput(std::string("VPrintDocs:PrintHeaders: ") + error.what());
  }
}

void VPrintDocs::PrintTitles(Structure& structure) {
  if (structure.columns.empty() || text_canvas() == nullptr) return;
  try {
    if (structure.title(kTitlesRow).is_number()) Set("nYPos", structure.title(kTitlesRow));
    const double unit = Number("nWidthCol");
    for (const Record& column_object : structure.columns) {
      kit::XStruct& column = column_object->record();
      const Value& header = column.Get("cHeader");
      if (!header.is_text() || header.text().empty()) continue;
      double width = column.Get("nWidth").number();
      const AlignedText title = SplitAlignCode(header.text());
      // A zero width is the largest of nSize, title length and picture length, times nWidthCol:
      // nSize 8, "Precio" and "999,999.99" give 10 × nWidthCol.
      if (width == 0) {
        const Value& picture = column.Get("cPicture");
        width = std::max({column.Get("nSize").number(), double(title.text.size()),
                          double(picture.is_text() ? picture.text().size() : 0)}) *
                unit;
      }
      const int alignment = canvas().text_alignment();
      canvas().SetTextAlignment(title.alignment);
      text_canvas()->TextOut(PrintArgs({column.Get("nLeft"), Get("nYPos"), Value::Text(title.text), Value::Number(width),
                                        Get("nColorDefault")})
                                 .array());
      canvas().SetTextAlignment(alignment);
    }
    const Value& active = structure.title(kRulesActive);
    if (active.is_logical() && active.logical()) {
      const double from = structure.title(kRulesFrom).is_number() ? structure.title(kRulesFrom).number() : 0;
      const double to = structure.title(kRulesTo).is_number() ? structure.title(kRulesTo).number() : Number("nWidth");
      const double y = Number("nYPos");
      canvas().pen_object()->Set("nWidth", Value::Integer(1));
      canvas().MoveTo(from, y - 5);
      canvas().LineTo(to, y - 5);
      canvas().MoveTo(from, y + Number("nHeightRow") + 2);
      canvas().LineTo(to, y + Number("nHeightRow") + 2);
      Skip(1.4);
    }
  } catch (const std::exception& error) {
    os::DebugOutput(std::string("VPrintDocs:PrintTitles: ") + error.what());
  }
}

// Only when kHasTotals is logical true: a line from nXOffSet to nWidth, then one row down. Each
// non-fixed lTotal column prints nTotal with two decimals through its picture, blank when
// lBlankZero is set and the total is zero, then another row follows. The alignment stays as set
// here.
void VPrintDocs::PrintTotals(Structure& structure) {
  const Value& totals = structure.title(kHasTotals);
  if (!(totals.is_logical() && totals.logical()) || text_canvas() == nullptr) return;
  const double y = Number("nYPos");
  canvas().pen_object()->Set("nWidth", Value::Integer(1));
  canvas().MoveTo(Number("nXOffSet"), y);
  canvas().LineTo(Number("nWidth"), y);
  Skip(1);
  canvas().SetTextAlignment(2);
  for (const Record& column_object : structure.columns) {
    const kit::XStruct& column = column_object->record();
    if (column.Get("lFix").logical() || !column.Get("lTotal").logical()) continue;
    const double total = column.Get("nTotal").number();
    Value text = Value::Text("");
    if (!(column.Get("lBlankZero").logical() && total == 0)) {
      text = FormatColumnValue(Value::Number(total, 2), column.Get("cPicture"));
    }
    text_canvas()->TextOut(
        PrintArgs({column.Get("nLeft"), Get("nYPos"), text, column.Get("nWidth"), Get("nColorDefault")}).array());
  }
  Skip(1);
}

// Moves down rows × nHeightRow; on a ticket, rows a statement asks for are floored, so 1.5 moves
// one. Past the bottom a ticket grows and other pages break. The current column always returns to
// the left margin.
void VPrintDocs::Skip(double rows, bool from_user, bool templates) {
  const double row = Number("nHeightRow");
  if (ticket() && from_user) rows = std::floor(rows);
  SetNumber("nYPos", Number("nYPos") + rows * row);
  const double y = Number("nYPos");
  if (BeyondPage(y)) {
    if (ticket()) {
      GrowTicket(y);
    } else {
      NextPage(templates);
    }
  }
  Set("nCurrCol", Get("nXOffSet"));
}

// Past kMaxPages no device page starts and nYPos stays; otherwise writing starts 100 units (1 cm)
// from the top.
void VPrintDocs::StartPage() {
  canvas().SetTextAlignment(0);
  if (pages_ >= kMaxPages) return;
  device()->StartPage();
  ++pages_;
  SetNumber("nYPos", 100);
}

void VPrintDocs::EndPage() {
  auto printer = std::dynamic_pointer_cast<TPrinter>(device());
  if (!printer || !canvas().has_page()) return;
  const std::string seal = Get("cSealFile").text();
  if (!seal.empty()) printer->SealStamp(seal);
  printer->EndPage();
}

// At kMaxPages the message shows once, the page closes and nYPos returns to 100 with no page
// started. Otherwise the new page gets seal and templates, then header, as asked, with page checks
// off, and data resumes at a numeric nInitDataRow.
void VPrintDocs::NextPage(bool templates, bool header) {
  canvas().SetTextAlignment(0);
  if (pages_ >= kMaxPages) {
    if (!page_limit_said_) {
      page_limit_said_ = true;
      ui().Info("El documento excede 5,000 p\xE1ginas; se imprimieron las primeras.", "");
    }
    EndPage();
    SetNumber("nYPos", 100);
    return;
  }
  EndPage();
  StartPage();
  WithoutPageChecks([&] {
    if (templates) {
      const std::string seal = Get("cSealFile").text();
      if (!seal.empty()) std::static_pointer_cast<TPrinter>(device())->SealStamp(seal);
      PrintTemplates();
    }
    if (header) PrintHeader();
  });
  canvas().SetTextAlignment(0);
  if (Get("nInitDataRow").is_number()) Set("nYPos", Get("nInitDataRow"));
}

// The body's page break always redraws templates, header and structure 1's titles; at kMaxPages,
// NextPage reports the limit instead.
void VPrintDocs::NextPageBody() {
  EndPage();
  if (pages_ >= kMaxPages) {
    NextPage();
    return;
  }
  StartPage();
  WithoutPageChecks([&] {
    PrintTemplates();
    PrintHeader();
    PrintTitles(structure(1));
  });
  if (Get("nInitDataRow").is_number()) Set("nYPos", Get("nInitDataRow"));
}
