#include "screen/data/mkreindex.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "helpers/vappdata.h"
#include "platform/dbf/expression_key.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table_work_areas.h"
#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/controls/x_progressbar.h"
#include "platform/os/path.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/data/tdatasource.h"
#include "screen/data/vdbuse.h"

namespace {

using xbase::Value;


void ProcessPendingEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

std::string TextAt(const Value& list, size_t index) {
  if (!list.is_array() || index >= list.array().size()) return "";
  const Value& value = list.array()[index];
  return value.is_text() ? value.text() : "";
}

bool FlagAt(const Value& list, size_t index) {
  if (!list.is_array() || index >= list.array().size()) return false;
  const Value& value = list.array()[index];
  return value.is_logical() && value.logical();
}

std::vector<dbf::TagDefinition> DeclaredTags(const vIndex& declaration) {
  const Value names = declaration.Get("aTagsName");
  const Value keys = declaration.Get("aTagsKey");
  const Value conditions = declaration.Get("aTagsFor");
  const Value descending = declaration.Get("aDescend");
  const Value unique = declaration.Get("aUnique");
  std::vector<dbf::TagDefinition> tags;
  const size_t count = names.is_array() ? names.array().size() : 0;
  for (size_t i = 0; i < count; ++i) {
    tags.push_back(
        {TextAt(names, i), TextAt(keys, i), TextAt(conditions, i), FlagAt(descending, i), FlagAt(unique, i)});
  }
  return tags;
}

// Raises the failure with a description the reindex window can show as it stands; the file and
// the OS code travel in their own members.
[[noreturn]] void Fail(xbase::ErrorCode code, std::string description, const dbf::Status& status) {
  xbase::ErrorRef error = xbase::NewError(code, description + ": " + TableStatusReason(status), "MKREINDEX");
  error->filename = status.path();
  error->os_code = status.os_error();
  xbase::Raise(std::move(error));
}

// Builds one tag, showing the build on the progress as a dataset's AddTag does: a table of more
// than 100 records on a bar of 100, reported every Round(records / 100 + 0.5) records; a smaller
// one on a bar of its record count, every record; the bar ends full.
dbf::Status BuildTag(dbf::CdxIndex& index, dbf::Table& table, const dbf::TagDefinition& tag,
                     DataSetProgress* progress) {
  dbf::BuildProgress build;
  uint32_t maximum = 0;
  if (progress != nullptr) {
    uint32_t records = 0;
    if (dbf::Status status = table.RecordCount(records); !status.ok()) return status;
    maximum = records > 100 ? 100 : records;
    build.every = records > 100 ? uint32_t(std::lround(records / 100.0 + 0.5)) : 1;
    build.report = [progress, maximum](uint32_t done, uint32_t total) {
      progress->SetValue(total == 0 ? maximum
                                    : uint32_t(std::min<uint64_t>(uint64_t(done) * maximum / total, maximum)));
    };
    progress->SetRange(maximum);
    progress->SetValue(0);
  }
  dbf::Status status = dbf::AddExpressionTag(index, table, tag, build);
  if (status.ok() && progress != nullptr) progress->SetValue(maximum);
  return status;
}

// Removes the index written beside when the reindex gives up before putting it in place.
struct RemoveOnExit {
  os::Env* env;
  std::string path;
  ~RemoveOnExit() {
    if (env->FileExists(path)) (void)env->RemoveFile(path);
  }
};

}  // namespace

void MKREINDEX(const vIndex& oDbFile, std::shared_ptr<TDataSource> oDSrc, std::string_view /*cDir1*/,
               DataSetProgress* oProgress) {
  if (!oDSrc) {
    const Value value = AppData().Get("oDataSource");
    if (value.is_object()) oDSrc = std::dynamic_pointer_cast<TDataSource>(value.object_ref());
  }
  const Value name = oDbFile.Get("cDBF");
  const std::string table_name = name.is_text() ? name.text() : "";
  if (!oDSrc || table_name.empty()) {
    xbase::Raise(xbase::ErrorCode::kArgument, oDSrc ? "table declaration without a table name" : "no data source",
                 "MKREINDEX");
  }
  kit::XDataSource& source = oDSrc->kit_source();
  os::Env* env = source.env();
  const std::string table_path = source.TablePath(table_name + VDBFILEEXT());

  // Exclusive first: while other stations have the table open, they keep writing into its index,
  // so the index is left alone and the caller hears why.
  dbf::IndexedOpenOptions options;
  options.table.mode = dbf::OpenMode::kExclusive;
  options.production_index = false;
  std::unique_ptr<dbf::IndexedTable> table;
  if (dbf::Status status = dbf::IndexedTable::Open(env, table_path, options, table); !status.ok()) {
    Fail(xbase::ErrorCode::kOpen, "No se pudo abrir en exclusiva la tabla " + table_name, status);
  }

  const std::string index_path = os::ResolvePath(*env, os::FolderOf(table_path), table_name + VIDXEXT());
  const std::vector<dbf::TagDefinition> tags = DeclaredTags(oDbFile);
  // Every key and condition compiles before anything is touched: a bad declaration leaves the
  // index as it was.
  dbf::Table& dbf_table = table->table();
  for (const dbf::TagDefinition& tag : tags) {
    std::unique_ptr<dbf::KeySource> source;
    if (dbf::Status status = dbf::NewExpressionKeySource(tag.key_expression, tag.for_expression, dbf_table.fields(),
                                                         &dbf_table, dbf::DefaultAlias(table_path), source);
        !status.ok()) {
      Fail(xbase::ErrorCode::kCreate, "No se pudo crear el \xEDndice " + tag.name + " de " + table_name, status);
    }
  }
  if (tags.empty()) {
    if (env->FileExists(index_path)) {
      if (os::Status removed = env->RemoveFile(index_path); !removed.ok()) {
        Fail(xbase::ErrorCode::kCreate, "No se pudo borrar el \xEDndice de " + table_name, dbf::Status::FromOs(removed));
      }
    }
    // No index file now: the table must not claim one, or every open would miss it.
    if (dbf::Status status = dbf_table.SetStructuralIndexFlag(false); !status.ok()) {
      Fail(xbase::ErrorCode::kWrite, "No se pudo grabar la tabla " + table_name, status);
    }
    return;
  }

  // The new index is built beside under another name and put in place whole: a stop at any
  // point leaves the old index or the new one, never one with fewer tags than declared.
  const std::string beside_path = index_path + ".tmp";
  RemoveOnExit beside_cleanup{env, beside_path};
  {
    std::unique_ptr<dbf::CdxIndex> index;
    dbf::CdxIndex::Options index_options;
    index_options.exclusive = true;
    if (dbf::Status status = dbf::CdxIndex::Create(env, beside_path, index_options, index); !status.ok()) {
      Fail(xbase::ErrorCode::kCreate, "No se pudo crear el \xEDndice de " + table_name, status);
    }
    for (const dbf::TagDefinition& tag : tags) {
      dbf::Status status;
      {
        const kit::BusyCursor busy;
        status = BuildTag(*index, dbf_table, tag, oProgress);
      }
      if (!status.ok())
        Fail(xbase::ErrorCode::kCreate, "No se pudo crear el \xEDndice " + tag.name + " de " + table_name, status);
      ProcessPendingEvents();
    }
  }
  os::Status renamed = env->RenameFile(beside_path, index_path);
  if (renamed.ok()) renamed = env->SyncFolder(os::FolderOf(index_path));
  if (!renamed.ok()) {
    Fail(xbase::ErrorCode::kCreate, "No se pudo crear el \xEDndice de " + table_name, dbf::Status::FromOs(renamed));
  }
  if (!(dbf_table.header().table_flags & dbf::kFlagStructuralIndex)) {
    if (dbf::Status status = dbf_table.SetStructuralIndexFlag(true); !status.ok()) {
      Fail(xbase::ErrorCode::kWrite, "No se pudo grabar la tabla " + table_name, status);
    }
  }
}

void RegisterReindexFunctions() {
  xbase::RegisterFunction("MKREINDEX", 4, xbase::Safety::kFullOnly, [](xbase::Call& call) {
    const Value& declaration = call.arg(0);
    const auto* index = declaration.is_object() ? dynamic_cast<const vIndex*>(&declaration.object()) : nullptr;
    if (index == nullptr) call.ArgumentError();
    std::shared_ptr<TDataSource> data_source;
    if (call.arg(1).is_object()) data_source = std::dynamic_pointer_cast<TDataSource>(call.arg(1).object_ref());
    std::unique_ptr<DataSetProgress> progress;
    if (call.arg(3).is_object()) {
      if (auto* bar = dynamic_cast<kit::XProgressBar*>(&call.arg(3).object())) progress = ProgressOf(*bar);
    }
    MKREINDEX(*index, std::move(data_source), call.TextOr(2, ""), progress.get());
  });
}
