#pragma once
// The front-end screens' side of the interface the lower subsystems call.

#include "services/FrontEndServices.h"

class FrontEndServicesImpl final : public FrontEndServices
{
  public:
    // The party camera's explored-cell test and lighting (AutomapServices.cpp).
    void AutomapFrameHook() override;
    bool AutomapWantsUpdate(const Vector3& position) override;
    void UpdateAutomap() override;
    bool ReadAutomapNodes(FileHandle hFile) override;
    void AutomapResetForLevel() override;
    // The level-loading screen's progress while a level loads.
    void LoadingScreenTick() override;

    // ---- character generation: a skill became usable or unusable
    void CGSEnableSkill(UINT32 uiSkill) override;
    INT32 PortraitFacing(INT32 iPortrait) override;
    void CGSDisableSkill(UINT32 uiSkill) override;

    // ---- the review-character screen
    void RCSShowMessage(const char16_t* wzText) override;
    void RCSSetDirty(UINT32 uiBits) override;
    // The fades, the party's death and the end of the game (ScreenFade.cpp).
    void StartEndGameSequence() override;
    void StartScreenFade(bool fWhite, INT32 iDirection, UINT32 uiDuration, ScreenFadeEnd pfnEnd,
                         bool fOnTop, bool fSelfRender) override;
    bool UpdateScreenFade() override;
    void StartPartyDeadSequence() override;
    void UpdateEndSequence() override;
    // The name of the current saved game (the options screen's lists).
    const char16_t* CurrentSaveName() override;
    void SetCurrentSaveName(const char16_t* wzName) override;
    // The movie screen's next movie (IntroScreen.cpp).
    void SetMovieToPlay(INT32 iEntry) override;
};
