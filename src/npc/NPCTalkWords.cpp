/*
 * Turns what the party types or picks into script nodes the NPC answers with. A submitted line
 * goes to a pending question first; otherwise it is tried as a request to join, a whole phrase, a
 * tell or ask phrase and last as word pairs and single words, stopping at the first that applies.
 * OpenNPCQuestion copies a question into static storage and marks it pending; NPCQuestionClosed
 * turns the dialog's result into text for AnswerNPCQuestion, directly or through the entry field.
 * These steps share the copy, s_pay and talk.fQuestionPending, which must stay set until the
 * answer is handled.
 */
#include "npc/NPCTalkWords.h"

#include <algorithm>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "npc/StoryEvents.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/WideString.h"
#include "ui/Screens.h"
#include "ui/dialogs/EntryFields.h"
#include "ui/dialogs/NPCChoiceDialog.h"

namespace
{
constexpr UINT32 kTalkConversationBuffer = 3;
constexpr UINT32 kTalkEchoPalette = 10;
constexpr UINT32 kTalkPayText = 2015;
constexpr UINT32 kTalkRefuseText = 2016;
constexpr UINT32 kTalkJoinText1 = 1899;
constexpr UINT32 kTalkJoinText2 = 1900;
constexpr UINT32 kTalkAskFormat = 1898;
constexpr UINT32 kTalkAskPrefix1 = 1901;
constexpr UINT32 kTalkAskPrefix2 = 1902;
constexpr UINT32 kTalkAskPrefix3 = 1903;
constexpr UINT32 kTalkTellPrefix = 1904;
constexpr UINT32 kTalkTellReplies = 1888;
constexpr UINT32 kTalkAskReplies = 1893;
constexpr UINT32 kTalkJoin1Length = 4;
constexpr UINT32 kTalkJoin2Length = 7;
constexpr UINT32 kTalkAskPrefixCut = 9;
constexpr UINT32 kTalkTellPrefixCut = 11;
constexpr INT32 kNodeManyKeywords = 32;
constexpr INT32 kNodeAnd = 33;
constexpr INT32 kNodeNoKeyword = 35;
constexpr INT32 kNodeUnknownTopic = 118;
constexpr INT32 kNodeNoMoney = 20;
constexpr INT32 kNodeExclusive = 89;
constexpr INT32 kNodePlainEchoFirst = 89;
constexpr INT32 kNodePlainEchoLast = 104;
constexpr INT32 kNodeFirstSpell = 103;
constexpr UINT32 kSkillTrade = 22;
constexpr INT32 kSkillPriceDivisor = 500;

struct PendingPayment
{
    INT32 iNode = -1;
    INT32 iPrice = 0;
    bool fPay = false;
    bool fNoRecord = false;
    const ScriptAction* pAction = nullptr;
};
PendingPayment s_pay;
// NPCChoiceDialog gets a pointer to this copy, so it must live as long as the dialog;
// s_questionParams and s_questionNarrow hold the data it points into.
ScriptAction s_question{};
std::vector<NPCScriptParam> s_questionParams;
std::vector<WideString> s_questionTexts;
std::vector<std::string> s_questionNarrow;

bool TalkStartsWith(const WideString& text, UINT32 uiGameText, UINT32 uiLength)
{
    const char16_t* wzPrefix = GameTextOrEmpty(uiGameText);
    return wzPrefix[0] != 0 && CompareWideNoCaseN(text.c_str(), wzPrefix, uiLength) == 0;
}

std::vector<WideString> TalkSplitWords(const WideString& text)
{
    std::vector<WideString> words;
    WideString word;
    for (char16_t c : text)
    {
        if (c == u' ')
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word.push_back(c);
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

INT32 TalkKeywordNode(const WideString& text)
{
    return FindNPCScriptKeyword(text.c_str(), nullptr, nullptr);
}

void TalkEchoLine(const WideString& line)
{
    MGSTextBoxAddMessage(kTalkEchoPalette, line.c_str(), kTalkConversationBuffer, -1, false);
}

// The party's line as the conversation shows it.
void TalkEcho(const WideString& text, INT32 iNode, INT32 iSecond, bool fPlain, bool fAsked)
{
    // Nodes 89 to 104 found alone are shown as typed, as is a line the caller marked plain; the
    // others get a lead-in text.
    if ((iNode >= kNodePlainEchoFirst && iNode <= kNodePlainEchoLast && iSecond < 0) || fPlain)
    {
        TalkEchoLine(text);
        return;
    }
    // One draw picks both the lead-in and the ending, so the two have to stay matched: asked with
    // r = 3 gives text 1896 and a question mark, r = 2 gives text 1895 and a full stop.
    const UINT32 r = Random(5);
    const UINT32 uiBase = fAsked ? kTalkAskReplies : kTalkTellReplies;
    const bool fQuestion = fAsked ? r >= 3 : r >= 2;
    TalkEchoLine(FormatToWideString(fQuestion ? u"%s %s?" : u"%s %s.", GameTextOrEmpty(uiBase + r),
                                text.c_str()));
}

void TalkQueueFound(INT32 iNode, INT32 iSecond)
{
    // No keyword was found: one of two neighbouring nodes, 35 or 36, answers.
    if (iNode < 0)
    {
        QueueScriptEvent(kNodeNoKeyword + INT32(Random(2)), false, false, false);
        return;
    }
    // Node 89 pushes out the other keyword, whichever of the two was said first.
    if (iNode == kNodeExclusive || iSecond == kNodeExclusive)
    {
        QueueScriptEvent(kNodeExclusive, true, false, false);
        return;
    }
    QueueScriptEvent(iNode, true, false, false);
    if (iSecond >= 0)
    {
        QueueScriptEvent(kNodeAnd, false, false, false);
        QueueScriptEvent(iSecond, true, false, false);
    }
}

// Pairs of neighbouring words, then single words; true when it queued.
void TalkSayWords(const WideString& text, const std::vector<WideString>& words, bool fPlain,
              bool fAsked)
{
    // Pairs go first so that a two-word keyword isn't answered by its parts. Writing i + 1 <
    // size() matters for an empty list, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < words.size(); ++i)
    {
        const INT32 iNode = TalkKeywordNode(words[i] + u" " + words[i + 1]);
        if (iNode >= 0)
        {
            TalkEcho(text, iNode, -1, fPlain, fAsked);
            TalkQueueFound(iNode, -1);
            return;
        }
    }
    std::vector<INT32> found;
    for (const WideString& word : words)
        if (const INT32 iNode = TalkKeywordNode(word); iNode >= 0)
            found.push_back(iNode);
    // Repeats count here: nodes 5, 5, 5 queue node 32, while 5, 5 goes on and is reduced to one
    // answer by the test for iSecond.
    if (found.size() > 2)
    {
        TalkEchoLine(text);
        QueueScriptEvent(kNodeManyKeywords, true, false, false);
        return;
    }
    const INT32 iNode = found.empty() ? -1 : found[0];
    const INT32 iSecond = found.size() == 2 && found[1] != found[0] ? found[1] : -1;
    TalkEcho(text, iNode, iSecond, fPlain, fAsked);
    TalkQueueFound(iNode, iSecond);
}

WideString TalkTypedText()
{
    char16_t wzText[TALK_TYPED_CAPACITY] = {};
    GetEntryFieldText(TALK_ENTRY_FIELD, wzText, TALK_TYPED_CAPACITY);
    return wzText;
}

bool TalkShowsInterface()
{
    return NPCInteractionOpen() && !NPCTalkIsInBackground();
}

// A deep copy of the action, its parameters and their texts, with a null text made empty. The next
// call overwrites it.
void TalkCopyQuestion(const ScriptAction* pAction)
{
    s_question = *pAction;
    s_questionParams.assign(pAction->pParams, pAction->pParams + pAction->ubParamCount);
    s_questionNarrow.clear();
    for (const NPCScriptParam& param : s_questionParams)
        s_questionNarrow.emplace_back(param.zText != nullptr ? param.zText : "");
    // The pointers are taken in a second pass because emplace_back can move the strings while the
    // vector grows, which would leave earlier c_str() results dangling.
    for (size_t i = 0; i < s_questionParams.size(); ++i)
        s_questionParams[i].zText = s_questionNarrow[i].c_str();
    s_question.pParams = s_questionParams.data();
}
} // namespace

void AppendWordToEntry(const char16_t* wzWord, bool fAppend)
{
    char16_t wzCut[TALK_TYPED_CAPACITY] = {};
    WideCopy(wzCut, TALK_TYPED_CAPACITY, wzWord != nullptr ? wzWord : u"");
    StripKeywordPunctuation(wzCut);
    WideString text = fAppend ? TalkTypedText() : WideString();
    if (!text.empty())
        text += u" ";
    text += wzCut;
    // Leaves room for the terminator: a longer text is cut to 127 characters.
    if (text.size() >= TALK_TYPED_CAPACITY)
        text.resize(TALK_TYPED_CAPACITY - 1);
    SetEntryFieldText(TALK_ENTRY_FIELD, text.c_str());
}

void SubmitTypedText()
{
    NPCInteractionState& talk = GetNPCInteractionState();
    char16_t wzText[TALK_TYPED_CAPACITY] = {};
    GetEntryFieldText(TALK_ENTRY_FIELD, wzText, TALK_TYPED_CAPACITY);
    DeactivateEntryField();
    StripKeywordPunctuation(wzText);
    WideString text = wzText;
    // Tested before the empty check, so a question can be answered with an empty entry.
    if (talk.fQuestionPending != 0)
    {
        AnswerNPCQuestion(text.c_str(), true);
        SetEntryFieldText(TALK_ENTRY_FIELD, u"");
        return;
    }
    if (text.empty())
        return;
    SetEntryFieldText(TALK_ENTRY_FIELD, u"");
    std::vector<WideString> words = TalkSplitWords(text);
    bool fPlain = words.size() > 2;
    if (TalkStartsWith(text, kTalkJoinText1, kTalkJoin1Length) ||
        TalkStartsWith(text, kTalkJoinText2, kTalkJoin2Length))
    {
        AskToJoinParty();
        return;
    }
    const bool fAsked = talk.fAskMode != 0;
    const bool fAskPrefix = TalkStartsWith(text, kTalkAskPrefix1, kTalkAskPrefixCut) ||
                            TalkStartsWith(text, kTalkAskPrefix2, kTalkAskPrefixCut + 1) ||
                            TalkStartsWith(text, kTalkAskPrefix3, kTalkAskPrefixCut - 1);
    // In ask mode a bare topic is put into game text 1898 before the keyword search, while the
    // echo keeps what was typed. A line that already has an ask prefix is searched as it stands.
    WideString search = text;
    if (fAsked && !fAskPrefix && GameTextOrEmpty(kTalkAskFormat)[0] != 0)
        search = FormatToWideString(GameTextOrEmpty(kTalkAskFormat), text.c_str());
    if (const INT32 iNode = TalkKeywordNode(search); iNode >= 0)
    {
        TalkEcho(text, iNode, -1, fPlain, fAsked);
        TalkQueueFound(iNode, -1);
        return;
    }
    if (TalkStartsWith(text, kTalkTellPrefix, kTalkTellPrefixCut))
    {
        // substr throws if it starts beyond the end, hence the size test. A line with nothing
        // after the prefix gives an empty text, no words and so node 35 or 36.
        text = text.size() > kTalkTellPrefixCut ? text.substr(kTalkTellPrefixCut) : WideString();
        words = TalkSplitWords(text);
        TalkSayWords(text, words, true, fAsked);
        return;
    }
    // Asking goes to DefaultTopicNode, a plain statement on to the word search. An unknown topic
    // becomes node 118, so TalkQueueFound doesn't give its no-keyword answer here.
    if (fAskPrefix || fAsked)
    {
        WideString topic = text;
        if (fAskPrefix)
        {
            topic = text.size() > kTalkAskPrefixCut ? text.substr(kTalkAskPrefixCut) : WideString();
            fPlain = true;
        }
        INT32 iNode = DefaultTopicNode(talk.pNPC, topic.c_str());
        if (iNode < 0)
            iNode = kNodeUnknownTopic;
        TalkEcho(text, iNode, -1, fPlain, true);
        TalkQueueFound(iNode, -1);
        return;
    }
    TalkSayWords(text, words, fPlain, false);
}

// fAskMode lasts for this one submit: SubmitTypedText reads it, and left set it would make the
// next line typed without the button an asked one.
void AskTellButton(bool fAsk)
{
    NPCInteractionState& talk = GetNPCInteractionState();
    talk.fAskMode = fAsk ? 1 : 0;
    NPCTalkRedrawInputPanel();
    SubmitTypedText();
    talk.fAskMode = 0;
}

void AnswerNPCQuestion(const char16_t* wzText, bool fEcho)
{
    NPCInteractionState& talk = GetNPCInteractionState();
    if (talk.fQuestionPending == 0 || wzText == nullptr)
        return;
    // For a payment, a text other than the pay text (case ignored) refuses, and RunNodeItemActions
    // is called with the node instead of running it. Too little gold runs node 20. Otherwise the
    // gold is taken before the node runs.
    if (s_pay.fPay)
    {
        if (CompareWideNoCase(wzText, GameTextOrEmpty(kTalkPayText)) != 0)
            RunNodeItemActions(s_pay.iNode);
        else if (gStatus.uiPartyGold < UINT32(std::max(s_pay.iPrice, 0)))
            RunNPCScriptNode(kNodeNoMoney, false);
        else
        {
            RemovePartyGold(UINT32(s_pay.iPrice));
            RunNPCScriptNode(s_pay.iNode, false);
        }
        s_pay.fPay = false;
    }
    else if (const INT32 iNode = FindNPCScriptAnswerNode(wzText); iNode >= 0)
        QueueScriptEvent(iNode, false, false, false);
    if (fEcho)
        MGSTextBoxPrintfTo(kTalkEchoPalette, kTalkConversationBuffer, u"%s...", wzText);
    talk.fQuestionPending = 0;
}

// Whole-number steps, the second on what the first left: 1000 with bonus 20 and skill 100 gives
// 1000 - 200 = 800, then 800 - 160 = 640. A discount below one unit is lost, so 3 at skill 100
// stays 3.
INT32 AdjustedPaymentPrice(INT32 iPrice, INT32 iBonusPercent, INT32 iBestSkill)
{
    if (iBonusPercent > 0)
        iPrice -= iPrice * iBonusPercent / 100;
    iPrice -= iPrice * iBestSkill / kSkillPriceDivisor;
    return std::max(iPrice, 1);
}

// Stays at the last price after the answer and turns 0 when a question without payment opens.
INT32 NPCPaymentPrice()
{
    return s_pay.iPrice;
}

void OpenNPCQuestion(const ScriptAction* pAction, INT32 iNode)
{
    if (pAction == nullptr)
        return;
    NPCInteractionState& talk = GetNPCInteractionState();
    if (!TalkShowsInterface())
        BeginEntryFieldGroup(1);
    else
        NPCTalkShowSidePanel(false);
    TalkCopyQuestion(pAction);
    // The dialog is the main game screen's to run and free; without the
    // screen the question waits for an answer typed or given otherwise.
    if (MGSIsCurrent())
    {
        auto* pDialog = new NPCChoiceDialog(&s_question, iNode);
        pDialog->Create();
        pDialog->pfnClose = NPCQuestionClosed;
        MGSSetModalDialog(pDialog);
    }
    talk.fQuestionPending = 1;
    // Reset first, so a payment question left unanswered can't make this one act as a payment.
    s_pay = PendingPayment{};
    if (pAction->ubType == CHOICE_PAYMENT || pAction->ubType == CHOICE_PAYMENT_2)
    {
        s_pay.iNode = iNode;
        s_pay.fPay = true;
        const MonsterInfoEntry* pMonster = NPCMonsterInfo(talk.pNPC);
        const INT32 iBonus =
            pMonster != nullptr ? std::max<INT32>(MonsterCharmStrength(pMonster), 0) : 0;
        s_pay.iPrice = AdjustedPaymentPrice(pAction->iValue, iBonus,
                                            INT32(BestPartySkill(kSkillTrade, nullptr)));
        s_pay.fNoRecord = pAction->ubType == CHOICE_PAYMENT_2;
    }
    SetCurrentCursor(-1);
}

void NPCQuestionClosed(CDialog* pDialog)
{
    NPCInteractionState& talk = GetNPCInteractionState();
    auto* pChoice = static_cast<NPCChoiceDialog*>(pDialog);
    if (!TalkShowsInterface())
        RemoveAllEntryFields();
    CloseNPCSpeechBox();
    // Back to talk mode before the answer goes out, as the branches below choose its route by the
    // mode.
    if (TalkShowsInterface() && talk.ubMode == NPC_MODE_STOCK)
        SwitchNPCTalkMode(NPC_MODE_TALK);
    WideString answer;
    bool fAnswered = true;
    switch (s_question.ubType)
    {
    case CHOICE_MULTIPLE:
        if (pChoice->iChosen >= 0 && pChoice->iChosen < INT32(s_question.ubParamCount))
        {
            const char* zText = s_question.pParams[pChoice->iChosen].zText;
            // UINT8 keeps characters above 127 from being sign-extended: byte 0xE9 becomes 0x00E9,
            // not 0xFFE9.
            for (const char* p = zText; p != nullptr && *p != 0; ++p)
                answer.push_back(char16_t(UINT8(*p)));
        }
        else
            fAnswered = false;
        break;
    case CHOICE_PAYMENT:
    case CHOICE_PAYMENT_2:
        answer = GameTextOrEmpty(pChoice->iChosen == 0 ? kTalkPayText : kTalkRefuseText);
        break;
    default:
        answer = pChoice->wzAnswer;
        break;
    }
    if (fAnswered)
    {
        if (!TalkShowsInterface())
            AnswerNPCQuestion(answer.c_str(), false);
        else if (talk.ubMode != NPC_MODE_TALK)
            // Only talk mode has the entry field the answer would go through.
            AnswerNPCQuestion(answer.c_str(), true);
        else
        {
            char16_t wzCut[TALK_TYPED_CAPACITY] = {};
            WideCopy(wzCut, TALK_TYPED_CAPACITY, answer.c_str());
            StripKeywordPunctuation(wzCut);
            // This route relies on fQuestionPending still being set: SubmitTypedText then passes
            // the text to AnswerNPCQuestion with echo instead of reading it as speech.
            SetEntryFieldText(TALK_ENTRY_FIELD, wzCut);
            SubmitTypedText();
        }
    }
    // Also ends a question that got no answer; the payment left in s_pay is out of reach until
    // OpenNPCQuestion resets it.
    talk.fQuestionPending = 0;
}

void QueueNPCSpellNode()
{
    NPCNode* pNode = GetNPCInteractionState().pNPC;
    if (pNode == nullptr)
        return;
    // The two flags are kept on the NPC's node, so the count goes on across calls: first 103, then
    // 104, then 105 for each later spell.
    if (pNode->fPersuadedOnce == 0)
    {
        QueueScriptEvent(kNodeFirstSpell, false, false, false);
        pNode->fPersuadedOnce = 1;
    }
    else if (pNode->fPersuadedTwice == 0)
    {
        QueueScriptEvent(kNodeFirstSpell + 1, false, false, false);
        pNode->fPersuadedTwice = 1;
    }
    else
        QueueScriptEvent(kNodeFirstSpell + 2, false, false, false);
}
