#pragma once
// What the party says in a conversation: the typed text matched against the
// NPC's keywords (as a phrase, word pairs and single words) and the nodes it
// queues, the NPC's questions in their dialog and their answers.

#include "platform/Types.h"

struct ScriptAction;
class CDialog;

inline constexpr UINT8 TALK_ENTRY_FIELD = 0;
inline constexpr UINT32 TALK_TYPED_CAPACITY = 128;

// Puts a word into the entry field: in place of the typed text, or after it
// and one blank.
void AppendWordToEntry(const char16_t* wzWord, bool fAppend);
// Says the typed text (or answers the pending question with it).
void SubmitTypedText();
void AskTellButton(bool fAsk);
// Answers the pending question; with fEcho the answer shows in the talk.
void AnswerNPCQuestion(const char16_t* wzText, bool fEcho);
void NPCQuestionClosed(CDialog* pDialog);
// The price of the pending payment question after the party's skill.
INT32 NPCPaymentPrice();
// A payment's price: less the NPC's conversation-spell bonus in percent,
// then less the best trade skill / 500 of it; at least 1.
INT32 AdjustedPaymentPrice(INT32 iPrice, INT32 iBonusPercent, INT32 iBestSkill);
// A spell cast on the NPC while talking: nodes 103, 104, then 105.
void QueueNPCSpellNode();
