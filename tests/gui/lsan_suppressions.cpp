// Fontconfig keeps a cache for the life of the process that LeakSanitizer reports when the
// tests end; it is the system library's, not ours. Read only in sanitizer builds.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
