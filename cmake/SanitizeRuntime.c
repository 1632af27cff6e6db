/* Preloaded (before the ASan runtime, so these definitions win) into the test
 * processes of the sanitizer build, children included: the sanitizers'
 * options, and shared objects kept mapped after dlclose, so the leak check at
 * exit can still read the GL driver's globals and name its frames (an unloaded
 * driver's allocations would show as leaks of an unknown module). */

int dlclose(void* handle)
{
    (void)handle;
    return 0;
}

const char* __asan_default_options(void) { return "detect_leaks=1:strict_string_checks=1:verify_asan_link_order=0"; }

/* print_suppressions=0: child processes (the C# compiler) write no summary into the output their parent reads. */
const char* __lsan_default_options(void) { return "print_suppressions=0:suppressions=" NORVA_LSAN_SUPPRESSIONS; }

const char* __ubsan_default_options(void) { return "print_stacktrace=1:halt_on_error=1"; }
