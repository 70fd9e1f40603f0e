// The sanitizer settings every test executable starts with, however it is started (ctest, by
// hand, a debugger): leaks are reported, except those the suppression file lists inside system
// libraries. A variable of the environment (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS) still
// overrides each one.

extern "C" {

const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0:halt_on_error=1";
}

const char* __lsan_default_options() {
    return "suppressions=" QUENDRA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}
