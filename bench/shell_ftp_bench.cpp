// The update check against a loopback FTP server (it runs at every start, before the log-in:
// it must stay far under 100 ms), and a 100 MB download through the kept connection with every
// block's progress event (it must move 100 MB/s or more).

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "helpers/vappdata.h"
#include "offscreen_app.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/x_application.h"
#include "shell/update_check.h"
#include "shell/xftpfile.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Members initialise in declaration order, so the temporary folder exists before both paths are
// derived, and the loopback server starts serving the "servidor" folder.
struct Site {
  testing_support::TempFolder folder;
  std::filesystem::path root = folder.path() / "servidor";
  std::filesystem::path home = folder.path() / "casa";
  testing_support::LoopbackFtpServer server{root};
};

Site& TheSite() {
  // Built on first use and never deleted, so the server stays up across both benchmarks; it holds
  // an update descriptor and an ini in "casa" naming the server, user and password.
  static Site* site = [] {
    bench::App();
    auto* made = new Site;
    std::filesystem::create_directories(made->root / "UpdateV");
    std::filesystem::create_directories(made->home);
    std::ofstream(made->root / "UpdateV" / "FondoFijoV.udv", std::ios::binary)
        << "[Update]\r\nversion=1.0.0.2\r\nAlert=Nueva\r\n";
    std::ofstream(made->home / "FondoFijoV.Ini", std::ios::binary)
        << "[Actualizar]\r\nServidor=" << made->server.address() << "\r\nUsuario=lector\r\nClave="
        << made->server.password() << "\r\n";
    return made;
  }();
  return *site;
}

void BM_UpdateCheck(benchmark::State& state) {
  Site& site = TheSite();
  // The ini is named without a folder, so the working directory must be the home folder for the
  // check to find it.
  std::filesystem::current_path(site.home);
  AppData().Set("cFileIni", Value::Text("FondoFijoV.Ini"));
  AppData().AddData("cAppRegister", Value::Text("FondoFijoV"));
  AppData().AddData("DIR_Sistema", Value::Text(""));
  kit::Application().Set("cVersion", Value::Text("1.0.0.1"));
  for (auto _ : state) {
    CheckForUpdate();
    if (!AppData().Get("lUpdateVS").logical()) state.SkipWithError("the update was not seen");
  }
}
BENCHMARK(BM_UpdateCheck)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Download100MB(benchmark::State& state) {
  Site& site = TheSite();
  constexpr int64_t kSize = 100LL * 1024 * 1024;
  // The 100 MB file is written once, as 100 blocks of 1 MiB, and reused by later runs in the same
  // process.
  if (!std::filesystem::exists(site.root / "grande.bin")) {
    std::ofstream out(site.root / "grande.bin", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int64_t i = 0; i < kSize / static_cast<int64_t>(block.size()); ++i) out << block;
  }
  std::filesystem::current_path(site.home);
  auto ftp = std::make_shared<vFTPCommands>();
  ftp->Set("cServer", Value::Text(site.server.address()));
  ftp->Set("cUser", Value::Text("lector"));
  ftp->Set("cPassword", Value::Text(site.server.password()));
  int64_t progress_events = 0;
  ftp->SetEvent("OnProgress", kit::NativeHandler([&](std::span<const Value>) {
                  ++progress_events;
                  return Value();
                }));
  // Connecting before the loop leaves only the transfers over the kept connection inside the
  // timing.
  ftp->Connect();
  for (auto _ : state) {
    progress_events = 0;
    if (!ftp->Download(Value::Text("grande.bin"))) state.SkipWithError("the download failed");
    // 100 MB in 16 KiB blocks gives 6,400 blocks, so fewer progress events than that fails the
    // run.
    if (progress_events < kSize / 16384) state.SkipWithError("progress events missing");
  }
  ftp->Disconnect();
  // Reporting the bytes lets the library print throughput against the 100 MB/s goal.
  state.SetBytesProcessed(state.iterations() * kSize);
  std::filesystem::remove(site.home / "grande.bin");
}
// Real time is used because the transfer waits on the socket, where processor time alone would
// overstate the speed.
BENCHMARK(BM_Download100MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
