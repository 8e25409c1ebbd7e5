#pragma once
// The message box: four buffers of word-wrapped lines with colours and
// clickable words, into which every text the player reads during play goes;
// the paced reveal of new lines, the view of the shown buffer with its
// scrolling, mouse and word links, and the "TEXT" chunk of saved games.

#include <vector>

#include "platform/Types.h"

class CChunkFile;
struct InputEvent;

inline constexpr UINT32 MAX_TEXT_BOX_LINES = 350;
inline constexpr UINT32 FONT_PALETTE_COUNT = 15;
inline constexpr UINT8 NO_SPAN = 255;
inline constexpr INT32 DEFAULT_BUFFER = -1;
inline constexpr INT32 EXPLORATION_BUFFER = 0;
inline constexpr INT32 COMBAT_BUFFER = 1;
inline constexpr INT32 LIST_BUFFER = 2;
inline constexpr INT32 CONVERSATION_BUFFER = 3;
inline constexpr INT32 VISIBLE_ROWS = 7;
inline constexpr INT32 TEXT_ROW_HEIGHT = 11;
inline constexpr UINT32 TEXT_CHUNK_VERSION = 1;
inline constexpr UINT32 TEXT_LINE_RECORD_SIZE = 36;

// The default text rectangle of the box.
inline constexpr INT32 TEXT_BOX_LEFT = 168;
inline constexpr INT32 TEXT_BOX_TOP = 366;
inline constexpr INT32 TEXT_BOX_RIGHT = 452;
inline constexpr INT32 TEXT_BOX_BOTTOM = 442;

// Arrow states.
inline constexpr INT32 UP_ARROW_DISABLED = 86;
inline constexpr INT32 UP_ARROW_NORMAL = 87;
inline constexpr INT32 UP_ARROW_LIT = 88;
inline constexpr INT32 DOWN_ARROW_DISABLED = 89;
inline constexpr INT32 DOWN_ARROW_NORMAL = 90;
inline constexpr INT32 DOWN_ARROW_LIT = 91;
inline constexpr INT32 ARROW_DRAWN_DISABLED = -1;

struct TextLink
{
    UINT16 usFirstChar;
    UINT16 usLastChar; // inclusive
    UINT16 usLeft;
    UINT16 usRight;
    UINT8 ubState; // 0 plain, 1 under the mouse, 2 chosen
    UINT8 fRedraw;
};
inline constexpr UINT8 LINK_PLAIN = 0;
inline constexpr UINT8 LINK_HOVERED = 1;
inline constexpr UINT8 LINK_CHOSEN = 2;

struct TextLine
{
    char16_t* wString = nullptr; // owned; null only in an empty record
    UINT8 ubFontPalette = 0;     // 0-14, or 15 the box's own palette
    UINT8 ubSpanPalette = NO_SPAN;
    UINT8 ubStartChar = 0;
    UINT8 ubStopChar = 0; // exclusive
    UINT32 uiShowUntil = 0;
    UINT32 uiTimeLeft = 0;
    UINT32 uiGroupLine = 0;
    INT32 iRightTextStart = -1;
    std::vector<TextLink> links;
};

// ---- the buffers
TextLine& MGSTextLine(INT32 iBuffer, UINT32 uiLine);
UINT32 MGSTextBoxLinesUsed(INT32 iBuffer);
UINT32 MGSTextBoxLinesShown(INT32 iBuffer);
// The buffer the box shows, and the one a buffer of -1 stands for.
INT32 MGSTextBoxCurrentBuffer();
INT32 MGSTextBoxDefaultBuffer();

void MGSTextBoxPrintf(UINT32 uiPalette, const char16_t* wzFormat, ...);
void MGSTextBoxPrintfTo(UINT32 uiPalette, INT32 iBuffer, const char16_t* wzFormat, ...);
bool MGSTextBoxAddMessage(UINT32 uiPalette, const char16_t* wzText, INT32 iBuffer, INT32 iWidth,
                          bool fDialog);
void MGSCharacterMessage(INT32 iSlot, const char16_t* wzFormat, ...);
void MGSCharacterMessageTo(INT32 iSlot, INT32 iBuffer, const char16_t* wzFormat, ...);
void MGSMonsterMessage(INT32 iMonsterID, const char16_t* wzFormat, ...);
void MGSTextBoxColourSpan(UINT8 ubPalette, UINT8 ubStartChar, UINT8 ubStopChar, INT32 iBuffer);
void MGSTextBoxSetAppend(bool fOn, INT32 iPalette);
bool MGSTextBoxGetAppend();
void MGSTextBoxAppend(const char16_t* wzText, INT32 iBuffer);
void MGSTextBoxAddRightText(const char16_t* wzText, INT32 iBuffer);
void MGSTextBoxPopupLastMessage(INT32 iBuffer);
void MGSTextBoxClear(INT32 iBuffer);
void MGSTextBoxFreeAll();
INT32 MGSTextBoxFont();
INT32 MGSTextBoxWidth();
void MGSRedrawTextBox();
void MGSTextBoxRebuildLinks();
// The reading time of a line of that many characters, in ms.
UINT32 MGSTextLineReadingTime(UINT32 uiLength);
// Shown lines' clock values turned into time left before a save, and back.
void MGSTextBoxLineTimesToRemaining();
void MGSTextBoxLineTimesToClock();

// The "TEXT" chunk: the four buffers. Loading refuses a damaged chunk and
// leaves the buffers empty.
bool MGSTextBoxSave(CChunkFile* pFile);
bool MGSTextBoxLoad(CChunkFile* pFile);

// ---- the view
void MGSTextBoxDraw();
void MGSTextBoxDrawLines(bool fLinksOnly);
void DrawTextMessage(const TextLine& line, INT32 x, INT32 y, bool fHovered, bool fChosen,
                     bool fLinksOnly);
void DrawTextMessageLinks(TextLine& line, INT32 x, INT32 y);
void MGSTextBoxRevealLine(INT32 iBuffer);
// The interface update's step: one hidden line of the shown buffer revealed.
void MGSTextBoxRevealPending();
void MGSTextBoxSetTopLine(UINT32 uiLine);
void MGSTextBoxScrollUp(UINT32 uiLines);
void MGSTextBoxScrollDown(UINT32 uiLines);
void MGSTextBoxScrollToEnd();
void MGSTextBoxShowLatest();
void MGSTextBoxShowLastMessage();
void MGSTextBoxResetTopLine(INT32 iBuffer);
bool MGSTextBoxCanScrollUp();
bool MGSTextBoxCanScrollDown();
UINT32 MGSTextBoxKeepRows();
void MGSTextBoxSelectBuffer(INT32 iBuffer);
void MGSTextBoxSetRect(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom);
INT32 MGSTextBoxNewestExpiredLine();
void MGSTextBoxSetHoverLine(INT32 iLine, INT32 iBuffer);
void MGSTextBoxClearHoverLine(INT32 iBuffer);
INT32 MGSTextBoxGetHoverLine(INT32 iBuffer);
void MGSTextBoxSetSelectedLine(INT32 iLine, INT32 iBuffer);
void MGSTextBoxClearSelectedLine(INT32 iBuffer);
INT32 MGSTextBoxGetSelectedLine(INT32 iBuffer);
void MGSTextBoxHoverLinkAt(INT32 iBuffer, INT32 x, INT32 y);
void MGSTextBoxClearHoverLinks(INT32 iBuffer, bool fRedraw);
void MGSTextBoxClearChosenLinks(INT32 iBuffer, bool fRedraw);
TextLink* MGSTextBoxLinkAt(INT32 iBuffer, INT32 x, INT32 y, INT32* piLine);
void MGSTextBoxGetLinkText(const TextLink* pLink, char16_t* wzDest, UINT32 uiBytes, INT32 iBuffer,
                           INT32 iLine);
// The arrows from whether the view can scroll; the per-Load reset of the
// four buffers' views.
void MGSTextBoxUpdateArrows();
void MGSTextBoxResetViews();

// The text area's handler of the open mode (the NPC interaction, the spell
// and use-item lists set it while they own the box); null: none.
using TextAreaHandler = bool (*)(const InputEvent* pEvent, INT32 x, INT32 y);
void MGSTextBoxSetAreaHandler(TextAreaHandler pHandler);
// Forgets the module state: every line, append mode and the handler.
void MGSTextBoxResetModule();
