// TDBFDataSet as an xbase object: its members and its methods by name.
#include <algorithm>
#include <cmath>

#include "platform/kit/controls/x_progressbar.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tdbfdataset_args.h"

namespace {

using dataset_args::Args;
using xbase::Value;

// The cast is unchecked: it relies on these methods being called only on objects of the class
// built below, which is registered for TDBFDataSet.
TDBFDataSet& DbfDataSetOf(xbase::Object& self) { return static_cast<TDBFDataSet&>(self); }

// A read-write member backed by one of the settings.
template <class Field>
std::function<Value(const TDBFDataSet&)> Getter(Field TDBFDataSet::Settings::*field) {
  // Chosen at compile time: bool settings answer logicals and every other setting, the std::string
  // ones, answers text. One template thus serves every Settings row of the class table.
  return [field](const TDBFDataSet& self) {
    if constexpr (std::is_same_v<Field, bool>) {
      return Value::Logical(self.settings().*field);
    } else {
      return Value::Text(self.settings().*field);
    }
  };
}

template <class Field>
std::function<void(TDBFDataSet&, const Value&)> Setter(Field TDBFDataSet::Settings::*field) {
  // The mirror of Getter: bool settings take value.logical(), the text ones value.text(). The
  // setting changes at once but only takes effect at the next Open.
  return [field](TDBFDataSet& self, const Value& value) {
    if constexpr (std::is_same_v<Field, bool>) {
      self.settings().*field = value.logical();
    } else {
      self.settings().*field = value.text();
    }
  };
}

// A captureless lambda converts to this plain function pointer, which is then wrapped in the
// std::function the builder takes. This gives the read-only rows one form.
std::function<Value(const TDBFDataSet&)> Reader(Value (*read)(const TDBFDataSet&)) { return read; }

// The fields of CopyStruct's aFields: {name, type, length, decimals} each.
std::vector<kit::FieldInfo> FieldsArg(Args args, size_t index) {
  std::vector<kit::FieldInfo> fields;
  const Value& list = dataset_args::Arg(args, index);
  // Nil answers an empty list, which CopyStruct takes as this dataset's own structure.
  if (list.is_nil()) return fields;
  if (!list.is_array()) dataset_args::Wrong("COPYSTRUCT");
  for (const Value& item : list.array()) {
    // Each entry must be an array of at least four items; anything after the fourth is ignored.
    if (!item.is_array() || item.array().size() < 4) dataset_args::Wrong("COPYSTRUCT");
    const xbase::Array& field = item.array();
    // A size no field can have (negative, huge, not a number) is refused before it is converted.
    auto size = [](const Value& value) { return value.is_number() && value.number() >= 0 && value.number() <= 65535; };
    if (!field[0].is_text() || !field[1].is_text() || field[1].text().empty() || !size(field[2]) ||
        !size(field[3])) {
      dataset_args::Wrong("COPYSTRUCT");
    }
    // Only the first character of the type text is kept, so "Character" and "C" give the same
    // type. For example {"NAME", "C", 30, 0} gives a 30-wide character field with no decimals, and
    // a size of 30.7 is truncated to 30.
    fields.push_back({field[0].text(), field[1].text()[0], uint32_t(field[2].number()), uint32_t(field[3].number())});
  }
  return fields;
}

// Unlike FieldsArg, a list item that is not text is skipped silently rather than raising; nil
// gives an empty list.
std::vector<std::string> TextsArg(Args args, size_t index, std::string_view method) {
  std::vector<std::string> texts;
  const Value& list = dataset_args::Arg(args, index);
  if (list.is_nil()) return texts;
  if (!list.is_array()) dataset_args::Wrong(method);
  for (const Value& item : list.array()) {
    if (item.is_text()) texts.push_back(item.text());
  }
  return texts;
}

}  // namespace

std::shared_ptr<const xbase::ClassInfo> TDBFDataSet::Class() {
  using namespace dataset_args;
  using S = TDBFDataSet::Settings;
  // Built once, on the first call, as a function-local static that every dataset using the default
  // info shares. The class inherits TDataSet's members. Each method row reads its arguments with
  // the dataset_args readers in the order of the C++ signature, raising an argument error named
  // with the method in upper case.
  static const auto info =
      xbase::ClassBuilder<TDBFDataSet>("TDBFDATASET", TDataSet::Class())
          .Data("nTimeOut", xbase::MemberType::kNumber, Value::Integer(0))
          .Property("OnPostAppendXLS", xbase::MemberType::kAny, Reader([](const TDBFDataSet&) { return Value(); }),
                    [](TDBFDataSet& self, const Value& value) {
                      // From scripts the event is write-only: its reader answers nil. The setter
                      // stores the block as the handler that AppendFromXLS raises after each
                      // appended row.
                      self.SetEvent("OnPostAppendXLS", kit::Handler::Block(value));
                    })
          .Property("cName", xbase::MemberType::kText,
                    Reader([](const TDBFDataSet& self) { return Value::Text(self.cName()); }),
                    [](TDBFDataSet& self, const Value& value) { self.set_cName(value.text()); })
          .Property("cAlias", xbase::MemberType::kText,
                    Reader([](const TDBFDataSet& self) { return Value::Text(self.cAlias()); }), nullptr)
          .Property("lOpen", xbase::MemberType::kLogical,
                    Reader([](const TDBFDataSet& self) { return Value::Logical(self.lOpen()); }), nullptr)
          .Property("cProcess", xbase::MemberType::kText, Getter(&S::cProcess), Setter(&S::cProcess))
          .Property("lShared", xbase::MemberType::kLogical, Getter(&S::lShared), Setter(&S::lShared))
          .Property("lReadOnly", xbase::MemberType::kLogical, Getter(&S::lReadOnly), Setter(&S::lReadOnly))
          .Property("lDisplayErrors", xbase::MemberType::kLogical, Getter(&S::lDisplayErrors), Setter(&S::lDisplayErrors))
          .Property("cPassword", xbase::MemberType::kText, Getter(&S::cPassword), Setter(&S::cPassword))
          .Property("lReuseDel", xbase::MemberType::kLogical, Getter(&S::lReuseDel), Setter(&S::lReuseDel))
          .Property("lKeyExact", xbase::MemberType::kLogical, Getter(&S::lKeyExact), Setter(&S::lKeyExact))
          .Property("lDateAsString", xbase::MemberType::kLogical, Getter(&S::lDateAsString), Setter(&S::lDateAsString))
          .Property("lNew", xbase::MemberType::kLogical, Getter(&S::lNew), Setter(&S::lNew))
          .Property("oDataSource", xbase::MemberType::kObject,
                    Reader([](const TDBFDataSet& self) { return Value::FromObject(self.oDataSource()); }), nullptr)
          .Property("oParent", xbase::MemberType::kObject, Reader([](const TDBFDataSet& self) {
                      // The owner is held weakly, so once it is gone this answers nil instead of
                      // keeping it alive.
                      xbase::ObjectRef parent = self.oParent();
                      return parent ? Value::FromObject(parent) : Value();
                    }),
                    nullptr)
          .Property("aIdxFiles", xbase::MemberType::kArray, Reader([](const TDBFDataSet& self) {
                      Value list = Value::NewArray();
                      if (self.lOpen()) {
                        // The reader receives a const dataset but engine() is non-const, hence the
                        // cast. A closed dataset answers an empty array, since engine() requires
                        // lOpen().
                        for (const std::string& file : const_cast<TDBFDataSet&>(self).engine().IndexFiles()) {
                          list.array().push_back(Value::Text(file));
                        }
                      }
                      return list;
                    }),
                    nullptr)
          .Property("aScopes", xbase::MemberType::kArray, Reader([](const TDBFDataSet& self) { return self.aScopes(); }),
                    nullptr)
          .Property("aState", xbase::MemberType::kArray, Reader([](const TDBFDataSet& self) { return self.aState(); }),
                    nullptr)
          .Property("aRelations", xbase::MemberType::kArray,
                    Reader([](const TDBFDataSet& self) { return self.aRelations(); }), nullptr)
          .Method("Open", [](xbase::Object& self, Args) { return Logical(DbfDataSetOf(self).Open().ok()); })
          .Method("Close", [](xbase::Object& self, Args) { DbfDataSetOf(self).Close(); return Value(); })
          .Method("End", [](xbase::Object& self, Args) { DbfDataSetOf(self).End(); return Value(); })
          .Method("RecLock",
                  [](xbase::Object& self, Args args) {
                    // A negative record number becomes 0, the same as passing none.
                    return Logical(DbfDataSetOf(self).RecLock(uint32_t(std::max<int64_t>(0, Integer(args, 0, 0, "RECLOCK")))));
                  })
          .Method("RecUnlock",
                  [](xbase::Object& self, Args args) {
                    TDBFDataSet& dataset = DbfDataSetOf(self);
                    // A closed dataset answers false without touching the engine, since engine()
                    // requires lOpen().
                    return Logical(dataset.lOpen() && dataset.engine().RecUnlock(
                                                          uint32_t(std::max<int64_t>(0, Integer(args, 0, 0, "RECUNLOCK")))));
                  })
          .Method("FilLock",
                  [](xbase::Object& self, Args args) {
                    std::optional<double> timeout = OptNumber(args, 0, "FILLOCK");
                    if (!timeout) return Logical(DbfDataSetOf(self).FilLock());
                    // NaN is refused here because it passes through std::clamp unchanged and its
                    // conversion to int would be undefined.
                    if (std::isnan(*timeout)) Wrong("FILLOCK");
                    // A part of a second is not "for ever": it is rounded up to whole seconds.
                    return Logical(DbfDataSetOf(self).FilLock(int(std::clamp(std::ceil(*timeout), -1.0, 1e6))));
                  })
          .Method("Unlock",
                  [](xbase::Object& self, Args) {
                    TDBFDataSet& dataset = DbfDataSetOf(self);
                    return Logical(dataset.lOpen() && dataset.engine().Unlock());
                  })
          .Method("Seek",
                  [](xbase::Object& self, Args args) {
                    // The soft-seek flag stays optional, so nil falls back to the process's
                    // SoftSeek() setting inside Seek rather than to false. The value sought passes
                    // through untyped.
                    return Logical(DbfDataSetOf(self).Seek(Arg(args, 0), OptBool(args, 1, "SEEK"), Bool(args, 2, false, "SEEK"),
                                                   Bool(args, 3, false, "SEEK"), Bool(args, 4, false, "SEEK")));
                  })
          .Method("OrdSetFocus",
                  [](xbase::Object& self, Args args) {
                    // The tag passes through untyped because OrdSetFocus accepts nil, a number or
                    // a name. The answer is the name of the order in force before the call.
                    return Value::Text(DbfDataSetOf(self).OrdSetFocus(Arg(args, 0), Text(args, 1, "", "ORDSETFOCUS"),
                                                              Bool(args, 2, true, "ORDSETFOCUS"),
                                                              OptBool(args, 3, "ORDSETFOCUS"),
                                                              Bool(args, 4, false, "ORDSETFOCUS")));
                  })
          .Method("OrdNumber",
                  [](xbase::Object& self, Args) {
                    TDBFDataSet& dataset = DbfDataSetOf(self);
                    // A closed dataset reports order 0, the same number as natural order.
                    return Value::Integer(dataset.lOpen() ? int64_t(dataset.engine().OrdNumber()) : 0);
                  })
          .Method("OrdKey", [](xbase::Object& self, Args) { return Value::Text(DbfDataSetOf(self).IndexKey()); })
          .Method("GetTags",
                  [](xbase::Object& self, Args) {
                    Value list = Value::NewArray();
                    TDBFDataSet& dataset = DbfDataSetOf(self);
                    if (dataset.lOpen()) {
                      // Only the tag names reach the script; a closed dataset answers an empty
                      // array.
                      for (const dbf::TagDefinition& tag : dataset.engine().GetTags()) {
                        list.array().push_back(Value::Text(tag.name));
                      }
                    }
                    return list;
                  })
          .Method("SetScope",
                  [](xbase::Object& self, Args args) {
                    const Value& bottom = Arg(args, 1);
                    // A nil bottom is passed on as absent, so SetScope uses the top for both ends.
                    // An explicit bottom, even one equal to the top, is passed on as given.
                    DbfDataSetOf(self).SetScope(Arg(args, 0), bottom.is_nil() ? std::nullopt : std::optional<Value>(bottom),
                                        Bool(args, 2, true, "SETSCOPE"), OptBool(args, 3, "SETSCOPE"));
                    return Value();
                  })
          .Method("ClearScope",
                  [](xbase::Object& self, Args args) { return DbfDataSetOf(self).ClearScope(OptBool(args, 0, "CLEARSCOPE")); })
          .Method("GetScope", [](xbase::Object& self, Args args) { return DbfDataSetOf(self).GetScope(Arg(args, 0)); })
          .Method("Filter",
                  [](xbase::Object& self, Args args) {
                    // The text stays optional: nil only reads the filter in force, while "" clears
                    // it. Filter can tell the two apart only because nil is not turned into "".
                    return Value::Text(DbfDataSetOf(self).Filter(OptText(args, 0, "FILTER"), Bool(args, 1, true, "FILTER"),
                                                         OptBool(args, 2, "FILTER"), Bool(args, 3, false, "FILTER")));
                  })
          .Method("SetFilter",
                  [](xbase::Object& self, Args args) {
                    // Without a filter text nothing changes (as Filter); "" clears the filter.
                    std::optional<std::string> filter = OptText(args, 0, "SETFILTER");
                    // Answers false without calling the dataset, the same answer a filter that
                    // does not compile gets.
                    if (!filter) return Logical(false);
                    return Logical(DbfDataSetOf(self).SetFilter(*filter, Bool(args, 1, true, "SETFILTER"),
                                                        OptBool(args, 2, "SETFILTER")));
                  })
          .Method("ClearFilter",
                  [](xbase::Object& self, Args args) {
                    DbfDataSetOf(self).ClearFilter(Bool(args, 0, true, "CLEARFILTER"), OptBool(args, 1, "CLEARFILTER"));
                    return Value();
                  })
          .Method("GetFilterExp",
                  [](xbase::Object& self, Args args) {
                    // The grid asked about (the linked one when nil).
                    const Value& grid = Arg(args, 0);
                    DataSetGrid* browse = grid.is_object() ? dynamic_cast<DataSetGrid*>(&grid.object()) : nullptr;
                    // Only nil goes on as null, meaning the linked grid; any other non-grid value
                    // raises.
                    if (!grid.is_nil() && browse == nullptr) Wrong("GETFILTEREXP");
                    return Value::Text(DbfDataSetOf(self).GetFilterExp(browse));
                  })
          .Method("GetSeekExp",
                  [](xbase::Object& self, Args args) {
                    // The field by name or as a field object (its cName).
                    const Value& field = Arg(args, 0);
                    const Value name = field.is_object() ? field.object().Get("cName") : field;
                    // A field object whose cName is not text raises the same argument error as a
                    // value of another type.
                    if (!name.is_text()) Wrong("GETSEEKEXP");
                    std::optional<std::string> seek = OptText(args, 1, "GETSEEKEXP");
                    // The seek text is passed as a view of the local string, which lives until the
                    // call returns.
                    return Value::Text(DbfDataSetOf(self).GetSeekExp(name.text(),
                                                             seek ? std::optional<std::string_view>(*seek) : std::nullopt));
                  })
          .Method("Eval",
                  [](xbase::Object& self, Args args) {
                    const Value& block = Arg(args, 0);
                    if (!block.is_block()) Wrong("EVAL");
                    xbase::BlockRef code = block.block_ref();
                    // The block's own answer is discarded; only the bFor and bWhile blocks'
                    // answers count, through TestArg. Negative nNext and nRecord become 0, the
                    // same as passing none.
                    return Value::Integer(DbfDataSetOf(self).Eval([code] { (void)code->Call({}); }, TestArg(args, 1, "EVAL"),
                                                          TestArg(args, 2, "EVAL"),
                                                          uint32_t(std::max<int64_t>(0, Integer(args, 3, 0, "EVAL"))),
                                                          uint32_t(std::max<int64_t>(0, Integer(args, 4, 0, "EVAL"))),
                                                          Bool(args, 5, false, "EVAL")));
                  })
          .Method("Recall", [](xbase::Object& self, Args args) { return Logical(DbfDataSetOf(self).Recall(Bool(args, 0, false, "RECALL"))); })
          .Method("vPasteRecord",
                  [](xbase::Object& self, Args args) {
                    DbfDataSetOf(self).vPasteRecord(Arg(args, 0), TextsArg(args, 1, "VPASTERECORD"));
                    return Value();
                  })
          .Method("Clone",
                  [](xbase::Object& self, Args args) {
                    const Value& parent = Arg(args, 0);
                    // Only an object argument becomes the owner; nil or any other value gives a
                    // clone without one. A dataset that is not shared answers nil here.
                    std::shared_ptr<TDBFDataSet> clone = DbfDataSetOf(self).Clone(parent.is_object() ? parent.object_ref() : nullptr);
                    return clone ? Value::FromObject(clone) : Value();
                  })
          .Method("AddTag",
                  [](xbase::Object& self, Args args) {
                    std::unique_ptr<DataSetProgress> progress;
                    const Value& bar = Arg(args, 4);
                    if (bar.is_object()) {
                      // Only a kit::XProgressBar is adapted; any other object is ignored instead
                      // of raising. The adapter is owned by progress until AddTag returns.
                      if (auto* kit_bar = dynamic_cast<kit::XProgressBar*>(&bar.object())) progress = ProgressOf(*kit_bar);
                    }
                    return Logical(DbfDataSetOf(self).AddTag(Text(args, 0, "", "ADDTAG"), Text(args, 1, "", "ADDTAG"),
                                                     Text(args, 2, "", "ADDTAG"), Text(args, 3, "", "ADDTAG"), progress.get(),
                                                     Bool(args, 5, false, "ADDTAG"), Bool(args, 6, false, "ADDTAG"),
                                                     Bool(args, 7, false, "ADDTAG")));
                  })
          .Method("AppendFromXLS",
                  [](xbase::Object& self, Args args) {
                    std::unique_ptr<DataSetProgress> progress;
                    const Value& bar = Arg(args, 1);
                    if (bar.is_object()) {
                      if (auto* kit_bar = dynamic_cast<kit::XProgressBar*>(&bar.object())) progress = ProgressOf(*kit_bar);
                    }
                    // Left empty unless argument 5 is a block, in which case AppendFromXLS uses
                    // its default key, the text padded to 15. A non-block value does not raise.
                    TDBFDataSet::KeyCode code;
                    const Value& block = Arg(args, 5);
                    if (block.is_block()) {
                      xbase::BlockRef ref = block.block_ref();
                      code = [ref](const std::string& text) {
                        const Value call_args[] = {Value::Text(text)};
                        const Value answer = ref->Call(call_args);
                        // A non-text answer keeps the key text as it was passed to the block.
                        return answer.is_text() ? answer.text() : text;
                      };
                    }
                    return Logical(DbfDataSetOf(self).AppendFromXLS(
                        Text(args, 0, "", "APPENDFROMXLS"), progress.get(), Bool(args, 2, false, "APPENDFROMXLS"),
                        Bool(args, 3, false, "APPENDFROMXLS"), Bool(args, 4, false, "APPENDFROMXLS"), code,
                        Bool(args, 6, false, "APPENDFROMXLS")));
                  })
          .Method("ClearIndex", [](xbase::Object& self, Args) { DbfDataSetOf(self).ClearIndex(); return Value(); })
          .Method("Reindex",
                  [](xbase::Object& self, Args) {
                    TDBFDataSet& dataset = DbfDataSetOf(self);
                    // Reindex, Pack and Zap go straight to the engine, and each answers false on a
                    // closed dataset without calling it.
                    return Logical(dataset.lOpen() && dataset.engine().Reindex());
                  })
          .Method("Pack",
                  [](xbase::Object& self, Args) {
                    TDBFDataSet& dataset = DbfDataSetOf(self);
                    return Logical(dataset.lOpen() && dataset.engine().Pack());
                  })
          .Method("Zap",
                  [](xbase::Object& self, Args) {
                    TDBFDataSet& dataset = DbfDataSetOf(self);
                    return Logical(dataset.lOpen() && dataset.engine().Zap());
                  })
          .Method("CopyStruct",
                  [](xbase::Object& self, Args args) {
                    (void)DbfDataSetOf(self).CopyStruct(Text(args, 0, "", "COPYSTRUCT"), FieldsArg(args, 1));
                    // The status of CopyStruct is dropped, so the script always receives nil
                    // whatever the outcome.
                    return Value();
                  })
          .Method("SetRelation",
                  [](xbase::Object& self, Args args) {
                    TDataSet* child = DataSetArg(args, 0, "SETRELATION");
                    // DataSetArg answers null for nil, but a relation needs a child, so nil raises
                    // here too.
                    if (child == nullptr) Wrong("SETRELATION");
                    // lAdd defaults to true here as in C++, so former relations stay unless false
                    // is passed.
                    return Logical(DbfDataSetOf(self).SetRelation(*child, Text(args, 1, "", "SETRELATION"),
                                                          Bool(args, 2, false, "SETRELATION"),
                                                          Bool(args, 3, true, "SETRELATION")));
                  })
          .Method("AddTableColumn", [](xbase::Object& self, Args) { DbfDataSetOf(self).AddTableColumn(); return Value(); })
          .Method("BeginTrans", [](xbase::Object& self, Args) { DbfDataSetOf(self).BeginTrans(); return Value(); })
          .Method("CommitTrans", [](xbase::Object& self, Args) { DbfDataSetOf(self).CommitTrans(); return Value(); })
          .Method("RollBackTrans", [](xbase::Object& self, Args) { DbfDataSetOf(self).RollBackTrans(); return Value(); })
          .Build();
  return info;
}
