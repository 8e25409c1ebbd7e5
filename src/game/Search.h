#pragma once
// Searching: hidden things of a level (invisible world items and secret
// triggers) are registered as searchables; twice a second the pass looks
// for those near and in front of the party, lets the best-qualified member
// try to notice each one, and reveals what is found.

#include <vector>

#include "platform/Lists.h"
#include "platform/Types.h"

struct ITEM_STRUCT;
class Trigger;

// Exactly one of the three is set.
struct Searchable
{
    ITEM_STRUCT* pItem;
    void* pObject; // an object with its own position query
    Trigger* pTrigger;
};

inline constexpr float SEARCH_RADIUS = 10000.0f;
inline constexpr float SEARCH_RANGE_PER_POINT = 100.0f;
inline constexpr UINT32 SEARCH_INTERVAL_MS = 500;
inline constexpr UINT32 SKILL_SEARCH = 15;
inline constexpr UINT32 ATTRIBUTE_SEARCH_BONUS = 6;
inline constexpr UINT32 ABILITY_ALWAYS_SEARCHING = 12;
inline constexpr UINT32 GROUND_HINDERS_SEARCH = 0x100;
inline constexpr UINT32 PARTY_MOD_FINDS_EVERYTHING = 70;
inline constexpr UINT32 TRIGGER_FLAG_FOUND = 1u << 26;

void AddSearchableItem(ITEM_STRUCT* pItemInfo);
// Unregisters a world item that goes away while still hidden.
void RemoveSearchableItem(ITEM_STRUCT* pItemInfo);
void AddSearchableTrigger(Trigger* pTrigger);
void RemoveSearchableTrigger(Trigger* pTrigger);
// Empties the list and frees its searchables (a level is unloaded).
void ClearSearchables();
UINT32 SearchableCount();
Searchable* SearchableAt(UINT32 uiIndex);

void SearchablePosition(const Searchable* pSearchable, float* pPosition);
// The candidates of this pass (valid until the next pass), null when none.
const std::vector<Searchable*>* FindSearchCandidates();
// The finding chance bonus of attribute 6.
INT32 SearchAttributeBonus(INT32 iValue);
INT32 WhoFindsIt(Searchable* pSearchable);
void RevealSearchable(Searchable* pSearchable);
void SearchUpdate();
void ToggleSearchMode();
// The search timer runs out at once (a new level, a test).
void ResetSearchTimer();
