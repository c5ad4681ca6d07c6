#pragma once

#include <memory>

#include <QString>

#include "screen/forms/tform.h"

namespace kit {
class XBanner;
}
class TGlassBtn;
class TGroupBox;
class TListBox;
class TMemo;

// The messenger's window: the users as recipients ("Enviar a:"), the message ("Mensaje:") and
// the buttons "&Enviar" (enabled while the message is not empty) and "&Cancelar" (closes).
// Sending is not available: "&Enviar" says so and keeps the text. Without any user file the
// window says "No se Encontraron Usuarios" and closes. Texts show as plain text.
class vMessage : public TForm {
 public:
  vMessage();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  void FormInitialize();
  bool BtnDoCheckState() const;
  void Memo1Change();
  void BtnDoClick();
  // The message shown in the memo.
  void ShowMessage(const QString& text);

  std::shared_ptr<TGlassBtn> oBtnDo;
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<TGlassBtn> oBtnCancel;
  std::shared_ptr<TGroupBox> oGroupBox1;
  std::shared_ptr<TGroupBox> oGroupBox2;
  std::shared_ptr<TMemo> ommMessage;
  std::shared_ptr<TListBox> oLBNicks;

 private:
  bool initialized_ = false;
};
