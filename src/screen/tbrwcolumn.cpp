#include "screen/tbrwcolumn.h"

#include "platform/kit/picture_mask.h"
#include "platform/kit/qt_text.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "screen/tdataset.h"
#include "screen/tdbbrowse.h"
#include "screen/xdbbrowse.h"

TBrwColumn::TBrwColumn(std::shared_ptr<const xbase::ClassInfo> info) : XBrwColumn(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TBrwColumn::Class() {
  static const auto info = xbase::ClassBuilder<TBrwColumn>("TBRWCOLUMN", kit::XBrwColumn::Class()).Build();
  return info;
}

TDBBrwColumn::TDBBrwColumn(std::shared_ptr<const xbase::ClassInfo> info) : TBrwColumn(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TDBBrwColumn::Class() {
  static const auto info = xbase::ClassBuilder<TDBBrwColumn>("TDBBRWCOLUMN", TBrwColumn::Class()).Build();
  return info;
}

XDBBrowse* TDBBrwColumn::grid() const { return dynamic_cast<XDBBrowse*>(browse()); }

char TDBBrwColumn::FieldType() const {
  XDBBrowse* owner = grid();
  kit::XDataSet* data = owner != nullptr && owner->oDataSet() ? owner->oDataSet()->data_set() : nullptr;
  return data != nullptr && !cField.empty() ? data->FieldType(cField) : char(0);
}

bool TDBBrwColumn::HasField() const { return FieldType() != 0; }

xbase::Value TDBBrwColumn::GetValue() {
  if (!HasField()) return XBrwColumn::GetValue();
  return grid()->oDataSet()->data_set()->FieldGet(cField);
}

bool TDBBrwColumn::PutValue(const QString& text, QString* reason) {
  if (!HasField()) return XBrwColumn::PutValue(text, reason);
  kit::XDataSet& data = *grid()->oDataSet()->data_set();
  xbase::Value value;
  switch (FieldType()) {
    case 'N':
    case 'F': {
      const kit::PictureMask mask(cPicture, kit::PictureMask::Kind::kNumber);
      auto parsed = mask.Parse(text, reason);
      if (!parsed) return false;
      value = *parsed;
      break;
    }
    case 'D': {
      const std::string typed = kit::ToCp1252(text.trimmed());
      const xbase::Date date = xbase::TextToDate(typed);
      if (date.empty() && !typed.empty()) {
        *reason = QStringLiteral("«%1» no es una fecha válida").arg(text.trimmed());
        return false;
      }
      value = xbase::Value::FromDate(date);
      break;
    }
    case 'L': {
      const QString first = text.trimmed().left(1).toUpper();
      value = xbase::Value::Logical(first == QLatin1Char('T') || first == QLatin1Char('S') ||
                                    first == QLatin1Char('Y') || first == QLatin1Char('.'));
      break;
    }
    default: {
      const kit::PictureMask mask(cPicture, kit::PictureMask::Kind::kText);
      auto parsed = mask.Parse(text, reason);
      if (!parsed) return false;
      value = *parsed;
      break;
    }
  }
  try {
    data.FieldPut(cField, value);
  } catch (const xbase::Error& error) {
    *reason = kit::FromCp1252(error.object().description);
    return false;
  }
  return true;
}

bool TDBBrwColumn::CanFilter() const { return lCanFilter && (HasField() || !FilterEval.empty()); }

xbase::Value TDBBrwColumn::HeaderClick(int x, int y) {
  const xbase::Value answer = XBrwColumn::HeaderClick(x, y);
  if (answer.is_logical() && !answer.logical()) return answer;
  XDBBrowse* owner = grid();
  if (owner == nullptr || !owner->lAutoOrder()) return answer;
  auto* tagged = dynamic_cast<TDBBrowse*>(owner);
  if (tagged != nullptr && !cTagName.empty()) {
    tagged->OrdSetFocus(this);
  } else if (tagged != nullptr) {
    (void)tagged->Sort(this);
  } else {
    (void)owner->Sort(this);
  }
  return answer;
}
