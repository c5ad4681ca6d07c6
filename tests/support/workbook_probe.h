#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testing_support {

// Reads an .xlsx file back with python3-openpyxl (Debian's /usr/bin/python3), an implementation independent of ours, and
// answers what it found as JSON: {"sheets": [names], "active": name, "freeze": "A5" or null,
// "merges": ["B1:D1", ...], "widths": {"B": 12.1}, "heights": {"3": 20}, "cells": {"B2":
// {"v": value, "t": openpyxl data type, "fmt": number format, "bold", "italic", "size",
// "underline", "font": name, "color": "FFRRGGBB" or null, "fill": "FFRRGGBB" or null, "h", "v_al",
// "wrap", "left", "right", "top", "bottom" (border styles or null)}}} for the given sheet (the
// active one when empty). A failure fails the test and answers an empty object.
inline QJsonObject ProbeWorkbook(const QString& path, const QString& sheet = QString()) {
  static const char* script = R"PY(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
ws = book[sys.argv[2]] if sys.argv[2] else book.active
def color(c):
    if c is None or c.type != 'rgb' or c.rgb in (None, '00000000'):
        return None
    return c.rgb
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        f = c.font
        fill = c.fill.fgColor if c.fill is not None and c.fill.fill_type == 'solid' else None
        b = c.border
        v = c.value
        if hasattr(v, 'isoformat'):
            v = v.isoformat()
        cells[c.coordinate] = {
            'v': v, 't': c.data_type, 'fmt': c.number_format, 'bold': bool(f.b), 'italic': bool(f.i),
            'size': f.sz, 'underline': f.u, 'font': f.name, 'color': color(f.color),
            'fill': color(fill) if fill is not None else None,
            'h': c.alignment.horizontal, 'v_al': c.alignment.vertical, 'wrap': bool(c.alignment.wrap_text),
            'left': b.left.style, 'right': b.right.style, 'top': b.top.style, 'bottom': b.bottom.style}
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
heights = {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None}
print(json.dumps({'sheets': book.sheetnames, 'active': book.active.title, 'freeze': ws.freeze_panes,
                  'merges': sorted(str(m) for m in ws.merged_cells.ranges), 'widths': widths,
                  'heights': heights, 'cells': cells}))
)PY";
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path, sheet});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                  << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Runs a python3 script (with openpyxl or xlwt) that writes a workbook at `path`; the script gets
// the path as sys.argv[1].
inline bool MakeWorkbookWithPython(const QString& script, const QString& path) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    ADD_FAILURE() << "python could not write " << path.toStdString() << ": "
                  << python.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

// A Python script that writes, to the path it is given, the smallest .xlsx whose one sheet's
// <sheetData> holds what the Python expression `sheet_data` answers (a str), written with
// zipfile alone: the workbook names what openpyxl would not write (far cells, rows out of order).
inline QString SheetXlsxScript(const QString& sheet_data) {
  return QStringLiteral(R"PY(
import sys, zipfile
data = (%1)
parts = {
    '[Content_Types].xml': '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    'xl/workbook.xml': '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets></workbook>',
    'xl/_rels/workbook.xml.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
    'xl/worksheets/sheet1.xml': '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        + data + '</sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as book:
    for name, text in parts.items():
        book.writestr(name, text)
)PY").arg(sheet_data);
}

}  // namespace testing_support
