#pragma once
// The rendering library's assertion routine. Every broken invariant of the
// program ends up here; the game installs its own routine at video start.

using srAssertFunc = void (*)(const char* expression, const char* file, int line,
                              const char* message);

// Installs the routine that srAssertFail calls; null restores the default,
// which prints the failure to stderr and aborts.
void srAssertSetFunc(srAssertFunc func);
srAssertFunc srAssertGetFunc();

// Reports a failed assertion. A routine that returns (tests install one that
// throws instead) lets the caller go on; callers therefore also bail out.
void srAssertFail(const char* expression, const char* file, int line, const char* message);

#define SR_ASSERT(expr)                                                                    \
    ((expr) ? (void)0 : srAssertFail(#expr, __FILE__, __LINE__, nullptr))
