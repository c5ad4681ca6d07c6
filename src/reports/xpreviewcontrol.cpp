/*
 * Builds the report preview control and exposes it to xbase code. Class registers its page, zoom,
 * print, PDF and mail members. MakeWidget makes an empty column, BuildToolBar fills it with the
 * tool bar, page band and zoom list, and Create adds the page view below them and wires the page
 * view's events. Create reads widget()->layout() and zoom_list_ right after XControl::Create, so
 * both must exist by then. Page turns all pass through SetPage, which keeps page_ within the
 * recorder's pages and refreshes the bar. Zoom changes flow from the list into SetZoom.
 */
#include "reports/xpreviewcontrol.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "helpers/vappdata.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/preview_captions.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/print/x_printer.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "reports/preview_zoom.h"

namespace {

using kit::PreviewCaption;
using kit::StandardCaption;
using xbase::Value;

// Unchecked downcast; it relies on the methods being registered only on this class's ClassInfo and
// the classes derived from it.
XPreviewControl& PreviewOf(xbase::Object& self) { return static_cast<XPreviewControl&>(self); }

// A handler that reaches the control without keeping it alive: the page view belongs to it.
kit::Handler OnControl(const std::shared_ptr<XPreviewControl>& control, std::function<void(XPreviewControl&)> act) {
  std::weak_ptr<XPreviewControl> weak = control;
  return kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([weak, act](std::span<const Value>) {
    // Once the control is gone, the event does nothing and answers nil.
    if (auto self = weak.lock()) act(*self);
    return Value();
  })));
}

}  // namespace

bool MayChoosePrinter() {
  VAppData& settings = AppData();
  if (!settings.HasMember("TAppUser")) return true;
  const Value user = settings.Get("TAppUser");
  if (!user.is_object()) return true;
  try {
    const Value answer = user.object().Send("ItemEnabled", std::vector<Value>{Value::Integer(230)});
    // Any answer other than a logical .T., nil included, counts as no.
    return answer.is_logical() && answer.logical();
  } catch (const xbase::Error& error) {
    os::DebugOutput(std::string("Vista previa: no se pudo consultar el derecho 230: ") + error.what());
    return false;
  }
}

XPreviewControl::XPreviewControl(std::shared_ptr<kit::XPreviewDC> recorder, std::shared_ptr<const xbase::ClassInfo> info)
    : XControl(std::move(info)), recorder_(recorder ? std::move(recorder) : std::make_shared<kit::XPreviewDC>()) {
  // Each control gets arrays of its own, not the shared class defaults.
  Set("aAttached", Value::NewArray());
  Set("aSendTo", Value::NewArray());
}

XPreviewControl::~XPreviewControl() = default;

std::shared_ptr<const xbase::ClassInfo> XPreviewControl::Class() {
  using Getter = std::function<Value(const XPreviewControl&)>;
  using Setter = std::function<void(XPreviewControl&, const Value&)>;
  // Built once; every later call returns the same ClassInfo.
  static const auto info =
      xbase::ClassBuilder<XPreviewControl>("XPREVIEWCONTROL", XControl::Class())
          .Data("aAttached", xbase::MemberType::kArray)
          .Data("aSendTo", xbase::MemberType::kArray)
          .Data("nWidth", xbase::MemberType::kNumber, Value::Integer(100))
          .Data("nHeight", xbase::MemberType::kNumber, Value::Integer(100))
          .Data("lBorder", xbase::MemberType::kLogical, Value::Logical(true))
          .Property("nPage", xbase::MemberType::kNumber,
                    Getter([](const XPreviewControl& self) { return Value::Integer(self.page()); }),
                    Setter([](XPreviewControl& self, const Value& value) { self.SetPage(int(value.number())); }))
          .Property("nZoomIndex", xbase::MemberType::kNumber,
                    Getter([](const XPreviewControl& self) { return Value::Integer(self.zoom_position()); }),
                    Setter([](XPreviewControl& self, const Value& value) { self.SelectZoom(int(value.number())); }))
          .Property("oExportInfo", xbase::MemberType::kAny,
                    Getter([](const XPreviewControl&) { return Value::FromObject(kit::ExportInfo()); }), nullptr)
          .Property("oPreviewDC", xbase::MemberType::kAny,
                    Getter([](const XPreviewControl& self) { return Value::FromObject(self.recorder()); }), nullptr)
          .Property("oPreviewPage", xbase::MemberType::kAny, Getter([](const XPreviewControl& self) {
                      return self.page_view() ? Value::FromObject(self.page_view()) : Value();
                    }),
                    nullptr)
          .Method("UpdateBar",
                  [](xbase::Object& self, std::span<const Value>) {
                    PreviewOf(self).UpdateBar();
                    return Value();
                  })
          .Method("SetPage",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // A missing or non-numeric argument does nothing, and SetPage itself ignores
                    // pages out of range.
                    if (!args.empty() && args[0].is_number()) PreviewOf(self).SetPage(int(args[0].number()));
                    return Value();
                  })
          .Method("SetZoom",
                  [](xbase::Object& self, std::span<const Value>) {
                    // Applies the zoom list's current position again, for example after the page
                    // view changed.
                    PreviewOf(self).SetZoom(PreviewOf(self).zoom_position());
                    return Value();
                  })
          .Method("ZoomIn", [](xbase::Object& self,
                               std::span<const Value>) { return Value::Integer(PreviewOf(self).ZoomIn()); })
          .Method("ZoomOut", [](xbase::Object& self,
                                std::span<const Value>) { return Value::Integer(PreviewOf(self).ZoomOut()); })
          .Method("Print",
                  [](xbase::Object& self, std::span<const Value> args) {
                    std::optional<int> code;
                    // A non-numeric or missing first argument means all pages; args[1] (hDC) is
                    // not read here, and lDirect is the third argument.
                    if (!args.empty() && args[0].is_number()) code = int(args[0].number());
                    const bool direct = args.size() > 2 && args[2].is_logical() && args[2].logical();
                    return Value::Logical(PreviewOf(self).Print(code, direct));
                  })
          .Method("GetRange",
                  [](xbase::Object& self, std::span<const Value>) {
                    const auto range = PreviewOf(self).GetRange();
                    // Cancelling the range dialog answers nil; otherwise the answer is a
                    // two-element array {first, last}.
                    if (!range) return Value();
                    Value pair = Value::NewArray();
                    pair.array().push_back(Value::Integer(range->first));
                    pair.array().push_back(Value::Integer(range->second));
                    return pair;
                  })
          .Method("GenPDF",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // An empty or non-text name leaves the path empty, so GenPDF asks for one with
                    // its file dialog.
                    const QString path = !args.empty() && args[0].is_text() && !args[0].text().empty()
                                             ? kit::PdfFileName(args[0].text())
                                             : QString();
                    return Value::Logical(PreviewOf(self).GenPDF(path));
                  })
          .Method("SendMail",
                  [](xbase::Object& self, std::span<const Value>) {
                    PreviewOf(self).SendMail();
                    return Value();
                  })
          .Build();
  return info;
}

QWidget* XPreviewControl::MakeWidget(QWidget* parent) {
  auto* area = new QWidget(parent);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The rebar goes first in the column; Create appends the page view below it.
  auto* rebar = new QFrame(area);
  rebar->setObjectName(QStringLiteral("oRebar"));
  rebar->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(rebar);
  BuildToolBar(rebar);
  return area;
}

void XPreviewControl::BuildToolBar(QWidget* rebar) {
  auto* row = new QHBoxLayout(rebar);
  row->setContentsMargins(2, 2, 2, 2);
  tool_bar_ = new QToolBar(rebar);
  tool_bar_->setObjectName(QStringLiteral("oToolBar"));
  tool_bar_->setIconSize(QSize(24, 24));
  tool_bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  row->addWidget(tool_bar_);

  // shared_from_this() requires the control to be owned by a shared_ptr before its widget is
  // built.
  auto weak = std::weak_ptr<XPreviewControl>(std::static_pointer_cast<XPreviewControl>(shared_from_this()));
  // Tool bar handlers hold the control weakly and run their work inside kit::RunAtBoundary.
  auto on_self = [weak](std::function<void(XPreviewControl&)> act) {
    return [weak, act] {
      if (auto self = weak.lock()) kit::RunAtBoundary([&] { act(*self); });
    };
  };
  // Each action's object name is its picture name.
  auto button = [&](const char* picture, PreviewCaption hint, std::function<void(XPreviewControl&)> act) {
    QAction* action = tool_bar_->addAction(kit::PictureIcon(picture), StandardCaption(hint));
    action->setObjectName(QString::fromLatin1(picture));
    action->setToolTip(StandardCaption(hint));
    QObject::connect(action, &QAction::triggered, on_self(std::move(act)));
    return action;
  };

  const auto export_info = kit::ExportInfo();
  const bool pdf_switch = export_info->Get("lImgPDFButton").logical();
  const bool mail_switch = export_info->Get("lMailButton").logical();
  const bool pdf_printer = kit::Printer()->pdf_printer() > 0;

  tool_bar_->addSeparator();
  first_ = button("XA_BMP_FIRST", PreviewCaption::kFirstPage, [](XPreviewControl& self) { self.SetPage(1); });
  previous_ = button("XA_BMP_PREV", PreviewCaption::kPreviousPage,
                     [](XPreviewControl& self) { self.SetPage(self.page() - 1); });
  next_ = button("XA_BMP_NEXT", PreviewCaption::kNextPage, [](XPreviewControl& self) { self.SetPage(self.page() + 1); });
  last_ = button("XA_BMP_LAST", PreviewCaption::kLastPage,
                 [](XPreviewControl& self) { self.SetPage(self.page_count()); });
  // A separator is added only when at least one of the PDF and mail buttons follows.
  if (pdf_switch || mail_switch || pdf_printer) tool_bar_->addSeparator();
  // The PDF writer is always at hand, so neither button is ever disabled for want of it.
  if (pdf_switch || pdf_printer) button("XA_BMP_PDF24", PreviewCaption::kMakePdf, [](XPreviewControl& self) { self.GenPDF(); });
  if (mail_switch) button("XA_BMP_MAIL", PreviewCaption::kSendMail, [](XPreviewControl& self) { self.SendMail(); });
  tool_bar_->addSeparator();

  // Clicking the button's main part always prints all pages, whether or not the menu below is
  // added.
  print_button_ = new QToolButton(tool_bar_);
  print_button_->setObjectName(QStringLiteral("XA_BMP_PRINTER"));
  print_button_->setIcon(kit::PictureIcon("XA_BMP_PRINTER"));
  print_button_->setToolTip(StandardCaption(PreviewCaption::kPrint));
  QObject::connect(print_button_, &QToolButton::clicked,
                   on_self([](XPreviewControl& self) { self.Print(std::nullopt); }));
  // Without right 230 the button gets no menu, so printing all pages is the only choice offered.
  if (MayChoosePrinter()) {
    print_menu_ = new QMenu(print_button_);
    print_menu_->setObjectName(QStringLiteral("oPrnMenu"));
    QObject::connect(print_menu_->addAction(StandardCaption(PreviewCaption::kPrintAll)), &QAction::triggered,
                     on_self([](XPreviewControl& self) { self.Print(std::nullopt); }));
    QObject::connect(print_menu_->addAction(StandardCaption(PreviewCaption::kPrintCurrent)), &QAction::triggered,
                     on_self([](XPreviewControl& self) { self.Print(self.page()); }));
    QObject::connect(print_menu_->addAction(StandardCaption(PreviewCaption::kPrintSelection)), &QAction::triggered,
                     on_self([](XPreviewControl& self) { self.Print(0); }));
    print_menu_->addSeparator();
    QObject::connect(print_menu_->addAction(StandardCaption(PreviewCaption::kChoosePrinter)), &QAction::triggered,
                     on_self([](XPreviewControl& self) { self.Print(-999); }));
    print_button_->setMenu(print_menu_);
    // With MenuButtonPopup the button's arrow opens the menu while its face still prints all
    // pages.
    print_button_->setPopupMode(QToolButton::MenuButtonPopup);
  }
  tool_bar_->addWidget(print_button_);
  button("XA_BMP_EXIT", PreviewCaption::kExit, [](XPreviewControl& self) {
    // A control with no form has nothing to close.
    if (kit::XForm* form = self.form()) form->Close();
  });

  page_band_ = new QLabel(rebar);
  page_band_->setObjectName(QStringLiteral("oRebarBand"));
  row->addSpacing(12);
  row->addWidget(page_band_);
  row->addSpacing(24);
  row->addWidget(new QLabel(StandardCaption(PreviewCaption::kZoom), rebar));
  auto* bevel = new QFrame(rebar);
  bevel->setObjectName(QStringLiteral("oBevel"));
  bevel->setFrameShape(QFrame::NoFrame);
  zoom_list_ = new QComboBox(bevel);
  zoom_list_->setObjectName(QStringLiteral("oCombo"));
  zoom_list_->addItems(ZoomItems());
  zoom_list_->setFixedWidth(125);
  // The bevel is the list's fixed width plus 5 pixels, and as tall as the list.
  bevel->setFixedSize(130, zoom_list_->sizeHint().height());
  row->addWidget(bevel);
  row->addStretch(1);
}

void XPreviewControl::Create(kit::XControl& parent) {
  XControl::Create(parent);
  page_view_ = kit::CreateControl<kit::XPreviewPage>(*this);
  page_view_->widget()->setObjectName(QStringLiteral("oPreviewPage"));
  // The cast relies on MakeWidget's QVBoxLayout. Stretch 1 gives the page view all the height the
  // rebar leaves.
  static_cast<QVBoxLayout*>(widget()->layout())->addWidget(page_view_->widget(), 1);
  auto self = std::static_pointer_cast<XPreviewControl>(shared_from_this());
  page_view_->SetEvent("OnFirstPage", OnControl(self, [](XPreviewControl& control) { control.SetPage(1); }));
  page_view_->SetEvent("OnPrevPage",
                       OnControl(self, [](XPreviewControl& control) { control.SetPage(control.page() - 1); }));
  page_view_->SetEvent("OnNextPage",
                       OnControl(self, [](XPreviewControl& control) { control.SetPage(control.page() + 1); }));
  page_view_->SetEvent("OnLastPage",
                       OnControl(self, [](XPreviewControl& control) { control.SetPage(control.page_count()); }));
  page_view_->SetEvent("OnZoomIn", OnControl(self, [](XPreviewControl& control) { control.ZoomIn(); }));
  page_view_->SetEvent("OnZoomOut", OnControl(self, [](XPreviewControl& control) { control.ZoomOut(); }));
  // Puts page_ back in range after the pages changed. With zero pages it becomes 1 and no page is
  // shown.
  if (page_ < 1 || page_ > page_count()) page_ = 1;
  if (page_count() > 0) page_view_->SetPage(recorder_->pages()[page_ - 1]);
  page_view_->SetZoomFactor(100);
  // The index is set before the signal is connected, so this first selection does not call SetZoom
  // a second time.
  zoom_list_->setCurrentIndex(kZoomHundred - 1);
  std::weak_ptr<XPreviewControl> weak = self;
  QObject::connect(zoom_list_, &QComboBox::currentIndexChanged, [weak](int index) {
    // The list's index is 0-based; zoom positions are 1-based.
    if (auto control = weak.lock()) kit::RunAtBoundary([&] { control->SetZoom(index + 1); });
  });
  page_view_->widget()->setFocus();
  UpdateBar();
}

void XPreviewControl::UpdateBar() {
  // Before BuildToolBar has run there is no bar to update.
  if (!page_band_) return;
  page_band_->setText(StandardCaption(PreviewCaption::kPageOf).arg(page_).arg(page_count()));
  // Example: page 1 of 3 disables first and previous and leaves next and last enabled; page 3 of 3
  // does the reverse.
  first_->setEnabled(page_ > 1);
  previous_->setEnabled(page_ > 1);
  next_->setEnabled(page_ < page_count());
  last_->setEnabled(page_ < page_count());
}

void XPreviewControl::SetPage(int page) {
  // An out-of-range page is ignored. Previous on page 1 (asking for 0) or any turn with zero pages
  // changes nothing.
  if (page < 1 || page > page_count()) return;
  page_ = page;
  UpdateBar();
  // Before Create there is no page view; the stored page is shown once Create runs.
  if (page_view_) page_view_->SetPage(recorder_->pages()[page - 1]);
}

// Before the list exists, the answer is the 100 % position.
int XPreviewControl::zoom_position() const { return zoom_list_ ? zoom_list_->currentIndex() + 1 : kZoomHundred; }

void XPreviewControl::SelectZoom(int position) {
  if (!zoom_list_ || position < 1 || position > kZoomItems) return;
  // Choosing the item already selected fires no change signal from the list, so the zoom is
  // applied directly.
  if (position == zoom_position()) {
    SetZoom(position);
  } else {
    zoom_list_->setCurrentIndex(position - 1);  // the list's change applies it
  }
}

void XPreviewControl::SetZoom(int position) {
  if (!page_view_) return;
  switch (position) {
    // Positions 8 to 10 are fit modes passed to SetFitInPage. Any other position applies its
    // percentage, and only when ZoomPercent gives one above 0.
    case 8:
      page_view_->SetFitInPage(2);
      break;
    case 9:
      page_view_->SetFitInPage(3);
      break;
    case 10:
      page_view_->SetFitInPage(1);
      break;
    default:
      if (ZoomPercent(position) > 0) page_view_->SetZoomFactor(ZoomPercent(position));
  }
  // Keyboard focus goes back to the page view after each zoom, including one chosen in the list.
  page_view_->widget()->setFocus();
}

int XPreviewControl::ZoomIn() {
  // The next position depends on both the list's position and the view's actual factor, which
  // counts as 100 until the page view exists.
  const int position = ZoomInPosition(zoom_position(), page_view_ ? page_view_->zoom_factor() : 100);
  SelectZoom(position);
  return ZoomPercent(position);
}

int XPreviewControl::ZoomOut() {
  const int position = ZoomOutPosition(zoom_position(), page_view_ ? page_view_->zoom_factor() : 100);
  // Answers the new position's percentage, and 0 when that position is a fit mode.
  SelectZoom(position);
  return ZoomPercent(position);
}

TPreviewControl::TPreviewControl(std::shared_ptr<kit::XPreviewDC> recorder, std::shared_ptr<const xbase::ClassInfo> info)
    : XPreviewControl(std::move(recorder), std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TPreviewControl::Class() {
  // Adds no members; it only registers TPREVIEWCONTROL on top of XPREVIEWCONTROL.
  static const auto info = xbase::ClassBuilder<TPreviewControl>("TPREVIEWCONTROL", XPreviewControl::Class()).Build();
  return info;
}
