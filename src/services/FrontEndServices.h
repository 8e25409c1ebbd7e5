#pragma once
// What the lower subsystems ask of the front-end and character screens.

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "services/Vector3.h"

// What a screen fade calls when it is done.
using ScreenFadeEnd = void (*)();

class FrontEndServices
{
  public:
    virtual ~FrontEndServices() = default;

    // While the creation screen is current: the skill usable or not.
    virtual void CGSEnableSkill(UINT32 uiSkill) = 0;
    // The facing of a portrait picture in the portrait table: 0 none, 1 or 2.
    virtual INT32 PortraitFacing(INT32 iPortrait) = 0;
    virtual void CGSDisableSkill(UINT32 uiSkill) = 0;
    // The review-character screen's message dialog and redraw mask (bits 1
    // to 8 carried slots, 22 to 30 the party inventory).
    virtual void RCSShowMessage(const char16_t* wzText) = 0;
    virtual void RCSSetDirty(UINT32 uiBits) = 0;
    // While a level loads: services sound and music and, at most every
    // 500 ms, steps the loading screen's animation and renders a frame.
    virtual void LoadingScreenTick() = 0;
    // ---- the automap, as the party camera moves
    virtual void AutomapFrameHook() = 0;
    // True when the automap wants an update at the position.
    virtual bool AutomapWantsUpdate(const Vector3& position) = 0;
    virtual void UpdateAutomap() = 0;
    // A level was loaded: the explored cells, notes and map view start anew
    // (before the level's saved status brings its own back).
    virtual void AutomapResetForLevel() = 0;
    // The end-of-game sequence (fade, closing movie and credits).
    virtual void StartEndGameSequence() = 0;
    // ---- the main game screen's fades and end sequences
    // A timed full-screen fade (direction 0 towards the colour, 1 away from
    // it) that calls pfnEnd when done.
    virtual void StartScreenFade(bool fWhite, INT32 iDirection, UINT32 uiDuration,
                                 ScreenFadeEnd pfnEnd, bool fOnTop, bool fSelfRender) = 0;
    // One fade step; true when the frame is finished.
    virtual bool UpdateScreenFade() = 0;
    virtual void StartPartyDeadSequence() = 0;
    virtual void UpdateEndSequence() = 0;
    // The running game's own save name (at most 63 characters; "" without
    // one), under which named games and their automatic saves are written.
    virtual const char16_t* CurrentSaveName() = 0;
    // The level's automap nodes at the file position of a processed level;
    // false when the block cannot be read.
    virtual bool ReadAutomapNodes(FileHandle hFile) = 0;
    // Stores the name of the current saved game (a quick save took it).
    virtual void SetCurrentSaveName(const char16_t* wzName) = 0;
    // The movie the movie screen plays next (an entry of its movie table).
    virtual void SetMovieToPlay(INT32 iEntry) = 0;
};
