#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/os/env.h"
#include "platform/xbase/value.h"
#include "printing/vprintdocs.h"
#include "printing/vtranscommand.h"

class vCompiler;

// The document printer whose layout comes from a print-format script: it owns the compiled
// program (oProgram), runs its global statements and column definitions once (CompileForm) and
// runs the template, header and footer statements whenever the printer prints those parts of a
// page. Statements run with the document as the current object (oSelf) and in one scope of
// variables that lasts as long as the document; besides the document they reach only the safe
// functions and AppData as a read-only view of the company members (EMPRESA_*), the working
// date and the branch.
//
// Calling order: New (which runs CreateForm), printer, copies and preview, LoadForm,
// CompileForm, the data, Begin, Print, End. Data filled after CompileForm is therefore read by
// the template, header and footer statements only.
//
// The document's run, from the compiling of its format to End, has one budget of processor time
// and of bytes of values (VPrintDocs::RunBudgeted); past it the rest of the statements are
// refused, and the box "El formato X se detuvo: demasiadas instrucciones." says so once. Memory
// running out ends the format the same way, with "El formato X se detuvo: se agotó la memoria.".
// The document still ends and prints what it has.
//
// xbase members: oProgram, cFileFormat, nColumn; methods CreateForm, LoadForm (the program cache
// by reference), CompileForm, DataHeader, DataFooter, DataTemplates, Depart, Departs.
class VPrintDocsForm : public VPrintDocs {
 public:
  static constexpr const char* kBadFormatName = "Nombre de formato no v\xE1lido.";

  VPrintDocsForm();
  explicit VPrintDocsForm(std::shared_ptr<const xbase::ClassInfo> class_info);
  ~VPrintDocsForm() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // nColumn 0, and the printer's header, footer and template events bound to DataHeader,
  // DataFooter and DataTemplates.
  void CreateForm() override;
  // Gives the document its program: kept when it has one; else the cache's (read from no file);
  // else the script `file` (nil: cFileFormat) of the formats folder, loaded and compiled, with
  // its nError, and stored into the cache. A name that is not plain (admin::FormatFilePath), or
  // names a link or anything but a plain file (admin::OpenFormatFile), gets the stop box
  // kBadFormatName and nError 1, and nothing is read or created through it. `cache` may be null.
  void LoadForm(const xbase::Value& file, xbase::Value* cache);
  // Runs the global statements, then the column definitions of the 19 line-item sections, under
  // the wait window "Compilador Formatos".
  void CompileForm();
  void DataHeader();
  void DataFooter();
  void DataTemplates();
  // Defines or updates a column (arguments as scripts give them, nil when omitted): cField,
  // nAlign, cPicture, nLeft, nSize, lFix, cHeader, lTotal, bWhen, cType, nStruc.
  void Depart(std::span<const xbase::Value> args);

  // The files the compiler reads and writes through (the process's by default).
  void set_env(os::Env* env) { env_ = env; }
  // The name LoadForm would compile (cFileFormat when `file` is nil).
  std::string FormatName(const xbase::Value& file) const;
  // The program as the compiler that loaded it (null when it came otherwise or not at all).
  std::shared_ptr<vCompiler> compiler() const;

 protected:
  // Runs statements under the document's budget, with the document as oSelf.
  void RunStatements(std::span<const printing::ScriptStatement> statements);

 private:
  os::Env* env_ = os::Env::Default();
  std::shared_ptr<xbase::Variables> variables_;
};

// Registers the class function VPRINTDOCSFORM (full registry only).
void RegisterPrintDocsFormFunctions();
