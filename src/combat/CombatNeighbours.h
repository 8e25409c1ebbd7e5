#pragma once
// What combat needs of its neighbours that neither their modules nor their
// interfaces offer yet. Each routine reports itself as not built under its
// owner's name and answers none, false or 0.

#include "platform/Types.h"

struct MonsterInfoEntry;
struct PCRecord;
class Monster;

// ---- the main game screen
void SelectMessageBuffer(UINT32 uiBuffer);
void ClearMessageBuffer(UINT32 uiBuffer);
void CloseSubPanels();
void RefreshLevelUpIndicators();
void RefreshCombatPanel();
void RedrawWholeInterface();
void RefreshRadarRange();
void ClearViewStrips();
bool MainGameScreenIsCurrent();
bool SubMenuOpen();
void CloseSubMenu();
void ClearMovementPanelFlags();
void SetInterfaceBusy();
// ---- the game rules
void ReturnToCombatGameState();
void EndCombatConditions();
void EndCombatConditionOnParty();
void ClearCombatTimedEffects();
void CombatEndSave();
void LevelHazardStep(UINT32 uiMinutes);
bool LevelHasHazard();
bool SurpriseTestForbidden();
void MarkSpeciesKnowledgeKnown();
void RememberCompanionFlags();
UINT32 CharAbilityCounter(const PCRecord* pPC, UINT32 uiAbility);
INT32 CompanionNPCFaction(INT32 iSlot);
bool CompanionCanLeave(INT32 iSlot);
bool CharTimedEffectRunning(const PCRecord* pPC);
bool MonsterTimedEffectRunning(const MonsterInfoEntry* pMonster);
void AnnounceCompanionAndBoundQuotes();
// ---- the conversation code
bool TalkBeforeFightRequested();
void FallenMemberQuote();
void FallenMembersQuote();
// ---- the 3D monster objects
void Monster3DUnfreezeAll();
// ---- the level's sound
void ResetSoundOcclusionTimer(UINT32 uiMs);
