// The sanitizer settings every test executable starts with, however it is started (ctest, by
// hand, a debugger): leaks are reported, except those the suppression file lists inside system
// libraries. A variable of the environment (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS) still
// overrides each one.

extern "C" {

// The leak check leaves out the dynamic thread-local blocks of libraries loaded at run time: the
// runtime's reading of them can take a block's bounds from the wrong place and crash the check at
// exit, after every test passed, depending only on where the blocks happen to lie.
const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0";
}

const char* __lsan_default_options() {
    return "suppressions=" QUENDRA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}
