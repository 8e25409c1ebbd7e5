/*
 * Runs the panel on which a party member inspects and disarms a trap, springs it, or turns to a
 * spell or an item. Clicks record a state, and for an attempt the outcome is rolled at once;
 * UpdateTrapPanel then carries the state out frame by frame, holding it back while the progress
 * bar runs. The panel object can outlive its time on screen: with fTrapDisarmMode set it is shown,
 * with fTrapDisarmPending set it is hidden but keeps its progress. OpenTrapPanel creates or
 * resumes it, and the other entry points do nothing or return defaults when there is no panel.
 */
#include "mainscreen/MGSTrapPanel.h"

#include <algorithm>
#include <memory>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "level/GameTimer.h"
#include "level/Trigger.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSPanels.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSTrapDevices.h"
#include "mainscreen/MGSTrapTypes.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "platform/VideoSurface.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/ButtonSound.h"
#include "world/PartyMovement.h"

namespace
{
constexpr INT32 NONE = -1;
constexpr INT32 SLOTS = 8;
constexpr INT32 IMAGE_BACKGROUNDS = 433;
constexpr INT32 IMAGE_BUTTONS = 432;
constexpr INT32 IMAGE_CLOSE = 142;
constexpr INT32 INFO_FRAME = 0;
constexpr INT32 BUTTON_PANEL_FRAME = 2;
constexpr INT32 BAND_TOP = 358;
constexpr INT32 BAND_BOTTOM = 450;
constexpr INT32 INFO_X = 23;
// The three panels share one horizontal band. The info panel ends one pixel before this x, at 210.
constexpr INT32 DEVICE_PANEL_X = 211;
constexpr INT32 BUTTON_PANEL_X = 487;
constexpr INT32 BAND_RIGHT = 617;
constexpr INT32 BUTTON_COUNT = 5;
// The rules.
constexpr INT32 KNOCK_SKILL_STEP = 6;
constexpr INT32 CHANCE_BASE_LEVELS = 11;
constexpr INT32 CHANCE_PER_LEVEL = 10;
constexpr INT32 CHANCE_MAX = 99;
constexpr float INSPECT_SECONDS = 6.0f;
// Skill shortens the bar: at skill 50 an inspection lasts 6.0 - 0.5 = 5.5 seconds, and a disarm
// attempt 4.0 - 1.0 = 3.0 seconds.
constexpr float INSPECT_PER_SKILL = 0.01f;
constexpr float DISARM_SECONDS = 4.0f;
constexpr float DISARM_PER_SKILL = 0.02f;
constexpr INT32 SPELL_CHANCE_BASE = 50;
constexpr INT32 SPELL_CHANCE_PER_POWER = 5;
constexpr INT32 SPELL_CHANCE_PER_LEVEL = 6;
constexpr float SPELL_WAIT_SECONDS = 1.5f;
constexpr float SPRUNG_WAIT_SECONDS = 2.0f;
constexpr UINT32 REDETECT_SECONDS = 14400;
constexpr UINT32 SECOND_QUOTE_CHANCE = 20;
// Texts, quotes and sounds.
constexpr UINT32 TEXT_SKILL = 1961;
constexpr UINT32 TEXT_SPELL = 1962;
constexpr UINT32 TEXT_KNOCK = 1968;
constexpr UINT32 TEXT_DISARMING = 1973;
constexpr UINT32 TEXT_INSPECTING = 1974;
constexpr INT32 HELP_SPELL = 1998;
constexpr INT32 HELP_SPRING = 1999;
constexpr INT32 HELP_USE_ITEM = 1996;
constexpr INT32 HELP_INSPECT = 2000;
constexpr UINT32 PANEL_PALETTE = 12;
constexpr INT32 NAME_COLOUR = 2;
constexpr INT32 CAPTION_COLOUR = 1;
constexpr INT32 VALUE_COLOUR = 2;
constexpr INT32 NUMBER_SHADE = -1;
constexpr INT32 KNOCK_SHADE = 3;
constexpr INT32 DASH_SHADE = 0;
constexpr INT32 QUOTE_TRAP = 512;
constexpr INT32 QUOTE_TRAP_SEEN = 25;
constexpr UINT32 LIST_SOUND = 3;
constexpr const char16_t* TEXT_NO_KNOCK = u"You can't cast Knock Knock here!";
constexpr const char* SOUND_DETECT = "Data\\Sound\\Misc\\Trap Detect.wav";
constexpr const char* SOUND_INSPECT = "Data\\Sound\\Misc\\Trap Inspection.wav";
constexpr const char* SOUND_SPRUNG = "Data\\Sound\\Misc\\Trap Sprung.wav";
// Results of an inspection per device.
constexpr INT32 RESULT_ABSENT = 0;
constexpr INT32 RESULT_PRESENT = 1;
constexpr INT32 RESULT_UNKNOWN = 2;

// Attempts store their outcome here before the bar starts, so TRAP_INSPECTED, TRAP_DEVICE_DISARMED
// and TRAP_GOES_OFF can be set while the bar is still moving. GetTrapPanelView hands the value out
// as a plain number.
enum TrapState : INT32
{
    TRAP_IDLE = 0,
    TRAP_INSPECTED = 1,
    TRAP_DEVICE_DISARMED = 2,
    TRAP_DISARMED = 3,
    TRAP_GOES_OFF = 4,
    TRAP_CAST = 5,
    TRAP_USE_ITEM = 6,
    TRAP_SPELL_WORKED = 7,
    TRAP_SPELL_FAILED = 8,
    TRAP_GONE_OFF = 9,
    TRAP_CLOSE = 10,
};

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
// Row order must match the TRAP_BUTTON_ indices: row b builds apButtons[b], which is later looked
// up by those names. A row with NONE as its help gets no help text.
constexpr ButtonLook BUTTONS[BUTTON_COUNT] = {
    {6, 6, IMAGE_BUTTONS, 11, 8, 9, 10, 10, HELP_SPELL},
    {36, 6, IMAGE_BUTTONS, 3, 0, 1, 2, 2, HELP_SPRING},
    {6, 36, IMAGE_BUTTONS, 7, 4, 5, 6, 6, HELP_USE_ITEM},
    {36, 36, IMAGE_BUTTONS, 15, 12, 13, 14, 14, HELP_INSPECT},
    {68, 6, IMAGE_CLOSE, 7, 4, 5, 6, 6, NONE},
};

constexpr INT32 INFO_LABELS = 7;
// Offsets from the panel's top left corner: the name, then three captions, then their three
// values. The constructor and Refresh rely on this order through the indices 0, 1 + i and 4 + i.
constexpr ControlRect INFO_RECTS[INFO_LABELS] = {
    {37, 7, 180, 17},   {37, 21, 180, 31},  {37, 35, 180, 45},  {37, 49, 180, 59},
    {152, 21, 181, 31}, {152, 35, 181, 45}, {152, 49, 181, 59},
};

UINT32 guiDeviceSet = REGSET_NULL;
UINT32 guiListSet = REGSET_NULL;
UINT32 guiButtonSet = REGSET_NULL;
// Layout to bring back when the panel leaves the band. MGSPanelOpenBand receives its address, and
// both Hide and DestroyAndRestore read it.
INT32 iTrapSavedLayout = 0;

INT32 Selected()
{
    return gStatus.iSelectedCharacter;
}

INT32 Font()
{
    return giGameFonts[FONT_KAR_TEXT];
}

// The set ids outlive each panel, so an id kept from an earlier one may be at or past the current
// count. Such an id is dropped to REGSET_NULL before the new panel uses the variable.
UINT32* FreshSet(UINT32* puiSet)
{
    if (*puiSet >= guiRegsetCount)
        *puiSet = REGSET_NULL;
    return puiSet;
}

class TrapInfoPanel final : public Panel
{
  public:
    TrapInfoPanel()
        : Panel(INFO_X, BAND_TOP, DEVICE_PANEL_X - 1, BAND_BOTTOM, IMAGE_BACKGROUNDS, 0, INFO_FRAME)
    {
        PanelEnable(true);
        const UINT32 CAPTIONS[3] = {TEXT_SKILL, TEXT_SPELL, TEXT_KNOCK};
        for (INT32 i = 0; i < INFO_LABELS; ++i)
        {
            const ControlRect& r = INFO_RECTS[i];
            labels[i].LabelInit({x1 + r.x1, y1 + r.y1, x1 + r.x2, y1 + r.y2}, u"", Font(),
                                LABEL_LEFT | LABEL_SINGLE_LINE, LABEL_DEFAULT_SHADE);
            labels[i].iPalette = i == 0 ? NAME_COLOUR : i < 4 ? CAPTION_COLOUR : VALUE_COLOUR;
        }
        for (INT32 i = 0; i < 3; ++i)
            labels[1 + i].LabelSetText(GameTextOrEmpty(CAPTIONS[i]), Font());
    }

    // Must run again whenever the selected member, their skill or the knock power changes, since
    // the labels hold finished text and not live values.
    void Refresh()
    {
        const INT32 iSlot = Selected();
        const PCRecord* pPC = PartyPC(iSlot);
        const std::u16string name =
            pPC != nullptr ? MGSPackedText(pPC->wszName, sizeof(pPC->wszName)) : u"";
        labels[0].LabelSetText(name.c_str(), Font());
        const INT32 iSkill = MGSLockSkillValue(iSlot);
        // The skill is shown with the full knock bonus, as an inspection uses it: skill 40 with
        // power 3 shows 40 + 6 * 3 = 58. Disarming counts only half the power, rounded up. A skill
        // that cannot be used stays negative and gets no bonus.
        const INT32 aiValues[3] = {iSkill < 0 ? NONE : iSkill + KNOCK_SKILL_STEP * iKnockPower,
                                   MGSPanelSpellRating(iSlot, LOCK_SPELL),
                                   MGSPanelSpellRating(iSlot, KNOCK_SPELL)};
        for (INT32 i = 0; i < 3; ++i)
        {
            MGSPanelValueText(aiValues[i], awzValues[i]);
            labels[4 + i].LabelSetText(awzValues[i], Font());
            labels[4 + i].iShade = aiValues[i] < 0 ? DASH_SHADE : NUMBER_SHADE;
        }
        // Overrides the shade set in the loop, so this must come after it; a raised skill stands
        // out while an unusable one keeps its dash shade.
        if (aiValues[0] >= 0 && iKnockPower != 0)
            labels[4].iShade = KNOCK_SHADE;
        PanelAddDirtyRect(nullptr);
        MGSSetDirty(DIRTY_CONTROLS);
    }

    void Draw(bool fFull)
    {
        if (fFull)
            PanelAddDirtyRect(nullptr);
        // Read before PanelDraw, so that the labels go on top of a repainted background even if
        // drawing clears the flag.
        const bool fWhole = fDirty != 0;
        PanelDraw();
        if (fWhole)
            for (TextLabel& label : labels)
                label.LabelDraw(0, true, FRAME_BUFFER);
    }

    TextLabel labels[INFO_LABELS];
    char16_t awzValues[3][16] = {};
    INT32 iKnockPower = 0;
};

// Holds one trap's attempt from opening to the end. The trigger is borrowed and is still used by
// SpringTrap, DisarmTrap and Fire long after the constructor, so it must outlive the panel. The
// type and level are copied at construction, which is why ChooseTrapType has to run first.
class TrapPanel final : public TrapDeviceOwner, public ControlListener
{
  public:
    explicit TrapPanel(Trigger* pTrigger)
        : pTrigger(pTrigger), iTrapType(pTrigger->lock.iTrapType),
          iTrapLevel(pTrigger->lock.iDifficulty)
    {
        // The zero the array starts with means RESULT_ABSENT, so without this fill an uninspected
        // device would count as known to be missing.
        for (auto& row : aiInspection)
            std::fill(std::begin(row), std::end(row), RESULT_UNKNOWN);
        pDevicePanel =
            std::make_unique<TrapDevicePanel>(this, FreshSet(&guiDeviceSet), FreshSet(&guiListSet));
        pInfoPanel = std::make_unique<TrapInfoPanel>();
        pButtonPanel = std::make_unique<Panel>(BUTTON_PANEL_X, BAND_TOP, BAND_RIGHT, BAND_BOTTOM,
                                               IMAGE_BACKGROUNDS, 0, BUTTON_PANEL_FRAME);
        pButtonPanel->PanelCreateRegionSet(FreshSet(&guiButtonSet));
        for (INT32 b = 0; b < BUTTON_COUNT; ++b)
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
        pButtonPanel->PanelEnableRegions(true);
        // Comes last because it touches all three panels and the five buttons.
        Refresh();
    }

    // The destructor body runs before the members are destroyed, so both panels still exist when
    // their regions are switched off.
    ~TrapPanel() override { EnableRegions(false); }

    void EnableRegions(bool fOn)
    {
        pDevicePanel->EnableRegions(fOn);
        pButtonPanel->PanelEnableRegions(fOn);
    }

    // The actor's skill for the chances: -1 when it cannot use it.
    static INT32 Skill(INT32 iSlot) { return MGSLockSkillValue(iSlot); }

    INT32 Chance(INT32 iSlot, bool fDisarm) const
    {
        return TrapWorkChance(Skill(iSlot), iKnockPower, iTrapLevel,
                              static_cast<INT32>(gConfig.uiDifficulty), fDisarm);
    }

    // Brings buttons, devices and labels in line with the selected member. It runs at
    // construction, on a change of member, after a successful attempt and on resuming a hidden
    // panel.
    void Refresh()
    {
        const INT32 iSlot = Selected();
        // A negative skill blocks both inspecting and clicking devices. TrapWorkChance can still
        // return more than zero for such a member, so this block is what keeps them from trying.
        const bool fWork = Skill(iSlot) >= 0;
        apButtons[TRAP_BUTTON_INSPECT]->SetEnabled(fWork);
        pDevicePanel->BlockDevices(!fWork);
        // The member must be able to act, know one of the two spells and be able to cast one of
        // them now. CastFromPanel tests the last condition again before it hides the panel.
        const bool fSpell =
            CharCanAct(iSlot) &&
            (MGSCharKnowsSpell(iSlot, LOCK_SPELL) || MGSCharKnowsSpell(iSlot, KNOCK_SPELL)) &&
            (MGSCharCastsNow(iSlot, LOCK_SPELL) || MGSCharCastsNow(iSlot, KNOCK_SPELL));
        apButtons[TRAP_BUTTON_SPELL]->SetEnabled(fSpell);
        // The selection may lie outside the eight slots, so the range is tested before it is used
        // as an index. Without an inspection by this member, nullptr removes the shown results:
        // findings are kept per member and not shared.
        const bool fInspected = iSlot >= 0 && iSlot < SLOTS && afInspected[iSlot];
        pDevicePanel->ShowResults(fInspected ? aiInspection[iSlot] : nullptr);
        apButtons[TRAP_BUTTON_SPRING]->SetEnabled(true);
        apButtons[TRAP_BUTTON_USE_ITEM]->SetEnabled(true);
        apButtons[TRAP_BUTTON_CLOSE]->SetEnabled(true);
        pInfoPanel->iKnockPower = iKnockPower;
        pInfoPanel->Refresh();
        pButtonPanel->PanelEnableRegions(true);
        pButtonPanel->PanelAddDirtyRect(nullptr);
    }

    // The four action buttons and the button panel's regions off for an
    // attempt; the close button stays drawn.
    void DisableActions()
    {
        for (INT32 b :
             {TRAP_BUTTON_SPELL, TRAP_BUTTON_SPRING, TRAP_BUTTON_USE_ITEM, TRAP_BUTTON_INSPECT})
            apButtons[b]->SetEnabled(false);
        pButtonPanel->PanelEnableRegions(false);
        pButtonPanel->PanelAddDirtyRect(nullptr);
    }

    void Inspect()
    {
        // The actor is stored because training and results come after the bar, when another member
        // may be selected.
        iActor = Selected();
        const float flSeconds =
            INSPECT_SECONDS - INSPECT_PER_SKILL * static_cast<float>(Skill(iActor));
        float flEnd = 1.0f;
        // The roll is made now and the bar merely plays it out. On failure the bar is given an end
        // of 75 percent or more but short of full, and the trap goes off when it stops there.
        if (static_cast<INT32>(Random(100)) < Chance(iActor, false))
            iState = TRAP_INSPECTED;
        else
        {
            iState = TRAP_GOES_OFF;
            flEnd = static_cast<float>(Random(24) + 75) / 100.0f;
        }
        DisableActions();
        pDevicePanel->StartBar(GameTextOrEmpty(TEXT_INSPECTING), flEnd, flSeconds);
        pDevicePanel->BlockDevices(true);
        iActionSound = PlayStreamedSoundFile(SOUND_INSPECT);
    }

    // Starts a disarm attempt on one device. Whether the device belongs to the trap is decided by
    // the real type, not by the name picked in the list.
    void OnDeviceClicked(INT32 iDevice) override
    {
        iActor = Selected();
        const float flSeconds =
            DISARM_SECONDS - DISARM_PER_SKILL * static_cast<float>(Skill(iActor));
        float flEnd = 1.0f;
        const INT32 C = Chance(iActor, true);
        // A device the trap does not have sets it off without a roll, whatever the skill.
        if (!TrapHasDevice(iTrapType, iDevice))
        {
            iState = TRAP_GOES_OFF;
            flEnd = static_cast<float>(Random(24) + 50) / 100.0f;
        }
        else if (static_cast<INT32>(Random(100)) < C * C / 100)
        {
            // Set at the click, before the bar ends. AllDevicesDisarmed reads it once the bar is
            // through.
            afDeviceDisarmed[iDevice] = 1;
            iState = TRAP_DEVICE_DISARMED;
        }
        else
        {
            iState = TRAP_GOES_OFF;
            flEnd = static_cast<float>(Random(49) + 50) / 100.0f;
        }
        DisableActions();
        pDevicePanel->StartBar(GameTextOrEmpty(TEXT_DISARMING), flEnd, flSeconds);
        pDevicePanel->BlockDevices(true);
        iActionSound = PlaySoundFile(TrapDeviceSound(iDevice));
    }

    void OnControl(ControlBase* pControl) override
    {
        INT32 b = 0;
        while (b < BUTTON_COUNT && apButtons[b] != pControl)
            ++b;
        // Ignores a control that is not one of the five buttons, or a button that is disabled.
        if (b == BUTTON_COUNT || !apButtons[b]->fEnabled)
            return;
        // Apart from an inspection, a click just records the state and the next Update acts on it.
        // Closing from here would destroy this object while its own callback is still running.
        switch (b)
        {
        case TRAP_BUTTON_CLOSE:
            iState = TRAP_CLOSE;
            break;
        case TRAP_BUTTON_SPRING:
            iState = TRAP_GOES_OFF;
            break;
        case TRAP_BUTTON_SPELL:
            iState = TRAP_CAST;
            break;
        case TRAP_BUTTON_USE_ITEM:
            iState = TRAP_USE_ITEM;
            break;
        default:
            Inspect();
            break;
        }
    }

    // Devices the trap lacks do not count, so a trap with two devices is finished after two
    // successes.
    bool AllDevicesDisarmed() const
    {
        for (INT32 d = 0; d < TRAP_DEVICE_COUNT; ++d)
            if (TrapHasDevice(iTrapType, d) && !afDeviceDisarmed[d])
                return false;
        return true;
    }

    // Reached after a successful inspection or disarmed device, and credits the member who began
    // the attempt. A failed attempt trains nothing.
    void Train()
    {
        if (PCRecord* pPC = PartyPC(iActor))
            TrainCharSkill(pPC, LOCK_SKILL, 1, false);
    }

    void Inspected()
    {
        iState = TRAP_IDLE;
        iActionSound = 0;
        // Training comes before Refresh and before the chance below, so a skill point gained here
        // already shows and counts.
        Train();
        Refresh();
        if (iActor < 0 || iActor >= SLOTS)
            return;
        // The chance is rolled again for each device, so a successful inspection can still leave
        // some unknown. At a chance of 70, about three in ten stay RESULT_UNKNOWN. Inspecting
        // again overwrites the earlier findings, including those already known.
        const INT32 C = Chance(iActor, false);
        for (INT32 d = 0; d < TRAP_DEVICE_COUNT; ++d)
        {
            const bool fLearnt = static_cast<INT32>(Random(100)) < C;
            aiInspection[iActor][d] = !fLearnt                      ? RESULT_UNKNOWN
                                      : TrapHasDevice(iTrapType, d) ? RESULT_PRESENT
                                                                    : RESULT_ABSENT;
        }
        afInspected[iActor] = 1;
        pDevicePanel->ShowResults(aiInspection[iActor]);
    }

    // The panel hides for the spell-casting or use-item panel.
    void Hide()
    {
        // The object stays alive, so disarmed devices, inspection results and knock power are
        // still there when OpenTrapPanel(nullptr) shows it again. Party movement is not resumed
        // here, unlike in DestroyAndRestore.
        gXStatus.fTrapDisarmMode = 0;
        EnableRegions(false);
        gMGSModes.fTrapDisarmPending = 1;
        MGSPanelRestoreBand(iTrapSavedLayout);
    }

    void CastFromPanel()
    {
        const INT32 iSlot = Selected();
        const bool fLock = MGSCharCastsNow(iSlot, LOCK_SPELL);
        const bool fKnock = MGSCharCastsNow(iSlot, KNOCK_SPELL);
        if (!fLock && !fKnock)
            return;
        apButtons[TRAP_BUTTON_SPELL]->SetHover(false);
        // The band is given back before the spell panel opens, so the restored layout cannot
        // overwrite the new one. If both spells can be cast, KNOCK_SPELL is chosen.
        Hide();
        OpenSpellCastingForSpell(fKnock ? KNOCK_SPELL : LOCK_SPELL, NONE, NONE);
    }

    // First half of a sprung trap: it stops the attempt's sound, locks the input and springs the
    // trap. The trigger itself fires later, from Update, once the wait is over.
    void GoesOff()
    {
        if (iActionSound > 0)
            StopSound(iActionSound);
        iActionSound = 0;
        PlaySoundFile(SOUND_SPRUNG);
        EnableRegions(false);
        SpringTrap(pTrigger);
        iState = TRAP_GONE_OFF;
        Timer.SetDuration(SPRUNG_WAIT_SECONDS);
        Timer.Restart();
    }

    // One frame; false once the panel is to go.
    bool Update()
    {
        if (iState == TRAP_GONE_OFF)
        {
            // Both the two seconds and any playing quote must be over before the trigger fires.
            // The panel then goes on the next frame through TRAP_CLOSE.
            if (Timer.GetElapsedFraction() >= 1.0f && !GetConversationServices().IsQuotePlaying())
            {
                pTrigger->Fire(-1);
                iState = TRAP_CLOSE;
            }
            return true;
        }
        // Tested before the bar, so closing does not wait for a running attempt.
        if (iState == TRAP_CLOSE)
            return false;
        // While the bar runs, the stored outcome waits. The glow also advances here, which is why
        // Step is called in the idle state too.
        if (pDevicePanel->Step())
            return true;
        switch (iState)
        {
        case TRAP_INSPECTED:
            Inspected();
            break;
        case TRAP_DEVICE_DISARMED:
            iState = TRAP_IDLE;
            iActionSound = 0;
            Train();
            Refresh();
            // Must follow the return to TRAP_IDLE. The trap is then disarmed on the next Update,
            // not in this one.
            if (AllDevicesDisarmed())
                iState = TRAP_DISARMED;
            break;
        case TRAP_DISARMED:
            EnableRegions(false);
            DisarmTrap(pTrigger);
            return false;
        case TRAP_GOES_OFF:
            GoesOff();
            break;
        case TRAP_CAST:
            // Reset before hiding; otherwise the resumed panel would find TRAP_CAST still set and
            // open the spell panel again. TRAP_USE_ITEM below does the same.
            iState = TRAP_IDLE;
            CastFromPanel();
            break;
        case TRAP_USE_ITEM:
            iState = TRAP_IDLE;
            apButtons[TRAP_BUTTON_USE_ITEM]->SetHover(false);
            Hide();
            OpenUseItemSelect(Selected());
            break;
        case TRAP_SPELL_WORKED:
        case TRAP_SPELL_FAILED:
            // A spell's result waits 1.5 seconds, then joins the ordinary paths: success disarms
            // the whole trap at once, failure sets it off.
            if (Timer.GetElapsedFraction() >= 1.0f)
                iState = iState == TRAP_SPELL_WORKED ? TRAP_DISARMED : TRAP_GOES_OFF;
            break;
        default:
            break;
        }
        return true;
    }

    void ApplySpell(INT32 iPower, bool fReverse)
    {
        // Power 4 against level 5 gives 20 + 50 - 30 = 40 percent. The value is not clamped: 100
        // or more is sure to work and zero or less sure to fail. A reversed spell has chance 0 and
        // so sets the trap off.
        const INT32 iChance = fReverse ? 0
                                       : SPELL_CHANCE_PER_POWER * iPower + SPELL_CHANCE_BASE -
                                             SPELL_CHANCE_PER_LEVEL * iTrapLevel;
        iState = static_cast<INT32>(Random(100)) < iChance ? TRAP_SPELL_WORKED : TRAP_SPELL_FAILED;
        EnableRegions(false);
        Timer.SetDuration(SPELL_WAIT_SECONDS);
        Timer.Restart();
    }

    void Knock(INT32 iPower)
    {
        // A new cast replaces the old power and does not add to it. The power lasts as long as
        // this panel object, through hiding and resuming, and serves whichever member is selected.
        iKnockPower = iPower;
        pInfoPanel->iKnockPower = iPower;
        pInfoPanel->Refresh();
        pDevicePanel->StartGlow();
    }

    void Draw(bool fFull)
    {
        if (fFull)
            pButtonPanel->PanelAddDirtyRect(nullptr);
        pDevicePanel->Draw(fFull);
        pInfoPanel->Draw(fFull);
        pButtonPanel->PanelDraw();
    }

    Trigger* pTrigger;
    std::unique_ptr<TrapDevicePanel> pDevicePanel;
    std::unique_ptr<TrapInfoPanel> pInfoPanel;
    std::unique_ptr<Panel> pButtonPanel;
    TextButton* apButtons[BUTTON_COUNT] = {};
    INT32 iState = TRAP_IDLE;
    INT32 iActor = NONE;
    INT32 iTrapType;
    INT32 iTrapLevel;
    UINT8 afDeviceDisarmed[TRAP_DEVICE_COUNT] = {};
    UINT8 afInspected[SLOTS] = {};
    INT32 aiInspection[SLOTS][TRAP_DEVICE_COUNT] = {};
    INT32 iKnockPower = 0;
    // Zero means no attempt sound is being tracked.
    SoundId iActionSound = 0;
    // Shared by the wait after a spell and the wait after springing. They cannot overlap, since a
    // failed spell passes through GoesOff, which restarts the timer.
    GameTimer Timer;
};

// Non-null does not mean visible, as a hidden panel stays here. Code that acts on the screen or on
// input must also test fTrapDisarmMode.
std::unique_ptr<TrapPanel> gpTrapPanel;

void Refuse()
{
    MGSPanelQuote(QUOTE_TRAP);
    MGSPanelSound(SOUND_DETECT);
}

// Final closing, in contrast to Hide: progress is lost and the party may move again.
void DestroyAndRestore()
{
    gXStatus.fTrapDisarmMode = 0;
    gMGSModes.fTrapDisarmPending = 0;
    gpTrapPanel.reset();
    ResumePartyMovement();
    MGSPanelRestoreBand(iTrapSavedLayout);
}

// The party notices a trap it has not seen for four game hours.
void Detect(Trigger* pTrigger)
{
    const INT32 iLast = pTrigger->lock.iLastDetected;
    const UINT32 uiNow = gStatus.uiGameSeconds;
    // A negative time means never detected. The comparison is strict: detected at second 1000, the
    // trap stays without a quote at 15400 and gets one from 15401. About one quote in five is
    // QUOTE_TRAP_SEEN.
    if (iLast < 0 || uiNow - static_cast<UINT32>(iLast) > REDETECT_SECONDS)
        MGSPanelQuote(Random(100) < SECOND_QUOTE_CHANCE ? QUOTE_TRAP_SEEN : QUOTE_TRAP);
    // Stored on each new opening, quote or not, so repeated visits keep pushing the next quote
    // back. The sound plays regardless.
    pTrigger->lock.iLastDetected = static_cast<INT32>(uiNow);
    MGSPanelSound(SOUND_DETECT);
}
} // namespace

// ---- rules -------------------------------------------------------------------------------

INT32 TrapWorkChance(INT32 iSkill, INT32 iKnockPower, INT32 iTrapLevel, INT32 iDifficulty,
                     bool fDisarm)
{
    // A negative skill counts as a flat -1 and gains nothing from the knock power.
    INT32 E = -1;
    if (iSkill >= 0)
        E = iSkill + KNOCK_SKILL_STEP * (fDisarm ? (iKnockPower + 1) / 2 : iKnockPower);
    // Take skill 40, knock power 3, a TrapDifficulty of 30 and difficulty 5. Disarming adds 6 * 2,
    // giving (52 - 30) * 3 / 2 + 10 * 6 = 93. Inspecting adds 6 * 3, giving 42 + 60 = 102, cut to
    // 99. The cap leaves a risk of failure at any skill.
    const INT32 C = (E - TrapDifficulty(std::max(iTrapLevel, 0))) * 3 / 2 +
                    CHANCE_PER_LEVEL * (CHANCE_BASE_LEVELS - iDifficulty);
    return std::clamp(C, 0, CHANCE_MAX);
}

// ---- the panel's entry points ---------------------------------------------------------

bool OpenTrapPanel(Trigger* pTrigger)
{
    if (gXStatus.fLockPickMode || gMGSModes.fLockPickPending)
        return false;
    // The pending flag counts only if a panel really exists, so a leftover flag does not lead to
    // resuming nothing.
    const bool fPending = gMGSModes.fTrapDisarmPending && gpTrapPanel != nullptr;
    // Refused when the panel is already shown, when a new trigger arrives while another attempt is
    // hidden, or when there is nothing to resume.
    if (gXStatus.fTrapDisarmMode || (fPending && pTrigger != nullptr) ||
        (!fPending && pTrigger == nullptr))
    {
        // Silent while a sprung trap waits to fire: Update holds the trigger back while a quote
        // plays, so a refusal quote could delay it.
        if (gpTrapPanel == nullptr || gpTrapPanel->iState != TRAP_GONE_OFF)
            Refuse();
        return true;
    }
    if (gXStatus.fCombatMode)
    {
        Refuse();
        return true;
    }
    MGSPanelOpenBand(&gXStatus.fTrapDisarmMode, &iTrapSavedLayout);
    if (!fPending)
    {
        // The type has to be settled first, because the constructor copies it from the trigger.
        ChooseTrapType(pTrigger);
        gpTrapPanel = std::make_unique<TrapPanel>(pTrigger);
        Detect(pTrigger);
    }
    else
    {
        // Hide switched the regions off. The refresh is needed as well, since the selected member
        // or what they can cast may have changed in the meantime.
        gpTrapPanel->EnableRegions(true);
        gpTrapPanel->pDevicePanel->PanelAddDirtyRect(nullptr);
        gpTrapPanel->Refresh();
    }
    gMGSModes.fTrapDisarmPending = 0;
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
    return true;
}

void CloseTrapPanel(bool fKeepPending)
{
    if (gpTrapPanel == nullptr)
    {
        gXStatus.fTrapDisarmMode = 0;
        gMGSModes.fTrapDisarmPending = 0;
        return;
    }
    // Keeping it pending hides the panel with its progress; otherwise the attempt is dropped
    // without disarming or firing the trap.
    if (fKeepPending)
    {
        gpTrapPanel->Hide();
        return;
    }
    DestroyAndRestore();
}

void UpdateTrapPanel()
{
    if (gpTrapPanel == nullptr || !gXStatus.fTrapDisarmMode)
        return;
    // Update returns false when the panel was closed or the trap disarmed. The mode is tested
    // again because Update calls into trigger code.
    if (!gpTrapPanel->Update() && gXStatus.fTrapDisarmMode)
        DestroyAndRestore();
}

void DrawTrapPanel(bool fFull)
{
    if (gpTrapPanel != nullptr && gXStatus.fTrapDisarmMode)
        gpTrapPanel->Draw(fFull);
}

void TrapPanelCharacterChanged()
{
    if (gpTrapPanel != nullptr)
        gpTrapPanel->Refresh();
}

// Replaces the layout that the next Hide or DestroyAndRestore will bring back.
void TrapPanelSetSavedLayout(INT32 iLayout)
{
    iTrapSavedLayout = iLayout;
}

void TrapPanelEnableRegions()
{
    if (gpTrapPanel != nullptr && gXStatus.fTrapDisarmMode)
        gpTrapPanel->EnableRegions(true);
}

void TrapPanelRedraw()
{
    if (gpTrapPanel == nullptr)
        return;
    gpTrapPanel->pDevicePanel->PanelAddDirtyRect(nullptr);
    gpTrapPanel->pInfoPanel->Refresh();
    gpTrapPanel->pButtonPanel->PanelAddDirtyRect(nullptr);
}

// Drops the panel without resuming party movement or restoring the band, so the caller must deal
// with both if they matter.
void DiscardTrapPanel()
{
    gpTrapPanel.reset();
    gXStatus.fTrapDisarmMode = 0;
    gMGSModes.fTrapDisarmPending = 0;
}

bool TrapPanelKey(const InputEvent& event)
{
    if (gpTrapPanel == nullptr || !gXStatus.fTrapDisarmMode)
        return false;
    TrapTypeList& list = *gpTrapPanel->pDevicePanel->pTypeList;
    // Remembered so that a key that leaves the selection where it was is still consumed, but makes
    // no sound.
    const INT32 iBefore = list.iSelected;
    if (!list.OnKey(event.uiParameter))
        return false;
    if (list.iSelected != iBefore)
    {
        ClearOneShotButtonSound();
        PlayButtonSound(LIST_SOUND);
    }
    return true;
}

// A hidden panel ignores the spell, so after casting from the panel it must be resumed before the
// effect arrives.
void TrapApplySpell(INT32 iPower, INT32, bool fReverse)
{
    if (gpTrapPanel != nullptr && gXStatus.fTrapDisarmMode)
        gpTrapPanel->ApplySpell(iPower, fReverse);
}

void KnockKnockHook(INT32 iPower, INT32, bool)
{
    // Needs the panel on screen, not just pending; otherwise the player gets the message and the
    // power is not stored.
    if (gpTrapPanel != nullptr && gXStatus.fTrapDisarmMode)
        gpTrapPanel->Knock(iPower);
    else
        MGSTextBoxAddMessage(PANEL_PALETTE, TEXT_NO_KNOCK, -1, -1, false);
}

// ---- what the panel shows ----------------------------------------------------------------

TrapPanelView GetTrapPanelView()
{
    TrapPanelView view;
    if (gpTrapPanel == nullptr)
        return view;
    const TrapPanel& panel = *gpTrapPanel;
    const TrapDevicePanel& devices = *panel.pDevicePanel;
    view.fExists = true;
    view.iState = panel.iState;
    view.iTrapType = panel.iTrapType;
    view.iTrapLevel = panel.iTrapLevel;
    view.iSelectedType = devices.iSelectedType;
    view.iListTop = devices.pTypeList->iTop;
    view.iKnockPower = panel.iKnockPower;
    view.fBarActive = devices.fBarActive != 0;
    view.flBarEnd = devices.flBarEnd;
    for (INT32 d = 0; d < TRAP_DEVICE_COUNT; ++d)
    {
        const TrapDeviceButton& button = *devices.apDeviceButtons[d];
        view.afDeviceDisarmed[d] = panel.afDeviceDisarmed[d] != 0;
        view.afDeviceEnabled[d] = button.fEnabled != 0;
        view.afDeviceBlocked[d] = button.fBlocked != 0;
        view.afDeviceLatched[d] = button.Latched();
        view.aiOverlay[d] = button.iOverlay;
    }
    view.fInspectEnabled = panel.apButtons[TRAP_BUTTON_INSPECT]->fEnabled != 0;
    view.fSpellEnabled = panel.apButtons[TRAP_BUTTON_SPELL]->fEnabled != 0;
    return view;
}

ControlRect TrapButtonScreenRect(INT32 iButton)
{
    // An empty rectangle stands for no panel or an index out of range, so callers need not check
    // first.
    if (gpTrapPanel == nullptr || iButton < 0 || iButton >= BUTTON_COUNT)
        return {0, 0, 0, 0};
    return gpTrapPanel->apButtons[iButton]->ScreenRect();
}

ControlRect TrapDeviceScreenRect(INT32 iDevice)
{
    if (gpTrapPanel == nullptr || iDevice < 0 || iDevice >= TRAP_DEVICE_COUNT)
        return {0, 0, 0, 0};
    return gpTrapPanel->pDevicePanel->apDeviceButtons[iDevice]->ScreenRect();
}

ControlRect TrapListScreenRect()
{
    if (gpTrapPanel == nullptr)
        return {0, 0, 0, 0};
    return gpTrapPanel->pDevicePanel->pTypeList->ScreenRect();
}
