#pragma once
// The services of other subsystems that game start-up, the screen loop, the
// configuration and the key map call: the shell, fonts and palettes, sound,
// the rendering layer, the interface and the screens above. The defaults call
// the platform library where it has the service (library files, fonts,
// shade table, sound service); the services of higher subsystems are wired
// in through SetGameServices as they land, and until then their defaults do
// nothing and report success. Tests install recording fakes.

#include "game/Configuration.h"
#include "platform/Types.h"
#include "services/RenderServices.h"

class CChunkFile;
class KeyMap;
struct PCRecord;
struct PCItem;

class GameServices
{
  public:
    virtual ~GameServices() = default;

    // ---- shell and command line
    // The shell's "/LOAD" and "/STRINGDATA" options, and its running flag.
    virtual bool CommandLineOption(const char* zOption, char* zValue, UINT32 uiCapacity);
    virtual void ClearRunningFlag();
    virtual UINT64 TotalPhysicalMemory();

    // ---- library files
    virtual bool InitializeLibraries();
    virtual bool AddPatchLibraries(const char* zDirectory);
    virtual void ShutdownLibraries();

    // ---- 2D drawing, fonts and palettes
    virtual void ClearFrameBuffer() {}
    virtual void SetShadeTableFactor(float flFactor);
    // A font slot for a font file, or -1 when it did not load.
    virtual INT32 LoadFont(const char* zPath);
    virtual void BuildFontShadePalettes(INT32 iFontSlot, INT32 iTintKind);
    // Copies the palette of a part of interface image 484 into a 256-entry
    // table; false when the part or its palette is missing.
    virtual bool CopyInterfacePalette(UINT32 uiPart, UINT16* pPalette);
    // The palette a font prints in now (an opaque handle), and the call that
    // gives it back.
    virtual const void* GetFontPalette(INT32 iFontSlot);
    virtual void SetFontPalette(INT32 iFontSlot, const void* pPalette);
    virtual void SetDialogDefaults(INT32 iFontSlot, UINT32 uiColour1, UINT32 uiColour2,
                                   UINT32 uiColour3);

    // ---- interface controls
    virtual void InitializeButtons() {}
    virtual void RemoveAllButtons() {}
    virtual void InitRegionTables() {}
    virtual void FreeRegionTables() {}
    virtual void SetRegionHelp(bool fOn, UINT32 uiDelay);
    virtual void RestoreCursor() {}
    virtual void FlushOverlayNodeList() {}

    // ---- sound, music and party quotes
    virtual void ServiceSounds();
    virtual void UpdateMusic() {}
    virtual bool IsPartyQuotePlaying() { return false; }
    virtual void EndPartyQuote() {}
    virtual void StartAmbientSound() {}
    virtual void SetAmbientSoundVolume(UINT32 uiVolume);
    virtual void SetMusicVolume(UINT32 uiVolume);
    virtual bool RegisterMusicPlaylistClass() { return true; }

    // ---- rendering device and quality switches
    virtual RenderDeviceKind DeviceKind() { return RenderDeviceKind::OpenGL; }
    virtual void SetGamma(float flGamma) { (void)flGamma; }
    virtual void SetQualitySwitch(UINT32 uiSwitch, bool fOn);
    virtual bool QualitySwitch(UINT32 uiSwitch);
    // The contents of the "QLTY" chunk of the configuration file.
    virtual bool WriteQualitySwitches(CChunkFile& file);
    virtual bool ReadQualitySwitches(CChunkFile& file);

    // ---- game state, saved games and tables of other subsystems
    virtual bool VerifyDataSubdirs() { return true; }
    // The newest quick save's name, false when there is none.
    virtual bool NewestQuickSave(char* zName, UINT32 uiCapacity);
    virtual INT32 GetSaveGameLevel(const char* zName);
    // The item rules' start and end (PCItem).
    virtual void PCItemInit();
    virtual void PCItemShutdown();
    virtual void FreeNPCTable() {}
    virtual bool LoadEncounterTables() { return true; }
    virtual void FreeEncounterTables() {}
    virtual bool LoadMissileTable() { return true; }
    virtual bool LoadSpellTable() { return true; }
    virtual bool LoadHitSoundTable() { return true; }
    virtual void FreeMissileAndSpellTables() {}
    virtual void FreeHitSoundTable() {}
    virtual void ClearMessageBoxStore() {}
    virtual void ClearTriggerVariables() {}

    // ---- the key map of the main game screen
    // Creates the key map or clears it, then loads the default bindings;
    // returns the map (never null).
    virtual KeyMap* LoadKeyboardMap();
    virtual KeyMap* CurrentKeyMap();

    // ---- character rules: services of the item, ability, combat, level,
    // interface and conversation rules (slots are party slots 0..7)
    // These three default to the item rules (PCItem).
    virtual void UnequipUnusableItems(PCRecord* pPC);
    virtual UINT32 ItemStackWeight(const PCItem* pItem);
    // uiSlot: the hand's equipment slot, 6 or 7.
    virtual void SetHandType(PCRecord* pPC, UINT32 uiSlot);
    virtual bool CompatiblePartnerItems(const PCItem* pItem, const PCItem* pPartner)
    {
        (void)pItem;
        (void)pPartner;
        return false;
    }
    // These four default to the stat-modifier and ability rules.
    virtual void RebuildTotalMods(PCRecord* pPC);
    virtual void UpdateCharacterConditionMods(PCRecord* pPC);
    virtual bool AddItemToPartyInventory(const PCItem* pItem)
    {
        (void)pItem;
        return false;
    }
    // The slot holding the item outside the item cursor, PARTY_INVENTORY_HOLDER
    // (ConditionsEnchantments.h)
    // when it lies in the party inventory, -1 when the party has none.
    virtual INT32 PartyItemHolder(INT32 iItemNo)
    {
        (void)iItemNo;
        return -1;
    }
    virtual bool PCHasItem(const PCRecord* pPC, INT32 iItemNo)
    {
        (void)pPC;
        (void)iItemNo;
        return false;
    }
    virtual bool CharHasAbility(const PCRecord* pPC, UINT32 uiAbility);
    virtual float ScaleByClassLevel(const PCRecord* pPC, UINT32 uiAbility, float flValue);
    virtual void RecalcRegenRates(PCRecord* pPC) { (void)pPC; }
    virtual void RecalcResistances(PCRecord* pPC) { (void)pPC; }
    // Spell records: realm (-1 unknown), base cost (int32 at byte 73), the
    // level offset (int32 at byte 86) and one roll of the effect dice.
    virtual INT32 SpellRealm(UINT32 uiSpell)
    {
        (void)uiSpell;
        return -1;
    }
    virtual INT32 SpellBaseCost(UINT32 uiSpell)
    {
        (void)uiSpell;
        return 0;
    }
    virtual INT32 SpellLevelOffset(UINT32 uiSpell)
    {
        (void)uiSpell;
        return 0;
    }
    virtual INT32 RollSpellEffectDice(UINT32 uiSpell)
    {
        (void)uiSpell;
        return 0;
    }
    virtual INT32 GetLevelRegion() { return 0; }
    virtual bool WorldTriggerRunning() { return false; }
    virtual bool MGSModalDialogOpen() { return false; }
    virtual bool MGSNoSubscreenOpen() { return true; }
    virtual bool MGSRedrawHeld() { return false; }
    virtual void MGSSetDirty(UINT32 uiBits) { (void)uiBits; }
    virtual void ReviewScreenSetDirty(UINT32 uiBits) { (void)uiBits; }
    virtual void MGSMessageDialog(const char16_t* wzText) { (void)wzText; }
    virtual void MGSCharacterMessage(INT32 iSlot, const char16_t* wzText)
    {
        (void)iSlot;
        (void)wzText;
    }
    virtual void MessageBoxLine(const char16_t* wzText, UINT32 uiPalette)
    {
        (void)wzText;
        (void)uiPalette;
    }
    virtual void UpdatePortraitRegions() {}
    virtual void RefreshPortraits() {}
    virtual void ShowPortraitDamage(INT32 iSlot, UINT32 uiDamage)
    {
        (void)iSlot;
        (void)uiDamage;
    }
    virtual void FlagCharDisplayDirty(INT32 iSlot) { (void)iSlot; }
    virtual void CGSEnableSkill(UINT32 uiSkill, bool fShow)
    {
        (void)uiSkill;
        (void)fShow;
    }
    virtual void QueueScriptAction(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                                   UINT32 uiSize)
    {
        (void)uiEvent;
        (void)wzText;
        (void)pData;
        (void)uiSize;
    }
    virtual void QueueScriptCommandData(UINT32 uiCommand, const void* pData, UINT32 uiSize)
    {
        (void)uiCommand;
        (void)pData;
        (void)uiSize;
    }
    virtual void CharSpeaksQuote(INT32 iSlot, INT32 iQuote, UINT32 uiVolume)
    {
        (void)iSlot;
        (void)iQuote;
        (void)uiVolume;
    }
    // The character's speech and portrait react to an event of its rules.
    virtual void CharSpeechReacts(INT32 iSlot, UINT32 uiEvent, UINT32 uiValue)
    {
        (void)iSlot;
        (void)uiEvent;
        (void)uiValue;
    }
    virtual void SetPortraitExpression(INT32 iSlot, INT32 iState)
    {
        (void)iSlot;
        (void)iState;
    }
    virtual INT32 PortraitExpression(INT32 iSlot)
    {
        (void)iSlot;
        return 1;
    }
    virtual void DropQueuedQuotes(INT32 iSlot) { (void)iSlot; }
    virtual void WithdrawQueuedQuote(INT32 iSlot, UINT32 uiKind)
    {
        (void)iSlot;
        (void)uiKind;
    }
    virtual void FlagLightRecheck() {}
    virtual void PlayGameSound(const char* zPath) { (void)zPath; }
    // Combat rules.
    virtual void RecheckActionsOnChar(INT32 iSlot, INT32 iMode)
    {
        (void)iSlot;
        (void)iMode;
    }
    virtual void DropCharCombatAction(INT32 iSlot) { (void)iSlot; }
    virtual bool CharMayActAgain(INT32 iSlot)
    {
        (void)iSlot;
        return false;
    }
    virtual void RetargetPreviousTarget(INT32 iSlot) { (void)iSlot; }
    virtual bool CombatRetargetFlag(INT32 iSlot)
    {
        (void)iSlot;
        return false;
    }
    virtual void RefreshCharTargets(INT32 iSlot) { (void)iSlot; }
    // True the first time in this combat (and remembers it).
    virtual bool TakeCombatEscapeDeath(INT32 iSlot)
    {
        (void)iSlot;
        return false;
    }
    virtual void RemoveCharFromCombat(INT32 iSlot) { (void)iSlot; }
    virtual bool CharDefending(INT32 iSlot)
    {
        (void)iSlot;
        return false;
    }
    virtual void RefreshFormationSlot(INT32 iSlot) { (void)iSlot; }
    virtual void PlaceInFormation(INT32 iSlot) { (void)iSlot; }
    virtual void RemoveFromFormation(INT32 iSlot) { (void)iSlot; }
    virtual void ClearCombatOpeningFlag(INT32 iSlot) { (void)iSlot; }
    // Attack mode of the character's current swing (-1 none) and that
    // swing's equipment slot.
    virtual INT32 CurrentSwingAttackMode(INT32 iSlot)
    {
        (void)iSlot;
        return -1;
    }
    virtual INT32 CurrentSwingSlot(INT32 iSlot)
    {
        (void)iSlot;
        return 6;
    }
    virtual INT32 NPCDatabaseId(INT32 iNPCIndex)
    {
        (void)iNPCIndex;
        return -1;
    }
    virtual void FlagNPCDead(INT32 iNPCIndex) { (void)iNPCIndex; }
    virtual bool FactIsSet(UINT32 uiFact)
    {
        (void)uiFact;
        return false;
    }
    virtual bool SaveCharacter(PCRecord* pPC, INT32 iNPCIndex)
    {
        (void)pPC;
        (void)iNPCIndex;
        return true;
    }
    virtual bool AnyHostileMonsterFighting() { return false; }
    // The monster carries the dependency bit of the link (link 1 also tells
    // its group).
    virtual void MarkMonsterDependency(INT32 iMonsterID, UINT32 uiLink)
    {
        (void)iMonsterID;
        (void)uiLink;
    }

    // ---- item rules: the item cursor and message boxes of the interface,
    // world items, and character rules reached through the services
    virtual void CreateItemCursorCache(UINT32 uiEntries) { (void)uiEntries; }
    virtual void DestroyItemCursorCache() {}
    // The mouse cursor stops / starts showing the item on it.
    virtual void ClearItemCursor() {}
    virtual void SetItemCursor() {}
    // Drops an item into the world in front of the party; false when it
    // could not be placed. Defaults to the world items (ItemManager).
    virtual bool DropItemInFrontOfParty(const PCItem* pItem);
    virtual void ShowMessageBox(const char16_t* wzText) { (void)wzText; }
    virtual bool GameSoundPlaying(const char* zPath)
    {
        (void)zPath;
        return false;
    }
    // Defaults to the stat-modifier rules.
    virtual void UpdateCharacterMods(PCRecord* pPC);
    virtual void SetFact(UINT32 uiFact, INT32 iValue)
    {
        (void)uiFact;
        (void)iValue;
    }
    virtual void PlayPartyQuote(INT32 iSlot, INT32 iQuote)
    {
        (void)iSlot;
        (void)iQuote;
    }
    // The hand attack mode, queued attack and (in combat) target of a
    // character whose hands changed.
    virtual void RevalidateHandAttack(INT32 iSlot) { (void)iSlot; }
    virtual void RebuildCombatPanel() {}
    // The review-character screen redraws its party inventory.
    virtual void ReviewScreenInventoryChanged() {}
    // Tier of a spell in the spell table.
    virtual UINT32 SpellTableTier(UINT32 uiSpell)
    {
        (void)uiSpell;
        return 0;
    }
    // Combat: whether equipment may change now (outside combat always), and
    // whether the character is the one acting with an attack queued.
    virtual bool CombatAllowsChanges() { return true; }
    virtual bool CharAttackingNow(INT32 iSlot)
    {
        (void)iSlot;
        return false;
    }
    // The review-character screen's message dialog.
    virtual void ReviewMessageDialog(const char16_t* wzText) { (void)wzText; }
    // ---- spells cast from items (combat and magic rules)
    // The spell failure figure for a skill value, spell and power.
    virtual INT32 SpellFailureFigure(UINT32 uiSkillValue, UINT32 uiSpell, UINT32 uiPower)
    {
        (void)uiSkillValue;
        (void)uiSpell;
        (void)uiPower;
        return 0;
    }
    virtual UINT32 SpellLevel(UINT32 uiSpell)
    {
        (void)uiSpell;
        return 1;
    }
    virtual INT32 SpellRangeCategory(UINT32 uiSpell)
    {
        (void)uiSpell;
        return -1;
    }
    virtual const char16_t* SpellName(UINT32 uiSpell)
    {
        (void)uiSpell;
        return u"";
    }
    virtual bool ItemSpellCastAllowed(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, bool fFreeUse)
    {
        (void)iSlot;
        (void)uiSpell;
        (void)uiPower;
        (void)fFreeUse;
        return true;
    }
    virtual INT32 AdjustFailureByCaster(INT32 iSlot, INT32 iFailure)
    {
        (void)iSlot;
        return iFailure;
    }
    virtual void CountSpellUse(INT32 iSlot, UINT32 uiSpell)
    {
        (void)iSlot;
        (void)uiSpell;
    }
    // The spell's source: the character, or (outside combat, for items used
    // on a party member) whatever its target record names. The monster name
    // is null while the source is a character.
    virtual void SetSourceCharacter(INT32 iSlot) { (void)iSlot; }
    virtual void SetSourceFromTarget(INT32 iSlot) { (void)iSlot; }
    virtual INT32 SpellSourceSlot(INT32 iSlot) { return iSlot; }
    virtual const char16_t* SpellSourceMonsterName() { return nullptr; }
    // A region event of the level runtime; true when a region blocks it.
    virtual bool DispatchRegionEvent(UINT32 uiKind)
    {
        (void)uiKind;
        return false;
    }
    // Casts with the character's target record: 0 not cast, 1 took effect,
    // 3 no effect. fAppendMessages: the spell's lines go onto the last line.
    virtual INT32 CastSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, UINT32 uiLevel,
                            UINT32 uiRealm, INT32 iFailure, bool fAppendMessages)
    {
        (void)iSlot;
        (void)uiSpell;
        (void)uiPower;
        (void)uiLevel;
        (void)uiRealm;
        (void)iFailure;
        (void)fAppendMessages;
        return 0;
    }
    // Whether the last cast counts as a success for skill training.
    virtual bool LastCastTrains() { return false; }
    virtual bool ItemIsSpellScroll(const PCItem* pItem)
    {
        (void)pItem;
        return false;
    }
    virtual bool SpellHasValidTarget(INT32 iSlot, UINT32 uiSpell, const PCItem* pItem)
    {
        (void)iSlot;
        (void)uiSpell;
        (void)pItem;
        return true;
    }
    virtual bool SpellUsableNow(INT32 iSlot, UINT32 uiSpell)
    {
        (void)iSlot;
        (void)uiSpell;
        return true;
    }
    // The character's current action target (32 bytes) and its combat action.
    virtual void CharCurrentTarget(INT32 iSlot, UINT8* pTarget)
    {
        (void)iSlot;
        (void)pTarget;
    }
    virtual void SetCharAction(INT32 iSlot, INT32 iAction, bool fConfirm)
    {
        (void)iSlot;
        (void)iAction;
        (void)fConfirm;
    }
    virtual void MGSSetInfoCharacter(INT32 iSlot) { (void)iSlot; }
    // Words of the character rules: the character's possessive word and the
    // caption of an attribute or a skill.
    // Combat: whether faction n's test passes; conversation: the party slot
    // of a recruited NPC (-1 when not in the party).
    virtual bool FactionTestPasses(UINT32 uiFaction)
    {
        (void)uiFaction;
        return true;
    }
    virtual INT32 PartySlotOfNPC(UINT32 uiNPC)
    {
        (void)uiNPC;
        return -1;
    }
    virtual const char16_t* CharPossessiveWord(INT32 iSlot)
    {
        (void)iSlot;
        return u"";
    }
    virtual const char16_t* RequirementCaption(bool fSkill, UINT32 uiIndex)
    {
        (void)fSkill;
        (void)uiIndex;
        return u"";
    }

  private:
    UINT8 m_ubQualitySwitches[QUALITY_SWITCH_COUNT] = {};
};

// The installed services (the defaults when none was installed). Installing
// null restores the defaults; the previous services are returned.
GameServices& Services();
GameServices* SetGameServices(GameServices* pServices);
