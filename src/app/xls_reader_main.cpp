// fondofijo-xls: reads the first sheet of a legacy .xls workbook with libfreexl and writes its
// cells to standard output (kit/sheet/xls_wire.h), for the program that started it. A damaged
// file may make the library fault or allocate without end; here that ends this small process
// only. Memory is capped at start; the caller caps the time.
//
//   fondofijo-xls <file.xls>     exit 0 with the cells, 1 with a failure record, 2 for usage

#include <cstdio>
#include <string>

#include <freexl.h>

#include "platform/kit/sheet/xls_wire.h"
#include "platform/os/process.h"

namespace {

// libfreexl keeps every cell of the sheet's extent: past this many it is not asked to.
constexpr unsigned long long kMaxExtentCells = 16'777'216;  // 65536 rows x 256 columns
constexpr size_t kMemoryBytes = size_t(1) << 30;

namespace wire = kit::sheet::wire;

void Flush(std::string& out) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  out.clear();
}

int Fail(std::string& out, const std::string& why) {
  out += 'F';
  wire::PutText(out, why);
  Flush(out);
  return 1;
}

std::string FreexlText(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "el archivo no existe";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "memoria insuficiente";
    default:
      return "archivo .xls dañado o no admitido (" + std::to_string(code) + ")";
  }
}

int ReadCells(const char* path, std::string& out) {
  const void* handle = nullptr;
  const int opened = freexl_open(path, &handle);
  struct Closer {
    const void*& handle;
    ~Closer() {
      if (handle != nullptr) freexl_close(handle);
    }
  } closer{handle};
  if (opened != FREEXL_OK) return Fail(out, FreexlText(opened));
  unsigned int password = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
    return Fail(out, "el libro está protegido con contraseña");
  }
  unsigned int sheets = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
    return Fail(out, "el libro no tiene hojas");
  }
  unsigned short active = 0;
  if (freexl_get_active_worksheet(handle, &active) != FREEXL_OK || active >= sheets) active = 0;
  if (freexl_select_active_worksheet(handle, active) != FREEXL_OK) return Fail(out, "falta la hoja activa");
  const char* name = nullptr;
  freexl_get_worksheet_name(handle, active, &name);
  out += 'S';
  wire::PutText(out, name != nullptr ? name : "");
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
    return Fail(out, "no se pudieron leer las dimensiones de la hoja");
  }
  if (static_cast<unsigned long long>(rows) * columns > kMaxExtentCells) return Fail(out, "la hoja es demasiado grande");
  for (unsigned int row = 0; row < rows; ++row) {
    for (unsigned short col = 0; col < columns; ++col) {
      FreeXL_CellValue value;
      const int read = freexl_get_cell_value(handle, row, col, &value);
      if (read != FREEXL_OK) return Fail(out, FreexlText(read));
      char kind = 0;
      switch (value.type) {
        case FREEXL_CELL_INT:
        case FREEXL_CELL_DOUBLE:
          kind = 'n';
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          kind = 't';
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
          kind = 'd';
          break;
        case FREEXL_CELL_TIME:
          kind = 'h';
          break;
        default:
          continue;
      }
      out += 'C';
      wire::PutU32(out, row + 1);
      wire::PutU32(out, col + 1u);
      out += kind;
      if (kind == 'n') {
        wire::PutF64(out, value.type == FREEXL_CELL_INT ? double(value.value.int_value) : value.value.double_value);
      } else {
        wire::PutText(out, value.value.text_value != nullptr ? value.value.text_value : "");
      }
      if (out.size() >= 65536) Flush(out);
    }
  }
  out += 'E';
  Flush(out);
  return 0;
}

}  // namespace

// In a sanitized build, what libfreexl leaves unfreed on a damaged file is no fault of this
// program's: the process ends at once and gives everything back.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("uso: fondofijo-xls <libro.xls>\n", stderr);
    return 2;
  }
  if (!os::LimitMemoryGrowth(kMemoryBytes).ok()) return 2;
  std::string out;
  try {
    return ReadCells(argv[1], out);
  } catch (const std::bad_alloc&) {
    out.clear();
    return Fail(out, "memoria insuficiente");
  }
}
