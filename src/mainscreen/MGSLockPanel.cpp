/*
 * Runs the lock panel in the bottom band, where a party member picks a lock pin by pin, forces it,
 * or turns to a spell or an item. Clicks only set the panel's iState; UpdateLockPanel moves the
 * pins each frame and carries out the state once they are still. The lock opens when every pin in
 * use has an owner or a force roll succeeds, and the trigger is unlocked and fired after a short
 * pause. fLockPickMode marks the panel as on screen, fLockPickPending as kept but hidden, and
 * OpenLockPanel with a null trigger brings a hidden one back.
 */
#include "mainscreen/MGSLockPanel.h"

#include <algorithm>
#include <memory>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/UtilityFunctions.h"
#include "level/GameTimer.h"
#include "level/Trigger.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSPanels.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/ButtonSound.h"
#include "ui/VideoObjectManager.h"
#include "world/PartyMovement.h"

namespace
{
constexpr INT32 NONE = -1;
// Images.
constexpr INT32 IMAGE_PINS = 430;
constexpr INT32 IMAGE_BACKGROUNDS = 431;
constexpr INT32 IMAGE_BUTTONS = 432;
constexpr INT32 IMAGE_CLOSE = 142;
constexpr INT32 INFO_FRAME = 0;
constexpr INT32 PIN_PANEL_FRAME = 1;
constexpr INT32 BUTTON_PANEL_FRAME = 2;
// Where the three panels stand in the bottom band.
constexpr INT32 BAND_TOP = 358;
constexpr INT32 BAND_BOTTOM = 450;
constexpr INT32 INFO_X = 23;
constexpr INT32 PIN_PANEL_X = 211;
constexpr INT32 BUTTON_PANEL_X = 487;
constexpr INT32 BAND_RIGHT = 617;
// The pins.
constexpr INT32 PIN_LEFT = 40;
constexpr INT32 PIN_STEP = 28;
constexpr INT32 PIN_WIDTH = 20;
constexpr INT32 PIN_TOP = 8;
constexpr INT32 PIN_BOTTOM = 82;
// Pin positions are measured down from the panel's top, so a smaller number is higher. Each entry
// of RAISED is less than PIN_DOWN, which is why rising subtracts and falling adds.
constexpr INT32 PIN_DOWN = 34;
constexpr INT32 RAISED[4] = {10, 16, 22, 28};
constexpr INT32 PIN_HEIGHTS = 4;
constexpr INT32 PIN_FRAMES_PER_HEIGHT = 4;
constexpr INT32 GLOW_FIRST_FRAME = 17;
constexpr INT32 GLOW_DX = 3;
constexpr INT32 GLOW_DY = 4;
constexpr INT32 CASE_DX = 3;
constexpr INT32 CASE_HEIGHT = 36;
constexpr UINT16 CLEAR_COLOUR = 0x8000;
// The glow swings back and forth: the tick count modulo 12 gives 0 to 6, then 7 folds back to 5
// and 11 to 1, so seven frames are used.
constexpr INT32 WOBBLE_CYCLE = 12;
constexpr INT32 WOBBLE_TOP = 7;
constexpr float GLOW_SECONDS = 0.04f;
// Seconds for one pixel of travel. The longest way, from 34 up to 10, takes about 0.72 seconds,
// and the way back about 0.24.
constexpr float RISE_SECONDS = 0.03f;
constexpr float FALL_SECONDS = 0.01f;
constexpr float OPEN_SECONDS = 1.0f;
// The rules.
constexpr INT32 SPELL_CHANCE[8] = {0, 344, 459, 516, 550, 573, 589, 602};
constexpr INT32 STAY_BONUS = 5;
constexpr INT32 STAY_PER_DIFFICULTY = 5;
constexpr INT32 FORCE_ATTRIBUTE_BASE = 50;
constexpr UINT32 FORCE_STAMINA = 80;
// Limits on difficulty plus pins minus one. The lower limit is subtracted again in
// LockForceChance, so the divisor runs from 1 to 64.
constexpr INT32 FORCE_SHIFT_MIN = 2;
constexpr INT32 FORCE_SHIFT_MAX = 8;
constexpr UINT32 TRAIN_ONE_IN = 5;
constexpr INT32 MAX_POWER = 7;
// Texts, quotes and sounds.
constexpr UINT32 TEXT_PICK = 1961;
constexpr UINT32 TEXT_SPELL = 1962;
constexpr UINT32 TEXT_FORCE = 1963;
constexpr UINT32 TEXT_OPENED = 1964;
constexpr UINT32 TEXT_FORCE_FAILED = 1965;
constexpr UINT32 TEXT_FORCED = 1966;
constexpr UINT32 TEXT_NO_LOCK = 1967;
constexpr INT32 HELP_SPELL = 1995;
constexpr INT32 HELP_USE_ITEM = 1996;
constexpr INT32 HELP_FORCE = 1997;
constexpr UINT32 PANEL_PALETTE = 12;
constexpr INT32 NAME_COLOUR = 2;
constexpr INT32 CAPTION_COLOUR = 1;
constexpr INT32 VALUE_COLOUR = 2;
constexpr INT32 NUMBER_SHADE = -1;
constexpr INT32 DASH_SHADE = 0;
constexpr INT32 QUOTE_LOCKED = 511;
constexpr const char* SOUND_RATTLE = "Data\\Sound\\Misc\\Lock_Open_Fail.wav";
constexpr const char* SOUND_RISING = "Data\\Sound\\Misc\\Lock_Pin_Rising.wav";
constexpr const char* SOUND_FALLING = "Data\\Sound\\Misc\\Lock_Pin_Falling.wav";
constexpr const char* SOUND_PICKED = "Data\\Sound\\Misc\\Lock_Picking_Success.wav";
constexpr const char* SOUND_FORCED = "Data\\Sound\\Misc\\Lock_Forcing_Successful.wav";
constexpr const char* SOUND_FORCE_FAILED = "Data\\Sound\\Misc\\Lock_Forcing_Fail.wav";

// What Update does next once the pins are still. The spell and item ways take two steps each, so
// that the held pins are seen to fall before the panel gives way to the other screen. LOCK_OPENED
// is the pause after success, and LOCK_CLOSE ends the panel.
enum LockState : INT32
{
    LOCK_IDLE = 0,
    LOCK_RESOLVE_PICK = 1,
    LOCK_FORCE = 2,
    LOCK_DROP_FOR_SPELL = 3,
    LOCK_CAST = 4,
    LOCK_DROP_FOR_ITEM = 5,
    LOCK_USE_ITEM = 6,
    LOCK_CHECK_SPELL = 7,
    LOCK_OPENED = 8,
    LOCK_CLOSE = 9,
};

// Place and image frames of one button; the position is relative to the button panel. iHelp is
// NONE for a button without help text.
struct ButtonLook
{
    INT32 x;
    INT32 y;
    INT32 iImage;
    INT32 iDisabled;
    INT32 iUp;
    INT32 iHover;
    INT32 iDown;
    INT32 iDownHover;
    INT32 iHelp;
};
// The rows are copied to apButtons by index, so their order must match the LOCK_BUTTON_ constants
// used to look the buttons up.
constexpr ButtonLook BUTTONS[4] = {
    {6, 6, IMAGE_BUTTONS, 11, 8, 9, 10, 10, HELP_SPELL},
    {36, 6, IMAGE_BUTTONS, 3, 0, 1, 2, 2, HELP_FORCE},
    {6, 36, IMAGE_BUTTONS, 7, 4, 5, 6, 6, HELP_USE_ITEM},
    {68, 6, IMAGE_CLOSE, 7, 4, 5, 6, 6, NONE},
};

// The three captions and the three values must each stay together and in the same order, because
// the panel reaches them as first label plus 0 to 2. INFO_LABELS must stay last, as it is the
// count.
enum InfoLabel : INT32
{
    LABEL_NAME,
    LABEL_PICK_CAPTION,
    LABEL_SPELL_CAPTION,
    LABEL_FORCE_CAPTION,
    LABEL_PICK_VALUE,
    LABEL_SPELL_VALUE,
    LABEL_FORCE_VALUE,
    INFO_LABELS
};
// One rectangle for each InfoLabel in the same order, relative to the panel's corner.
constexpr ControlRect INFO_RECTS[INFO_LABELS] = {
    {37, 7, 180, 17},   {37, 21, 180, 31},  {37, 35, 180, 45},  {37, 49, 180, 59},
    {152, 21, 181, 31}, {152, 35, 181, 45}, {152, 49, 181, 59},
};

// The set numbers outlive a single panel, so the next one can start from the same numbers;
// FreshSet throws out those beyond the current table.
UINT32 guiPinSet = REGSET_NULL;
UINT32 guiButtonSet = REGSET_NULL;
// The layout that is handed to MGSPanelRestoreBand when the panel is closed or hidden.
INT32 iLockSavedLayout = 0;
INT32 iLockPinWobble = 0;

class LockPanel;
// Holds the one panel. It also stays alive while hidden behind the item or spell screen, which
// keeps the pins and their owners as they were.
std::unique_ptr<LockPanel> gpLockPanel;

INT32 Selected()
{
    return gStatus.iSelectedCharacter;
}

INT32 Difficulty()
{
    return static_cast<INT32>(gConfig.uiDifficulty);
}

INT32 Font()
{
    return giGameFonts[FONT_KAR_TEXT];
}

// A set number from an earlier run of the region tables is taken afresh.
UINT32* FreshSet(UINT32* puiSet)
{
    if (*puiSet >= guiRegsetCount)
        *puiSet = REGSET_NULL;
    return puiSet;
}

// Lets a pin report its click without knowing LockPanel, which is defined further down.
class PinListener
{
  public:
    virtual ~PinListener() = default;
    virtual void OnPinClicked(INT32 iPin) = 0;
};

// One pin with its look and its movement. It knows whether it is up, rising or falling, but not
// whose pin it is; LockPanel keeps the owners. Pin 2 covers x 96 to 116 within the panel.
class LockPinButton final : public ControlBase
{
  public:
    LockPinButton(Panel* pPanel, INT32 iIndex, PinListener* pListener)
        : ControlBase(pPanel, NO_REGION, PIN_LEFT + PIN_STEP * iIndex, PIN_TOP,
                      PIN_LEFT + PIN_WIDTH + PIN_STEP * iIndex, PIN_BOTTOM),
          iIndex(iIndex), pListener(pListener)
    {
    }

    void Draw(bool fForced) override
    {
        if (!fVisible || !(fDirty || fForced) || m_pPanel == nullptr)
            return;
        const ControlRect r = ScreenRect();
        // The case is wider than the pin, so the area handed over for refresh reaches CASE_DX
        // beyond it on both sides.
        HostInvalidateScreenRect(r.x1 - CASE_DX, r.y1, r.x2 + CASE_DX, r.y2, 0);
        // Clears the old picture in two pieces, the narrow upper part and the wider lower one,
        // before the case, the pin and the glow are drawn in that order.
        ColorFillVideoSurface(FRAME_BUFFER, r.x1, r.y1, r.x2, r.y1 + CASE_HEIGHT, CLEAR_COLOUR);
        ColorFillVideoSurface(FRAME_BUFFER, r.x1 - CASE_DX, r.y1 + CASE_HEIGHT, r.x2 + CASE_DX,
                              r.y2, CLEAR_COLOUR);
        BltVideoObject(FRAME_BUFFER, IMAGE_PINS, 0, 0, r.x1 + CASE_DX, r.y1, BLT_TRANSPARENT, 0);
        const INT32 y = m_pPanel->y1 + iPos;
        // Each height has four frames in a row after frame 0: at rest, up, up with glow, and
        // hover. Height 2 uses frames 9 to 12, and height 3 ends at 16, just before the glow
        // frames.
        INT32 iFrame = PIN_FRAMES_PER_HEIGHT * iHeight + 1;
        if (fUp)
            iFrame = PIN_FRAMES_PER_HEIGHT * iHeight + (fHeldGlow ? 3 : 2);
        else if (fHover && !fRising && !fFalling)
            iFrame = PIN_FRAMES_PER_HEIGHT * iHeight + 4;
        BltVideoObject(FRAME_BUFFER, IMAGE_PINS, 0, iFrame, r.x1, y, BLT_TRANSPARENT, 0);
        if (fHeldGlow)
            BltVideoObject(FRAME_BUFFER, IMAGE_PINS, 0, GLOW_FIRST_FRAME + iLockPinWobble,
                           r.x1 - GLOW_DX, y - GLOW_DY, BLT_TRANSPARENT, 0);
        fDirty = 0;
    }

    void OnMouseEnter(bool fRedrawPanel) override
    {
        fHover = 1;
        ControlRedraw(fRedrawPanel);
    }

    void OnMouseLeave(bool fRedrawPanel) override
    {
        fHover = 0;
        ControlRedraw(fRedrawPanel);
    }

    void OnLeftDown(bool) override { SilenceNextButtonSound(); }

    // Only a pin that is down, still and under the pointer passes a click on. The button sound is
    // silenced because the panel plays its own sound for the pin.
    void OnLeftUp(bool) override
    {
        SilenceNextButtonSound();
        if (fEnabled && fVisible && fHover && !fUp && !fRising && !fFalling)
            pListener->OnPinClicked(iIndex);
    }

    // fUp stays 0 until Animate brings the pin to its raised position. Clearing fHover means the
    // hover look comes back only when the pointer enters again.
    void StartRising()
    {
        fRising = 1;
        fFalling = 0;
        fHover = 0;
        ControlRedraw(false);
    }

    // fUp is cleared at once, while iPos still holds the raised position and Animate brings it
    // down. The glow is left alone, so callers turn it off themselves.
    void StartFalling()
    {
        fUp = 0;
        fRising = 0;
        fFalling = 1;
        ControlRedraw(false);
    }

    bool Moving() const { return fRising || fFalling; }

    INT32 iIndex;
    PinListener* pListener;
    UINT8 fUp = 0;
    UINT8 fRising = 0;
    UINT8 fFalling = 0;
    UINT8 fHeldGlow = 0;
    UINT8 fHover = 0;
    INT32 iHeight = 0;
    INT32 iPos = PIN_DOWN;
};

class LockPinPanel final : public Panel
{
  public:
    LockPinPanel(INT32 iPins, const UINT8* pubHeights, PinListener* pListener)
        : Panel(PIN_PANEL_X, BAND_TOP, BUTTON_PANEL_X - 1, BAND_BOTTOM, IMAGE_BACKGROUNDS, 0,
                PIN_PANEL_FRAME),
          iPinCount(iPins), glow(GLOW_SECONDS, false), rise(RISE_SECONDS, false),
          fall(FALL_SECONDS, false)
    {
        // All LOCK_MAX_PINS buttons are made, even for a lock with fewer pins, and the spare ones
        // are disabled further down. Code that walks the whole array therefore finds no null
        // pointer, and pubHeights must have an entry for each of them.
        PanelCreateRegionSet(FreshSet(&guiPinSet));
        for (INT32 i = 0; i < LOCK_MAX_PINS; ++i)
        {
            apPins[i] = new LockPinButton(this, i, pListener);
            // The height serves as an index for the frames and the raised position, so a value
            // outside 0 to 3 is brought into range.
            apPins[i]->iHeight = std::clamp<INT32>(pubHeights[i], 0, PIN_HEIGHTS - 1);
        }
        PanelEnable(true);
        for (INT32 i = iPinCount; i < LOCK_MAX_PINS; ++i)
            apPins[i]->ButtonEnable(false);
    }

    // Moves the pins by the ticks of their timers; true while one moves.
    void Animate()
    {
        const UINT32 uiGlow = WholeTicks(glow);
        if (uiGlow > 0)
        {
            uiWobbleTicks += uiGlow;
            const INT32 w = static_cast<INT32>(uiWobbleTicks % WOBBLE_CYCLE);
            // Only the pins held by a spell are redrawn for a glow step, since the others do not
            // show it.
            iLockPinWobble = w >= WOBBLE_TOP ? WOBBLE_CYCLE - w : w;
            for (INT32 i = 0; i < iPinCount; ++i)
                if (apPins[i]->fHeldGlow)
                    apPins[i]->ControlRedraw(false);
        }
        const INT32 iRise = static_cast<INT32>(WholeTicks(rise));
        const INT32 iFall = static_cast<INT32>(WholeTicks(fall));
        if (iRise == 0 && iFall == 0)
            return;
        // Worked out anew from the pins, but only in a frame with a rise or fall tick; until then
        // it keeps its value.
        fAnimating = 0;
        for (INT32 i = 0; i < iPinCount; ++i)
        {
            LockPinButton& pin = *apPins[i];
            if (pin.fRising)
            {
                // The limit stops a slow frame from carrying the pin too far: at 18 with 5 ticks
                // and height 1 it would reach 13, but it stops at 16 and counts as up.
                pin.iPos = std::max(pin.iPos - iRise, LockRaisedPosition(pin.iHeight));
                if (pin.iPos == LockRaisedPosition(pin.iHeight))
                {
                    pin.fRising = 0;
                    pin.fUp = 1;
                }
                pin.ControlRedraw(false);
            }
            else if (pin.fFalling)
            {
                pin.iPos = std::min(pin.iPos + iFall, PIN_DOWN);
                if (pin.iPos == PIN_DOWN)
                    pin.fFalling = 0;
                pin.ControlRedraw(false);
            }
            if (pin.Moving())
                fAnimating = 1;
        }
    }

    void Redraw()
    {
        for (INT32 i = 0; i < iPinCount; ++i)
            apPins[i]->ControlRedraw(false);
    }

    // Asks the pins themselves rather than fAnimating, and so has the answer for this very moment.
    bool AnyMoving() const
    {
        for (INT32 i = 0; i < iPinCount; ++i)
            if (apPins[i]->Moving())
                return true;
        return false;
    }

    // Drops the fraction: 0.8 gives no tick, 2.7 gives two.
    static UINT32 WholeTicks(GameTimer& timer)
    {
        const float flTicks = timer.GetElapsedFraction();
        return flTicks >= 1.0f ? static_cast<UINT32>(flTicks) : 0;
    }

    INT32 iPinCount;
    LockPinButton* apPins[LOCK_MAX_PINS] = {};
    // Set as soon as a movement starts, not just by Animate, so that a second click in the same
    // frame is refused.
    UINT8 fAnimating = 0;
    UINT32 uiWobbleTicks = 0;
    GameTimer glow;
    GameTimer rise;
    GameTimer fall;
};

class LockInfoPanel final : public Panel
{
  public:
    LockInfoPanel()
        : Panel(INFO_X, BAND_TOP, PIN_PANEL_X - 1, BAND_BOTTOM, IMAGE_BACKGROUNDS, 0, INFO_FRAME)
    {
        PanelEnable(true);
        const UINT32 CAPTIONS[3] = {TEXT_PICK, TEXT_SPELL, TEXT_FORCE};
        for (INT32 i = 0; i < INFO_LABELS; ++i)
        {
            const ControlRect& r = INFO_RECTS[i];
            labels[i].LabelInit({x1 + r.x1, y1 + r.y1, x1 + r.x2, y1 + r.y2}, u"", Font(),
                                LABEL_LEFT | LABEL_SINGLE_LINE, LABEL_DEFAULT_SHADE);
            labels[i].iPalette = CAPTION_COLOUR;
        }
        for (INT32 i = 0; i < 3; ++i)
            labels[LABEL_PICK_CAPTION + i].LabelSetText(GameTextOrEmpty(CAPTIONS[i]), Font());
        labels[LABEL_NAME].iPalette = NAME_COLOUR;
        for (INT32 i = LABEL_PICK_VALUE; i <= LABEL_FORCE_VALUE; ++i)
            labels[i].iPalette = VALUE_COLOUR;
    }

    // A negative value means that the member can't use this way, and it gets its own shade. The
    // texts are kept in awzValues because GetLockPanelView reads them as well.
    void SetValues(const char16_t* wzName, const INT32 aiValues[3])
    {
        labels[LABEL_NAME].LabelSetText(wzName, Font());
        for (INT32 i = 0; i < 3; ++i)
        {
            MGSPanelValueText(aiValues[i], awzValues[i]);
            TextLabel& label = labels[LABEL_PICK_VALUE + i];
            label.LabelSetText(awzValues[i], Font());
            label.iShade = aiValues[i] < 0 ? DASH_SHADE : NUMBER_SHADE;
        }
        PanelAddDirtyRect(nullptr);
        RaisePanelRedrawBit();
    }

    void Draw(bool fFull)
    {
        // Taken before PanelDraw, as the labels have to follow the background: whenever that is
        // drawn afresh they go on top of it.
        const bool fWhole = fFull || fDirty;
        if (fFull)
            PanelAddDirtyRect(nullptr);
        PanelDraw();
        if (fWhole)
            for (TextLabel& label : labels)
                label.LabelDraw(0, true, FRAME_BUFFER);
    }

    static void RaisePanelRedrawBit() { MGSSetDirty(DIRTY_CONTROLS); }

    TextLabel labels[INFO_LABELS];
    char16_t awzValues[3][16] = {};
};

// The rules of the lock. A pin counts as set when aiPinOwner names a party slot; afPinHeld tells a
// pin held by a spell from one that was picked. Picked pins may fall at each further pick, held
// ones do not.
class LockPanel final : public PinListener, public ControlListener
{
  public:
    // The lock's difficulty is also its number of pins, clamped to the allowed range. The trigger
    // is only pointed to and must outlive the panel, including the time it is hidden.
    explicit LockPanel(Trigger* pTrigger)
        : pTrigger(pTrigger),
          iPinCount(std::clamp(pTrigger->lock.iDifficulty, LOCK_MIN_PINS, LOCK_MAX_PINS)),
          OpenTimer(OPEN_SECONDS, false)
    {
        // Zero is a real party slot, so the owners must be set to NONE, or the first member would
        // own each pin from the start.
        std::fill(std::begin(aiPinOwner), std::end(aiPinOwner), NONE);
        pPinPanel = std::make_unique<LockPinPanel>(iPinCount, pTrigger->lock.aubCombination, this);
        pInfoPanel = std::make_unique<LockInfoPanel>();
        pButtonPanel = std::make_unique<Panel>(BUTTON_PANEL_X, BAND_TOP, BAND_RIGHT, BAND_BOTTOM,
                                               IMAGE_BACKGROUNDS, 0, BUTTON_PANEL_FRAME);
        pButtonPanel->PanelCreateRegionSet(FreshSet(&guiButtonSet));
        for (INT32 b = 0; b < 4; ++b)
        {
            const ButtonLook& look = BUTTONS[b];
            apButtons[b] =
                new TextButton(pButtonPanel.get(), NO_REGION, look.x, look.y, 0, 0, look.iImage, 0,
                               look.iUp, look.iDown, look.iHover, look.iDownHover, look.iDisabled);
            apButtons[b]->pListener = this;
            if (look.iHelp != NONE)
                apButtons[b]->ButtonSetHelpText(look.iHelp);
        }
        pButtonPanel->PanelEnable(true);
        EnableRegions(true);
        Refresh();
    }

    // Turns the regions off while both panels still exist, as the members are destroyed only after
    // this body has run.
    ~LockPanel() override { EnableRegions(false); }

    void EnableRegions(bool fOn)
    {
        pPinPanel->PanelEnableRegions(fOn);
        pButtonPanel->PanelEnableRegions(fOn);
    }

    // ---- availability
    bool CanPick() const { return MGSLockSkillValue(Selected()) >= 0; }

    bool CanCast() const { return MGSCharCastsNow(Selected(), LOCK_SPELL); }

    // Strength of this sort must be above 50, since LockForceChance divides what exceeds 50. The
    // stamina asked for is the same amount that Force spends.
    bool CanForce() const
    {
        const PCRecord* pPC = PartyPC(Selected());
        return pPC != nullptr && CharCanAct(Selected()) && pPC->uiStamina >= FORCE_STAMINA &&
               static_cast<INT32>(pPC->Attribute[0].uiCurrent) > FORCE_ATTRIBUTE_BASE;
    }

    INT32 ForceChance() const
    {
        const PCRecord* pPC = PartyPC(Selected());
        if (pPC == nullptr)
            return 0;
        return LockForceChance(static_cast<INT32>(pPC->Attribute[0].uiCurrent), Difficulty(),
                               iPinCount);
    }

    // Sets the controls and numbers for the selected member. It has to run whenever the selection,
    // or something the tests above read, has changed. Use item and close stay on for everyone.
    void Refresh()
    {
        const bool fPick = CanPick();
        for (INT32 i = 0; i < iPinCount; ++i)
            pPinPanel->apPins[i]->SetEnabled(fPick);
        apButtons[LOCK_BUTTON_SPELL]->SetEnabled(CanCast());
        apButtons[LOCK_BUTTON_FORCE]->SetEnabled(CanForce());
        apButtons[LOCK_BUTTON_USE_ITEM]->SetEnabled(true);
        apButtons[LOCK_BUTTON_CLOSE]->SetEnabled(true);
        RefreshInfo();
        pButtonPanel->PanelAddDirtyRect(nullptr);
    }

    void RefreshInfo()
    {
        const PCRecord* pPC = PartyPC(Selected());
        // A way the member can't use is passed on as NONE, which SetValues shows in the other
        // shade.
        const INT32 aiValues[3] = {CanPick() ? MGSLockSkillValue(Selected()) : NONE,
                                   MGSPanelSpellRating(Selected(), LOCK_SPELL),
                                   CanForce() ? ForceChance() : NONE};
        const std::u16string name =
            pPC != nullptr ? MGSPackedText(pPC->wszName, sizeof(pPC->wszName)) : u"";
        pInfoPanel->SetValues(name.c_str(), aiValues);
    }

    // ---- events
    void OnPinClicked(INT32 iPin) override
    {
        // While a pin is still moving no other can be picked, so there is one clicked pin to
        // resolve at a time.
        if (pPinPanel->fAnimating || !CanPick())
            return;
        const INT32 iSlot = Selected();
        // A new picker can't build on the picks of another. If slot 0 has picked two pins and a
        // spell holds a third, a click by slot 1 drops the two and leaves the third. iPicker
        // changes only afterwards, because the test still needs the old slot.
        if (iPicker != iSlot)
        {
            if (iPicker != NONE)
                DropPins([this](INT32 i) { return aiPinOwner[i] == iPicker && !afPinHeld[i]; });
            iPicker = iSlot;
        }
        // The pin rises now but gets its owner only in ResolvePick, once it has arrived.
        iClickedPin = iPin;
        pPinPanel->apPins[iPin]->StartRising();
        pPinPanel->fAnimating = 1;
        iState = LOCK_RESOLVE_PICK;
        MGSPanelSound(SOUND_RISING);
    }

    void OnControl(ControlBase* pControl) override
    {
        INT32 b = 0;
        while (b < 4 && apButtons[b] != pControl)
            ++b;
        // Close is taken at any time, even with pins moving.
        if (b == LOCK_BUTTON_CLOSE)
        {
            iState = LOCK_CLOSE;
            return;
        }
        // An index of 4 means the control is none of ours. A request made while pins move is
        // dropped if another is waiting; if none is, it is stored and waits for the pins.
        if (b == 4 || (pPinPanel->fAnimating && iState != LOCK_IDLE))
            return;
        if (b == LOCK_BUTTON_FORCE)
            iState = LOCK_FORCE;
        else if (b == LOCK_BUTTON_SPELL)
            iState = LOCK_DROP_FOR_SPELL;
        else
            iState = LOCK_DROP_FOR_ITEM;
    }

    // Every pin the test names falls; true when one did.
    template <typename Test> bool DropPins(Test test)
    {
        bool fAny = false;
        for (INT32 i = 0; i < iPinCount; ++i)
        {
            if (!test(i))
                continue;
            // Owner, hold and glow are cleared together, so that a falling pin neither counts
            // toward opening nor looks held.
            aiPinOwner[i] = NONE;
            afPinHeld[i] = 0;
            pPinPanel->apPins[i]->fHeldGlow = 0;
            pPinPanel->apPins[i]->StartFalling();
            fAny = true;
        }
        if (fAny)
            pPinPanel->fAnimating = 1;
        return fAny;
    }

    // Goes by the owners and not by fUp, so it makes no difference whether a pin was picked or
    // lifted by a spell, or by whom.
    bool AllOwned() const
    {
        for (INT32 i = 0; i < iPinCount; ++i)
            if (aiPinOwner[i] == NONE)
                return false;
        return true;
    }

    void Opened(bool fPicked)
    {
        (void)fPicked;
        // No input is taken during the pause, so the result can't be changed before Update unlocks
        // the trigger.
        EnableRegions(false);
        iState = LOCK_OPENED;
        OpenTimer.Restart();
    }

    // Each pin picked earlier rolls on its own to stay; the clicked pin gets its owner after the
    // rolls and so does not risk falling in its own turn. With skill 85 and difficulty 2 the
    // chance is 80, so rolls 0 to 79 hold. For the last of four pins the other three all have to
    // hold, which happens about 51 times in 100.
    void ResolvePick()
    {
        iState = LOCK_IDLE;
        PCRecord* pPC = PartyPC(iPicker);
        // A member without the skill gives a negative value, which is counted as 0.
        const INT32 iSkill = std::max(MGSLockSkillValue(iPicker), 0);
        const INT32 iStay = LockPinStayChance(iSkill, Difficulty());
        const bool fFell = DropPins(
            [this, iStay](INT32 i) {
                return aiPinOwner[i] == iPicker && !afPinHeld[i] &&
                       static_cast<INT32>(Random(100)) >= iStay;
            });
        if (iPicker >= 0 && iPicker < LOCK_MAX_PINS)
            ++auiPickAttempts[iPicker];
        aiPinOwner[iClickedPin] = iPicker;
        // The order of the tests matters: UseLockStep is called only when the one-in-five roll has
        // come up.
        if (Random(TRAIN_ONE_IN) == 0 && pTrigger->UseLockStep() && pPC != nullptr)
        {
            const UINT32 uiBefore = pPC->Skill[LOCK_SKILL].uiCurrent;
            TrainCharSkill(pPC, LOCK_SKILL, 1, false);
            if (pPC->Skill[LOCK_SKILL].uiCurrent != uiBefore)
                RefreshInfo();
        }
        if (fFell)
            MGSPanelSound(SOUND_FALLING);
        // A pin that fell has lost its owner, so the lock opens only when none fell in this turn.
        if (AllOwned())
        {
            MGSPanelSound(SOUND_PICKED);
            MGSTextBoxAddMessage(PANEL_PALETTE, GameTextOrEmpty(TEXT_OPENED), -1, -1, false);
            Opened(true);
        }
    }

    // The test is repeated because frames may have passed since the click while pins were moving.
    // Stamina is charged before the roll, whether or not the lock gives way, but the chance is
    // read before that. A chance of 10 wins on rolls 0 to 9.
    void Force()
    {
        iState = LOCK_IDLE;
        if (!CanForce())
            return;
        const INT32 iChance = ForceChance();
        const PCRecord* pPC = PartyPC(Selected());
        FatigueCharacter(Selected(), FORCE_STAMINA, false, nullptr);
        const std::u16string name =
            pPC != nullptr ? MGSPackedText(pPC->wszName, sizeof(pPC->wszName)) : u"";
        const char16_t* wzName = name.c_str();
        if (static_cast<INT32>(Random(100)) < iChance)
        {
            MGSPanelSound(SOUND_FORCED);
            GetConversationServices().QueueScriptText(
                FormatWide(u"%s %s", wzName, GameTextOrEmpty(TEXT_FORCED)));
            Opened(false);
            return;
        }
        MGSPanelSound(SOUND_FORCE_FAILED);
        GetConversationServices().QueueScriptText(
            FormatWide(u"%s %s", wzName, GameTextOrEmpty(TEXT_FORCE_FAILED)));
        // The stamina just spent may rule out another try or a spell, so the buttons are checked
        // again.
        Refresh();
    }

    // Lets go of the pins the selected member's own spell holds; picked pins and those held for
    // others stay up. The next state waits until the fallen pins have come to rest.
    void DropOwnHeld(INT32 iNext)
    {
        const INT32 iSlot = Selected();
        if (DropPins([this, iSlot](INT32 i) { return afPinHeld[i] && aiPinOwner[i] == iSlot; }))
            MGSPanelSound(SOUND_FALLING);
        pPinPanel->Redraw();
        iState = iNext;
    }

    void ApplySpell(INT32 iPower, bool fReverse)
    {
        const INT32 p = std::clamp(iPower, 0, MAX_POWER);
        INT32 aiOrder[LOCK_MAX_PINS] = {};
        for (INT32 i = 0; i < iPinCount; ++i)
            aiOrder[i] = i;
        // Mixes the pins by random swaps, so the tries below hit different pins from cast to cast
        // and no pin twice in one cast.
        for (INT32 k = 0; k < iPinCount; ++k)
        {
            const INT32 a = static_cast<INT32>(Random(static_cast<UINT32>(iPinCount)));
            const INT32 b = static_cast<INT32>(Random(static_cast<UINT32>(iPinCount)));
            if (a != b)
                std::swap(aiOrder[a], aiOrder[b]);
        }
        bool fChanged = false;
        // One try more than the power, but no more than there are pins: power 3 on five pins gives
        // four tries, each with 516 chances in 1000. Power 0 has one try with chance 0 and changes
        // nothing.
        const INT32 iTries = std::min(p + 1, iPinCount);
        for (INT32 k = 0; k < iTries; ++k)
        {
            const INT32 i = aiOrder[k];
            if (static_cast<INT32>(Random(1000)) >= LockSpellPinChance(p))
                continue;
            LockPinButton& pin = *pPinPanel->apPins[i];
            // A pin that is already up or moving uses up its try without effect.
            if (!fReverse && !pin.fUp && !pin.Moving())
            {
                pin.StartRising();
                pin.fHeldGlow = 1;
                afPinHeld[i] = 1;
                // The owner is set while the pin is still rising, but opening waits for
                // LOCK_CHECK_SPELL, which runs when the pins are still.
                aiPinOwner[i] = Selected();
                fChanged = true;
            }
            else if (fReverse && aiPinOwner[i] != NONE)
            {
                aiPinOwner[i] = NONE;
                afPinHeld[i] = 0;
                pin.fHeldGlow = 0;
                pin.StartFalling();
                fChanged = true;
            }
        }
        if (fChanged)
        {
            pPinPanel->fAnimating = 1;
            if (fReverse)
            {
                MGSPanelSound(SOUND_FALLING);
                pPinPanel->Redraw();
            }
            else
                MGSPanelSound(SOUND_RISING);
        }
        Refresh();
        iState = LOCK_CHECK_SPELL;
    }

    // Hides the panel without destroying it. The flags, regions and band are put right before the
    // item screen opens, and the hover is cleared by hand because the button's regions no longer
    // report the pointer leaving.
    void HideForItem()
    {
        apButtons[LOCK_BUTTON_USE_ITEM]->SetHover(false);
        gXStatus.fLockPickMode = 0;
        EnableRegions(false);
        gMGSModes.fLockPickPending = 1;
        MGSPanelRestoreBand(iLockSavedLayout);
        OpenUseItemSelect(Selected());
    }

    void Cast()
    {
        // Asked again because the selection may have changed while the held pins fell. If the
        // member can't cast now, the panel just stays open and idle.
        if (MGSPanelSpellRating(Selected(), LOCK_SPELL) >= 0 && CanCast())
        {
            apButtons[LOCK_BUTTON_SPELL]->SetHover(false);
            // Passing true only hides the panel, so this object is still alive when the call
            // returns.
            CloseLockPanel(true);
            OpenSpellCastingForSpell(LOCK_SPELL, NONE, NONE);
        }
    }

    // One frame; false once the panel is to go.
    bool Update()
    {
        // Moving the pins first lets a state run in the same frame in which the last pin comes to
        // rest.
        pPinPanel->Animate();
        if (iState == LOCK_CLOSE)
            return false;
        if (iState == LOCK_OPENED)
        {
            if (OpenTimer.GetElapsedFraction() >= 1.0f)
            {
                // Unlocking comes before firing. The panel goes in the next frame, when LOCK_CLOSE
                // is seen.
                pTrigger->Unlock();
                pTrigger->Fire(-1);
                iState = LOCK_CLOSE;
            }
            return true;
        }
        if (iState == LOCK_IDLE || pPinPanel->AnyMoving())
            return true;
        switch (iState)
        {
        case LOCK_RESOLVE_PICK:
            ResolvePick();
            break;
        case LOCK_FORCE:
            Force();
            break;
        case LOCK_DROP_FOR_SPELL:
            DropOwnHeld(LOCK_CAST);
            break;
        case LOCK_CAST:
            // Set to idle before the panel is hidden, so that it does not cast again as soon as it
            // comes back.
            iState = LOCK_IDLE;
            Cast();
            break;
        case LOCK_DROP_FOR_ITEM:
            DropOwnHeld(LOCK_USE_ITEM);
            break;
        case LOCK_USE_ITEM:
            iState = LOCK_IDLE;
            HideForItem();
            break;
        case LOCK_CHECK_SPELL:
            // Comes before the test, because Opened sets LOCK_OPENED and must have the last word.
            iState = LOCK_IDLE;
            if (AllOwned())
            {
                MGSPanelSound(SOUND_PICKED);
                MGSTextBoxAddMessage(PANEL_PALETTE, GameTextOrEmpty(TEXT_OPENED), -1, -1, false);
                Opened(false);
            }
            break;
        default:
            break;
        }
        return true;
    }

    void Draw(bool fFull)
    {
        if (fFull)
        {
            pPinPanel->PanelAddDirtyRect(nullptr);
            pButtonPanel->PanelAddDirtyRect(nullptr);
        }
        pPinPanel->PanelDraw();
        pInfoPanel->Draw(fFull);
        pButtonPanel->PanelDraw();
    }

    // Not owned by the panel.
    Trigger* pTrigger;
    INT32 iPinCount;
    std::unique_ptr<LockPinPanel> pPinPanel;
    std::unique_ptr<LockInfoPanel> pInfoPanel;
    std::unique_ptr<Panel> pButtonPanel;
    TextButton* apButtons[4] = {};
    // The slot whose picks stand at the moment, or NONE before the first pick.
    INT32 iPicker = NONE;
    INT32 iClickedPin = 0;
    INT32 iState = LOCK_IDLE;
    INT32 aiPinOwner[LOCK_MAX_PINS] = {};
    UINT8 afPinHeld[LOCK_MAX_PINS] = {};
    UINT32 auiPickAttempts[LOCK_MAX_PINS] = {};
    GameTimer OpenTimer;
};

void Refuse()
{
    MGSPanelQuote(QUOTE_LOCKED);
    MGSPanelSound(SOUND_RATTLE);
}

// The panel goes: the band back to the message box.
void DestroyAndRestore()
{
    gXStatus.fLockPickMode = 0;
    gMGSModes.fLockPickPending = 0;
    gpLockPanel.reset();
    ResumePartyMovement();
    MGSPanelRestoreBand(iLockSavedLayout);
}
} // namespace

// ---- rules -------------------------------------------------------------------------------

INT32 LockPinStayChance(INT32 iSkill, INT32 iDifficulty)
{
    // Each step of difficulty takes off 5: skill 40 at difficulty 2 gives 35. There is no upper
    // limit, and from 100 on a pin always stays.
    return std::max(iSkill + STAY_BONUS - STAY_PER_DIFFICULTY * iDifficulty, 0);
}

INT32 LockForceChance(INT32 iAttribute, INT32 iDifficulty, INT32 iPins)
{
    // Each step of difficulty or extra pin halves the chance. Attribute 90, difficulty 1 and four
    // pins give a shift of 2, so 40 / 4 = 10. The division drops the rest, so attribute 53 would
    // give 0 there.
    const INT32 iShift =
        std::clamp(iDifficulty + iPins - 1, FORCE_SHIFT_MIN, FORCE_SHIFT_MAX) - FORCE_SHIFT_MIN;
    return (iAttribute - FORCE_ATTRIBUTE_BASE) / (1 << iShift);
}

INT32 LockSpellPinChance(INT32 iPower)
{
    return SPELL_CHANCE[std::clamp(iPower, 0, MAX_POWER)];
}

INT32 LockRaisedPosition(INT32 iHeight)
{
    return RAISED[std::clamp(iHeight, 0, PIN_HEIGHTS - 1)];
}

// ---- the panel's entry points ---------------------------------------------------------

bool OpenLockPanel(Trigger* pTrigger)
{
    // The one case that returns false: the trap panel is on screen or waiting. A refusal further
    // down still returns true.
    if (gXStatus.fTrapDisarmMode || gMGSModes.fTrapDisarmPending)
        return false;
    const bool fPending = gMGSModes.fLockPickPending && gpLockPanel != nullptr;
    // A waiting panel may be resumed only with a null trigger, and a new one needs a real trigger.
    // In combat, or with the panel already on screen, the call is refused too.
    if (gXStatus.fLockPickMode || (fPending && pTrigger != nullptr) || gXStatus.fCombatMode ||
        (!fPending && pTrigger == nullptr))
    {
        Refuse();
        return true;
    }
    // The mode flag is handed over to be raised there; the rest of this code only clears it.
    MGSPanelOpenBand(&gXStatus.fLockPickMode, &iLockSavedLayout);
    if (!fPending)
    {
        Refuse();
        gpLockPanel = std::make_unique<LockPanel>(pTrigger);
    }
    else
    {
        // The pins are as they were, but the member's stamina, spells or even the selection may be
        // different by now, so the buttons are worked out again.
        gpLockPanel->EnableRegions(true);
        gpLockPanel->pPinPanel->Redraw();
        gpLockPanel->Refresh();
    }
    gMGSModes.fLockPickPending = 0;
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
    return true;
}

// With fKeepPending the panel is only hidden and can be resumed; otherwise it is destroyed and the
// party may move on. Without a panel just the flags are cleared.
void CloseLockPanel(bool fKeepPending)
{
    if (gpLockPanel == nullptr)
    {
        gXStatus.fLockPickMode = 0;
        gMGSModes.fLockPickPending = 0;
        return;
    }
    gXStatus.fLockPickMode = 0;
    if (fKeepPending)
    {
        gpLockPanel->EnableRegions(false);
        gMGSModes.fLockPickPending = 1;
        MGSPanelRestoreBand(iLockSavedLayout);
        return;
    }
    DestroyAndRestore();
}

void UpdateLockPanel()
{
    if (gpLockPanel == nullptr || !gXStatus.fLockPickMode)
        return;
    // The flag is asked a second time because Update may itself have hidden the panel for a spell
    // or an item.
    if (!gpLockPanel->Update() && gXStatus.fLockPickMode)
        DestroyAndRestore();
}

void DrawLockPanel(bool fFull)
{
    if (gpLockPanel != nullptr && gXStatus.fLockPickMode)
        gpLockPanel->Draw(fFull);
}

// Works on a hidden panel too, so it does not keep the values of the former member.
void LockPanelCharacterChanged()
{
    if (gpLockPanel != nullptr)
        gpLockPanel->Refresh();
}

void LockPanelSetSavedLayout(INT32 iLayout)
{
    iLockSavedLayout = iLayout;
}

void LockPanelEnableRegions()
{
    if (gpLockPanel != nullptr && gXStatus.fLockPickMode)
        gpLockPanel->EnableRegions(true);
}

void LockPanelRedraw()
{
    if (gpLockPanel == nullptr)
        return;
    gpLockPanel->pPinPanel->Redraw();
    gpLockPanel->RefreshInfo();
    gpLockPanel->pButtonPanel->PanelAddDirtyRect(nullptr);
}

// Drops the panel without restoring the band or resuming the party's movement, which
// CloseLockPanel(false) would do.
void DiscardLockPanel()
{
    gpLockPanel.reset();
    gXStatus.fLockPickMode = 0;
    gMGSModes.fLockPickPending = 0;
}

// A trap panel on screen takes the spell first. A lock panel that is only waiting does not count,
// so it must be back on screen before the spell's effect arrives. iValue matters only to the trap.
void LockSpellHook(INT32 iPower, INT32 iValue, bool fReverse)
{
    if (gXStatus.fTrapDisarmMode)
        TrapApplySpell(iPower, iValue, fReverse);
    else if (gXStatus.fLockPickMode && gpLockPanel != nullptr)
        gpLockPanel->ApplySpell(iPower, fReverse);
    else
        MGSTextBoxAddMessage(PANEL_PALETTE, GameTextOrEmpty(TEXT_NO_LOCK), -1, -1, false);
}

// ---- what the panel shows ----------------------------------------------------------------

LockPanelView GetLockPanelView()
{
    LockPanelView view;
    if (gpLockPanel == nullptr)
        return view;
    const LockPanel& panel = *gpLockPanel;
    view.fExists = true;
    view.iState = panel.iState;
    view.iPicker = panel.iPicker;
    view.iPinCount = panel.iPinCount;
    // Covers the spare pins as well, which report as not enabled.
    for (INT32 i = 0; i < LOCK_MAX_PINS; ++i)
    {
        const LockPinButton& pin = *panel.pPinPanel->apPins[i];
        view.aiOwner[i] = panel.aiPinOwner[i];
        view.afHeld[i] = panel.afPinHeld[i] != 0;
        view.afUp[i] = pin.fUp != 0;
        view.afMoving[i] = pin.Moving();
        view.afPinEnabled[i] = pin.fEnabled != 0 && pin.fVisible != 0;
    }
    view.fSpellEnabled = panel.apButtons[LOCK_BUTTON_SPELL]->fEnabled != 0;
    view.fForceEnabled = panel.apButtons[LOCK_BUTTON_FORCE]->fEnabled != 0;
    view.wzPickValue = panel.pInfoPanel->awzValues[0];
    view.wzSpellValue = panel.pInfoPanel->awzValues[1];
    view.wzForceValue = panel.pInfoPanel->awzValues[2];
    return view;
}

// An index out of range, or no panel, gives an empty rectangle.
ControlRect LockPinScreenRect(INT32 iPin)
{
    if (gpLockPanel == nullptr || iPin < 0 || iPin >= LOCK_MAX_PINS)
        return {0, 0, 0, 0};
    return gpLockPanel->pPinPanel->apPins[iPin]->ScreenRect();
}

ControlRect LockButtonScreenRect(INT32 iButton)
{
    if (gpLockPanel == nullptr || iButton < 0 || iButton >= 4)
        return {0, 0, 0, 0};
    return gpLockPanel->apButtons[iButton]->ScreenRect();
}
