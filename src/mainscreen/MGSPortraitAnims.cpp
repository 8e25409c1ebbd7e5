/*
 * Plays the damage splat and the spell burst over the party's portraits. MGSPortraitDamage and
 * MGSPortraitSpell start an animation in the slot's entry of s_portraitAnims,
 * MGSTickPortraitAnimations advances it and flags the portrait for redrawing, and the two draw
 * functions only read the entry. Both animations of a slot share one timer, so they step together.
 * A frame of -1 means that nothing is drawn yet; the next due tick raises it to 0.
 */
#include "mainscreen/MGSPortraitAnims.h"

#include <cstring>
#include <string>

#include "combat/Combat.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSCombatPanel.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSPanels.h"
#include "mainscreen/MGSPortraits.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "ui/Controls.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 kPAFirstBurstImage = 171; // realm 0 beneficial; +1 harmful, +2 the next realm
constexpr INT32 kPADefaultBurstImage = 170;
constexpr INT32 kPABurstRealms = 6;
constexpr INT32 kPANumberFrames = 6;
constexpr INT32 kPANumberShade = 4;
constexpr INT32 kPALeftSplatX = 22;
constexpr INT32 kPARightSplatX = 533;
constexpr INT32 kPALeftSpellX = 23;
constexpr INT32 kPARightSpellX = 535;
constexpr INT32 kPALeftBoxRight = 104;
constexpr INT32 kPARightBoxRight = 615;
constexpr INT32 kPAPortraitTop = 18;
constexpr INT32 kPAPortraitRow = 85;
constexpr INT32 kPANumberBoxTop = 4;
constexpr INT32 kPANumberBoxBottom = 76;
constexpr const char* kPAGeneralSound = "Data\\Spells\\Sounds\\GeneralMagic.wav";

PortraitAnimation s_portraitAnims[MGS_SLOTS] = {};

bool PAValidSlot(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < MGS_SLOTS;
}

// Two slots share a row: slots 2 and 3 both give 18 + 85 = 103.
INT32 PARowY(INT32 iSlot)
{
    return kPAPortraitTop + kPAPortraitRow * (iSlot / 2);
}

bool PAPanelOpenOn(INT32 iSlot)
{
    return gpMGSV->fActionPanelShown && gpMGSV->iActionPanelSlot == iSlot;
}

// Does nothing while the action panel is open on the slot. It reads gpMGSV unchecked, so the
// screen's state must exist.
void PAFlagPortrait(INT32 iSlot)
{
    if (!PAPanelOpenOn(iSlot))
        MGSSetDirty(DirtySlotBit(iSlot));
}

// In the wide layouts a tucked-in portrait comes out for the animation,
// which then starts one tick later.
bool PASlideOutForDisplay(INT32 iSlot)
{
    MGSVars& v = *gpMGSV;
    if (v.uiLayout == LAYOUT_PORTRAITS || v.fPortraitSlidOut[iSlot])
        return false;
    MGSSlidePortraitOut(iSlot);
    // Records that the animation brought the portrait out; callers can ask for this through
    // MGSSlidForDisplay.
    s_portraitAnims[iSlot].fSlidForDisplay = 1;
    return true;
}

// Counts from the image's first frame to the end of its object: an object of 20 frames with the
// image starting at 8 gives 12. A result of 0 makes a burst end on its first due tick.
INT32 PAFrameCount(INT32 iImage)
{
    if (!LoadVideoObject(iImage, 0))
        return 0;
    UINT16 usFirst = 0;
    const VideoObject* pObject = GetVideoObjectPtr(iImage, 0, &usFirst);
    if (pObject == nullptr || pObject->usNumberOfFrames <= usFirst)
        return 0;
    return pObject->usNumberOfFrames - usFirst;
}

void PAPlaySpellSound(INT32 iSpell)
{
    const SpellTableRecord* pSpell = iSpell > 0 ? SpellTableEntry(iSpell) : nullptr;
    if (pSpell == nullptr || pSpell->acSoundName[0] == 0)
    {
        MGSPanelSound(kPAGeneralSound);
        return;
    }
    // The length is bounded by the field's size, as a name that fills it may have no terminator.
    const std::string name(pSpell->acSoundName,
                           strnlen(pSpell->acSoundName, sizeof(pSpell->acSoundName)));
    const std::string path = "Data\\Spells\\Sounds\\" + name + ".wav";
    MGSPanelSound(path.c_str());
}
} // namespace

// Returns a reference to the live entry, so its values change with later ticks. A bad slot gets a
// shared empty entry instead.
const PortraitAnimation& MGSPortraitAnimationState(INT32 iSlot)
{
    static const PortraitAnimation none{};
    return PAValidSlot(iSlot) ? s_portraitAnims[iSlot] : none;
}

// Each realm takes two images, beneficial then harmful: realm 2 harmful gives 171 + 4 + 1 = 176.
INT32 MGSSpellBurstImage(INT32 iRealm, bool fBeneficial)
{
    if (iRealm < 0 || iRealm >= kPABurstRealms)
        return kPADefaultBurstImage;
    return kPAFirstBurstImage + 2 * iRealm + (fBeneficial ? 0 : 1);
}

// A hit during a running splat adds to its total and starts the frames again, so hits of 5 and 3
// show 8. Such a hit can turn a wound into a death but never the reverse. Damage is not shown
// while the party rests.
void MGSPortraitDamage(INT32 iSlot, INT32 iDamage)
{
    if (gpMGSV == nullptr || !PAValidSlot(iSlot) || gXStatus.fResting)
        return;
    const PCRecord* pPC = MGSSlotOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    if (pPC == nullptr)
        return;
    PortraitAnimation& a = s_portraitAnims[iSlot];
    const bool fNew = a.fDamageShown == 0;
    if (!fNew)
    {
        a.iDamageTotal += iDamage;
        a.iDamageFrame = 0;
        if (pPC->uiHP == 0 && !a.fDamageKills)
        {
            a.fDamageKills = 1;
            a.iDamageLastFrame = SPLAT_DEATH_FRAMES;
        }
    }
    else
    {
        a.iDamageTotal = iDamage;
        a.fDamageShown = 1;
        a.ubSplatImage = static_cast<UINT8>(IMAGE_WOUND_SPLAT + (Random(2) == 0 ? 0 : 1));
        a.fDamageKills = pPC->uiHP == 0 ? 1 : 0;
        a.iDamageLastFrame = a.fDamageKills ? SPLAT_DEATH_FRAMES : SPLAT_WOUND_FRAMES;
        a.iDamageFrame = 0;
        if (PASlideOutForDisplay(iSlot))
            a.iDamageFrame = -1;
    }
    PAFlagPortrait(iSlot);
    // A new splat joins a running burst at its next step. The timer is left alone, since setting
    // it again would hold up the burst.
    if (a.fSpellShown && fNew)
    {
        a.iDamageFrame = -1;
        return;
    }
    a.uiNextAnimTime = ClockAfter(PORTRAIT_ANIM_STEP_MS);
}

// A second spell replaces a burst that is still running, whereas damage is added up.
void MGSPortraitSpell(INT32 iSlot, INT32 iRealm, bool fBeneficial, INT32 iSpell)
{
    if (!MGSIsCurrent() || !PAValidSlot(iSlot) || !MGSSlotOccupied(iSlot))
        return;
    PortraitAnimation& a = s_portraitAnims[iSlot];
    a.fSpellShown = 1;
    a.iSpellFrame = 0;
    a.iSpellImage = MGSSpellBurstImage(iRealm, fBeneficial);
    a.iSpellFrameCount = PAFrameCount(a.iSpellImage);
    PAPlaySpellSound(iSpell);
    if (PASlideOutForDisplay(iSlot))
        a.iSpellFrame = -1;
    PAFlagPortrait(iSlot);
    // As with damage, the burst waits for the splat's next step and leaves the shared timer as it
    // is.
    if (a.fDamageShown)
    {
        a.iSpellFrame = -1;
        return;
    }
    a.uiNextAnimTime = ClockAfter(PORTRAIT_ANIM_STEP_MS);
}

void MGSTickPortraitAnimations()
{
    if (gpMGSV == nullptr)
        return;
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        PortraitAnimation& a = s_portraitAnims[s];
        if (!MGSSlotOccupied(s) || ClockRemaining(a.uiNextAnimTime) != 0)
            continue;
        bool fAdvanced = false;
        if (a.fDamageShown)
        {
            fAdvanced = true;
            // Frames run from 0 to iDamageLastFrame - 1. The increment comes first, which is how a
            // waiting splat goes from -1 to 0.
            if (++a.iDamageFrame >= a.iDamageLastFrame)
            {
                a.fDamageShown = 0;
                a.fDamageKills = 0;
                a.iDamageFrame = -1;
            }
            else if (a.fDamageKills && a.iDamageFrame == SPLAT_SKULL_FRAME)
            {
                // From this frame on MGSPortraitFaceStillShown is false, though the splat plays
                // on.
                a.fShowSkull = 1;
            }
        }
        if (a.fSpellShown)
        {
            fAdvanced = true;
            if (++a.iSpellFrame >= a.iSpellFrameCount)
            {
                a.fSpellShown = 0;
                a.iSpellFrame = -1;
            }
        }
        // Set even when nothing is running; only a slot that advanced is flagged for redrawing.
        a.uiNextAnimTime = ClockAfter(PORTRAIT_ANIM_STEP_MS);
        if (fAdvanced)
            PAFlagPortrait(s);
    }
}

void MGSDrawPortraitDamage(INT32 iSlot)
{
    if (!PAValidSlot(iSlot))
        return;
    const PortraitAnimation& a = s_portraitAnims[iSlot];
    if (!a.fDamageShown || a.iDamageFrame < 0)
        return;
    const bool fRight = (iSlot & 1) != 0;
    const INT32 x = fRight ? kPARightSplatX : kPALeftSplatX;
    const INT32 y = PARowY(iSlot);
    const INT32 iImage = a.fDamageKills ? IMAGE_DEATH_SPLAT : a.ubSplatImage;
    BltVideoObjectEx(FRAME_BUFFER, iImage, 0, a.iDamageFrame, x, y, BLT_TRANSPARENT, 0);
    // The number shows during the first frames only. A further hit sets the frame back to 0 and so
    // brings it up again with the new total.
    if (a.iDamageFrame < kPANumberFrames)
    {
        TextLabel label;
        const std::u16string number = FormatToWideString(u"%d", a.iDamageTotal);
        label.LabelInit(ControlRect{x, y + kPANumberBoxTop,
                                    fRight ? kPARightBoxRight : kPALeftBoxRight,
                                    y + kPANumberBoxBottom},
                        number.c_str(), giGameFonts[FONT_KAR_TEXT_BOLD], 0, kPANumberShade);
        label.LabelDraw(0, true, FRAME_BUFFER);
    }
    if (gXStatus.fCombatMode)
        MGSFlagActionIcon(iSlot);
}

void MGSDrawPortraitSpell(INT32 iSlot)
{
    if (!PAValidSlot(iSlot) || gpMGSV == nullptr)
        return;
    const PortraitAnimation& a = s_portraitAnims[iSlot];
    if (!a.fSpellShown || a.iSpellFrame < 0)
        return;
    // In the wide layouts a portrait that is tucked in gets no burst drawn.
    if (gpMGSV->uiLayout != LAYOUT_PORTRAITS && !gpMGSV->fPortraitSlidOut[iSlot])
        return;
    const INT32 x = (iSlot & 1) != 0 ? kPARightSpellX : kPALeftSpellX;
    BltVideoObjectEx(FRAME_BUFFER, a.iSpellImage, 0, a.iSpellFrame, x, PARowY(iSlot),
                     BLT_TRANSPARENT, 0);
}

// Clears the animations but keeps fSlidForDisplay, because the portrait itself is not moved here
// and the record of why it is out must survive. The timer is set to the present, so the slot is
// due at once.
void MGSResetPortraitAnimations()
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        PortraitAnimation& a = s_portraitAnims[s];
        const UINT8 fSlid = a.fSlidForDisplay;
        a = {};
        a.fSlidForDisplay = fSlid;
        a.iDamageFrame = a.iSpellFrame = a.iSpellImage = -1;
        a.uiNextAnimTime = GetClock();
    }
}

bool MGSPortraitAnimating(INT32 iSlot)
{
    return PAValidSlot(iSlot) &&
           (s_portraitAnims[iSlot].fDamageShown || s_portraitAnims[iSlot].fSpellShown);
}

bool MGSPortraitFaceStillShown(INT32 iSlot)
{
    return PAValidSlot(iSlot) && s_portraitAnims[iSlot].fDamageShown &&
           !s_portraitAnims[iSlot].fShowSkull;
}

bool MGSSlidForDisplay(INT32 iSlot)
{
    return PAValidSlot(iSlot) && s_portraitAnims[iSlot].fSlidForDisplay != 0;
}

void MGSSetSlidForDisplay(INT32 iSlot, bool fSlid)
{
    if (PAValidSlot(iSlot))
        s_portraitAnims[iSlot].fSlidForDisplay = fSlid ? 1 : 0;
}

// Gives false outside combat, when gpCombat is null, and for a bad slot.
bool MGSSlotActedThisRound(INT32 iSlot)
{
    return gpCombat != nullptr && PAValidSlot(iSlot) && gpCombat->Char[iSlot].fActed != 0;
}
