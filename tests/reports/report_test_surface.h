#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QRect>
#include <QSize>
#include <QString>

#include "platform/kit/report/report_surface.h"
#include "platform/kit/report/x_report.h"

namespace testing_support {

// What a fake surface was asked to do, page by page: text boxes, rules and bands.
struct SurfaceLog {
  struct Text {
    int font = 0;
    QRect box;
    QString text;
    int alignment = 0;
  };
  struct Page {
    std::vector<Text> texts;
    std::vector<std::pair<QPoint, QPoint>> rules;
    std::vector<QRect> bands;
    bool landscape = false;
  };
  std::vector<Page> pages;
  int documents = 0;
  bool document_open = false;
  bool page_open = false;
  bool landscape = false;

  // Every text of page `page` (1-based) in the order drawn.
  QStringList TextsOf(size_t page) const {
    QStringList texts;
    for (const Text& text : pages.at(page - 1).texts) texts << text.text;
    return texts;
  }
  const Text* Find(size_t page, const QString& text) const {
    for (const Text& item : pages.at(page - 1).texts) {
      if (item.text == text) return &item;
    }
    return nullptr;
  }
};

// The paper of the fake, in layout pixels: the printable area of a letter sheet at 600 dpi with
// a quarter-inch edge.
struct FakePaper {
  int printable_width = 4800;
  int printable_height = 6300;
};

// A surface that measures every character of font n as boxes[n - 1] (font 1's box past the
// list) and records what is drawn in a SurfaceLog the test keeps.
class FakeSurface final : public kit::ReportSurface {
 public:
  FakeSurface(std::shared_ptr<SurfaceLog> log, FakePaper paper = {}, std::vector<QSize> boxes = {QSize(50, 100)})
      : log_(std::move(log)), paper_(paper), boxes_(std::move(boxes)) {}

  void SetFonts(std::vector<QFont> fonts) override { fonts_ = int(fonts.size()); }
  QSize Measure(int font, const QString& text) override {
    const QSize box = font >= 1 && size_t(font) <= boxes_.size() ? boxes_[size_t(font - 1)] : boxes_.front();
    return QSize(box.width() * int(text.size()), box.height());
  }
  kit::ReportPaper Paper() override {
    kit::ReportPaper paper{paper_.printable_width, paper_.printable_height};
    if (log_->landscape) std::swap(paper.printable_width, paper.printable_height);
    return paper;
  }
  bool landscape() const override { return log_->landscape; }
  void SetLandscape(bool landscape) override { log_->landscape = landscape; }
  int pen_width() const override { return 1; }
  bool StartDoc(const QString&) override {
    ++log_->documents;
    log_->document_open = true;
    return true;
  }
  bool EndDoc() override {
    log_->document_open = false;
    return true;
  }
  bool StartPage() override {
    log_->pages.emplace_back();
    log_->pages.back().landscape = log_->landscape;
    log_->page_open = true;
    return true;
  }
  bool EndPage() override {
    const bool was_open = log_->page_open;
    log_->page_open = false;
    return was_open;
  }
  void Text(int font, const QRect& box, const QString& text, int alignment, double) override {
    if (!log_->page_open || text.trimmed().isEmpty()) return;
    log_->pages.back().texts.push_back({font, box, text.trimmed(), alignment});
  }
  void Rule(const QPoint& from, const QPoint& to) override {
    if (log_->page_open) log_->pages.back().rules.emplace_back(from, to);
  }
  void Band(const QRect& area, double) override {
    if (log_->page_open) log_->pages.back().bands.push_back(area);
  }

 private:
  std::shared_ptr<SurfaceLog> log_;
  FakePaper paper_;
  std::vector<QSize> boxes_;
  int fonts_ = 0;
};

// A progress that sets the report's lCancel at the first pump after page `cancel_after` has
// started (0: never), and counts the pages it was shown.
class FakeProgress final : public kit::ReportProgress {
 public:
  FakeProgress(std::weak_ptr<kit::XReport> report, int cancel_after) : report_(std::move(report)), cancel_after_(cancel_after) {}
  void Open(const QString&) override {}
  void ShowPage(int page) override { page_ = page; }
  void Pump() override {
    if (cancel_after_ > 0 && page_ > cancel_after_) {
      if (auto report = report_.lock()) report->lCancel = true;
    }
  }
  void Close() override {}

 private:
  std::weak_ptr<kit::XReport> report_;
  int cancel_after_;
  int page_ = 0;
};

}  // namespace testing_support
