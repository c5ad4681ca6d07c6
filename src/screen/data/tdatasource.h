#pragma once

#include <functional>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "platform/dbf/status.h"
#include "platform/kit/data/data_source.h"
#include "platform/os/env.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

// Where an opening was asked for: the routine and its line, as the refusal notice names them.
struct OpenRequestPlace {
  std::string procedure;
  int line = 0;
  // The calling function's bare name ("TMain::UseDataBases" out of its full signature).
  static OpenRequestPlace From(const std::source_location& where);
};

// How the data sources show the notice of a refused open (text and title are code-page-1252
// bytes). Unset, the warning box of the message layer shows it. Tests install a capturing one.
using DataSourceAlert = std::function<void(std::string_view text, std::string_view title)>;
void SetDataSourceAlert(DataSourceAlert alert);

// Why other users keep a table from being opened, in the user's words: "en uso exclusivo por otro
// usuario" for kInUseExclusive, "en uso por otro usuario" for kInUse; empty for any other kind.
std::string_view InUseReason(dbf::ErrorKind kind);
// Why a table could not be had, in the user's words: InUseReason, "no existe", "dañada",
// "disco lleno", or the status's own line for any other failure.
std::string TableStatusReason(const dbf::Status& status);

// The system's data source: one place where tables live, over the kit's data source, which holds
// the folder (`cConnect`), the lock time-out in seconds (`nTimeOut`; 0 tries for ever), the
// driver, the connected and display-errors flags, the error list and the registry of the
// datasets opened through it (see platform/kit/data_source.h). Scripts read and assign cConnect,
// nTimeOut, cDriver, lDisplayErrors, lAutoOpen and cConnectionName, read lConnected, and call
// CloseAllProcess.
//
// Held as std::shared_ptr (xbase::ObjectRef); every dataset keeps its data source alive.
class TDataSource : public xbase::Object {
 public:
  ~TDataSource() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  kit::XDataSource& kit_source() { return *source_; }
  const kit::XDataSource& kit_source() const { return *source_; }

  // Closes every dataset opened through this data source (their tables close; see
  // kit::XDataSource::CloseAllProcess).
  void CloseAllProcess();

  // Records and shows the notice of an open of `table_name` that the operating system refused
  // because of other users (kInUseExclusive: a shared open against an exclusive holder; kInUse:
  // an exclusive open while others use the table). The notice, titled "DataControls error":
  //   <table name>
  //        <folder and file> <reason> [# 0]
  //        En procedimiento: <routine> línea: <line>
  // The reason is "en uso exclusivo por otro usuario" or "en uso por otro usuario". It goes to
  // the alert when lDisplayErrors is on, else to the debug output; either way it is added to the
  // kit data source's error list. Other kinds are recorded with the status's own text.
  void ReportOpenRefused(std::string_view table_name, const dbf::Status& status, const OpenRequestPlace& where);

 protected:
  TDataSource(std::shared_ptr<const xbase::ClassInfo> class_info, std::unique_ptr<kit::XDataSource> source);

 private:
  std::unique_ptr<kit::XDataSource> source_;
};

// Tables in DBF files in the folder `folder` (a native path). Starts with the time-out 5.
class TDbfDataSource : public TDataSource {
 public:
  explicit TDbfDataSource(std::string folder, os::Env* env = os::Env::Default());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The folder's files that match `mask` ("*" and "?", compared without regard to case), sorted
  // by name, each as {name, size, date, time, attributes}: the date and the time ("hh:mm:ss") of
  // the file's last change, in local time. The attributes are "A". lViews is ignored. A folder
  // that cannot be listed (missing, unreadable) answers nil, never an empty list.
  xbase::Value GetTables(std::string_view cMask = "*.Dbf", bool lViews = false);
  // Whether `cName` names a file of the folder (any case). An empty name is false without
  // consulting the folder.
  bool File(std::string_view cName);
  // A new data source of the same class on the same folder, with the same driver and
  // display-errors setting, the time-out 0, connected as this one is.
  std::shared_ptr<TDbfDataSource> vClone();

 protected:
  TDbfDataSource(std::shared_ptr<const xbase::ClassInfo> class_info, std::unique_ptr<kit::XDataSource> source);
  virtual std::shared_ptr<TDbfDataSource> MakeSame();

 private:
  xbase::Value GetTablesMethod(std::span<const xbase::Value> args);
  xbase::Value FileMethod(std::span<const xbase::Value> args);
  xbase::Value vCloneMethod(std::span<const xbase::Value> args);
};

// DBF tables with CDX compound indexes and FPT memos: the data source the application uses.
// A test makes one with std::make_shared<TCdxDataSource>(folder).
class TCdxDataSource : public TDbfDataSource {
 public:
  explicit TCdxDataSource(std::string folder, os::Env* env = os::Env::Default());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // As vClone: the copy keeps the folder.
  std::shared_ptr<TDbfDataSource> Clone() { return vClone(); }

 protected:
  std::shared_ptr<TDbfDataSource> MakeSame() override;
};
