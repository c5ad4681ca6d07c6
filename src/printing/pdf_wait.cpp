#include "printing/pdf_wait.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

#include "admin/form_parts.h"

namespace printing {

namespace {

// How far apart the looks are while nothing has come into a folder whose changes are reported.
constexpr std::chrono::milliseconds kQuietStep{1000};

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// `path` and the files of its folder whose names differ from it only in the case of the
// extension, `path` first.
std::vector<std::filesystem::path> Candidates(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) found.push_back(path);
  const std::string stem = path.stem().string();
  const std::string extension = path.extension().string();
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    const std::filesystem::path candidate = entry.path();
    if (candidate != path && candidate.stem().string() == stem &&
        SameIgnoringCase(candidate.extension().string(), extension) && entry.is_regular_file(error)) {
      found.push_back(candidate);
    }
  }
  return found;
}

}  // namespace

std::vector<PdfStamp> PdfStamps(const std::filesystem::path& path) {
  std::vector<PdfStamp> stamps;
  for (const std::filesystem::path& found : Candidates(path)) {
    std::error_code error;
    stamps.push_back({found, std::filesystem::last_write_time(found, error)});
  }
  return stamps;
}

namespace {

// The first new file of `arrival`, or nothing.
std::optional<std::filesystem::path> FreshPdf(const PdfArrival& arrival) {
  for (const PdfStamp& now : PdfStamps(arrival.path)) {
    const bool old = std::any_of(arrival.before.begin(), arrival.before.end(), [&](const PdfStamp& before) {
      return before.path == now.path && before.changed == now.changed;
    });
    if (!old) return now.path;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> WaitForPdf(const PdfArrival& arrival, std::chrono::milliseconds limit,
                                                std::chrono::milliseconds step) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  admin::BusyCursor busy;
  std::optional<std::filesystem::path> complete;
  // The file and size seen last, and since when that size holds.
  std::filesystem::path seen;
  std::uintmax_t seen_size = 0;
  Clock::time_point seen_at;

  // The folder and the older files are watched: a file made, renamed into place or rewritten is
  // looked at at once. Until one comes the looks are far apart, for a writer whose changes go
  // unreported (a folder another machine writes through a network mount); then every `step`.
  QEventLoop loop;
  QFileSystemWatcher watcher;
  QStringList watched{QString::fromStdString(arrival.path.parent_path().string())};
  for (const PdfStamp& before : arrival.before) watched << QString::fromStdString(before.path.string());
  const bool reported = watcher.addPaths(watched).isEmpty();
  const std::chrono::milliseconds quiet = reported ? std::max(step, kQuietStep) : step;
  QTimer ticks;
  const auto look = [&] {
    if (const std::optional<std::filesystem::path> fresh = FreshPdf(arrival)) {
      std::error_code error;
      const std::uintmax_t size = std::filesystem::file_size(*fresh, error);
      const Clock::time_point now = Clock::now();
      if (!error && size > 0 && *fresh == seen && size == seen_size) {
        if (now - seen_at >= arrival.settle) {
          complete = fresh;
          loop.quit();
          return;
        }
      } else {
        seen = *fresh;
        seen_size = error ? 0 : size;
        seen_at = now;
      }
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      loop.quit();
      return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    ticks.start(int(std::min(seen.empty() ? quiet : step, left).count()));
  };
  ticks.setSingleShot(true);
  QObject::connect(&ticks, &QTimer::timeout, &loop, look);
  QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, look);
  QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, look);
  look();
  if (!complete && Clock::now() < deadline) loop.exec();
  return complete;
}

}  // namespace printing
