#include "printing/pdf_wait.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include <QEventLoop>
#include <QTimer>

#include "admin/form_parts.h"

namespace printing {

namespace {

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

std::optional<std::filesystem::path> FreshPdf(const PdfArrival& arrival) {
  for (const PdfStamp& now : PdfStamps(arrival.path)) {
    const bool old = std::any_of(arrival.before.begin(), arrival.before.end(), [&](const PdfStamp& before) {
      return before.path == now.path && before.changed == now.changed;
    });
    if (!old) return now.path;
  }
  return std::nullopt;
}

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

  QEventLoop loop;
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
    if (Clock::now() >= deadline) loop.quit();
  };
  QObject::connect(&ticks, &QTimer::timeout, &loop, look);
  ticks.start(int(step.count()));
  look();
  if (!complete && Clock::now() < deadline) loop.exec();
  return complete;
}

}  // namespace printing
