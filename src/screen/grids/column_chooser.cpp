// The column chooser of the system's grid columns (TBrwColumn::SetColumns).

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QCursor>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include "platform/kit/app/captions.h"
#include "platform/kit/controls/check_tree_model.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/grid/x_browse.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/ttreeview.h"
#include "screen/forms/tform.h"
#include "screen/grids/tbrowse.h"
#include "screen/grids/tbrwcolumn.h"

namespace {

constexpr int kWidth = 201;
constexpr int kButtonWidth = 101;
constexpr int kButtonHeight = 23;

// A borderless pop-up: a check-box tree of the grid's columns under "Todos", OK and Cancel below.
class ColumnChooser : public TForm {
 public:
  // The chooser keeps its own copy of the column vector, so the order of Checks matches the order
  // in which the items are added.
  explicit ColumnChooser(const std::vector<std::shared_ptr<kit::XBrwColumn>>& columns) : columns_(columns) {}

  void CreateForm() override {
    const int rows = std::min<int>(int(columns_.size()), 30) + 1;
    const int tree_height = int(std::lround(rows * 16.8));
    widget()->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetClientSize(kWidth, tree_height + kButtonHeight);
    tree_ = kit::CreateControl<TTreeView>(*this);
    tree_->SetBounds(0, 0, kWidth, tree_height);
    kit::CheckTreeModel& model = tree_->model();
    all_ = model.AddItem(nullptr, QStringLiteral("Todos"));
    model.SetChecked(all_, true);
    for (const auto& column : columns_) {
      kit::CheckTreeNode* item = model.AddItem(all_, column->cHeader);
      // Columns that are visible now are shown in bold as well as checked.
      item->bold = column->lVisible;
      model.SetChecked(item, column->lVisible);
    }
    QTreeView* view = tree_->tree_view();
    view->expandAll();
    view->setCurrentIndex(model.IndexOf(all_));
    QObject::connect(&model, &kit::CheckTreeModel::itemCheckToggled, view,
                     [this](kit::CheckTreeNode* node, bool checked) {
                       if (node != all_) return;
                       for (const auto& child : all_->children) tree_->model().SetChecked(child.get(), checked);
                       // The viewport is repainted so that the children's new checks are drawn.
                       tree_->tree_view()->viewport()->update();
                     });
    auto ok = kit::CreateControl<TGlassBtn>(*this);
    ok->SetBounds(0, tree_height, kButtonWidth, kButtonHeight);
    ok->SetText(kit::StandardCaption(kit::Caption::kOk));
    // OK and Cancel end ShowModal with their results, and OK is also the default button.
    ok->set_modal_result(kit::kResultOk);
    ok->SetDefault(true);
    auto cancel = kit::CreateControl<TGlassBtn>(*this);
    cancel->SetBounds(kWidth - kButtonWidth, tree_height, kButtonWidth, kButtonHeight);
    cancel->SetText(kit::StandardCaption(kit::Caption::kCancel));
    cancel->set_modal_result(kit::kResultCancel);
    if (auto* button = qobject_cast<QPushButton*>(ok->widget())) button->setIcon(kit::PictureIcon("bCheck_Ok"));
    if (auto* button = qobject_cast<QPushButton*>(cancel->widget())) button->setIcon(kit::PictureIcon("bCheckX"));
    view->setFocus();
  }

  // The check of each column's item, in column order.
  std::vector<bool> Checks() const {
    std::vector<bool> checks;
    for (const auto& child : all_->children) checks.push_back(child->checked);
    return checks;
  }

 private:
  std::vector<std::shared_ptr<kit::XBrwColumn>> columns_;
  std::shared_ptr<TTreeView> tree_;
  kit::CheckTreeNode* all_ = nullptr;
};

}  // namespace

// Lets the user pick the visible columns in a pop-up at the mouse and applies the choice. It
// answers 1 on every path, including when nothing is done.
int TBrwColumn::SetColumns() {
  kit::XBrowse* grid = browse();
  if (grid == nullptr) return 1;
  // Any edit in progress is cancelled before the pop-up opens.
  if (grid->nEditMode != 0 || grid->editor() != nullptr) grid->CancelEdit(false, 0);
  auto* system = dynamic_cast<TBrowse*>(grid);
  // Only a TBrowse that allows column hiding gets the chooser.
  if (system == nullptr || !system->lAllowColHiding) return 1;
  // A copy of the column list is taken, so indexes stay tied to the columns the chooser showed.
  const std::vector<std::shared_ptr<kit::XBrwColumn>> columns = grid->aCols();
  auto chooser = std::make_shared<ColumnChooser>(columns);
  chooser->New(kit::XForm::MainForm());
  QWidget* window = chooser->widget();
  // ShowModal centres the window; it goes to the mouse once shown, within the screen.
  QTimer::singleShot(0, window, [window] {
    const QPoint at = QCursor::pos();
    const QRect area = window->screen() != nullptr ? window->screen()->availableGeometry() : QRect(at, window->size());
    window->move(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - window->width())),
                 std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - window->height())));
  });
  const bool accepted = chooser->ShowModal() == kit::kResultOk;
  // The checks are read before Close.
  const std::vector<bool> checks = chooser->Checks();
  chooser->Close(true);
  if (!accepted) return 1;
  // Cancel changes nothing; OK gives each column its item's check.
  for (size_t i = 0; i < columns.size() && i < checks.size(); ++i) columns[i]->lVisible = checks[i];
  // If aDisplay lists at most one column at this point, up to the first three columns are made
  // visible.
  if (grid->aDisplay().size() <= 1) {
    for (size_t i = 0; i < columns.size() && i < 3; ++i) columns[i]->lVisible = true;
  }
  grid->UpdateColumns();
  return 1;
}
