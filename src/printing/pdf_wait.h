#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include <QString>

// Waiting for a PDF file that another program (a PDF print queue) writes.

namespace printing {

// A file as it stood at one moment.
struct PdfStamp {
  std::filesystem::path path;
  std::filesystem::file_time_type changed;
};

// The file awaited: `path` or, in its folder, a file whose name differs from it only in the case
// of its extension (a queue may write ".pdf" for ".PDF"). It counts as new when it is not among
// `before` (the files found before the job) or its time of change differs from theirs, and as
// complete when, new, its size holds across two looks `settle` apart.
struct PdfArrival {
  std::filesystem::path path;
  std::vector<PdfStamp> before;
  std::chrono::milliseconds settle{500};
};

// The files that stand for `path` now (see PdfArrival), with their times of change.
std::vector<PdfStamp> PdfStamps(const std::filesystem::path& path);

// Waits, letting events run, until the file of `arrival` is complete or `limit` has passed; shows
// the busy cursor meanwhile. Answers the complete file, or nothing. It looks whenever the folder
// or an older file changes, every `step` once a new file has shown, and otherwise once a second
// (a writer whose changes are not reported, as through a network mount): a wait for a queue that
// never writes wakes ten times in ten seconds, not a hundred.
std::optional<std::filesystem::path> WaitForPdf(const PdfArrival& arrival, std::chrono::milliseconds limit,
                                                std::chrono::milliseconds step = std::chrono::milliseconds(100));

}  // namespace printing
