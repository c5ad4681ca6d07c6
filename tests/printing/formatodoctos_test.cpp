/*
 * Tests FormatoDoctos' data records and the cut report header. After New(), each named record
 * holds typed members in declaration order. Defaults come from app data and the document's
 * injected clock. Assignment converts a value to the member's type and finds the member regardless
 * of case. Every document builds records of its own. REPORTEXCORTES reads the "Value" member of
 * each control on a sender object into a TReport.
 */
#include "printing/formatodoctos.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/data/x_struct_object.h"
#include "platform/xbase/dates.h"
#include "printing/report_utilities.h"
#include "reports/treport.h"
#include "support/qt_application.h"

namespace {

using xbase::Value;

// The members of a record as "name:type" in declaration order.
std::vector<std::string> Shape(const kit::XStructObject& record) {
  std::vector<std::string> shape;
  // The member type is one character (compared with 'L' below), so it is appended as one letter,
  // e.g. "cHora:C".
  for (const auto& member : record.record().members()) shape.push_back(member.name + ":" + member.type);
  return shape;
}

class FormatoDoctosTest : public ::testing::Test {
 protected:
  // A fixed work date and clock make the date and hour defaults known. The clock gives
  // milliseconds since midnight: (10*3600+15*60+7)*1000 = 36907000, read back as "10:15:07".
  FormatoDoctosTest() {
    ResetAppData();
    AppData().AddData("dFechadeTrabajo", Value::FromDate(xbase::MakeDate(2026, 3, 15)));
    document_->set_clock([] { return xbase::MakeTimestamp(xbase::MakeDate(2026, 3, 15), (10 * 3600 + 15 * 60 + 7) * 1000); });
  }
  // Reset again so settings added by a test do not reach the next one.
  ~FormatoDoctosTest() override { ResetAppData(); }

  // Declared before document_, so it is constructed before the document and destroyed after it.
  testing_support::QtApplication application_;
  std::shared_ptr<FormatoDoctos> document_ = std::make_shared<FormatoDoctos>();
};

TEST_F(FormatoDoctosTest, TheDataObjectsHoldTheirMembersTypesAndDefaults) {
  // Added before New(), which reads it for the lSucursal default.
  AppData().AddData("lMultiAlmacenes", Value::Logical(true));
  document_->New();
  // The never-valued members stay nil.
  for (const char* name : {"oDocumentoCarta", "oDocGanadero", "oCPOrigen", "oCPDestino", "oCartaPorte", "oNomina",
                           "oEmpleado", "cPDFFile"}) {
    EXPECT_TRUE(document_->Get(name).is_nil()) << name;
  }
  EXPECT_EQ(Shape(*document_->Record("oRepartidor")), (std::vector<std::string>{"cClave:C", "cNombre:C"}));
  EXPECT_EQ(Shape(*document_->Record("oProductos")),
            (std::vector<std::string>{"nTotalGravado:N", "nTotalTasaCero:N", "nTotalExento:N", "nTotalIEPS:N"}));
  EXPECT_EQ(document_->Record("oEmisor")->record().members().size(), 21u);
  EXPECT_EQ(document_->Record("oCliente")->record().members().size(), 21u);
  EXPECT_EQ(document_->Record("oPago")->record().members().size(), 17u);
  EXPECT_EQ(document_->Record("oPagosRel")->record().members().size(), 11u);
  EXPECT_EQ(document_->Record("oINE")->record().members()[0].type, 'L');
  EXPECT_EQ(document_->Record("oAlmacen")->record().members().size(), 15u);

  const kit::XStructObject& data = *document_->Record("oDocumento");
  const std::vector<std::string> shape = Shape(data);
  // ASSERT because the checks below index the shape.
  ASSERT_EQ(shape.size(), 94u);
  EXPECT_EQ(shape[4], "lSucursal:L");
  EXPECT_EQ(shape[17], "dFecha:D");
  EXPECT_EQ(shape[20], "cHora:C");
  EXPECT_EQ(shape[41], "aCortes:A");
  EXPECT_EQ(shape.back(), "cCuenta:C");
  EXPECT_EQ(data.Get("cHora").text(), "10:15:07");
  EXPECT_EQ(data.Get("dFecha").date(), xbase::MakeDate(2026, 3, 15));
  EXPECT_EQ(data.Get("nTipoPago").number(), 1);
  EXPECT_TRUE(data.Get("lSucursal").logical());  // lMultiAlmacenes, as CONFIG_SucursalDatos is missing
  EXPECT_TRUE(data.Get("aCortes").is_array());
  EXPECT_EQ(data.Get("cFolio").text(), "");

  const kit::XStructObject& xml = *document_->Record("oXML");
  EXPECT_EQ(xml.record().members().size(), 49u);
  // Goes by the code: the member prefixed c holds the work date, while dAprobacionFecha is an
  // empty date.
  EXPECT_EQ(xml.Get("cAprobacionFecha").date(), xbase::MakeDate(2026, 3, 15));
  EXPECT_TRUE(xml.Get("dAprobacionFecha").is_date());
  EXPECT_TRUE(xml.Get("dAprobacionFecha").date().empty());
  EXPECT_EQ(xml.record().members()[28].name, "nRetLocal1_Monto");

  // Conversions on assignment, found without regard to case.
  auto& document = *document_->Record("oDocumento");
  // Lower-case "cfolio" still reaches cFolio; the integer 12 is stored as the text "12".
  document.Set("cfolio", Value::Integer(12));
  EXPECT_TRUE(document.Get("cFolio").is_text());
  EXPECT_EQ(document.Get("cFolio").text(), "12");
  document.Set("nMonto", Value::Text("12.5"));
  EXPECT_EQ(document.Get("nMonto").number(), 12.5);
  // ".T." converts to logical true.
  document.Set("lComenta", Value::Text(".T."));
  EXPECT_TRUE(document.Get("lComenta").logical());

  // CONFIG_SucursalDatos comes first.
  AppData().AddData("CONFIG_SucursalDatos", Value::Logical(false));
  // Built after CONFIG_SucursalDatos is set to false. lMultiAlmacenes is still true, yet lSucursal
  // comes out false.
  auto second = std::make_shared<FormatoDoctos>();
  second->New();
  EXPECT_FALSE(second->Record("oDocumento")->Get("lSucursal").logical());
  // Each document has records of its own: what one was given, its lists included, is not the next one's.
  EXPECT_EQ(second->Record("oDocumento")->Get("cFolio").text(), "");
  EXPECT_EQ(second->Record("oDocumento")->Get("nMonto").number(), 0);
  // Identical compares array identity, not contents, so each New() must make its own aCortes
  // array.
  EXPECT_FALSE(second->Record("oDocumento")->Get("aCortes").Identical(data.Get("aCortes")));
}

// The cut report's header from a stand-in window: the only caller is not reachable in the
// product.
TEST_F(FormatoDoctosTest, ReportHeaderOfCutsReadsTheSendersControls) {
  // The literal is split because "\xEDa" would parse as one hex escape; this way \xED stays one
  // byte above 127.
  AppData().AddData("EMPRESA_Nombre", Value::Text("Papeler\xED" "a Central"));
  // Each control is an object with a Value member, the shape the report function reads.
  const auto control = [](const Value& value) {
    xbase::ObjectRef object = xbase::NewObject();
    object->AddData("Value", value);
    return Value::FromObject(object);
  };
  xbase::ObjectRef sender = xbase::NewObject();
  sender->AddData("oTitulo", control(Value::Text("  Cortes de caja  ")));
  sender->AddData("oCbxCiclo", control(Value::Logical(true)));
  sender->AddData("oFecha", control(Value::FromDate(xbase::MakeDate(2026, 3, 1))));
  sender->AddData("oFechaFin", control(Value::FromDate(xbase::MakeDate(2026, 3, 15))));
  sender->AddData("oSummary", control(Value::Logical(true)));
  auto report = std::make_shared<TReport>();
  report->New();
  // The fourth argument becomes the last title line, and the answer is the report object itself.
  const Value answer = REPORTEXCORTES(Value::FromObject(sender), Value::FromObject(report), {}, Value::Text("Folio 7"));
  EXPECT_EQ(&answer.object(), report.get());
  const Value header = report->Get("aHeader");
  // At least three lines, because the next check indexes size()-2.
  ASSERT_GE(header.array().size(), 3u);
  // The title control's text arrives trimmed.
  EXPECT_EQ(header.array()[header.array().size() - 2].text(), "Cortes de caja");
  // The range is built from oFecha and oFechaFin in day/month/year form.
  EXPECT_EQ(header.array().back().text(), "de 01/03/2026 al 15/03/2026");
  EXPECT_EQ(report->Get("aTitle").array().back().text(), "Folio 7");
  EXPECT_TRUE(report->Get("lSummary").logical());
  EXPECT_TRUE(report->Get("lPreview").logical());
  EXPECT_EQ(report->Get("cPageTotal").text(), "Subtotales:");
  EXPECT_EQ(report->Get("cGrandTotal").text(), "Sumas Totales:");
}

}  // namespace
