#include "services/NotBuiltServices.h"

#include <cstring>

#include "services/NotBuilt.h"

RenderDeviceKind NotBuiltRenderServices::DeviceKind()
{
    ReportNotBuilt("Render.DeviceKind");
    return RenderDeviceKind::Other;
}

void NotBuiltRenderServices::SetGamma(float)
{
    ReportNotBuilt("Render.SetGamma");
}

void NotBuiltRenderServices::SetQualitySwitch(UINT32, bool)
{
    ReportNotBuilt("Render.SetQualitySwitch");
}

bool NotBuiltRenderServices::QualitySwitch(UINT32)
{
    ReportNotBuilt("Render.QualitySwitch");
    return false;
}

bool NotBuiltRenderServices::WriteQualitySwitches(CChunkFile&)
{
    ReportNotBuilt("Render.WriteQualitySwitches");
    return false;
}

bool NotBuiltRenderServices::ReadQualitySwitches(CChunkFile&)
{
    ReportNotBuilt("Render.ReadQualitySwitches");
    return false;
}

void NotBuiltRenderServices::ClearFrameBuffer()
{
    ReportNotBuilt("Render.ClearFrameBuffer");
}

void NotBuiltRenderServices::FlushOverlayNodeList()
{
    ReportNotBuilt("Render.FlushOverlayNodeList");
}

void NotBuiltWorldServices::GetGDCameraPosition(float* pPosition)
{
    ReportNotBuilt("World.GetGDCameraPosition");
    if (pPosition != nullptr)
        pPosition[0] = pPosition[1] = pPosition[2] = 0.0f;
}

bool NotBuiltWorldServices::IsWobbleActive()
{
    ReportNotBuilt("World.IsWobbleActive");
    return false;
}

INT32 NotBuiltWorldServices::StatisticsDR()
{
    ReportNotBuilt("World.StatisticsDR");
    return 0;
}

bool NotBuiltWorldServices::IsMetricDisplay()
{
    ReportNotBuilt("World.IsMetricDisplay");
    return false;
}

void NotBuiltWorldServices::CreatePartyNavigator(float, float)
{
    ReportNotBuilt("World.CreatePartyNavigator");
}

void NotBuiltWorldServices::DeletePartyNavigator()
{
    ReportNotBuilt("World.DeletePartyNavigator");
}

bool NotBuiltObjectServices::LoadMissileTables()
{
    ReportNotBuilt("Objects.LoadMissileTables");
    return false;
}

void NotBuiltObjectServices::FreeMissileTables()
{
    ReportNotBuilt("Objects.FreeMissileTables");
}

bool NotBuiltObjectServices::LoadSpellTables()
{
    ReportNotBuilt("Objects.LoadSpellTables");
    return false;
}

void NotBuiltObjectServices::FreeSpellTables()
{
    ReportNotBuilt("Objects.FreeSpellTables");
}

UINT32 NotBuiltObjectServices::GetSpellTableTier(UINT32)
{
    ReportNotBuilt("Objects.GetSpellTableTier");
    return 0;
}

void NotBuiltObjectServices::StartObjectBookkeeping(INT32, INT32)
{
    ReportNotBuilt("Objects.StartObjectBookkeeping");
}

void NotBuiltObjectServices::ShutdownObjectBookkeeping()
{
    ReportNotBuilt("Objects.ShutdownObjectBookkeeping");
}

bool NotBuiltObjectServices::CameraShakeOffset(float* pOffset)
{
    ReportNotBuilt("Objects.CameraShakeOffset");
    if (pOffset != nullptr)
        pOffset[0] = pOffset[1] = pOffset[2] = 0.0f;
    return false;
}

void NotBuiltLevelServices::StartAmbientSound()
{
    ReportNotBuilt("Level.StartAmbientSound");
}

bool NotBuiltLevelServices::LoadEncounterTables()
{
    ReportNotBuilt("Level.LoadEncounterTables");
    return false;
}

void NotBuiltLevelServices::FreeEncounterTables()
{
    ReportNotBuilt("Level.FreeEncounterTables");
}

bool NotBuiltLevelServices::RegisterMusicPlaylistClass()
{
    ReportNotBuilt("Level.RegisterMusicPlaylistClass");
    return false;
}

void NotBuiltLevelServices::UpdateMusic()
{
    ReportNotBuilt("Level.UpdateMusic");
}

void NotBuiltLevelServices::ClearTriggerVariables()
{
    ReportNotBuilt("Level.ClearTriggerVariables");
}

void NotBuiltLevelServices::SetAmbientSoundVolume(UINT32)
{
    ReportNotBuilt("Level.SetAmbientSoundVolume");
}

void NotBuiltLevelServices::SetMusicVolume(UINT32)
{
    ReportNotBuilt("Level.SetMusicVolume");
}

INT32 NotBuiltLevelServices::GetLevelRegion(INT32)
{
    ReportNotBuilt("Level.GetLevelRegion");
    return 0;
}

INT32 NotBuiltLevelServices::DispatchRegionEvent(void*, UINT32, UINT32)
{
    ReportNotBuilt("Level.DispatchRegionEvent");
    return 0;
}

bool NotBuiltLevelServices::TriggerRunning()
{
    ReportNotBuilt("Level.TriggerRunning");
    return false;
}

void NotBuiltLevelServices::UpdatePropPick()
{
    ReportNotBuilt("Level.UpdatePropPick");
}

bool NotBuiltCombatServices::LoadHitSounds()
{
    ReportNotBuilt("Combat.LoadHitSounds");
    return false;
}

void NotBuiltCombatServices::FreeHitSounds()
{
    ReportNotBuilt("Combat.FreeHitSounds");
}

void NotBuiltCombatServices::RecheckActionsOnChar(INT32, INT32)
{
    ReportNotBuilt("Combat.RecheckActionsOnChar");
}

void NotBuiltCombatServices::ClearCharAction(INT32)
{
    ReportNotBuilt("Combat.ClearCharAction");
}

bool NotBuiltCombatServices::CharMayActAgain(INT32)
{
    ReportNotBuilt("Combat.CharMayActAgain");
    return false;
}

void NotBuiltCombatServices::RetargetPreviousTarget(INT32)
{
    ReportNotBuilt("Combat.RetargetPreviousTarget");
}

bool NotBuiltCombatServices::CombatRetargetFlag(INT32)
{
    ReportNotBuilt("Combat.CombatRetargetFlag");
    return false;
}

void NotBuiltCombatServices::UpdateCharTarget(INT32)
{
    ReportNotBuilt("Combat.UpdateCharTarget");
}

void NotBuiltCombatServices::GetCharActionTarget(INT32, UINT8* pTarget)
{
    ReportNotBuilt("Combat.GetCharActionTarget");
    if (pTarget != nullptr)
        std::memset(pTarget, 0, CHAR_ACTION_TARGET_SIZE);
}

void NotBuiltCombatServices::SetCharAction(INT32, INT32, bool)
{
    ReportNotBuilt("Combat.SetCharAction");
}

void NotBuiltCombatServices::HandAttackModeValid(INT32)
{
    ReportNotBuilt("Combat.HandAttackModeValid");
}

INT32 NotBuiltCombatServices::CurrentSwingAttackMode(INT32)
{
    ReportNotBuilt("Combat.CurrentSwingAttackMode");
    return 0;
}

INT32 NotBuiltCombatServices::CurrentSwingSlot(INT32)
{
    ReportNotBuilt("Combat.CurrentSwingSlot");
    return 0;
}

bool NotBuiltCombatServices::TakeCombatEscapeDeath(INT32)
{
    ReportNotBuilt("Combat.TakeCombatEscapeDeath");
    return false;
}

void NotBuiltCombatServices::CombatCharacterDied(INT32)
{
    ReportNotBuilt("Combat.CombatCharacterDied");
}

bool NotBuiltCombatServices::CharDefending(INT32)
{
    ReportNotBuilt("Combat.CharDefending");
    return false;
}

void NotBuiltCombatServices::ClearCombatOpeningFlag(INT32)
{
    ReportNotBuilt("Combat.ClearCombatOpeningFlag");
}

bool NotBuiltCombatServices::CombatAllowsChanges()
{
    ReportNotBuilt("Combat.CombatAllowsChanges");
    return false;
}

bool NotBuiltCombatServices::CharAttackingNow(INT32)
{
    ReportNotBuilt("Combat.CharAttackingNow");
    return false;
}

void NotBuiltCombatServices::RefreshFormationSlot(INT32)
{
    ReportNotBuilt("Combat.RefreshFormationSlot");
}

void NotBuiltCombatServices::SetCharFormationPosition(INT32)
{
    ReportNotBuilt("Combat.SetCharFormationPosition");
}

void NotBuiltCombatServices::RemoveFromFormation(INT32)
{
    ReportNotBuilt("Combat.RemoveFromFormation");
}

void NotBuiltCombatServices::RecalcCharResistances(PCRecord*)
{
    ReportNotBuilt("Combat.RecalcCharResistances");
}

INT32 NotBuiltCombatServices::SpellFailureChance(UINT32, UINT32, UINT32)
{
    ReportNotBuilt("Combat.SpellFailureChance");
    return 0;
}

bool NotBuiltCombatServices::CanCastItemSpell(INT32, UINT32, UINT32, bool)
{
    ReportNotBuilt("Combat.CanCastItemSpell");
    return false;
}

INT32 NotBuiltCombatServices::AdjustCastChance(INT32, INT32)
{
    ReportNotBuilt("Combat.AdjustCastChance");
    return 0;
}

void NotBuiltCombatServices::CountSpellUse(INT32, UINT32)
{
    ReportNotBuilt("Combat.CountSpellUse");
}

void NotBuiltCombatServices::SetSourceCharacter(INT32)
{
    ReportNotBuilt("Combat.SetSourceCharacter");
}

void NotBuiltCombatServices::SetSourceFromTarget(INT32)
{
    ReportNotBuilt("Combat.SetSourceFromTarget");
}

INT32 NotBuiltCombatServices::SpellSourceSlot(INT32)
{
    ReportNotBuilt("Combat.SpellSourceSlot");
    return 0;
}

const char16_t* NotBuiltCombatServices::SpellSourceMonsterName()
{
    ReportNotBuilt("Combat.SpellSourceMonsterName");
    return nullptr;
}

INT32 NotBuiltCombatServices::CastSpell(INT32, UINT32, UINT32, UINT32, UINT32, INT32, bool)
{
    ReportNotBuilt("Combat.CastSpell");
    return 0;
}

bool NotBuiltCombatServices::SpellCastCountsForTraining()
{
    ReportNotBuilt("Combat.SpellCastCountsForTraining");
    return false;
}

bool NotBuiltCombatServices::ItemIsSpellScroll(const PCItem*)
{
    ReportNotBuilt("Combat.ItemIsSpellScroll");
    return false;
}

bool NotBuiltCombatServices::SpellHasValidTarget(INT32, UINT32, const PCItem*)
{
    ReportNotBuilt("Combat.SpellHasValidTarget");
    return false;
}

bool NotBuiltCombatServices::SpellUsableNow(INT32, UINT32)
{
    ReportNotBuilt("Combat.SpellUsableNow");
    return false;
}

INT32 NotBuiltCombatServices::SpellRealm(UINT32)
{
    ReportNotBuilt("Combat.SpellRealm");
    return 0;
}

INT32 NotBuiltCombatServices::SpellBaseCost(UINT32)
{
    ReportNotBuilt("Combat.SpellBaseCost");
    return 0;
}

INT32 NotBuiltCombatServices::SpellLevelOffset(UINT32)
{
    ReportNotBuilt("Combat.SpellLevelOffset");
    return 0;
}

UINT32 NotBuiltCombatServices::SpellLevel(UINT32)
{
    ReportNotBuilt("Combat.SpellLevel");
    return 0;
}

INT32 NotBuiltCombatServices::SpellRangeCategory(UINT32)
{
    ReportNotBuilt("Combat.SpellRangeCategory");
    return 0;
}

const char16_t* NotBuiltCombatServices::SpellName(UINT32)
{
    ReportNotBuilt("Combat.SpellName");
    return nullptr;
}

INT32 NotBuiltCombatServices::RollSpellEffectDice(UINT32)
{
    ReportNotBuilt("Combat.RollSpellEffectDice");
    return 0;
}

bool NotBuiltCombatServices::FactionFlag(UINT32)
{
    ReportNotBuilt("Combat.FactionFlag");
    return false;
}

UINT16* NotBuiltInterfaceServices::GetVideoObjectPalette(UINT32, UINT32)
{
    ReportNotBuilt("Interface.GetVideoObjectPalette");
    return nullptr;
}

void NotBuiltInterfaceServices::SetDialogDefaults(INT32, UINT32, UINT32, UINT32)
{
    ReportNotBuilt("Interface.SetDialogDefaults");
}

void NotBuiltInterfaceServices::InitRegionTables()
{
    ReportNotBuilt("Interface.InitRegionTables");
}

void NotBuiltInterfaceServices::FreeRegionTables()
{
    ReportNotBuilt("Interface.FreeRegionTables");
}

void NotBuiltInterfaceServices::RestoreCursor()
{
    ReportNotBuilt("Interface.RestoreCursor");
}

void NotBuiltInterfaceServices::ItemCursorCacheCreate(UINT32)
{
    ReportNotBuilt("Interface.ItemCursorCacheCreate");
}

void NotBuiltInterfaceServices::ItemCursorCacheDestroy()
{
    ReportNotBuilt("Interface.ItemCursorCacheDestroy");
}

void NotBuiltInterfaceServices::SetItemCursor()
{
    ReportNotBuilt("Interface.SetItemCursor");
}

void NotBuiltInterfaceServices::ClearItemCursor()
{
    ReportNotBuilt("Interface.ClearItemCursor");
}

void NotBuiltInterfaceServices::ShowScreenMessage(const char16_t*)
{
    ReportNotBuilt("Interface.ShowScreenMessage");
}

void NotBuiltInterfaceServices::FlagCharDisplayDirty(INT32)
{
    ReportNotBuilt("Interface.FlagCharDisplayDirty");
}

void NotBuiltInterfaceServices::UpdateInterfaceFrame()
{
    ReportNotBuilt("Interface.UpdateInterfaceFrame");
}

bool NotBuiltInterfaceServices::LabelMeasure(const char16_t*, INT32, INT32, INT32, INT32*, INT32*)
{
    ReportNotBuilt("Interface.LabelMeasure");
    return false;
}

bool NotBuiltInterfaceServices::LabelRenderText(const char16_t*, INT32, INT32, INT32, UINT8*,
                                                UINT32, INT32, INT32)
{
    ReportNotBuilt("Interface.LabelRenderText");
    return false;
}

void NotBuiltMainScreenServices::MGSTextBoxFreeAll()
{
    ReportNotBuilt("MainScreen.MGSTextBoxFreeAll");
}

void NotBuiltMainScreenServices::MGSTextBoxAddMessage(UINT32, const char16_t*, INT32, INT32, bool)
{
    ReportNotBuilt("MainScreen.MGSTextBoxAddMessage");
}

void NotBuiltMainScreenServices::MGSCharacterMessage(INT32, const char16_t*)
{
    ReportNotBuilt("MainScreen.MGSCharacterMessage");
}

void NotBuiltMainScreenServices::MGSMessageDialog(const char16_t*, UINT32)
{
    ReportNotBuilt("MainScreen.MGSMessageDialog");
}

void NotBuiltMainScreenServices::MGSSetDirty(UINT32)
{
    ReportNotBuilt("MainScreen.MGSSetDirty");
}

bool NotBuiltMainScreenServices::MGSRedrawHeld()
{
    ReportNotBuilt("MainScreen.MGSRedrawHeld");
    return false;
}

bool NotBuiltMainScreenServices::MGSNoSubscreenOpen()
{
    ReportNotBuilt("MainScreen.MGSNoSubscreenOpen");
    return false;
}

bool NotBuiltMainScreenServices::MGSHasModalDialog()
{
    ReportNotBuilt("MainScreen.MGSHasModalDialog");
    return false;
}

void NotBuiltMainScreenServices::MGSUpdatePortraitRegions()
{
    ReportNotBuilt("MainScreen.MGSUpdatePortraitRegions");
}

void NotBuiltMainScreenServices::MGSRefreshPortraits()
{
    ReportNotBuilt("MainScreen.MGSRefreshPortraits");
}

void NotBuiltMainScreenServices::MGSShowPortraitDamage(INT32, UINT32)
{
    ReportNotBuilt("MainScreen.MGSShowPortraitDamage");
}

void NotBuiltMainScreenServices::MGSRebuildSubmenu()
{
    ReportNotBuilt("MainScreen.MGSRebuildSubmenu");
}

void NotBuiltMainScreenServices::MGSRefreshCombatPanel(INT32)
{
    ReportNotBuilt("MainScreen.MGSRefreshCombatPanel");
}

void NotBuiltMainScreenServices::MGSSetInfoCharacter(INT32)
{
    ReportNotBuilt("MainScreen.MGSSetInfoCharacter");
}

bool NotBuiltMainScreenServices::MGSWorldRunning()
{
    ReportNotBuilt("MainScreen.MGSWorldRunning");
    return false;
}

void NotBuiltMainScreenServices::MGSPauseWorld()
{
    ReportNotBuilt("MainScreen.MGSPauseWorld");
}

void NotBuiltMainScreenServices::MGSResumeWorld()
{
    ReportNotBuilt("MainScreen.MGSResumeWorld");
}

bool NotBuiltMainScreenServices::MGSLoadKeyboardMap()
{
    ReportNotBuilt("MainScreen.MGSLoadKeyboardMap");
    return false;
}

KeyMap* NotBuiltMainScreenServices::MGSGetKeyMap()
{
    ReportNotBuilt("MainScreen.MGSGetKeyMap");
    return nullptr;
}

bool NotBuiltConversationServices::IsQuotePlaying()
{
    ReportNotBuilt("Conversation.IsQuotePlaying");
    return false;
}

void NotBuiltConversationServices::EndCurrentQuote()
{
    ReportNotBuilt("Conversation.EndCurrentQuote");
}

void NotBuiltConversationServices::QueueScriptAction(UINT32, const char16_t*, const void*, UINT32)
{
    ReportNotBuilt("Conversation.QueueScriptAction");
}

void NotBuiltConversationServices::QueueScriptCommandData(UINT32, const char16_t*, const void*,
                                                          UINT32)
{
    ReportNotBuilt("Conversation.QueueScriptCommandData");
}

void NotBuiltConversationServices::PlayPCQuote(PCRecord*, INT32, INT32, INT32, UINT32)
{
    ReportNotBuilt("Conversation.PlayPCQuote");
}

void NotBuiltConversationServices::SpeechReaction(INT32, UINT32, UINT32)
{
    ReportNotBuilt("Conversation.SpeechReaction");
}

void NotBuiltConversationServices::SetPortraitExpression(INT32, INT32)
{
    ReportNotBuilt("Conversation.SetPortraitExpression");
}

INT32 NotBuiltConversationServices::PortraitExpression(INT32)
{
    ReportNotBuilt("Conversation.PortraitExpression");
    return 0;
}

void NotBuiltConversationServices::DropCharacterQuotes(PCRecord*)
{
    ReportNotBuilt("Conversation.DropCharacterQuotes");
}

void NotBuiltConversationServices::ClearQuoteKindFlag(INT32, UINT32)
{
    ReportNotBuilt("Conversation.ClearQuoteKindFlag");
}

void NotBuiltFrontEndServices::CGSEnableSkill(UINT32)
{
    ReportNotBuilt("FrontEnd.CGSEnableSkill");
}

void NotBuiltFrontEndServices::CGSDisableSkill(UINT32)
{
    ReportNotBuilt("FrontEnd.CGSDisableSkill");
}

void NotBuiltFrontEndServices::RCSShowMessage(const char16_t*)
{
    ReportNotBuilt("FrontEnd.RCSShowMessage");
}

void NotBuiltFrontEndServices::RCSSetDirty(UINT32)
{
    ReportNotBuilt("FrontEnd.RCSSetDirty");
}
