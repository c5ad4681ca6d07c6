// The floor of the fund's vouchers as a program of its own, with none of the product's code:
//   printing_voucher_floor <folder> <first> <count>
// writes vouchers `first` to `first + count - 1` into <folder>/Vale.PDF, one file each (see
// voucher_floor.h), after one voucher that warms the fonts up, and prints the milliseconds the
// `count` vouchers took. The voucher benchmark runs it beside the program's own vouchers.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QGuiApplication>
#include <QString>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "voucher_floor.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("uso: printing_voucher_floor <carpeta> <primero> <cuantos>\n", stderr);
    return 2;
  }
#if defined(__GLIBC__)
  // The program's heap settings (kit/print/page_output.cpp: large blocks stay in the heap and its
  // top is kept), which hold for its whole process: without them a page's buffers are mapped and
  // unmapped voucher after voucher, and this floor would bound a program that does not do so.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Vale.PDF"));
  const int first = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  if (!bench::WriteVoucherFloorPdf(path, first - 1)) return 1;
  const auto start = std::chrono::steady_clock::now();
  for (int number = first; number < first + count; ++number) {
    if (!bench::WriteVoucherFloorPdf(path, number)) return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f\n", ms);
  return 0;
}
