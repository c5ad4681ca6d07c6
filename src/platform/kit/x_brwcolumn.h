#pragma once

#include <memory>

#include <QColor>
#include <QString>

#include "platform/kit/x_component.h"
#include "platform/xbase/value.h"

namespace kit {

class XBrowse;

// One column of a grid (XBrowse): what it shows, how (picture, alignment, width, image), whether
// it may be edited and filtered, its sort mark and its footer. A column belongs to one grid.
//
// Its value comes from GetValue: the OnGetData event's answer here (raised with the column as
// sender); a dataset column reads its field instead. The grid reads values only while it stands
// on the row it shows (see XBrowse's reading of rows).
//
// Events: OnGetData (the value), OnHeaderClick (an answer .F. stops the grid's own handling),
// OnDrawCell (row, is_selected): may answer {foreground, background} colours as numbers
// (0xRRGGBB) to paint the cell with.
class XBrwColumn : public XComponent {
 public:
  // Alignment bits, as the column texts keep them: the low four bits the data, the high four the
  // title (0 as the data).
  static constexpr int kLeft = 0, kRight = 2, kCenter = 6;
  static constexpr int kTitleLeft = 16, kTitleRight = 32, kTitleCenter = 64;

  explicit XBrwColumn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  XBrowse* browse() const { return browse_; }
  void set_browse(XBrowse* browse) { browse_ = browse; }

  QString cHeader;
  QString cPicture;       // a dBase picture for the value; empty: the value's text form
  QString cFooter;
  int nWidth = 80;
  int nAlignment = kLeft;
  int nImage = 0;         // an image of the grid's image list (1-based) shown before the text; 0 none
  bool lVisible = true;
  bool lEditable = false;
  bool lCanFilter = true;
  int nSort = 0;          // 0 unsorted, 1 ascending, -1 descending; the header shows it
  QString cFilter;        // what the user typed in the column's filter cell

  // The value of the current record.
  virtual xbase::Value GetValue();
  // The value as the cell shows it (through cPicture).
  virtual QString DisplayText(const xbase::Value& value) const;
  // Puts what the user typed into the column's value; false with `reason` (the user's words)
  // when it is refused. The base has nowhere to put it.
  virtual bool PutValue(const QString& text, QString* reason);
  // Whether the column can be filtered (a dataset column also needs a field or a pattern).
  virtual bool CanFilter() const { return lCanFilter; }
  // A click on the header; answers the OnHeaderClick event's answer (the grid's own handling
  // belongs to subclasses).
  virtual xbase::Value HeaderClick(int x, int y);
  Qt::Alignment DataAlignment() const;
  Qt::Alignment TitleAlignment() const;

 private:
  XBrowse* browse_ = nullptr;
};

}  // namespace kit
