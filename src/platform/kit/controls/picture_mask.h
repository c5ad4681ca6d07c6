#pragma once

#include <optional>

#include <QChar>
#include <QString>

#include "platform/xbase/value.h"

namespace kit {

// The typing rules of a dBase picture ("@E 999,999.99", "@!", "9999999999"), without a widget.
// The picture is read the way Transform reads it (platform/xbase/transform.h): an optional
// function part ("@" and letters, ended by a blank) and a template.
//
// For a number, the edit accepts digits, one decimal separator and a leading minus; "@E" swaps
// the separators (decimal comma, thousands point), and a typed '.' becomes the decimal comma.
// For a text, each template position limits what may be typed there: 9 # digits, A letters,
// N letters and digits, ! any character in upper case, X (and any other letter) any character;
// "@!" upper-cases the whole text. A text template limits the length too.
class PictureMask {
 public:
  enum class Kind { kNumber, kText };

  PictureMask(const QString& picture, Kind kind);

  Kind kind() const { return kind_; }
  const QString& picture() const { return picture_; }

  // The character to insert when `typed` is typed at `position` of `text` (what the edit holds,
  // without a selection the typing replaces), or nothing when the picture refuses it. A number
  // refuses a digit that would give it more integer digits or decimals than the template holds,
  // and a second decimal separator.
  std::optional<QChar> Filter(QChar typed, const QString& text, int position) const;

  // Types `keys` one by one at the end of `text`, dropping what Filter refuses.
  QString Type(QString text, const QString& keys) const;

  // The value shown through the picture.
  QString Format(const xbase::Value& value) const;

  // Reads an edited text back. On failure answers nothing and sets `reason` to why, in the
  // words the user reads.
  std::optional<xbase::Value> Parse(const QString& text, QString* reason) const;

 private:
  std::optional<xbase::Value> ParseNumber(const QString& text, QString* reason) const;
  std::optional<xbase::Value> ParseText(const QString& text, QString* reason) const;

  QString picture_;
  Kind kind_;
  bool european_ = false;
  bool upper_ = false;
  QString template_;
  int integer_digits_ = -1;  // -1: the template does not limit the number
  int decimals_ = 0;
};

// The value behind a masked edit: it changes only when a committed text parses, so a text that
// does not parse never replaces the last valid value; `reason` then says why for the tooltip.
class MaskedValue {
 public:
  MaskedValue(PictureMask mask, xbase::Value initial);

  const PictureMask& mask() const { return mask_; }
  const xbase::Value& value() const { return value_; }
  QString display() const { return mask_.Format(value_); }
  const QString& reason() const { return reason_; }

  // Takes the edited text; answers whether it became the value.
  bool Commit(const QString& text);
  void SetValue(xbase::Value value);

 private:
  PictureMask mask_;
  xbase::Value value_;
  QString reason_;
};

}  // namespace kit
