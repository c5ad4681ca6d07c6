#pragma once

#include <memory>

#include "helpers/vappdata.h"
#include "platform/xbase/value.h"

// The product's settings class: VAppData with the members the framework reads by name that only
// the product declares (working date, branch, widths of the table dictionary, document formats
// and printers of the optional document kinds). The process's one instance is the global
// AppData; it must exist before anything asks for AppData() (see funds::CreateTAppData).
//
// dFechadeTrabajo starts as the day the process started and does not move past midnight.
// bFechadeTrabajo is a block that answers this object's current dFechadeTrabajo: readers
// evaluate it, nobody assigns it. A block kept after its object is gone answers nil.
class TAppData : public VAppData {
 public:
  TAppData();
  ~TAppData() override;

  static std::shared_ptr<const xbase::ClassInfo> Class();

 private:
  struct Anchor;
  // Owned here; the working-date block holds it weakly, so the block never outlives the data.
  std::shared_ptr<Anchor> anchor_;
};

namespace funds {

// The day on which the process started (pinned when the program loads).
xbase::Date ProcessStartDate();

// Makes a TAppData the global AppData when the process has no settings object yet and answers
// the global. When another settings object is current already (a plain VAppData made by an
// earlier AppData() call), raises xbase::Error (kCreate): the product's start calls this first
// thing.
TAppData& CreateTAppData();

}  // namespace funds
