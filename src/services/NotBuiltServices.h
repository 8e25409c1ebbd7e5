#pragma once
// The objects the registry hands out until a subsystem registers: every
// routine reports itself not built and answers none, false or 0. Test fakes
// derive from them and override what they fake. Written by
// scripts/generate-services from the interface headers.

#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/WorldServices.h"

class NotBuiltRenderServices : public RenderServices
{
  public:
    RenderDeviceKind DeviceKind() override;
    void SetGamma(float flGamma) override;
    void SetQualitySwitch(UINT32 uiSwitch, bool fOn) override;
    bool QualitySwitch(UINT32 uiSwitch) override;
    bool WriteQualitySwitches(CChunkFile& file) override;
    bool ReadQualitySwitches(CChunkFile& file) override;
    void ClearFrameBuffer() override;
    void FlushOverlayNodeList() override;
};

class NotBuiltWorldServices : public WorldServices
{
  public:
    void GetGDCameraPosition(float* pPosition) override;
    bool IsWobbleActive() override;
    INT32 StatisticsDR() override;
    bool IsMetricDisplay() override;
    void CreatePartyNavigator(float flSize, float flMinEyeHeight) override;
    void DeletePartyNavigator() override;
};

class NotBuiltObjectServices : public ObjectServices
{
  public:
    bool LoadMissileTables() override;
    void FreeMissileTables() override;
    bool LoadSpellTables() override;
    void FreeSpellTables() override;
    UINT32 GetSpellTableTier(UINT32 uiSpell) override;
    void StartObjectBookkeeping(INT32 iLimit1, INT32 iLimit2) override;
    void ShutdownObjectBookkeeping() override;
    bool CameraShakeOffset(float* pOffset) override;
};

class NotBuiltLevelServices : public LevelServices
{
  public:
    void StartAmbientSound() override;
    bool LoadEncounterTables() override;
    void FreeEncounterTables() override;
    bool RegisterMusicPlaylistClass() override;
    void UpdateMusic() override;
    void ClearTriggerVariables() override;
    void SetAmbientSoundVolume(UINT32 uiVolume) override;
    void SetMusicVolume(UINT32 uiVolume) override;
    INT32 GetLevelRegion(INT32 iLevelId) override;
    INT32 DispatchRegionEvent(void* pObject, UINT32 uiKind, UINT32 uiFlag) override;
    bool TriggerRunning() override;
    void UpdatePropPick() override;
};

class NotBuiltCombatServices : public CombatServices
{
  public:
    bool LoadHitSounds() override;
    void FreeHitSounds() override;
    void RecheckActionsOnChar(INT32 iSlot, INT32 iMode) override;
    void ClearCharAction(INT32 iSlot) override;
    bool CharMayActAgain(INT32 iSlot) override;
    void RetargetPreviousTarget(INT32 iSlot) override;
    bool CombatRetargetFlag(INT32 iSlot) override;
    void UpdateCharTarget(INT32 iSlot) override;
    void GetCharActionTarget(INT32 iSlot, UINT8* pTarget) override;
    void SetCharAction(INT32 iSlot, INT32 iAction, bool fConfirm) override;
    void HandAttackModeValid(INT32 iSlot) override;
    INT32 CurrentSwingAttackMode(INT32 iSlot) override;
    INT32 CurrentSwingSlot(INT32 iSlot) override;
    bool TakeCombatEscapeDeath(INT32 iSlot) override;
    void CombatCharacterDied(INT32 iSlot) override;
    bool CharDefending(INT32 iSlot) override;
    void ClearCombatOpeningFlag(INT32 iSlot) override;
    bool CombatAllowsChanges() override;
    bool CharAttackingNow(INT32 iSlot) override;
    void RefreshFormationSlot(INT32 iSlot) override;
    void SetCharFormationPosition(INT32 iSlot) override;
    void RemoveFromFormation(INT32 iSlot) override;
    void RecalcCharResistances(PCRecord* pPC) override;
    INT32 SpellFailureChance(UINT32 uiSkillValue, UINT32 uiSpell, UINT32 uiPower) override;
    bool CanCastItemSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, bool fFreeUse) override;
    INT32 AdjustCastChance(INT32 iSlot, INT32 iChance) override;
    void CountSpellUse(INT32 iSlot, UINT32 uiSpell) override;
    void SetSourceCharacter(INT32 iSlot) override;
    void SetSourceFromTarget(INT32 iSlot) override;
    INT32 SpellSourceSlot(INT32 iSlot) override;
    const char16_t* SpellSourceMonsterName() override;
    INT32 CastSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, UINT32 uiLevel, UINT32 uiRealm,
                    INT32 iFailure, bool fAppendMessages) override;
    bool SpellCastCountsForTraining() override;
    bool ItemIsSpellScroll(const PCItem* pItem) override;
    bool SpellHasValidTarget(INT32 iSlot, UINT32 uiSpell, const PCItem* pItem) override;
    bool SpellUsableNow(INT32 iSlot, UINT32 uiSpell) override;
    INT32 SpellRealm(UINT32 uiSpell) override;
    INT32 SpellBaseCost(UINT32 uiSpell) override;
    INT32 SpellLevelOffset(UINT32 uiSpell) override;
    UINT32 SpellLevel(UINT32 uiSpell) override;
    INT32 SpellRangeCategory(UINT32 uiSpell) override;
    const char16_t* SpellName(UINT32 uiSpell) override;
    INT32 RollSpellEffectDice(UINT32 uiSpell) override;
    bool FactionFlag(UINT32 uiFaction) override;
};

class NotBuiltInterfaceServices : public InterfaceServices
{
  public:
    UINT16* GetVideoObjectPalette(UINT32 uiImage, UINT32 uiPart) override;
    void SetDialogDefaults(INT32 iFontSlot, UINT32 uiColour1, UINT32 uiColour2,
                           UINT32 uiColour3) override;
    void InitRegionTables() override;
    void FreeRegionTables() override;
    void RestoreCursor() override;
    void ItemCursorCacheCreate(UINT32 uiItems) override;
    void ItemCursorCacheDestroy() override;
    void SetItemCursor() override;
    void ClearItemCursor() override;
    void ShowScreenMessage(const char16_t* wzText) override;
    void FlagCharDisplayDirty(INT32 iSlot) override;
    void UpdateInterfaceFrame() override;
    bool LabelMeasure(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                      INT32* piLabelWidth, INT32* piLines) override;
    bool LabelRenderText(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                         UINT8* pPixels, UINT32 uiPitch, INT32 x, INT32 y) override;
};

class NotBuiltMainScreenServices : public MainScreenServices
{
  public:
    void MGSTextBoxFreeAll() override;
    void MGSTextBoxAddMessage(UINT32 uiPalette, const char16_t* wzText, INT32 iBuffer, INT32 iWidth,
                              bool fFlag) override;
    void MGSCharacterMessage(INT32 iSlot, const char16_t* wzText) override;
    void MGSMessageDialog(const char16_t* wzText, UINT32 uiFlags) override;
    void MGSSetDirty(UINT32 uiBits) override;
    bool MGSRedrawHeld() override;
    bool MGSNoSubscreenOpen() override;
    bool MGSHasModalDialog() override;
    void MGSUpdatePortraitRegions() override;
    void MGSRefreshPortraits() override;
    void MGSShowPortraitDamage(INT32 iSlot, UINT32 uiDamage) override;
    void MGSRebuildSubmenu() override;
    void MGSRefreshCombatPanel(INT32 iSlot) override;
    void MGSSetInfoCharacter(INT32 iSlot) override;
    bool MGSWorldRunning() override;
    void MGSPauseWorld() override;
    void MGSResumeWorld() override;
    bool MGSLoadKeyboardMap() override;
    KeyMap* MGSGetKeyMap() override;
};

class NotBuiltConversationServices : public ConversationServices
{
  public:
    bool IsQuotePlaying() override;
    void EndCurrentQuote() override;
    void QueueScriptAction(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                           UINT32 uiSize) override;
    void QueueScriptCommandData(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                                UINT32 uiSize) override;
    void PlayPCQuote(PCRecord* pPC, INT32 iQuote, INT32 iValue1, INT32 iValue2,
                     UINT32 uiVolume) override;
    void SpeechReaction(INT32 iSlot, UINT32 uiEvent, UINT32 uiValue) override;
    void SetPortraitExpression(INT32 iSlot, INT32 iExpression) override;
    INT32 PortraitExpression(INT32 iSlot) override;
    void DropCharacterQuotes(PCRecord* pPC) override;
    void ClearQuoteKindFlag(INT32 iSlot, UINT32 uiKind) override;
};

class NotBuiltFrontEndServices : public FrontEndServices
{
  public:
    void CGSEnableSkill(UINT32 uiSkill) override;
    void CGSDisableSkill(UINT32 uiSkill) override;
    void RCSShowMessage(const char16_t* wzText) override;
    void RCSSetDirty(UINT32 uiBits) override;
};
