/*
 * Routes every failed assertion to one replaceable routine kept in a single global pointer. While
 * that pointer is null, the default routine prints the failure and aborts, so srAssertFail can be
 * called before anything has been installed.
 */
#include "sr/srAssert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void DefaultAssertFunc(const char* expression, const char* file, int line, const char* message)
{
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)%s%s\n", expression ? expression : "",
                 file ? file : "?", line, message ? " " : "", message ? message : "");
    std::abort();
}

srAssertFunc s_pAssertFunc = nullptr;
} // namespace

void srAssertSetFunc(srAssertFunc func) { s_pAssertFunc = func; }

srAssertFunc srAssertGetFunc() { return s_pAssertFunc; }

void srAssertFail(const char* expression, const char* file, int line, const char* message)
{
    srAssertFunc func = s_pAssertFunc ? s_pAssertFunc : DefaultAssertFunc;
    func(expression, file, line, message);
}
