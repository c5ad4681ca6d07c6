#pragma once

#include <memory>

#include <QString>

#include "screen/forms/tform.h"
#include "shell/note_records.h"

namespace kit {
class XLabel;
}
class TEdit;
class TGlassBtn;
class TMaskEdit;
class TMemo;

// The two small windows of the broadcast notes (broadcast_notes.h).

// "Mensaje": a new note's text, author (read-only) and days of validity. `saved()` after the
// form closed says whether "&Grabar" was pressed.
class NoteEditorForm : public TForm {
 public:
  explicit NoteEditorForm(QString author);
  void CreateForm() override;

  bool saved() const { return saved_; }
  QString text() const;
  QString author() const;
  int valid_days() const;

  std::shared_ptr<TMemo> oMemo;
  std::shared_ptr<TEdit> oAuthor;
  std::shared_ptr<TMaskEdit> oDays;
  std::shared_ptr<TGlassBtn> oSave;
  std::shared_ptr<TGlassBtn> oCancel;

 private:
  void LimitText();
  QString author_;
  bool saved_ = false;
};

// One note on its yellow sheet: "Mensaje de " + author, the date and time, the text (plain
// text). The small button closes it; a supervisor's "&Eliminar" acknowledges it and closes.
class NoteViewerForm : public TForm {
 public:
  NoteViewerForm(shell::BroadcastNote note, bool supervisor);
  void CreateForm() override;

  bool acknowledged() const { return acknowledged_; }

  std::shared_ptr<TGlassBtn> oClose;
  std::shared_ptr<TGlassBtn> oDelete;  // only for supervisors
  std::shared_ptr<kit::XLabel> oTitle;
  std::shared_ptr<kit::XLabel> oDate;
  std::shared_ptr<kit::XLabel> oText;

 private:
  shell::BroadcastNote note_;
  bool supervisor_;
  bool acknowledged_ = false;
};
