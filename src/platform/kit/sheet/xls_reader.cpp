#include "platform/kit/sheet/xls_reader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <freexl.h>

namespace kit::sheet {

namespace {

// More cells than this are refused: a sheet of them would not fit in memory.
constexpr uint64_t kMaxXlsCells = 50'000'000;

std::unique_ptr<Workbook> XlsFailed(QString* reason, const QString& text) {
  if (reason != nullptr) *reason = text;
  return nullptr;
}

QString FreexlText(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return QStringLiteral("el archivo no existe");
    case FREEXL_INSUFFICIENT_MEMORY:
      return QStringLiteral("memoria insuficiente");
    default:
      return QStringLiteral("archivo .xls dañado o no admitido (%1)").arg(code);
  }
}

// Days since 30 December 1899 of "YYYY-MM-DD[ HH:MM:SS]" or "HH:MM:SS"; nullopt when unreadable.
std::optional<double> Serial(const char* text, bool time_only) {
  const QString value = QString::fromUtf8(text);
  if (time_only) {
    const QTime time = QTime::fromString(value, QStringLiteral("HH:mm:ss"));
    if (!time.isValid()) return std::nullopt;
    return time.msecsSinceStartOfDay() / 86400000.0;
  }
  const QDate date = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid()) return std::nullopt;
  double serial = double(QDate(1899, 12, 30).daysTo(date));
  if (value.size() > 10) {
    const QTime time = QTime::fromString(value.mid(11), QStringLiteral("HH:mm:ss"));
    if (time.isValid()) serial += time.msecsSinceStartOfDay() / 86400000.0;
  }
  return serial;
}

}  // namespace

std::unique_ptr<Workbook> ReadXls(const QString& path, QString* reason) {
  const void* handle = nullptr;
  const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
  struct Closer {
    const void* handle;
    ~Closer() {
      if (handle != nullptr) freexl_close(handle);
    }
  } closer{handle};
  if (opened != FREEXL_OK) return XlsFailed(reason, FreexlText(opened));
  unsigned int password = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
    return XlsFailed(reason, QStringLiteral("el libro está protegido con contraseña"));
  }
  unsigned int sheets = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
    return XlsFailed(reason, QStringLiteral("el libro no tiene hojas"));
  }
  unsigned short active = 0;
  if (freexl_get_active_worksheet(handle, &active) != FREEXL_OK || active >= sheets) active = 0;
  if (freexl_select_active_worksheet(handle, active) != FREEXL_OK) {
    return XlsFailed(reason, QStringLiteral("falta la hoja activa"));
  }
  const char* name = nullptr;
  freexl_get_worksheet_name(handle, active, &name);
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
    return XlsFailed(reason, QStringLiteral("no se pudieron leer las dimensiones de la hoja"));
  }
  if (uint64_t(rows) * columns > kMaxXlsCells) return XlsFailed(reason, QStringLiteral("la hoja es demasiado grande"));
  auto book = std::make_unique<Workbook>();
  Sheet& sheet = book->AddSheet(name != nullptr && *name != '\0' ? std::string(name) : std::string());
  for (unsigned int row = 0; row < rows; ++row) {
    for (unsigned short col = 0; col < columns; ++col) {
      FreeXL_CellValue value;
      const int read = freexl_get_cell_value(handle, row, col, &value);
      if (read != FREEXL_OK) return XlsFailed(reason, FreexlText(read));
      const int r = int(row) + 1;
      const int c = int(col) + 1;
      switch (value.type) {
        case FREEXL_CELL_INT:
          sheet.SetNumber(r, c, value.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          sheet.SetNumber(r, c, value.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          sheet.SetText(r, c, value.value.text_value != nullptr ? value.value.text_value : "");
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          if (const auto serial = Serial(value.value.text_value, value.type == FREEXL_CELL_TIME)) {
            sheet.SetDate(r, c, *serial);
          }
          break;
        default:
          break;
      }
    }
  }
  return book;
}

}  // namespace kit::sheet
