// Registration of vFile and the disk, memo, picture, activity-log and process helpers.

#include "helpers/vfilefunctions.h"

#include "helpers/vbiospc.h"
#include "helpers/vbitacora.h"
#include "helpers/vfile.h"
#include "helpers/vfunction_args.h"
#include "helpers/vtoolsdisk.h"
#include "helpers/vtoolsimages.h"
#include "helpers/vtoolsmemo.h"
#include "platform/xbase/registry.h"

namespace helpers {
namespace {

using xbase::Call;
using xbase::Safety;
using xbase::Value;

Value IntegerResult(int64_t number) { return Value::Integer(number); }

void RegisterFiles() {
  FullOnly("VFILE", 0, [](Call& call) { call.result() = Value::FromObject(std::make_shared<vFile>()); });
  Safe("NOEXT", 1, [](Call& call) { call.result() = TextResult(NOEXT(TextArg(call, 0))); });
  FullOnly("VFILEUNIQUE", 3, [](Call& call) {
    call.result() = TextResult(VFILEUNIQUE(call.arg(0), TextArg(call, 1, "tmp"), TextArg(call, 2, "V_")));
  });
  FullOnly("VFILENAMEUNIQUE", 3, [](Call& call) {
    const std::optional<std::string_view> root =
        call.arg(2).is_nil() ? std::nullopt : std::optional<std::string_view>(TextArg(call, 2));
    call.result() = TextResult(VFILENAMEUNIQUE(call.arg(0), TextArg(call, 1, "tmp"), root));
  });
  FullOnly("VFULLFILENAMEUNIQUE", 3, [](Call& call) {
    call.result() = TextResult(VFULLFILENAMEUNIQUE(call.arg(0), TextArg(call, 1, "tmp"), TextArg(call, 2, "VELKO_")));
  });
  Safe("VFILETEMP", 0, [](Call& call) { call.result() = TextResult(VFILETEMP()); });
  FullOnly("VMAKETREEDIR", 1, [](Call& call) {
    const std::optional<int> code = VMAKETREEDIR(TextArg(call, 0));
    if (code) call.result() = IntegerResult(*code);
  });
  FullOnly("VREADFILE", 1, [](Call& call) { call.result() = TextResult(VREADFILE(TextArg(call, 0))); });
  FullOnly("VWRITEFILE", 2, [](Call& call) {
    call.result() = Value::Logical(VWRITEFILE(TextArg(call, 0), TextArg(call, 1)));
  });
  FullOnly("VERASE", 1, [](Call& call) { call.result() = Value::Logical(VERASE(TextArg(call, 0))); });
  FullOnly("VEXPLORER", 1, [](Call& call) { call.result() = Value::Logical(VEXPLORER(call.arg(0))); });
  Safe("VFILENAMEONLY", 1, [](Call& call) { call.result() = TextResult(VFILENAMEONLY(TextArg(call, 0))); });
  Safe("VFILENAMEEXT", 1, [](Call& call) { call.result() = TextResult(VFILENAMEEXT(TextArg(call, 0))); });
  Safe("MASKBINDATA", 1, [](Call& call) { call.result() = TextResult(MASKBINDATA(TextArg(call, 0))); });
  Safe("UNMASKBINDATA", 1, [](Call& call) { call.result() = TextResult(UNMASKBINDATA(TextArg(call, 0))); });
  FullOnly("GETDISKFREESPACE", 5, [](Call& call) {
    DiskGeometry geometry;
    const bool known = GETDISKFREESPACE(TextArg(call, 0), geometry);
    const int64_t values[] = {geometry.sectors_per_cluster, geometry.bytes_per_sector, geometry.free_clusters,
                              geometry.total_clusters};
    for (size_t i = 0; i < 4; ++i) {
      if (known && call.count() > i + 1) call.ref(i + 1) = IntegerResult(values[i]);
    }
    call.result() = Value::Logical(known);
  }, 0b11110u);
  FullOnly("ESPACIOLIBREEN", 1, [](Call& call) { call.result() = Value::Number(ESPACIOLIBREEN(TextArg(call, 0))); });
  FullOnly("CAPACIDADTOTALEN", 1, [](Call& call) {
    call.result() = Value::Number(CAPACIDADTOTALEN(TextArg(call, 0)));
  });
}

void RegisterMemoAndImages() {
  Safe("VMEMOSPLIT", 3, [](Call& call) {
    call.result() = TextResult(VMEMOSPLIT(TextArg(call, 0), IntArg(call, 1, 0), TextArg(call, 2, "\r\n")));
  });
  Safe("MEMOMAXSTR", 1, [](Call& call) { call.result() = TextResult(MEMOMAXSTR(TextArg(call, 0))); });
  Safe("MEMOMAXLINE", 1, [](Call& call) { call.result() = IntegerResult(MEMOMAXLINE(TextArg(call, 0))); });
  Safe("MEMONOLINEBLANK", 2, [](Call& call) {
    call.result() = TextResult(MEMONOLINEBLANK(TextArg(call, 0), TextArg(call, 1, "\r\n")));
  });
  FullOnly("GDIP_CONVERTIMAGE", 4, [](Call& call) {
    call.result() = Value::Logical(
        GDIP_CONVERTIMAGE(TextArg(call, 0), TextArg(call, 1), IntArg(call, 2, 0), IntArg(call, 3, 100)));
  });
  FullOnly("CONVERTTOJPG", 1, [](Call& call) { call.result() = Value::Logical(CONVERTTOJPG(TextArg(call, 0))); });
  FullOnly("VISFILELOCKED", 1, [](Call& call) { call.result() = Value::Logical(VISFILELOCKED(TextArg(call, 0))); });
}

void RegisterLogAndProcesses() {
  FullOnly("VBITACORA", 0, [](Call& call) { call.result() = Value::FromObject(std::make_shared<vBitacora>()); });
  FullOnly("VFILELOGDEBUG", 2, [](Call& call) {
    call.result() = TextResult(VFILELOGDEBUG(TextArg(call, 0), BoolArg(call, 1, false)));
  });
  FullOnly("VLOGDEBUG", 1, [](Call& call) { VLOGDEBUG(call.arg(0)); });
  FullOnly("MYRUN", 4, [](Call& call) {
    call.result() =
        Value::Logical(MYRUN(TextArg(call, 0), IntArg(call, 1, 0), BoolArg(call, 2, true), BoolArg(call, 3, false)));
  });
  FullOnly("STATUSEXE", 2, [](Call& call) { call.result() = STATUSEXE(TextArg(call, 0), IntArg(call, 1, 0)); });
}

}  // namespace

void RegisterDiskFunctions() {
  RegisterFiles();
  RegisterMemoAndImages();
  RegisterLogAndProcesses();
}

}  // namespace helpers
