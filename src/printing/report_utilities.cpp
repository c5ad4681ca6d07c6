/*
 * Registers three script functions that let a report window change its printer and format
 * assignments and prepare a cut report. Each assignment is reached through a block: called with no
 * argument it gives the current text, and called with one it stores a new text. Both change
 * functions read the block, open a modal dialog, write back on OK, and then ask the form to
 * refresh its panel. REPORTEXCORTES fills the report object's printer, header and title lines, and
 * flags from the settings and the sender window's controls. Script errors are caught by
 * xbase::GuardedStep and logged or ignored, so one missing control does not stop the remaining
 * steps.
 */
#include "printing/report_utilities.h"

#include <memory>
#include <string>

#include "admin/format_file.h"
#include "helpers/printer_assignment.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "printing/tasignformat.h"
#include "printing/tasignprinter.h"
#include "printing/vprintdocsform.h"
#include "screen/controls/tlistbox.h"
#include "screen/dialogs/vmessage.h"
#include "shell/logged_user.h"

namespace {

using xbase::Value;

// Users who are neither supervisor nor owner return before any dialog opens, and the panel is not
// refreshed.
bool MayChangeAssignments() {
  return shell::LoggedUserAnswers("UsrSupervisor") || shell::LoggedUserAnswers("UsrPropietario");
}

// The value of a callable assignment (called without arguments), as text.
std::string AssignmentOf(const Value& accessor) {
  // A non-block, or a block that gives a non-text, reads as an empty assignment.
  if (!accessor.is_block()) return {};
  const Value value = accessor.block().Call({});
  return value.is_text() ? value.text() : std::string();
}

void Assign(const Value& accessor, const std::string& text) {
  // A non-block accessor makes the assignment a silent no-op.
  if (!accessor.is_block()) return;
  const Value argument = Value::Text(text);
  (void)accessor.block().Call(std::span<const Value>(&argument, 1));
}

// oForm:<method>(value), guarded: a window without the panel is passed over.
void ShowOnPanel(const Value& form, const char* method, const Value& accessor) {
  if (!form.is_object()) return;
  // A form without the panel method raises a script error, which is caught and logged instead of
  // stopping the caller.
  xbase::GuardedStep(
      [&] {
        const Value shown = Value::Text(AssignmentOf(accessor));
        (void)form.object().Send(method, std::span<const Value>(&shown, 1));
      },
      [&](const xbase::ErrorRef&) { os::DebugOutput(std::string(method) + ": la ventana no tiene el panel"); });
}

// A control of the sender window by name, or nil.
Value ControlOf(const Value& sender, const char* name) {
  // HasMember is checked first, so an absent control gives nil instead of a script error.
  if (!sender.is_object() || !sender.object().HasMember(name)) return {};
  return sender.object().Get(name);
}

// A control's value (its Value message), nil when it gives none.
Value ValueOf(const Value& control) {
  if (!control.is_object()) return {};
  Value value;
  // A failing Value message is ignored, and the result stays nil.
  xbase::GuardedStep([&] { value = control.object().Send("Value", {}); }, [](const xbase::ErrorRef&) {});
  return value;
}

std::string Trimmed(const Value& value) { return value.is_text() ? std::string(xbase::TrimBlanks(value.text())) : std::string(); }

std::string DateText(const Value& value) { return value.is_date() ? xbase::DateToText(value.date()) : std::string(); }

void AddLine(xbase::Object& report, const char* list, const std::string& line) {
  Value lines = report.Get(list);
  // A member that is not a list is replaced by a new list. After the append, the list is stored
  // back with Set.
  if (!lines.is_array()) lines = Value::NewArray();
  lines.array().push_back(Value::Text(line));
  report.Set(list, lines);
}

}  // namespace

void CAMBIARIMPRESORA(const Value& oForm, const Value& bPrinter, const Value&) {
  if (!MayChangeAssignments()) return;
  auto dialog = std::make_shared<TAsignPrinter>();
  dialog->cPrinter = AssignmentOf(bPrinter);
  dialog->New();
  // This dialog is limited to a single printer.
  dialog->oLBPrinters->Set("lMultipleSel", Value::Logical(false));
  if (dialog->ShowModal() == kit::kResultOk) {
    const Value chosen = dialog->oLBPrinters->Get("cText");
    // The stored text is "printer;preview;copies": for example, printer "Laser" with preview off
    // and 2 copies gives "Laser;No;2".
    Assign(bPrinter, (chosen.is_text() ? chosen.text() : std::string()) + ";" +
                         std::string(dialog->preview() ? helpers::kPreviewYes : "No") + ";" +
                         std::to_string(dialog->copies()));
  }
  // The panel is refreshed even when the dialog is cancelled.
  ShowOnPanel(oForm, "SetBarPrinter", bPrinter);
  dialog->Close(true);
}

void CAMBIAFORMATO(const Value& oForm, const Value& bFormat) {
  if (!MayChangeAssignments()) return;
  auto dialog = std::make_shared<TAsignFormat>();
  dialog->cFileFormat = AssignmentOf(bFormat);
  dialog->New();
  if (dialog->ShowModal() == kit::kResultOk) {
    const Value chosen = dialog->oLBFormats->Get("cText");
    std::string name = chosen.is_text() ? chosen.text() : std::string();
    // For an all-blank name, find_last_not_of gives npos; npos + 1 wraps to 0, so the whole name
    // is erased and left empty.
    name.erase(name.find_last_not_of(' ') + 1);
    // A name that admin::IsPlainFormatName refuses is not stored; a stop message is shown instead.
    if (admin::IsPlainFormatName(name)) {
      Assign(bFormat, name);
    } else {
      VMSGSTOP(kit::FromCp1252(VPrintDocsForm::kBadFormatName));
    }
  }
  ShowOnPanel(oForm, "SetBarFormat", bFormat);
  dialog->Close(true);
}

Value REPORTEXCORTES(const Value& oSender, const Value& oReport, const Value& cTitulo, const Value& cFolio) {
  // A report that is not an object is returned unchanged, and nothing is set.
  if (!oReport.is_object()) return oReport;
  xbase::Object& report = oReport.object();
  // The report printer: the first field of LPT_Cortes.
  std::string printer;
  xbase::GuardedStep(
      [&] {
        const Value assignment = OptionalSetting("LPT_Cortes");
        // If the setting is not a text, the printer stays empty, and that empty name is still set
        // on the device.
        if (assignment.is_text()) printer = helpers::SplitPrinterFields(assignment.text()).printer();
      },
      [](const xbase::ErrorRef&) {});
  xbase::GuardedStep(
      [&] {
        const Value device = report.Get("oDevice");
        if (device.is_object()) device.object().Set("cPrinterName", Value::Text(printer));
      },
      [&](const xbase::ErrorRef&) { os::DebugOutput("REPORTEXCORTES: no se pudo elegir la impresora " + printer); });

  const Value title_edit = ControlOf(oSender, "oTitulo");
  if (title_edit.is_object()) {
    std::string header;
    const Value multi_branch = OptionalSetting("lMultiAlmacenes");
    // With lMultiAlmacenes on, the header is the title edit's text, then ": ", then the branch
    // name, for example "Cortes: Centro", and cTitulo is ignored. Otherwise, cTitulo is used when
    // it is given, and the edit's value when it is nil.
    if (multi_branch.is_logical() && multi_branch.logical()) {
      const Value branch = OptionalSetting("cAlmacenNombre");
      header = Trimmed(ValueOf(title_edit)) + ": " + Trimmed(branch);
    } else {
      header = Trimmed(cTitulo.is_nil() ? ValueOf(title_edit) : cTitulo);
    }
    AddLine(report, "aHeader", header);
  }
  // A folio that is empty or not a text adds no title line.
  if (const std::string folio = cFolio.is_text() ? cFolio.text() : std::string(); !folio.empty()) {
    AddLine(report, "aTitle", folio);
  }
  const Value multi_fund = OptionalSetting("lMultiCajas");
  const Value funds = ControlOf(oSender, "oCbxCajas");
  // The fund line is added only when lMultiCajas is true and the sender has the fund combo.
  if (multi_fund.is_logical() && multi_fund.logical() && funds.is_object()) AddLine(report, "aTitle", Trimmed(ValueOf(funds)));
  const Value period = ControlOf(oSender, "oCbxCiclo");
  if (period.is_object()) {
    const Value start = ValueOf(ControlOf(oSender, "oFecha"));
    const Value ticked = ValueOf(period);
    // A ticked period box gives "de <start> al <end>"; otherwise only the start date is shown.
    AddLine(report, "aHeader",
            ticked.is_logical() && ticked.logical()
                ? "de " + DateText(start) + " al " + DateText(ValueOf(ControlOf(oSender, "oFechaFin")))
                : DateText(start));
  }
  const Value summary = ControlOf(oSender, "oSummary");
  if (summary.is_object()) report.Set("lSummary", Value::Logical(ValueOf(summary).is_logical() && ValueOf(summary).logical()));
  const Value preview = ControlOf(oSender, "oPreview");
  // A window without a preview control gets preview on.
  report.Set("lPreview", Value::Logical(!preview.is_object() || (ValueOf(preview).is_logical() && ValueOf(preview).logical())));
  report.Set("cPageTotal", Value::Text("Subtotales:"));
  report.Set("cGrandTotal", Value::Text("Sumas Totales:"));
  return oReport;
}

void RegisterReportUtilityFunctions() {
  using xbase::Call;
  xbase::RegisterFunction("CAMBIARIMPRESORA", 3, xbase::Safety::kFullOnly,
                          [](Call& call) { CAMBIARIMPRESORA(call.arg(0), call.arg(1), call.arg(2)); });
  xbase::RegisterFunction("CAMBIAFORMATO", 2, xbase::Safety::kFullOnly,
                          [](Call& call) { CAMBIAFORMATO(call.arg(0), call.arg(1)); });
  // The script receives the same report object it passed in, now filled.
  xbase::RegisterFunction("REPORTEXCORTES", 4, xbase::Safety::kFullOnly, [](Call& call) {
    call.result() = REPORTEXCORTES(call.arg(0), call.arg(1), call.arg(2), call.arg(3));
  });
}
