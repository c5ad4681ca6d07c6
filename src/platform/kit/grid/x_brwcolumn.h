#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QString>

#include "platform/kit/app/x_component.h"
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
// OnDrawCell (nRow): raised while the data stands on the row at key position nRow; may answer
// the text colour as a number (0xRRGGBB) or an array {text colour, background colour} (nil keeps
// the grid's), OnEditButton (cText): the button of a button editor was clicked; an answer that
// is a value goes into the editor.
class XBrwColumn : public XComponent {
 public:
  // Alignment bits, as the column texts keep them: the low four bits the data, the high four the
  // title (0 as the data).
  static constexpr int kLeft = 0, kRight = 2, kCenter = 6;
  static constexpr int kTitleLeft = 16, kTitleRight = 32, kTitleCenter = 64;
  // Cell editors: an edit; a pick list of aEditList (nothing else can be typed: Up and Down step
  // through it, F4 or its arrow drops it); an edit with a button (F2 or a click: OnEditButton).
  static constexpr int kEditText = 0, kEditList = 1, kEditButton = 2;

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
  bool lImageValue = false;  // the value is an image number of the grid's image list, shown without text
  // What each image number of such a column stands for (image n at n - 1), printed and exported
  // in place of the picture; empty: the column has nothing to print.
  std::vector<QString> image_texts;
  int nEditType = kEditText;
  std::vector<QString> aEditList;
  bool lVisible = true;
  bool lEditable = false;
  bool lCanFilter = true;
  int nSort = 0;          // 0 unsorted, 1 ascending, -1 descending; the header shows it
  QString cFilter;        // what the user typed in the column's filter cell

  // The value of the current record.
  virtual xbase::Value GetValue();
  // What printing and export take from the column on the current row: GetValue, or for a
  // picture column (lImageValue) the text its picture stands for ("" when it has none).
  xbase::Value PrintedValue();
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
  // Raises OnDrawCell for the row at key position `row` (the data stands on it) and sets the
  // colours it answers; those it leaves keep their value.
  void DrawCell(uint64_t row, QColor& text, QColor& background);
  // The editor's button was clicked holding `text`: OnEditButton's answer as the editor's new
  // text, or nothing.
  std::optional<QString> EditButton(const QString& text);
  Qt::Alignment DataAlignment() const;
  Qt::Alignment TitleAlignment() const;

 private:
  XBrowse* browse_ = nullptr;
};

}  // namespace kit
