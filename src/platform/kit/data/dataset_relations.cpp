// XDbfDataSet: relations to child datasets, and opening the table again for a copy.
#include <string>

#include "platform/dbf/field_codec.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"

namespace kit {

// The same path is opened with the same options. Then each further index that is not temporary is
// attached again by its path; temporary indexes are not carried over. On any failure copy is left
// as it was.
dbf::Status XDbfDataSet::OpenAgain(std::unique_ptr<XDbfDataSet>& copy) const {
  std::unique_ptr<XDbfDataSet> opened;
  dbf::Status status = Open(env_, path(), options_, opened);
  if (!status.ok()) return status;
  for (const ExtraIndex& extra : extra_indexes_) {
    if (extra.temporary) continue;
    dbf::CdxIndex* attached = nullptr;
    status = opened->AttachIndex(extra.index->path(), false, false, attached);
    if (!status.ok()) return status;
  }
  copy = std::move(opened);
  return dbf::Status::Ok();
}

bool XDbfDataSet::SetRelation(XDataSet& child, std::string_view expression, bool scoped) {
  if (&child == this) return Fail("A dataset cannot follow itself");
  xbase::Expression compiled;
  try {
    // The expression is compiled against calc_areas_, so it can read fields of the parent's work
    // area.
    compiled = xbase::Expression::Compile(expression, {&xbase::SafeRegistry(), &calc_areas_});
  } catch (const xbase::Error& error) {
    return Fail("Relation " + std::string(expression) + ": " + error.object().description);
  }
  relations_.push_back({&child, std::move(compiled), scoped});
  // Following at once puts the child in place as soon as the relation exists. following_ keeps
  // AfterChange from starting a second round while the child moves.
  following_ = true;
  Follow(relations_.back());
  following_ = false;
  return true;
}

// Relations are listed with the text of their expression, not the compiled form.
std::vector<XDbfDataSet::Relation> XDbfDataSet::relations() const {
  std::vector<Relation> listed;
  for (const CompiledRelation& relation : relations_) {
    listed.push_back({relation.child, relation.expression.text(), relation.scoped});
  }
  return listed;
}

void XDbfDataSet::AfterChange(NavigateOp) {
  // A child that leads back here must not start the round again.
  if (relations_.empty() || following_) return;
  following_ = true;
  for (CompiledRelation& relation : relations_) Follow(relation);
  following_ = false;
}

// A scoped relation narrows the child to the records whose key equals the parent's value and takes
// it to its top. Any other relation seeks the value, and a miss sends the child to its end at
// RecCount() + 1.
void XDbfDataSet::Follow(CompiledRelation& relation) {
  XDataSet& child = *relation.child;
  // At the end the parent stands on the blank record; a child that seeks goes to its end.
  if (eof_ && !relation.scoped) {
    child.GoTo(child.RecCount() + 1);
    return;
  }
  // The parent's current record goes into the work area, so the expression reads the fields of
  // that record.
  areas_.SetRecord(area_, record_number_, record_);
  try {
    xbase::Value key;
    relation.expression.Evaluate({}, key);
    if (relation.scoped) {
      child.SetScope(key, key, true);
    } else if (!child.Seek(key)) {
      child.GoTo(child.RecCount() + 1);
    }
  } catch (const xbase::Error& error) {
    // A failing expression is reported, and the child still goes to its end rather than staying on
    // a stale record.
    Fail("Relation " + relation.expression.text() + ": " + error.object().description);
    child.GoTo(child.RecCount() + 1);
  }
}

}  // namespace kit
