// Default options of the sanitizers for every test program, so that running a test binary by
// hand behaves as under CTest. The leak suppressions name allocations that system libraries keep
// for the life of the process.

// clang's sanitizers symbolize through the llvm-symbolizer the build found.
#ifdef FONDO_SYMBOLIZER
#define FONDO_SYMBOLIZER_OPTION ":external_symbolizer_path=" FONDO_SYMBOLIZER
#else
#define FONDO_SYMBOLIZER_OPTION ""
#endif

extern "C" {

const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1" FONDO_SYMBOLIZER_OPTION; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1" FONDO_SYMBOLIZER_OPTION; }

const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libdbus\n"
         "leak:libglib\n"
         "leak:libQt6Gui\n"
         "leak:libQt6Core\n"
         "leak:libQt6Widgets\n";
}

}  // extern "C"
