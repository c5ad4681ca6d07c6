#pragma once

#include <QLocale>
#include <QString>

#include "platform/kit/app/captions.h"

namespace kit {

// The kit's texts of its preview windows, in the user's language like its other standard
// captions (Spanish, else English).
enum class PreviewCaption {
  kFirstPage,       // hint of the first-page button
  kPreviousPage,
  kNextPage,
  kLastPage,
  kMakePdf,
  kSendMail,
  kPrint,
  kExit,
  kPrintAll,        // the print menu
  kPrintCurrent,
  kPrintSelection,
  kChoosePrinter,
  kPageOf,          // "%1" the page, "%2" the page count
  kZoom,
  kPageWidth,       // zoom list items 8 to 10
  kPageHeight,
  kWholePage,
  kRangeFirst,      // the range dialog
  kRangeLast,
  kPrinting,        // the PDF progress window
  kDocument,
  kStopPrinting,
};

QString StandardCaption(PreviewCaption caption, const QLocale& locale = QLocale());

}  // namespace kit
