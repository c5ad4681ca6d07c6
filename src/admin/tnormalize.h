#pragma once

#include <memory>

#include "admin/tformmaintenance.h"

// "Normalizar Datos...": brings the tables chosen in its list to the structure of the dictionary
// in the data folder, one at a time (see normalize_table.h); a table that will not be had
// exclusively, whose swap the user declines, or that would lose values unattended stays
// selected. The list offers Params too.
class TNormalize : public TFormMaintenance {
 public:
  TNormalize();
  static std::shared_ptr<const xbase::ClassInfo> Class();
  // false without a sound dictionary ("Error en Archivo del Sistema").
  bool DoAction(vIndex& oDbFile) override;

 protected:
  void FormInitialize() override;
  int TableRight() const override;
  QString TableTitle() const override { return QStringLiteral("Normalización de Datos"); }
};

// "Reindexar Datos...": rebuilds the index files of the tables chosen. A rebuild that fails is
// reported ("Se Registró un Error: " and the error's description; its full text with the call
// levels goes to the debug output) and logged, and its entry stays selected.
class TFrmReindex : public TFormMaintenance {
 public:
  TFrmReindex();
  static std::shared_ptr<const xbase::ClassInfo> Class();
  bool DoAction(vIndex& oDbFile) override;

 protected:
  void FormInitialize() override;
  int TableRight() const override;
  QString TableTitle() const override { return QStringLiteral("Reindexar Datos"); }
};
