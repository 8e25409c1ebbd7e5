#pragma once
// The blood splat with the damage number over a wounded member's portrait
// (a death splat that turns the face into the skull when the wound kills),
// and the coloured burst of a spell's realm over a member it lands on. Both
// run on a 100 ms frame clock per slot.

#include "platform/Types.h"

inline constexpr INT32 SPLAT_WOUND_FRAMES = 8;
inline constexpr INT32 SPLAT_DEATH_FRAMES = 30;
inline constexpr INT32 SPLAT_SKULL_FRAME = 13;
inline constexpr INT32 IMAGE_DEATH_SPLAT = 146;
inline constexpr INT32 IMAGE_WOUND_SPLAT = 144; // and 145
inline constexpr UINT32 PORTRAIT_ANIM_STEP_MS = 100;

// The animation state of one slot.
struct PortraitAnimation
{
    UINT8 fDamageShown;
    UINT8 fDamageKills;
    UINT8 fShowSkull;
    INT32 iDamageTotal;
    INT32 iDamageFrame; // -1 none, or the splat starts at the next tick
    INT32 iDamageLastFrame;
    UINT8 ubSplatImage;
    UINT8 fSpellShown;
    INT32 iSpellFrame; // -1 none, or the burst starts at the next tick
    INT32 iSpellImage;
    INT32 iSpellFrameCount;
    UINT32 uiNextAnimTime;
    UINT8 fSlidForDisplay;
};

const PortraitAnimation& MGSPortraitAnimationState(INT32 iSlot);

void MGSPortraitDamage(INT32 iSlot, INT32 iDamage);
void MGSPortraitSpell(INT32 iSlot, INT32 iRealm, bool fBeneficial, INT32 iSpell);
// The burst image of a realm (170 for a realm without its own).
INT32 MGSSpellBurstImage(INT32 iRealm, bool fBeneficial);
void MGSDrawPortraitDamage(INT32 iSlot);
void MGSDrawPortraitSpell(INT32 iSlot);
void MGSResetPortraitAnimations();

// A damage or spell animation runs on the slot.
bool MGSPortraitAnimating(INT32 iSlot);
// The member has died but its death splat has not reached the skull yet.
bool MGSPortraitFaceStillShown(INT32 iSlot);
bool MGSSlidForDisplay(INT32 iSlot);
void MGSSetSlidForDisplay(INT32 iSlot, bool fSlid);
// The member has acted in this combat round.
bool MGSSlotActedThisRound(INT32 iSlot);
