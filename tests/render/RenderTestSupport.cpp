/*
 * Tries once to create a GL context on the software device and keeps the answer, an empty string
 * or a reason, for every later call.
 */
#include "RenderTestSupport.h"

#include "sr/srCore.h"
#include "sr/srGERD.h"

namespace rendertest
{
std::string WhyNoGLContext()
{
    static bool s_fChecked = false;
    static std::string s_reason;
    if (s_fChecked)
        return s_reason;
    s_fChecked = true;
    srInit();
    srGERD* pDevice = srGERD::loadDevice("srDD_Software");
    if (!pDevice)
        s_reason = "the software device does not load";
    else if (!pDevice->createContext(nullptr))
        s_reason = "no GL 3.3 context can be created here (no display and no offscreen driver)";
    // Also runs when createContext has failed.
    if (pDevice)
        pDevice->deleteContext();
    srGERD::unloadAll();
    srExit();
    return s_reason;
}
} // namespace rendertest
