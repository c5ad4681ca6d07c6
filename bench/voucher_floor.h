#pragma once

// The page of the vouchers' floor (printing_voucher_floor.cpp), a bare Qt program with none of the
// product's code: the same one-page half-letter PDF as the shipped voucher script prints (the
// company, the frame, the title, the movement's lines, the amount in words, the comment, the two
// signature lines), drawn with QPainter straight onto a QPdfWriter, one file per voucher, written
// beside its name and renamed over it (QSaveFile), as the program puts its documents in place.

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRect>
#include <QSaveFile>
#include <QString>

namespace bench {

// Writes voucher `number` to `path`. Coordinates are tenths of a millimetre, as the script's.
inline bool WriteVoucherFloorPdf(const QString& path, int number) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QPdfWriter writer(&file);
  writer.setPageLayout(QPageLayout(QPageSize(QSizeF(215.9, 139.7), QPageSize::Millimeter), QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0)));
  writer.setResolution(254);
  writer.setTitle(QStringLiteral("Vale"));
  writer.setCreator(QStringLiteral("Vale"));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  QFont normal(QStringLiteral("Arial"));
  normal.setPointSizeF(10);
  QFont title(QStringLiteral("Arial"));
  title.setPointSizeF(12);
  title.setBold(true);
  constexpr int kWidth = 2159, kRow = 45;
  auto centred = [&](int y, const QString& text) { painter.drawText(QRect(0, y, kWidth, kRow), Qt::AlignHCenter, text); };
  auto at = [&](int x, int y, const QString& text) { painter.drawText(QRect(x, y, kWidth - x, kRow), Qt::AlignLeft, text); };

  painter.setFont(title);
  centred(110, QStringLiteral("Papelería Central"));
  painter.drawRect(60, 250, 1960, 1100);
  centred(340, QStringLiteral("COMPROBANTE DE FONDO FIJO"));
  painter.setFont(normal);
  int y = 470;
  at(120, y, QStringLiteral("Folio:"));
  at(420, y, QString::number(number));
  at(1250, y, QStringLiteral("Fecha:"));
  at(1450, y, QStringLiteral("15-Mar-2026"));
  at(1800, y, QStringLiteral("10:30:00"));
  y += 2 * kRow;
  at(120, y, QStringLiteral("Concepto:"));
  at(620, y, QStringLiteral("(10) PAPELERIA"));
  y += kRow;
  at(120, y, QStringLiteral("Tipo de comprobante:"));
  at(620, y, QStringLiteral("FACTURA"));
  y += kRow;
  at(120, y, QStringLiteral("Beneficiario:"));
  at(620, y, QStringLiteral("PAPELERA DEL CENTRO"));
  y += 2 * kRow;
  at(120, y, QStringLiteral("Monto:"));
  at(620, y, QStringLiteral("$       150.50"));
  y += 2 * kRow;
  at(120, y, QStringLiteral("( ciento cincuenta pesos 50/100 m.n. )"));
  y += 2 * kRow;
  at(120, y, QStringLiteral("Hojas y sobres para la oficina"));
  y = 1150;
  painter.drawLine(200, y, 800, y);
  painter.drawLine(1300, y, 1900, y);
  y += kRow;
  painter.drawText(QRect(200, y, 600, kRow), Qt::AlignHCenter, QStringLiteral("Autorizó"));
  painter.drawText(QRect(1300, y, 600, kRow), Qt::AlignHCenter, QStringLiteral("Recibió"));
  y += kRow;
  painter.drawText(QRect(1300, y, 600, kRow), Qt::AlignHCenter, QStringLiteral("PAPELERA DEL CENTRO"));
  return painter.end() && file.commit();
}

}  // namespace bench
