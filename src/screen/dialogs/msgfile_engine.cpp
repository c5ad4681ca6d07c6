/*
 * Copies or moves files and folders as a FileOperationRequest describes, asking and reporting
 * through a FileOperationUi. RunFileOperation builds one Operation, whose Run cleans the name
 * lists and, for each source name, calls Collect to expand it into existing entries and Plan to
 * give every entry a target and create the target folder. Transfers start only after all sources
 * are planned, in order, with progress reported before each job. Files, folders and links go
 * through TransferFile, TransferFolder and TransferLink, and every failure passes through Fail,
 * which the request's alarm flag keeps silent.
 */
#include "screen/dialogs/msgfile_engine.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/os/env.h"
#include "platform/os/path.h"

namespace {

namespace fs = std::filesystem;

struct Source {
  fs::path path;
  bool is_folder = false;
};

struct Job {
  Source source;
  fs::path target;  // the name the source takes
};

QString Shown(const fs::path& path) { return QString::fromStdString(path.string()); }

bool EndsWithSeparator(const QString& name) {
  return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
}

bool HasMask(const QString& name) {
  const QString last = QString::fromStdString(os::FileNameOf(name.toStdString()));
  return last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?'));
}

// The native path of a name: absolute native paths stay under "/", anything else lies inside the
// current folder. Existing parts take their case on disk.
std::string NativeOf(const QString& name) {
  const std::string utf8 = name.toStdString();
  os::Env& env = *os::Env::Default();
  if (!utf8.empty() && utf8.front() == '/') return os::ResolvePath(env, "/", utf8);
  const std::string native = os::ResolvePath(env, ".", utf8);
  return native.empty() ? std::string(".") : native;
}

// Whether `inner` is `outer` or lies inside it.
bool IsInside(const fs::path& inner, const fs::path& outer) {
  std::error_code error;
  // Errors are ignored here; both paths are normalised, so ".." parts and links do not hide the
  // nesting.
  const fs::path a = fs::weakly_canonical(inner, error);
  const fs::path b = fs::weakly_canonical(outer, error);
  // Compares part by part, not as text: /a/b counts as inside /a/b and /a/b/c, but not inside
  // /a/bc.
  auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return mismatch.first == b.end();
}

class Operation {
 public:
  Operation(const FileOperationRequest& request, FileOperationUi& ui) : request_(request), ui_(ui) {}

  // Names are trimmed and blank ones dropped before counting, so {" a ", ""} is one source named
  // "a".
  bool Run() {
    QStringList from, to;
    for (const QString& name : request_.from) {
      if (!name.trimmed().isEmpty()) from.append(name.trimmed());
    }
    for (const QString& name : request_.to) {
      if (!name.trimmed().isEmpty()) to.append(name.trimmed());
    }
    if (from.isEmpty()) return Fail(QStringLiteral("No se indicó el archivo de origen."));
    if (to.isEmpty()) return Fail(QStringLiteral("No se indicó el destino."));
    std::vector<Job> jobs;
    // Several targets must pair one to one with the sources, with from[i] going to to[i]; with one
    // target, all sources share it and count as masked if any name is masked.
    if (to.size() > 1) {
      if (to.size() != from.size()) {
        return Fail(QStringLiteral("El número de destinos no corresponde al número de orígenes."));
      }
      for (qsizetype i = 0; i < from.size(); ++i) {
        std::vector<Source> sources;
        if (!Collect(from[i], sources) || !Plan(sources, HasMask(from[i]), to[i], jobs)) return false;
      }
    } else {
      std::vector<Source> sources;
      bool masked = false;
      for (const QString& name : from) {
        if (!Collect(name, sources)) return false;
        masked = masked || HasMask(name);
      }
      if (!Plan(sources, masked, to.front(), jobs)) return false;
    }

    // Planning is over before this loop, so a failure in Collect or Plan transfers nothing,
    // although folders that EnsureFolder already made stay.
    const int total = static_cast<int>(jobs.size());
    for (int done = 0; done < total; ++done) {
      const Job& job = jobs[static_cast<size_t>(done)];
      // A false answer from Progress stops before this job and leaves the jobs already done in
      // place.
      if (!ui_.Progress(done, total, Shown(job.source.path.filename()))) return false;
      const bool ok = job.source.is_folder ? TransferFolder(job.source.path, job.target)
                                           : TransferFile(job.source.path, job.target);
      if (!ok) return false;
    }
    // This last report is made whatever it answers, since every job is already done.
    ui_.Progress(total, total, QString());
    return true;
  }

 private:
  bool moving() const { return request_.action == FileAction::kMove; }

  // Always answers false, so callers can return it directly; with alarm set, the message is not
  // shown.
  bool Fail(const QString& text) {
    if (!request_.alarm) ui_.ShowError(text);
    return false;
  }

  bool FailSystem(const fs::path& from, const fs::path& to, const std::error_code& error) {
    const QString verb = moving() ? QStringLiteral("mover") : QStringLiteral("copiar");
    return Fail(QStringLiteral("No se pudo %1 %2 en %3:\n%4")
                    .arg(verb, Shown(from), Shown(to), QString::fromStdString(error.message())));
  }

  // The entries a source name stands for.
  bool Collect(const QString& name, std::vector<Source>& sources) {
    if (HasMask(name)) {
      const std::string folder_name = os::FolderOf(name.toStdString());
      const std::string folder = folder_name.empty() ? std::string(".") : NativeOf(QString::fromStdString(folder_name));
      std::vector<os::FolderEntry> entries;
      size_t taken = 0;
      // A listing that fails counts as no match and ends in the same not-found error.
      if (os::ListMatching(*os::Env::Default(), folder, os::FileNameOf(name.toStdString()), entries).ok()) {
        for (const os::FolderEntry& entry : entries) {
          // With files_only, matching folders are skipped, so a mask that matches only folders
          // then fails.
          if (entry.is_folder && request_.files_only) continue;
          sources.push_back({fs::path(folder) / entry.name, entry.is_folder});
          ++taken;
        }
      }
      if (taken == 0) return Fail(QStringLiteral("No se encontró ningún archivo de origen:\n") + name);
      return true;
    }
    // "Datos\" names the folder itself, not its contents.
    std::string native = NativeOf(name);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    const fs::path path = native;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return Fail(QStringLiteral("No se encontró el archivo de origen:\n") + name);
    sources.push_back({path, fs::is_directory(status)});
    return true;
  }

  // Where each source goes under the target name `target`.
  bool Plan(const std::vector<Source>& sources, bool masked, const QString& target, std::vector<Job>& jobs) {
    const fs::path native = NativeOf(target);
    std::error_code error;
    // The target is taken as a folder when it ends in a separator, is an existing folder, any name
    // was masked, or there are several sources; e.g. "a.txt" to "b.txt" becomes b.txt, while a.txt
    // and c.txt to "b" become b/a.txt and b/c.txt.
    const bool into_folder =
        EndsWithSeparator(target) || fs::is_directory(native, error) || masked || sources.size() > 1;
    const fs::path folder = into_folder ? native : native.parent_path();
    std::vector<Job> planned;
    for (const Source& source : sources) {
      planned.push_back({source, into_folder ? folder / source.path.filename() : native});
      // A folder source whose target lies inside it fails before any job is added, since it would
      // be copied into itself.
      if (source.is_folder && IsInside(planned.back().target, source.path)) {
        return Fail(QStringLiteral("La carpeta de destino está dentro de la carpeta de origen:\n") +
                    Shown(planned.back().target));
      }
    }
    // Jobs are appended only after every source of this name passes and the folder exists.
    if (!folder.empty() && !EnsureFolder(folder)) return false;
    jobs.insert(jobs.end(), planned.begin(), planned.end());
    return true;
  }

  bool EnsureFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return true;
    if (fs::exists(folder, error)) {
      return Fail(QStringLiteral("El destino no es una carpeta:\n") + Shown(folder));
    }
    // A refusal here stops the operation without an error message.
    if (!request_.ok_to_all && !ui_.ConfirmCreateFolder(Shown(folder))) return false;
    if (!fs::create_directories(folder, error) && error) return FailSystem(folder, folder, error);
    return true;
  }

  bool TransferFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (fs::exists(to, error)) {
      if (fs::equivalent(from, to, error)) {
        return Fail(QStringLiteral("El origen y el destino son el mismo archivo:\n") + Shown(to));
      }
      if (fs::is_directory(to, error)) {
        return Fail(QStringLiteral("Ya existe una carpeta con ese nombre:\n") + Shown(to));
      }
      // Once the user answers yes-to-all, replace_all_ skips every later question in this
      // operation.
      if (!request_.ok_to_all && !replace_all_) {
        switch (ui_.ConfirmReplace(Shown(to))) {
          case FileOperationUi::Reply::kYes:
            break;
          case FileOperationUi::Reply::kYesToAll:
            replace_all_ = true;
            break;
          case FileOperationUi::Reply::kNo:
            // No skips this file and goes on with the next job.
            return true;
          case FileOperationUi::Reply::kCancel:
            return false;
        }
      }
    }
    if (moving()) {
      fs::rename(from, to, error);
      // A rename across devices falls back to copy and delete, and any other rename error fails;
      // success returns true, since FailSystem only ever answers false.
      if (error != std::errc::cross_device_link) return !error || FailSystem(from, to, error);
      error.clear();
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) return FailSystem(from, to, error);
    if (moving()) {
      fs::remove(from, error);
      if (error) return FailSystem(from, to, error);
    }
    return true;
  }

  bool TransferLink(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (moving()) {
      fs::rename(from, to, error);
    } else {
      fs::copy_symlink(from, to, error);
    }
    return !error || FailSystem(from, to, error);
  }

  // Copies or moves the folder `from` to `to`, merging with a folder that is there already.
  bool TransferFolder(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (fs::exists(to, error) && !fs::is_directory(to, error)) {
      return Fail(QStringLiteral("Ya existe un archivo con ese nombre:\n") + Shown(to));
    }
    // A move to an absent target first tries one rename of the whole folder; a copy, an existing
    // target or a cross-device rename goes entry by entry, merging into the target.
    if (moving() && !fs::exists(to, error)) {
      fs::rename(from, to, error);
      if (!error) return true;
      if (error != std::errc::cross_device_link) return FailSystem(from, to, error);
      error.clear();
    }
    fs::create_directories(to, error);
    if (error) return FailSystem(from, to, error);
    std::vector<fs::directory_entry> entries;
    // Entries are listed in full before any of them is transferred, so moving them out does not
    // happen under an open iterator.
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
    if (error) return FailSystem(from, to, error);
    for (const fs::directory_entry& entry : entries) {
      const fs::path target = to / entry.path().filename();
      // A link is carried as a link: followed, one to a folder above would copy without end.
      bool ok = false;
      if (entry.is_symlink(error)) {
        ok = TransferLink(entry.path(), target);
      } else if (entry.is_directory(error)) {
        ok = TransferFolder(entry.path(), target);
      } else {
        ok = TransferFile(entry.path(), target);
      }
      // The first failure stops this folder and leaves the entries already handled in their new
      // place.
      if (!ok) return false;
    }
    // A moved folder goes once it is empty; files the user chose to keep keep it.
    if (moving()) fs::remove(from, error);
    return true;
  }

  const FileOperationRequest& request_;
  FileOperationUi& ui_;
  // Shared by all jobs and recursion levels of one operation.
  bool replace_all_ = false;
};

}  // namespace

bool RunFileOperation(const FileOperationRequest& request, FileOperationUi& ui) {
  Operation operation(request, ui);
  return operation.Run();
}
