/* The floor of the workbook export: a plain C program that writes the cells of the Excel
 * benchmark (100,000 rows of 8 cells: four texts and four amounts with a thousands format) with
 * libxlsxwriter alone, in its constant-memory mode, and prints the milliseconds it took: elapsed,
 * then of processor time (user and system). No report, no engine, no model.
 * Usage: reports_excel_floor <file.xlsx> [rows] */

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <xlsxwriter.h>

static double Seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s file.xlsx [rows]\n", argv[0]);
    return 2;
  }
  const int rows = argc > 2 ? atoi(argv[2]) : 100000;
  const double start = Seconds();
  const clock_t cpu_start = clock();
  lxw_workbook_options options = {0};
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(argv[1], &options);
  if (workbook == NULL) return 1;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Hoja1");
  lxw_format* amount = workbook_add_format(workbook);
  format_set_align(amount, LXW_ALIGN_RIGHT);
  format_set_num_format(amount, "#,##0.00");
  char text[64];
  for (int index = 0; index < rows; ++index) {
    const lxw_row_t row = (lxw_row_t)(index + 5);
    snprintf(text, sizeof text, "2026-%d", index / 8334 + 1);
    worksheet_write_string(sheet, row, 1, text, NULL);
    snprintf(text, sizeof text, "CONCEPTO %d", (index / 500) % 20 + 1);
    worksheet_write_string(sheet, row, 2, text, NULL);
    snprintf(text, sizeof text, "REF-%d", index);
    worksheet_write_string(sheet, row, 3, text, NULL);
    snprintf(text, sizeof text, "Beneficiario %d", index % 977);
    worksheet_write_string(sheet, row, 4, text, NULL);
    for (int field = 4; field < 8; ++field) {
      const double value = (double)(((long)index * (field + 3)) % 100000) / 100;
      worksheet_write_number(sheet, row, (lxw_col_t)(field + 1), value, amount);
    }
  }
  if (workbook_close(workbook) != LXW_NO_ERROR) return 1;
  printf("%.3f %.3f\n", (Seconds() - start) * 1000, (double)(clock() - cpu_start) * 1000 / CLOCKS_PER_SEC);
  return 0;
}
