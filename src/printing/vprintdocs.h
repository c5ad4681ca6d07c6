#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/data/x_struct_object.h"
#include "platform/kit/print/x_canvas.h"
#include "platform/kit/print/x_font.h"
#include "platform/kit/print/x_printer.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/object.h"
#include "printing/vtranscommand.h"

class ScriptUi;
class TCanvas;
class TPrinter;
class vProgram;

// The document printer: vouchers, invoices, receipts and tickets are drawn through it on a
// printer canvas, in tenths of a millimetre (map mode 1). It holds the document's structures
// (lists of line items laid out in columns), its fonts, paper and colours; print-format
// statements reach every operation by name with oSelf.
//
// A structure is one Structure value: its column records, its row records, lines per row, rows
// per page, header line, titles line and the font, style and size a script keeps for it. The
// members aData, aDataStru, aDataLines, aRowsxStruc, aHeadersLine, aTitlesLine, aFontStru,
// aStyleStru and aFontSizeStru are read-only views of them, one element per structure.
//
// Column and row records are kit::XStructObject: typed members found without regard to case,
// values converted to the member's type, a missing member an error.
//
// A structure number that is not a whole number from 1 to the count names no structure: NumDatas
// answers 0, GetStru nil, and the operations that need one raise (their statement fails with a
// debug line). A document holds at most kMaxStructures structures. A structure stays at its
// address for the document's life (AddStru while a structure is printed moves none), and Create
// refuses to start the structures afresh while a document is printed.
class VPrintDocs : public xbase::Object {
 public:
  static constexpr size_t kCreatedStructures = 19;
  static constexpr size_t kMaxStructures = 10'000;
  static constexpr size_t kTaxModel = 18;  // the structure AddImpuesto copies
  static constexpr double kMaxFontSize = 500;

  using Record = std::shared_ptr<kit::XStructObject>;

  // Titles line positions (1-based as scripts see them).
  enum TitlesPosition { kRulesActive = 1, kRulesFrom, kRulesTo, kHasTotals, kTitlesRow, kFirstDataRow, kLastDataRow };

  struct Structure {
    size_t number = 0;  // 1-based, as scripts name it
    std::vector<Record> columns;
    std::vector<Record> rows;
    bool has_row_list = true;  // ClearDatas without argument keeps row lists for the first 19 only
    double lines = 1;          // printed lines per row
    double rows_per_page = 50;
    xbase::Value header_x = xbase::Value::Integer(1);
    xbase::Value header_text = xbase::Value::Text("");
    xbase::Value header_font;
    std::array<xbase::Value, 7> titles{xbase::Value::Logical(false), {}, {}, xbase::Value::Logical(true), {}, {},
                                       xbase::Value::Integer(0)};
    xbase::Value font = xbase::Value::Text("");
    xbase::Value style = xbase::Value::Text("");
    xbase::Value size;

    const xbase::Value& title(TitlesPosition position) const { return titles[size_t(position) - 1]; }
    xbase::Value& title(TitlesPosition position) { return titles[size_t(position) - 1]; }
  };

  // A paper kind by its SetPaperSize name.
  struct PaperKind {
    int type = 0;                        // nPaperSizeType
    bool ticket = false;                 // roll paper: no paging, the page grows
    std::optional<double> paper_length;  // device paper length Begin sets (tenths of a mm)
  };
  static PaperKind PaperKindFor(std::string_view name);

  // A header or title text split into its alignment (0 left, 6 centre, 2 right) and its words:
  // a text with "@" anywhere loses its first two characters, "@I" left, "@D" right, any other
  // code centred; a text without "@" is centred whole.
  struct AlignedText {
    int alignment = 6;
    std::string text;
  };
  static AlignedText SplitAlignCode(std::string_view text);

  VPrintDocs();
  explicit VPrintDocs(std::shared_ptr<const xbase::ClassInfo> class_info);
  ~VPrintDocs() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Set-up: New runs CreateForm and Create and answers the printer; Create makes the barcode
  // object (a failure leaves none), raises OnCreate and starts the 19 structures afresh.
  void New();
  virtual void CreateForm() {}
  void Create();

  // Structures.
  size_t structure_count() const { return structures_.size(); }
  // The structure numbered by `number` (nil: `fallback`), or nullptr.
  Structure* FindStructure(const xbase::Value& number, size_t fallback = 1);
  const Structure* FindStructure(const xbase::Value& number, size_t fallback = 1) const;
  // The same, raising an argument error of `operation` (after a debug line) when none.
  Structure& StructureFor(const xbase::Value& number, std::string_view operation, size_t fallback = 1);
  Structure& structure(size_t number) { return structures_.at(number - 1); }

  size_t AddStru();
  Record AddCol(Structure& structure);
  Record AddData(size_t structure_number, size_t data_number);
  void ClearDatas(const xbase::Value& number);
  double SumDatas(std::string_view operation, Structure& structure);
  void AdjustData(Structure& structure);
  void Adjust(Structure& structure);

  // Fonts and measures. MakeFonts creates the four document fonts from the settings with their
  // fallbacks (Begin does it); the others act on the device canvas's current font.
  void MakeFonts();
  void SelectFont(const xbase::Value& font);  // SetFont
  std::string SetStyle(const xbase::Value& style);
  void SetFontSize(const xbase::Value& size);
  void DefineFont(const xbase::Value& name, const xbase::Value& size, const xbase::Value& bold,
                  const xbase::Value& underline);
  // The letter "B" of the current font in canvas units (tenths of a millimetre), and the row
  // height and column unit taken from it: nHeightRow = factor x height, nWidthCol = width.
  struct Cell {
    double width = 0;
    double height = 0;
  };
  Cell MeasureB() const;
  void Remeasure(double factor);

  // The device and its canvas (the global Printer until a document begins).
  std::shared_ptr<kit::XPrinter> device() const;
  void set_device(std::shared_ptr<kit::XPrinter> device) { device_ = std::move(device); }
  kit::XCanvas& canvas() const;

  // Members by name, typed.
  double Number(std::string_view member) const;
  void SetNumber(std::string_view member, double value);

  // Raises the event `name` (a block member) with the printer; nil when none is assigned.
  xbase::Value RaiseEvent(std::string_view name);

  const std::deque<Structure>& structures() const { return structures_; }

  // Printing a document (Begin, Print, End) and its page flow. Begin answers whether the device
  // opened; after a failed Begin, Print and End do nothing. Each runs under the document's budget
  // (RunBudgeted).
  static constexpr int kMaxPages = 5'000;
  // A ticket grows to this length (5 m) at most; output past it is said once per document.
  static constexpr double kMaxTicketLength = 50'000;
  bool Begin(const xbase::Value& copies = {});
  void Print(const xbase::Value& number = {});
  void End();
  void PrintHeader();
  void PrintTemplates();
  void PrintFooter();
  void PrintHeaders(Structure& structure);
  void PrintTitles(Structure& structure);
  // Prints the rows of a structure under its headers and titles, then its totals. A structure
  // already being printed (a tax column or PrintTaxs naming it, directly or through others) is
  // refused like a missing member.
  void PrintBody(Structure& structure, bool taxes = false);
  void PrintTotals(Structure& structure);
  void Skip(double rows = 1, bool from_user = true, bool templates = true);
  void StartPage();
  void EndPage();
  void NextPage(bool templates = false, bool header = false);
  void NextPageBody();
  // Prints the document once more into the PDF file cDir + cFilePDF through a vPDFcreator (which
  // puts the one ".PDF" on the name and keeps an older file until the new one is whole): a plain
  // file name, and a folder equal to or inside DIR_PDF (its default). Asked while the document
  // is being printed, it runs once after End (not again from the PDF's own printing). Answers
  // whether the file was written; a failure is said once.
  bool GenPDF(const xbase::Value& file, const xbase::Value& folder);
  bool ticket() const { return Number("nPaperSizeType") == 2; }
  // Lengthens the ticket's page and paper to `bottom`, up to kMaxTicketLength.
  void GrowTicket(double bottom);
  int pages() const { return pages_; }
  bool page_checks() const { return page_checks_; }

  // The document's run (the compiling of a format, CompileForm, Begin, Print, End) shares one
  // budget of processor time and of bytes of the values its statements build
  // (printing::DocumentBudget). RunBudgeted runs one step of it with the budget in force. Memory
  // that runs out inside the step and is not caught by a statement (an allocation of the
  // printer's own, the budget's bytes passed there) ends the document there: the format's
  // variables and the structures' rows are released, and the program goes on. Once the budget is
  // spent the box "El formato X se detuvo: demasiadas instrucciones." (or "...: se agotó la
  // memoria.") is shown, once per document; the document still ends and prints what it has.
  void RunBudgeted(const std::function<void()>& step);
  const printing::DocumentBudget& budget() const { return budget_; }
  // A smaller budget for this document (tests).
  void set_budget(std::chrono::nanoseconds cpu, uint64_t bytes = printing::DocumentBudget::kDocumentBytes) {
    budget_.cpu_allowed_ns = cpu.count();
    budget_.bytes_allowed = bytes;
  }

  // The compiled script whose blocks RunIf, RunWhile and RunBody run (with this printer as oSelf).
  void set_program(std::shared_ptr<vProgram> program, std::shared_ptr<xbase::Variables> variables = nullptr);
  const std::shared_ptr<vProgram>& program() const { return program_; }
  // The variables the program's statements share (a fresh scope for each run when none).
  std::shared_ptr<xbase::Variables> StatementVariables() const;
  // Where information boxes go (the screens' by default).
  void set_ui(ScriptUi* ui) { ui_ = ui; }
  ScriptUi& ui() const;

  // Output operations (positions in canvas units; see vprintdocs_output.cpp).
  int MemoOut(const xbase::Value& x, const std::string& memo, const xbase::Value& width, const xbase::Value& height,
              double chars, const xbase::Value& cut, bool when, bool jump, bool templates);
  TCanvas* text_canvas() const;

 private:
  // Runs `draw` with page checks off (a new page prints its templates, header and titles).
  template <class F>
  void WithoutPageChecks(F&& draw);
  bool BeyondPage(double y) const;
  bool BeginDocument(const xbase::Value& copies);
  void PrintDocument(const xbase::Value& number);
  void EndDocument();
  void TellSpent();
  void FreshLists();
  xbase::Value View(xbase::Value (*element)(const Structure&)) const;

  std::deque<Structure> structures_;
  std::shared_ptr<kit::XPrinter> device_;
  ScriptUi* ui_ = nullptr;
  std::shared_ptr<vProgram> program_;
  std::shared_ptr<xbase::Variables> program_variables_;
  bool begun_ = false;
  bool page_checks_ = true;
  bool page_limit_said_ = false;
  bool ticket_limit_said_ = false;
  // The structures whose rows are being printed, outermost first: a tax column or a statement
  // that names one of them is refused (said once per document) instead of printing it again.
  std::vector<const Structure*> printing_;
  bool reentry_said_ = false;
  int pages_ = 0;
  int saved_printer_ = 0;
  bool busy_cursor_ = false;
  std::optional<std::pair<xbase::Value, xbase::Value>> pending_pdf_;
  // The device the next Begin prints on (the PDF creator's), and whether GenPDF is printing.
  std::shared_ptr<kit::XPrinter> given_device_;
  bool writing_pdf_ = false;
  printing::DocumentBudget budget_;
  bool spent_told_ = false;
};

// A value as a column prints it: formatted by the picture (VTRANSFORM), as text.
xbase::Value FormatColumnValue(const xbase::Value& value, const xbase::Value& picture);

// The paper height of a ticket: (rows of the first structure x its lines per row + 80) x 38.
double TicketPageHeight(const VPrintDocs& document);

// Registers the class function VPRINTDOCS and ABRIRCAJON (full registry only). ABRIRCAJON sends
// the drawer codes of CAJON_Abrir to the queue of the global Printer.
void RegisterPrintDocsFunctions();
void RegisterCashDrawerFunction();
