/*
 * Registers the document printer's script methods on its class builder. They come in groups for
 * structures and rows, payments and counters, one-member setters, structure title lines, and paper
 * and fonts, with the output methods added last. Many methods cast the receiver to VPrintDocs and
 * forward to its members, picking a structure through StructureFor; others read and write the
 * object's members directly. Arguments come through MethodArg, so a missing one arrives as nil and
 * each method decides what nil means. Payment, impuesto and row-position methods keep their state
 * in members such as aPagos, nPagoActual, nImpuestos, nYPos and nSaveRow, so each result depends
 * on earlier calls.
 */
#include "printing/vprintdocs_methods.h"

#include <exception>
#include <string>

#include "helpers/vappdata.h"
#include "platform/kit/print/x_pen.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "printing/vprintdocs_output.h"

namespace printing {
namespace {

using xbase::Value;
using D = VPrintDocs;
using Args = std::span<const Value>;

size_t Number1(const D::Structure* structure) {
  return structure == nullptr ? 0 : structure->number;
}

// A copy of a payment record: a record or object with its members, an array element by element.
Value CopyOf(const Value& value) {
  if (value.is_object()) {
    if (auto record = std::dynamic_pointer_cast<kit::XStructObject>(value.object_ref())) {
      return Value::FromObject(record->Clone());
    }
    // An object of another class becomes a new generic object with the same member names; each
    // member value is handed to AddData as it is.
    xbase::ObjectRef copy = xbase::NewObject();
    for (const std::string& name : value.object().MemberNames()) copy->AddData(name, value.object().Get(name));
    return Value::FromObject(copy);
  }
  if (value.is_array()) {
    // The new array receives the elements by assignment; elements that are records are not cloned
    // here.
    Value copy = Value::NewArray();
    copy.array() = value.array();
    return copy;
  }
  // Numbers, text, nil and other plain values are answered unchanged.
  return value;
}

// Positions are 1-based and truncated: 2.7 picks the second element. A position of 0.5, a position
// past the end or a list that is not an array answers nil.
Value Element(const Value& list, double position) {
  if (!list.is_array() || position < 1 || position > double(list.array().size())) return {};
  return list.array()[size_t(position) - 1];
}

// A settings member written by a DefineFont* operation; a failure is ignored.
void WriteSetting(std::string_view name, const Value& value) {
  // Catching here lets the remaining settings of the same DefineFont* call still be written after
  // one fails.
  try {
    AppData().AddData(name, value);
  } catch (const std::exception& error) {
    os::DebugOutput(std::string(name) + ": " + error.what());
  }
}

void AddSetters(xbase::ClassBuilder<D>& builder) {
  static constexpr std::pair<const char*, const char*> kSetters[] = {
      {"LinesxDocto", "nRowsxDeparts"}, {"DepartsFont", "cFontPartidas"}, {"DepartsStyle", "cStylePartidas"},
      {"DepartsFSize", "nSizePartidas"}, {"SetPagenHeight", "nPageHeight"}, {"SetRow", "nYPos"},
      {"SetCopies", "nCopies"},          {"SetInterline", "nInterSpace"},    {"SetPrinter", "cPrinterName"},
      {"SetPageOrient", "nOrientation"}, {"SetPageWidth", "nWidth"}};
  // Each sets one member and answers nothing; without its argument it changes nothing.
  for (const auto& [method, member] : kSetters) {
    // The member name is a string literal, so capturing its pointer keeps it valid for every later
    // call.
    builder.Method(method, [member](xbase::Object& self, Args args) {
      if (!MethodArg(args, 0).is_nil()) self.Set(member, MethodArg(args, 0));
      return Value();
    });
  }
  // Per structure: the kept font, style and size, and the rows per page; each answers its value.
  builder.Method("DepartsRows", [](xbase::Object& self, Args args) {
    // A non-number second argument stores 0 rows per page, yet the method still answers the
    // argument as given.
    static_cast<D&>(self).StructureFor(MethodArg(args, 0), "DepartsRows").rows_per_page =
        MethodArg(args, 1).is_number() ? MethodArg(args, 1).number() : 0;
    return MethodArg(args, 1);
  });
  builder.Method("DepartsFonts", [](xbase::Object& self, Args args) {
    // The result of the assignment, the newly stored value, is what the method answers.
    return static_cast<D&>(self).StructureFor(MethodArg(args, 0), "DepartsFonts").font = MethodArg(args, 1);
  });
  builder.Method("DepartsStyles", [](xbase::Object& self, Args args) {
    return static_cast<D&>(self).StructureFor(MethodArg(args, 0), "DepartsStyles").style = MethodArg(args, 1);
  });
  builder.Method("DepartsFSizes", [](xbase::Object& self, Args args) {
    return static_cast<D&>(self).StructureFor(MethodArg(args, 0), "DepartsFSizes").size = MethodArg(args, 1);
  });
}

void AddStructureLines(xbase::ClassBuilder<D>& builder) {
  builder.Method("TitLineActivate", [](xbase::Object& self, Args args) {
    D::Structure& s = static_cast<D&>(self).StructureFor(MethodArg(args, 0), "TitLineActivate");
    // Switches the structure's title rules on; missing from and to arguments are stored as nil.
    s.title(D::kRulesActive) = Value::Logical(true);
    s.title(D::kRulesFrom) = MethodArg(args, 1);
    s.title(D::kRulesTo) = MethodArg(args, 2);
    return Value();
  });
  builder.Method("HeadersRow", [](xbase::Object& self, Args args) {
    D::Structure& s = static_cast<D&>(self).StructureFor(MethodArg(args, 0), "HeadersRow");
    // A nil text is stored as an empty string and a nil x keeps the old position, but the font is
    // always replaced, so leaving it out clears it.
    s.header_text = MethodArg(args, 1).is_nil() ? Value::Text("") : MethodArg(args, 1);
    if (!MethodArg(args, 2).is_nil()) s.header_x = MethodArg(args, 2);
    s.header_font = MethodArg(args, 3);
    return Value();
  });
  static constexpr std::pair<const char*, D::TitlesPosition> kRows[] = {
      {"TitlesRow", D::kTitlesRow}, {"IniDataRow", D::kFirstDataRow}, {"EndDataRow", D::kLastDataRow}};
  for (const auto& [method, position] : kRows) {
    // Each lambda captures its own method name and title position, so one body serves all three
    // methods.
    builder.Method(method, [method, position](xbase::Object& self, Args args) {
      static_cast<D&>(self).StructureFor(MethodArg(args, 0), method).title(position) = MethodArg(args, 1);
      return Value();
    });
  }
}

void AddData(xbase::ClassBuilder<D>& builder) {
  builder
      .Method("AddStru", [](xbase::Object& self, Args) { return Value::Integer(int64_t(static_cast<D&>(self).AddStru())); })
      .Method("GetStru",
              [](xbase::Object& self, Args args) {
                // An unknown structure answers nil; otherwise the answer is an array holding the
                // structure's column objects in order.
                D::Structure* s = static_cast<D&>(self).FindStructure(MethodArg(args, 0));
                if (s == nullptr) return Value();
                Value list = Value::NewArray();
                for (const auto& column : s->columns) list.array().push_back(Value::FromObject(column));
                return list;
              })
      .Method("AddCol",
              [](xbase::Object& self, Args args) {
                D& d = static_cast<D&>(self);
                return Value::FromObject(d.AddCol(d.StructureFor(MethodArg(args, 0), "AddCol")));
              })
      .Method("DelCol",
              [](xbase::Object& self, Args args) {
                // Always searches structure 1, whatever structure the caller works with; the
                // argument is the cField to match.
                auto& columns = static_cast<D&>(self).structure(1).columns;
                for (auto it = columns.begin(); it != columns.end(); ++it) {
                  const Value& field = (*it)->record().Get("cField");
                  if (!MethodArg(args, 0).is_text() || !field.is_text() || field.text() != MethodArg(args, 0).text()) continue;
                  const Value& fixed = (*it)->record().Get("lFix");
                  // Only the first column whose cField matches is considered: it is removed when
                  // its lFix is true and kept otherwise, and the search ends there either way. A
                  // non-text argument matches nothing.
                  if (fixed.is_logical() && fixed.logical()) columns.erase(it);
                  break;
                }
                return Value();
              })
      .Method("AddData",
              [](xbase::Object& self, Args args) {
                D& d = static_cast<D&>(self);
                // The first argument selects the structure whose columns shape the row and the
                // second the structure that receives it; the source's number is passed to the
                // second lookup as its last argument.
                const size_t from = Number1(&d.StructureFor(MethodArg(args, 0), "AddData"));
                const size_t to = Number1(&d.StructureFor(MethodArg(args, 1), "AddData", from));
                return Value::FromObject(d.AddData(from, to));
              })
      .Method("ClearDatas",
              [](xbase::Object& self, Args args) {
                static_cast<D&>(self).ClearDatas(MethodArg(args, 0));
                return Value();
              })
      .Method("NumDatas",
              [](xbase::Object& self, Args args) {
                const D::Structure* s = static_cast<D&>(self).FindStructure(MethodArg(args, 0));
                // An unknown structure counts as having no rows.
                return Value::Integer(s == nullptr ? 0 : int64_t(s->rows.size()));
              })
      .Method("SumDatas",
              [](xbase::Object& self, Args args) {
                D& d = static_cast<D&>(self);
                // A non-text operation raises before any structure is looked up.
                if (!MethodArg(args, 0).is_text()) xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "SUMDATAS");
                return Value::Number(d.SumDatas(MethodArg(args, 0).text(), d.StructureFor(MethodArg(args, 1), "SumDatas")), 2);
              })
      .Method("AdjustData",
              [](xbase::Object& self, Args args) {
                D& d = static_cast<D&>(self);
                d.AdjustData(d.StructureFor(MethodArg(args, 0), "AdjustData"));
                return Value();
              })
      .Method("Adjust", [](xbase::Object& self, Args args) {
        D& d = static_cast<D&>(self);
        d.Adjust(d.StructureFor(MethodArg(args, 0), "Adjust"));
        return Value();
      });
}

void AddPayments(xbase::ClassBuilder<D>& builder) {
  builder
      .Method("AddPago",
              [](xbase::Object& self, Args args) {
                // The copy made by CopyOf is what gets appended and answered, and nPagosNum is set
                // to the list's new length.
                const Value copy = CopyOf(MethodArg(args, 0));
                Value list = self.Get("aPagos");
                list.array().push_back(copy);
                self.Set("nPagosNum", Value::Integer(int64_t(list.array().size())));
                return copy;
              })
      .Method("GetPago",
              [](xbase::Object& self, Args) { return Element(self.Get("aPagos"), self.Get("nPagoActual").number()); })
      .Method("NextPago",
              [](xbase::Object& self, Args) {
                // The counter advances even past the end: with two payments and nPagoActual at 2,
                // it becomes 3 and the call answers nil.
                const double next = self.Get("nPagoActual").number() + 1;
                self.Set("nPagoActual", Value::Number(next));
                return Element(self.Get("aPagos"), next);
              })
      .Method("CurrPago", [](xbase::Object& self, Args) { return self.Get("nPagoActual"); })
      .Method("AddImpuesto",
              [](xbase::Object& self, Args args) {
                D& d = static_cast<D&>(self);
                // Each call creates a new structure and builds one row in it from the kTaxModel
                // structure's columns. The row is also appended to the first argument when that is
                // an array.
                const size_t number = d.AddStru();
                const Value row = Value::FromObject(d.AddData(D::kTaxModel, number));
                if (MethodArg(args, 0).is_array()) MethodArg(args, 0).array().push_back(row);
                return row;
              })
      .Method("NextImpuesto",
              [](xbase::Object& self, Args args) {
                // Works like NextPago but on nImpuestos, and takes the list from its argument
                // instead of from a member.
                const double next = self.Get("nImpuestos").number() + 1;
                self.Set("nImpuestos", Value::Number(next));
                return Element(MethodArg(args, 0), next);
              })
      .MethodByRef("InitNumData",
                   [](xbase::Object&, std::span<Value> args) {
                     // Sets the variable passed by reference to 1 and also answers 1, so the
                     // result is usable without a variable.
                     if (!args.empty()) args[0] = Value::Integer(1);
                     return Value::Integer(1);
                   })
      .MethodByRef("IncNumData",
                   [](xbase::Object&, std::span<Value> args) {
                     // Increments the caller's variable in place and answers its new value; a
                     // missing or non-number argument raises first.
                     if (args.empty() || !args[0].is_number()) {
                       xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "INCNUMDATA");
                     }
                     args[0] = Value::Number(args[0].number() + 1);
                     return args[0];
                   })
      .Method("PushRow",
              [](xbase::Object& self, Args) {
                // There is only one saved slot: a second PushRow overwrites the row saved by the
                // first.
                self.Set("nSaveRow", self.Get("nYPos"));
                return Value();
              })
      .Method("PopRow",
              [](xbase::Object& self, Args) {
                // Restores and clears the slot, so a PopRow without a matching PushRow changes
                // nothing.
                if (!self.Get("nSaveRow").is_nil()) {
                  self.Set("nYPos", self.Get("nSaveRow"));
                  self.Set("nSaveRow", Value());
                }
                return Value();
              })
      .Method("GetRow", [](xbase::Object& self, Args) { return self.Get("nYPos"); })
      .Method("SkipLine", [](xbase::Object& self, Args args) {
        // A missing or non-number step moves the row by 0.
        const double step = MethodArg(args, 0).is_number() ? MethodArg(args, 0).number() : 0;
        self.Set("nYPos", Value::Number(self.Get("nYPos").number() + step));
        return Value();
      });
}

void AddPaperAndFonts(xbase::ClassBuilder<D>& builder) {
  builder
      .Method("SetPaperSize",
              [](xbase::Object& self, Args args) {
                // A non-text argument is looked up as an empty name; kinds of type 2 or 256 also
                // reset nRowEndDatas to 0.
                const D::PaperKind kind = D::PaperKindFor(MethodArg(args, 0).is_text() ? MethodArg(args, 0).text() : "");
                self.Set("nPaperSizeType", Value::Integer(kind.type));
                if (kind.type == 2 || kind.type == 256) self.Set("nRowEndDatas", Value::Integer(0));
                return Value();
              })
      .Method("SetTicketPage",
              [](xbase::Object& self, Args) {
                D& d = static_cast<D&>(self);
                Value page = Value::NewArray();
                // With paper type 2 and nRowEndDatas at 0, the page answered is the document width
                // by the current row position; otherwise it is the device's paper width and
                // length.
                if (d.Number("nPaperSizeType") == 2 && d.Number("nRowEndDatas") == 0) {
                  page.array() = {d.Get("nWidth"), d.Get("nYPos")};
                } else {
                  page.array() = {d.device()->Get("nPaperWidth"), d.device()->Get("nPaperLength")};
                }
                return page;
              })
      .Method("SetTextColor",
              [](xbase::Object& self, Args args) {
                // Answers the colour in effect before the call, even when no new colour is given.
                const Value previous = self.Get("nColorDefault");
                if (!MethodArg(args, 0).is_nil()) self.Set("nColorDefault", MethodArg(args, 0));
                return previous;
              })
      .Method("SetLineColor",
              [](xbase::Object& self, Args args) {
                // The colour goes to the canvas pen object; nil leaves it unchanged.
                if (!MethodArg(args, 0).is_nil()) static_cast<D&>(self).canvas().pen_object()->Set("nColor", MethodArg(args, 0));
                return Value();
              })
      .Method("DefineFontTitle",
              [](xbase::Object&, Args args) {
                // Only the settings are written: the document fonts change when MakeFonts next
                // reads them, and the title and bold fonts take no width.
                WriteSetting("FUENTES_TituloNombre", MethodArg(args, 0));
                WriteSetting("FUENTES_TituloAlto", MethodArg(args, 1));
                return Value();
              })
      .Method("DefineFontStd",
              [](xbase::Object&, Args args) {
                WriteSetting("FUENTES_StdNombre", MethodArg(args, 0));
                WriteSetting("FUENTES_StdAlto", MethodArg(args, 1));
                WriteSetting("FUENTES_StdAncho", MethodArg(args, 2));
                return Value();
              })
      .Method("DefineFontParts",
              [](xbase::Object&, Args args) {
                WriteSetting("FUENTES_PartNombre", MethodArg(args, 0));
                WriteSetting("FUENTES_PartAlto", MethodArg(args, 1));
                WriteSetting("FUENTES_PartAncho", MethodArg(args, 2));
                return Value();
              })
      .Method("DefineFontBold",
              [](xbase::Object&, Args args) {
                WriteSetting("FUENTES_BldNombre", MethodArg(args, 0));
                WriteSetting("FUENTES_BldAlto", MethodArg(args, 1));
                return Value();
              })
      .Method("SetFont",
              [](xbase::Object& self, Args args) {
                // SelectFont also remeasures the row height and column unit from the new font.
                static_cast<D&>(self).SelectFont(MethodArg(args, 0));
                return Value();
              })
      .Method("SetStyle",
              [](xbase::Object& self, Args args) { return Value::Text(static_cast<D&>(self).SetStyle(MethodArg(args, 0))); })
      .Method("SetFontSize",
              [](xbase::Object& self, Args args) {
                static_cast<D&>(self).SetFontSize(MethodArg(args, 0));
                return Value();
              })
      .Method("DefineFont", [](xbase::Object& self, Args args) {
        static_cast<D&>(self).DefineFont(MethodArg(args, 0), MethodArg(args, 1), MethodArg(args, 2), MethodArg(args, 3));
        return Value();
      });
}

}  // namespace

// Indexes past the end answer a reference to one shared static nil, so the reference stays valid
// after the call.
const Value& MethodArg(Args args, size_t index) {
  static const Value nil{};
  return index < args.size() ? args[index] : nil;
}

// New and Create answer the printer object itself, while CreateForm answers nil.
void AddPrintDocsMethods(xbase::ClassBuilder<D>& builder) {
  builder
      .Method("New",
              [](xbase::Object& self, Args) {
                static_cast<D&>(self).New();
                return Value::FromObject(self.shared_from_this());
              })
      .Method("Create",
              [](xbase::Object& self, Args) {
                static_cast<D&>(self).Create();
                return Value::FromObject(self.shared_from_this());
              })
      .Method("CreateForm", [](xbase::Object& self, Args) {
        static_cast<D&>(self).CreateForm();
        return Value();
      });
  AddData(builder);
  AddPayments(builder);
  AddSetters(builder);
  AddStructureLines(builder);
  AddPaperAndFonts(builder);
  AddPrintDocsOutputMethods(builder);
}

}  // namespace printing
