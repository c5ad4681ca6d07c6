#pragma once

#include <memory>
#include <utility>

#include <QString>
#include <QStringList>

#include "platform/kit/sheet/desktop_opener.h"

namespace testing_support {

// Stands in for the desktop's spreadsheet program while it lives: records the files it is asked
// to open; with `available` false it says no program is registered.
class FakeOpener {
 public:
  explicit FakeOpener(bool available = true) {
    auto opener = std::make_unique<Recorder>(available, opened_);
    previous_ = kit::sheet::SetOpener(std::move(opener));
  }
  ~FakeOpener() { kit::sheet::SetOpener(std::move(previous_)); }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  const QStringList& opened() const { return *opened_; }

 private:
  class Recorder : public kit::sheet::DesktopOpener {
   public:
    Recorder(bool available, std::shared_ptr<QStringList> opened) : available_(available), opened_(std::move(opened)) {}
    bool Available(QString* reason) override {
      if (!available_ && reason != nullptr) *reason = QStringLiteral("sin programa");
      return available_;
    }
    bool Open(const QString& path, QString*) override {
      opened_->append(path);
      return true;
    }

   private:
    bool available_;
    std::shared_ptr<QStringList> opened_;
  };

  std::shared_ptr<QStringList> opened_ = std::make_shared<QStringList>();
  std::unique_ptr<kit::sheet::DesktopOpener> previous_;
};

}  // namespace testing_support
