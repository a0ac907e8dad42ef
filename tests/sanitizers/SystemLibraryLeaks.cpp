// Built into every program of the sanitizer build: the leaks LeakSanitizer leaves unreported.
//
// Only allocations made inside system libraries that keep process-wide state until exit, which
// they never free: D-Bus (reached through Qt's xcb platform, whether a user bus runs or not) and
// fontconfig's caches. A leak whose allocation is not made inside one of them, ours among them,
// is still reported, and ends the test that meets it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
