// The configuration file (Kar8.CFG, a chunk file with the settings block,
// the stored key bindings and the quality switches), loaded at start-up,
// with the rendering layer's services and a key map in place so that the
// quality block and the stored bindings are read too.

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Configuration.h"
#include "game/InputMapper.h"
#include "render/Quality.h"
#include "render/RenderServicesImpl.h"
#include "fixtures/ServiceFakes.h"
#include "services/ServiceRegistry.h"

namespace
{
constexpr const char* CONFIG_PATH = "Kar8.CFG";

// The main game screen's key map, so that stored bindings are read too.
class KeyMapScreen final : public fixtures::RecordingMainScreenServices
{
  public:
    bool MGSLoadKeyboardMap() override
    {
        m_keyMap.ClearKeyBindings();
        return true;
    }
    KeyMap* MGSGetKeyMap() override { return &m_keyMap; }

  private:
    KeyMap m_keyMap;
};

void UseRenderingServices()
{
    static bool s_fRegistered = []
    {
        QualityInit();
        SetRenderServices(new RenderServicesImpl());
        SetMainScreenServices(new KeyMapScreen());
        return true;
    }();
    (void)s_fRegistered;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    UseRenderingServices();
    fuzz::WriteGameFile(CONFIG_PATH, pData, uiSize);
    LoadConfig();
    return 0;
}
