/*
 * Counts and logs the calls that reach routines that are not built. A single function-local state
 * holds the per-name counts, the total and the installed handler, and the free functions work on
 * it. A report finds or adds its name, raises both counts and calls the handler last. There is no
 * locking, so calls must not overlap between threads.
 */
#include "services/NotBuilt.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/DebugOutput.h"

namespace
{
struct NotBuiltState
{
    std::vector<std::pair<std::string, UINT32>> calls;
    UINT32 uiTotal = 0;
    NotBuiltHandler pHandler = nullptr;
    void* pContext = nullptr;
};

NotBuiltState& State()
{
    static NotBuiltState s_state;
    return s_state;
}

std::pair<std::string, UINT32>* FindName(const char* zName)
{
    for (auto& entry : State().calls)
        if (entry.first == zName)
            return &entry;
    return nullptr;
}
} // namespace

void ReportNotBuilt(const char* zName)
{
    if (zName == nullptr)
        zName = "";
    NotBuiltState& state = State();
    std::pair<std::string, UINT32>* pEntry = FindName(zName);
    if (pEntry == nullptr)
    {
        // Logged once per name: a not-built per-frame query must not flood
        // the debug output.
        DebugMessage(FormatString("%s: WARNING - not built", zName), __LINE__, __FILE__);
        state.calls.emplace_back(zName, 0);
        pEntry = &state.calls.back();
    }
    // Both counts rise before the handler runs, because a handler that throws skips whatever comes
    // after it.
    ++pEntry->second;
    ++state.uiTotal;
    if (state.pHandler != nullptr)
        state.pHandler(zName, state.pContext);
}

NotBuiltHandler SetNotBuiltHandler(NotBuiltHandler pHandler, void* pContext,
                                   void** ppPreviousContext)
{
    NotBuiltState& state = State();
    NotBuiltHandler pPrevious = state.pHandler;
    if (ppPreviousContext != nullptr)
        *ppPreviousContext = state.pContext;
    state.pHandler = pHandler;
    state.pContext = pContext;
    return pPrevious;
}

UINT32 NotBuiltCalls(const char* zName)
{
    const std::pair<std::string, UINT32>* pEntry = FindName(zName != nullptr ? zName : "");
    return pEntry != nullptr ? pEntry->second : 0;
}

UINT32 NotBuiltCallsTotal()
{
    return State().uiTotal;
}

UINT32 NotBuiltNameCount()
{
    return static_cast<UINT32>(State().calls.size());
}

const char* NotBuiltName(UINT32 uiIndex)
{
    const auto& calls = State().calls;
    // The text belongs to the stored entry: a new name or a reset can invalidate the pointer.
    return uiIndex < calls.size() ? calls[uiIndex].first.c_str() : nullptr;
}

void ResetNotBuiltCalls()
{
    // The handler and its context stay installed; a name seen before logs again at its next
    // report.
    State().calls.clear();
    State().uiTotal = 0;
}
