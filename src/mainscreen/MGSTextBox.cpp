/*
 * Keeps the message box's text in fixed arrays of lines, one per buffer, and adds, wraps, colours,
 * joins and saves them. A message passes through MGSTextBoxAddMessage, which settles buffer and
 * width, and through WrapMessage when it is too wide, to AddLine, which stores a copy with its
 * word links. The lines are owned here while their used and shown counts sit in gStatus, so the
 * two have to change together. MGSTextBoxColourSpan depends on the wrap split that the latest add
 * to the buffer left in gpMGSV, so it must follow that add directly. After a load, the links and
 * the clock deadlines still have to be rebuilt from the stored text and times.
 */
#include "mainscreen/MGSTextBox.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "platform/WideString.h"
#include "sr/srAssert.h"
#include "ui/Screens.h"

namespace
{
constexpr const char* MODULE_FILE = "MainGameScreen";
constexpr UINT32 FORMAT_CAPACITY = 4097; // 4096 characters and the zero
constexpr UINT32 BOX_PALETTE = 15;
constexpr UINT32 CHARACTER_PALETTE = 8;
constexpr UINT32 MONSTER_PALETTE = 9;
constexpr INT32 APPEND_PALETTE_START = 12;
constexpr INT32 WIDTH_MARGIN = 10;
// Caps MGSTextLineReadingTime, so that a long line or a large configured delay holds a line for
// one minute at most.
constexpr UINT32 MAX_READING_MS = 60000;
constexpr UINT32 POPUP_TEXT_MAX = 499;
constexpr UINT32 ASSUMED_LINE_WIDTH = TEXT_BOX_RIGHT - TEXT_BOX_LEFT;
// Older saved games keep three buffers: the conversation has none.
constexpr float FOUR_BUFFER_VERSION = 1.1f;

// Slots 0 to Used - 1 of a buffer hold its lines, oldest first, and the first Shown of them are
// revealed. Shown must not exceed Used.
TextLine s_lines[TEXT_BUFFER_COUNT][MAX_TEXT_BOX_LINES];
bool s_fAppendToLast = false;
// Palette for an append that finds no line to join and so starts a message of its own.
INT32 s_iAppendPalette = APPEND_PALETTE_START;

bool IsBuffer(INT32 iBuffer)
{
    return iBuffer >= 0 && iBuffer < TEXT_BUFFER_COUNT;
}

// The counters live in the packed game state: read and written by value.
UINT32 Used(INT32 iBuffer)
{
    return gStatus.uiTextBoxLinesUsed[iBuffer];
}

UINT32 Shown(INT32 iBuffer)
{
    return gStatus.uiTextBoxLinesShown[iBuffer];
}

void SetUsed(INT32 iBuffer, UINT32 uiCount)
{
    gStatus.uiTextBoxLinesUsed[iBuffer] = uiCount;
}

void SetShown(INT32 iBuffer, UINT32 uiCount)
{
    gStatus.uiTextBoxLinesShown[iBuffer] = uiCount;
}

// Turns DEFAULT_BUFFER into a real index at the time of the call, so the same call can land in
// another buffer once combat or an NPC talk starts. Other values pass through unchecked; callers
// test them with IsBuffer.
INT32 Resolve(INT32 iBuffer)
{
    return iBuffer == DEFAULT_BUFFER ? MGSTextBoxDefaultBuffer() : iBuffer;
}

INT32 BoxFont()
{
    // The fallback font lets text be measured while the main screen's variables do not exist.
    return gpMGSV != nullptr ? gpMGSV->iTextFont : giGameFonts[FONT_KAR_TEXT];
}

size_t TextLength(const char16_t* wz)
{
    size_t n = 0;
    while (wz[n] != 0)
        ++n;
    return n;
}

INT32 Width(const char16_t* wz, size_t uiCount)
{
    return SubstringPixelWidth(wz, static_cast<UINT32>(uiCount), BoxFont());
}

// Frees the text and puts every field back to its default, so releasing an empty slot or the same
// slot twice does no harm.
void ReleaseLine(TextLine& line)
{
    delete[] line.wString;
    line = TextLine{};
}

char16_t* CopyText(const char16_t* wz, size_t uiLength)
{
    // A failed allocation gives null instead of an exception. AddLine then stores a line without
    // text, which is why readers of wString test it for null.
    char16_t* pCopy = new (std::nothrow) char16_t[uiLength + 1];
    if (pCopy == nullptr)
        return nullptr;
    std::memcpy(pCopy, wz, uiLength * sizeof(char16_t));
    pCopy[uiLength] = 0;
    return pCopy;
}

bool AddsLines()
{
    const INT32 iScreen = gCurrentScreen.iScreenId;
    return iScreen == MAIN_GAME_SCREEN || iScreen == LEVEL_LOADING_SCREEN ||
           iScreen == CHARACTER_GENERATION_SCREEN || iScreen == REVIEW_CHARACTER_SCREEN;
}

// The oldest line leaves a full buffer; the view moves down with it.
void DropOldestLine(INT32 iBuffer)
{
    TextLine* pLines = s_lines[iBuffer];
    // Only the oldest text is freed. The shift below hands each remaining pointer one slot down,
    // and plain assignment deletes nothing.
    ReleaseLine(pLines[0]);
    for (UINT32 i = 1; i < MAX_TEXT_BOX_LINES; ++i)
        pLines[i - 1] = std::move(pLines[i]);
    // Moving a TextLine copies its raw pointer, so the last slot still points at the text now
    // owned by the slot before it. Overwriting it without a delete keeps a single owner;
    // ReleaseLine here would free live text.
    pLines[MAX_TEXT_BOX_LINES - 1] = TextLine{};
    SetUsed(iBuffer, MAX_TEXT_BOX_LINES - 1);
    // The dropped line was a revealed one if any were, since revealed lines come first. The shown
    // count therefore falls by one and the view position is held within it.
    if (Shown(iBuffer) > 0)
    {
        SetShown(iBuffer, Shown(iBuffer) - 1);
        if (gpMGSV != nullptr && gpMGSV->uiTopLine[iBuffer] > Shown(iBuffer))
            gpMGSV->uiTopLine[iBuffer] = Shown(iBuffer);
    }
}

// Makes one link per run of characters between blanks, with pixel edges measured from the start of
// the line. For "ab cd" the links cover characters 0-1 and 3-4, and the second starts at the width
// of "ab ". The edges hold only for the font in use now.
void BuildLinks(TextLine& line)
{
    line.links.clear();
    if (line.wString == nullptr)
        return;
    const char16_t* wz = line.wString;
    const size_t uiLength = TextLength(wz);
    size_t i = 0;
    while (i < uiLength)
    {
        while (i < uiLength && wz[i] == u' ')
            ++i;
        if (i >= uiLength)
            break;
        const size_t uiFirst = i;
        while (i < uiLength && wz[i] != u' ')
            ++i;
        TextLink link{};
        link.usFirstChar = static_cast<UINT16>(uiFirst);
        link.usLastChar = static_cast<UINT16>(i - 1);
        link.usLeft = static_cast<UINT16>(Width(wz, uiFirst));
        // The word is measured on its own and added to the left edge, so the right edge excludes
        // the blank that follows.
        link.usRight = static_cast<UINT16>(link.usLeft + Width(wz + uiFirst, i - uiFirst));
        line.links.push_back(link);
    }
}

void AddLine(INT32 iBuffer, UINT32 uiPalette, const char16_t* wzText, size_t uiLength,
             UINT32 uiGroupLine)
{
    if (!AddsLines())
        return;
    // Making room comes before the slot is chosen, because dropping a line lowers the used count
    // that picks it. A full buffer of 350 thus writes to slot 349.
    if (Used(iBuffer) >= MAX_TEXT_BOX_LINES)
        DropOldestLine(iBuffer);
    TextLine& line = s_lines[iBuffer][Used(iBuffer)];
    ReleaseLine(line);
    line.wString = CopyText(wzText, uiLength);
    line.ubFontPalette = static_cast<UINT8>(uiPalette);
    line.uiGroupLine = uiGroupLine;
    BuildLinks(line);
    SetUsed(iBuffer, Used(iBuffer) + 1);
    // A line for the buffer on view goes to the reveal code. A conversation line counts as shown
    // at once and gets its reading deadline here. Lines for other buffers are stored but stay
    // hidden, as the shown count does not move.
    if (gCurrentScreen.iScreenId == MAIN_GAME_SCREEN && iBuffer == MGSTextBoxCurrentBuffer())
    {
        MGSTextBoxRevealLine(iBuffer);
    }
    else if (iBuffer == CONVERSATION_BUFFER)
    {
        SetShown(iBuffer, Used(iBuffer));
        if (gpMGSV != nullptr)
            gpMGSV->uiTopLine[iBuffer] = Used(iBuffer);
        line.uiShowUntil = GetClock() + MGSTextLineReadingTime(static_cast<UINT32>(uiLength));
    }
}

// Word-wraps the text into lines of at most iWidth pixels; a word wider
// than that keeps a line of its own. Continuation lines start with the
// blank at which the text was broken.
void WrapMessage(INT32 iBuffer, UINT32 uiPalette, const char16_t* wzText, INT32 iWidth)
{
    std::u16string current;
    size_t uiWordStart = 0; // index in current of the word being copied
    bool fCompletedWord = false;
    UINT32 uiLineIndex = 0;
    // Records where the message broke, for MGSTextBoxColourSpan: 0 for a single line, the first
    // line's length for exactly two, -1 for three or more. The caller has set it to 0 and has
    // checked gpMGSV.
    INT32& iWrapSplit = gpMGSV->iWrapSplit[iBuffer];
    size_t uiFirstLength = 0;
    auto emit = [&](const std::u16string& text)
    {
        if (uiLineIndex == 0)
            uiFirstLength = text.size();
        else if (uiLineIndex == 1)
            iWrapSplit = static_cast<INT32>(uiFirstLength);
        else if (uiLineIndex == 2)
            iWrapSplit = -1;
        AddLine(iBuffer, uiPalette, text.c_str(), text.size(), uiLineIndex);
        ++uiLineIndex;
    };
    const size_t uiLength = TextLength(wzText);
    for (size_t i = 0; i < uiLength; ++i)
    {
        const char16_t c = wzText[i];
        // A line feed ends the line even when it is empty and is not stored itself.
        if (c == u'\n')
        {
            emit(current);
            current.clear();
            uiWordStart = 0;
            fCompletedWord = false;
            continue;
        }
        // The blank's index becomes the possible break point, but only once something stands
        // before it; a blank at the very start of a line offers no place to break.
        if (c == u' ' || c == u'\t')
        {
            if (!current.empty())
                fCompletedWord = true;
            uiWordStart = current.size();
        }
        current.push_back(c);
        // Measured again after each character. If "one two thr" reaches the width, the break point
        // is 7: "one two" goes out and " thr" stays as the start of the next line. Without a
        // completed word there is no break, so an overlong word runs on.
        if (fCompletedWord && uiWordStart > 0 &&
            Width(current.c_str(), current.size()) >= iWidth)
        {
            emit(current.substr(0, uiWordStart));
            current.erase(0, uiWordStart);
            uiWordStart = 0;
            fCompletedWord = false;
        }
    }
    // An empty text still yields one empty line, while a line feed at the end of a text adds no
    // further line.
    if (!current.empty() || uiLineIndex == 0)
        emit(current);
}

void ShowInDialog(const char16_t* wzText)
{
    MGSMessageDialog(wzText, nullptr, true, false);
}

// name + separator + text, the name's span in the given palette.
WideString PrefixedText(const WideString& name, const WideString& text, UINT32* puiSpanEnd)
{
    // Text opening with an apostrophe or a colon is set directly against the name, so "'s turn"
    // after "Ann" reads "Ann's turn".
    const bool fJoined = !text.empty() && (text[0] == u'\'' || text[0] == u':');
    WideString message = name + (fJoined ? u"" : u" ") + text;
    UINT32 uiEnd = static_cast<UINT32>(name.size());
    // The possessive ending is coloured with the name: "Ann" and "'s turn" give a span end of 3 +
    // 2 = 5. A colon stays outside the span.
    if (!text.empty() && text[0] == u'\'')
    {
        ++uiEnd;
        if (text.size() > 1 && text[1] == u's')
            ++uiEnd;
    }
    *puiSpanEnd = uiEnd;
    return message;
}

void CharacterMessageV(INT32 iSlot, INT32 iBuffer, const char16_t* wzFormat, va_list args)
{
    const PCRecord* pPC = PartyPC(iSlot);
    const XCharRecord* pXChar = PartyXChar(iSlot);
    if (pPC == nullptr || pXChar == nullptr)
        return;
    // The whole name field is copied, so it may hold at most ten characters; the zero-filled
    // eleventh then ends a name that uses all of them.
    char16_t wzName[11] = {};
    std::memcpy(wzName, pPC->wszName, sizeof(pPC->wszName));
    UINT32 uiSpanEnd = 0;
    const WideString message =
        PrefixedText(wzName, FormatToWideStringV(wzFormat, args), &uiSpanEnd);
    MGSTextBoxAddMessage(CHARACTER_PALETTE, message.c_str(), iBuffer, -1, false);
    // Has to come right after the add, since the span is applied to the newest lines of the buffer
    // by means of the split that add recorded.
    MGSTextBoxColourSpan(static_cast<UINT8>(PartyColourPaletteCode(pXChar->iColour)), 0,
                         static_cast<UINT8>(std::min<UINT32>(uiSpanEnd, 255)), iBuffer);
}

void SetSpan(TextLine& line, UINT8 ubPalette, UINT32 uiStart, UINT32 uiStop)
{
    line.ubSpanPalette = ubPalette;
    line.ubStartChar = static_cast<UINT8>(std::min<UINT32>(uiStart, 255));
    // Stop is raised to at least start, so a reversed range becomes an empty span, and both ends
    // are capped to fit their single byte.
    line.ubStopChar = static_cast<UINT8>(std::min<UINT32>(std::max(uiStart, uiStop), 255));
}
} // namespace

TextLine& MGSTextLine(INT32 iBuffer, UINT32 uiLine)
{
    // Bad indexes still give a usable reference: an unknown buffer falls back to buffer 0 and a
    // line number that is too high to slot 349. The slot may be empty.
    return s_lines[IsBuffer(iBuffer) ? iBuffer : 0][std::min(uiLine, MAX_TEXT_BOX_LINES - 1)];
}

UINT32 MGSTextBoxLinesUsed(INT32 iBuffer)
{
    iBuffer = Resolve(iBuffer);
    return IsBuffer(iBuffer) ? Used(iBuffer) : 0;
}

UINT32 MGSTextBoxLinesShown(INT32 iBuffer)
{
    iBuffer = Resolve(iBuffer);
    return IsBuffer(iBuffer) ? Shown(iBuffer) : 0;
}

INT32 MGSTextBoxCurrentBuffer()
{
    // The 16-bit state is read as signed, so 0xFFFF becomes -1, fails the range test and selects
    // the exploration buffer.
    const INT32 iBuffer = static_cast<INT16>(gStatus.usTextBoxState);
    return IsBuffer(iBuffer) ? iBuffer : EXPLORATION_BUFFER;
}

INT32 MGSTextBoxDefaultBuffer()
{
    // NPC modes are tested first and so win over combat.
    if (gXStatus.fNPCInteractionMode || gMGSModes.fNPCTextMode)
        return LIST_BUFFER;
    return gXStatus.fCombatMode ? COMBAT_BUFFER : EXPLORATION_BUFFER;
}

void MGSTextBoxPrintf(UINT32 uiPalette, const char16_t* wzFormat, ...)
{
    char16_t wzText[FORMAT_CAPACITY];
    va_list args;
    va_start(args, wzFormat);
    FormatWideTextV(wzText, FORMAT_CAPACITY, wzFormat, args);
    va_end(args);
    MGSTextBoxAddMessage(uiPalette, wzText, DEFAULT_BUFFER, -1, false);
}

void MGSTextBoxPrintfTo(UINT32 uiPalette, INT32 iBuffer, const char16_t* wzFormat, ...)
{
    char16_t wzText[FORMAT_CAPACITY];
    va_list args;
    va_start(args, wzFormat);
    FormatWideTextV(wzText, FORMAT_CAPACITY, wzFormat, args);
    va_end(args);
    MGSTextBoxAddMessage(uiPalette, wzText, iBuffer, -1, false);
}

// The common path for new messages. A width of -1 means the box's own width. The result is false
// on every path, so it does not tell whether a line was added.
bool MGSTextBoxAddMessage(UINT32 uiPalette, const char16_t* wzText, INT32 iBuffer, INT32 iWidth,
                          bool fDialog)
{
    if (wzText == nullptr)
        return false;
    if (uiPalette > FONT_PALETTE_COUNT)
    {
        srAssertFail("uiFontPaletteIndex <= FONT_PALETTE_COUNT", MODULE_FILE, __LINE__, nullptr);
        return false;
    }
    iBuffer = Resolve(iBuffer);
    if (!IsBuffer(iBuffer))
        return false;
    if (iBuffer != LIST_BUFFER)
        DEBUG_MSG(FormatString("TBM: %s", ToUtf8(wzText).c_str()));
    const INT32 iScreen = gCurrentScreen.iScreenId;
    const bool fAdded = gpMGSV != nullptr &&
                        (iScreen == MAIN_GAME_SCREEN || iScreen == LEVEL_LOADING_SCREEN ||
                         iScreen == CHARACTER_GENERATION_SCREEN || iScreen == REVIEW_CHARACTER_SCREEN);
    // The dialog stands in for the box when the message cannot be stored there. On the review
    // screen it appears in addition to the stored line.
    if (fDialog && (!fAdded || iScreen == REVIEW_CHARACTER_SCREEN))
        ShowInDialog(wzText);
    if (!fAdded)
        return false;
    // For the default rectangle this is 452 - 168 - 10 = 274 pixels.
    if (iWidth == -1)
        iWidth = gpMGSV->iTextRight - gpMGSV->iTextLeft - WIDTH_MARGIN;
    // Cleared before any line is added, because the one-line path never touches it and would
    // otherwise leave the split of the previous message for MGSTextBoxColourSpan.
    gpMGSV->iWrapSplit[iBuffer] = 0;
    const size_t uiLength = TextLength(wzText);
    if (Width(wzText, uiLength) < iWidth)
        AddLine(iBuffer, uiPalette, wzText, uiLength, 0);
    else
        WrapMessage(iBuffer, uiPalette, wzText, iWidth);
    // Any message that reaches the box ends append mode, including one sent by MGSTextBoxAppend,
    // so the mode has to be switched on again before each further append.
    s_fAppendToLast = false;
    return false;
}

void MGSCharacterMessage(INT32 iSlot, const char16_t* wzFormat, ...)
{
    va_list args;
    va_start(args, wzFormat);
    CharacterMessageV(iSlot, DEFAULT_BUFFER, wzFormat, args);
    va_end(args);
}

void MGSCharacterMessageTo(INT32 iSlot, INT32 iBuffer, const char16_t* wzFormat, ...)
{
    va_list args;
    va_start(args, wzFormat);
    CharacterMessageV(iSlot, iBuffer, wzFormat, args);
    va_end(args);
}

void MGSMonsterMessage(INT32 iMonsterID, const char16_t* wzFormat, ...)
{
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(iMonsterID), false);
    if (pMonster == nullptr)
        return;
    va_list args;
    va_start(args, wzFormat);
    const WideString text = FormatToWideStringV(wzFormat, args);
    va_end(args);
    UINT32 uiSpanEnd = 0;
    const WideString message =
        PrefixedText(MonsterName(pMonster, nullptr, false), text, &uiSpanEnd);
    // The whole message takes the monster palette; the name gets no span of its own.
    MGSTextBoxAddMessage(MONSTER_PALETTE, message.c_str(), DEFAULT_BUFFER, -1, false);
}

void MGSTextBoxColourSpan(UINT8 ubPalette, UINT8 ubStartChar, UINT8 ubStopChar, INT32 iBuffer)
{
    if (!MGSIsCurrent())
        return;
    iBuffer = Resolve(iBuffer);
    if (!IsBuffer(iBuffer) || Used(iBuffer) == 0)
        return;
    const INT32 iSplit = gpMGSV->iWrapSplit[iBuffer];
    TextLine& last = s_lines[iBuffer][Used(iBuffer) - 1];
    // With three or more lines the recorded split no longer says where the message starts, so
    // nothing is coloured.
    if (iSplit == -1)
        return;
    if (iSplit == 0 || Used(iBuffer) < 2)
    {
        SetSpan(last, ubPalette, ubStartChar, ubStopChar);
        return;
    }
    // The span is given in characters of the whole message and is mapped onto its two lines. With
    // a split of 7, a span of 0 to 10 becomes 0 to 7 on the first line and 0 to 3 on the last. At
    // a word break the kept blank is character 0 of the last line, which makes the subtraction
    // exact.
    const UINT32 n = static_cast<UINT32>(iSplit);
    TextLine& first = s_lines[iBuffer][Used(iBuffer) - 2];
    if (ubStartChar >= n)
        SetSpan(last, ubPalette, ubStartChar - n, ubStopChar - n);
    else if (ubStopChar <= n)
        SetSpan(first, ubPalette, ubStartChar, ubStopChar);
    else
    {
        SetSpan(first, ubPalette, ubStartChar, n);
        SetSpan(last, ubPalette, 0, ubStopChar - n);
    }
}

void MGSTextBoxSetAppend(bool fOn, INT32 iPalette)
{
    s_fAppendToLast = fOn;
    // A palette of -1 keeps the one set earlier.
    if (iPalette != -1)
        s_iAppendPalette = iPalette;
}

bool MGSTextBoxGetAppend()
{
    return s_fAppendToLast;
}

// Joins text to the newest line by taking that line out and adding the combined text as a new
// message, so that it is wrapped again. Without append mode or an existing line, the text becomes
// a message of its own.
void MGSTextBoxAppend(const char16_t* wzText, INT32 iBuffer)
{
    const INT32 iScreen = gCurrentScreen.iScreenId;
    if (wzText == nullptr || (iScreen != MAIN_GAME_SCREEN && iScreen != REVIEW_CHARACTER_SCREEN))
        return;
    iBuffer = Resolve(iBuffer);
    if (!IsBuffer(iBuffer))
        return;
    if (!s_fAppendToLast || Used(iBuffer) == 0)
    {
        MGSTextBoxAddMessage(static_cast<UINT32>(s_iAppendPalette), wzText, iBuffer, -1, false);
        return;
    }
    TextLine& last = s_lines[iBuffer][Used(iBuffer) - 1];
    // The joined copy and the line's colours and group index are taken first, because ReleaseLine
    // frees the text and resets the fields.
    const WideString joined = WideString(last.wString != nullptr ? last.wString : u"") + wzText;
    const UINT8 ubPalette = last.ubFontPalette;
    const UINT8 ubSpan = last.ubSpanPalette;
    const UINT8 ubStart = last.ubStartChar;
    const UINT8 ubStop = last.ubStopChar;
    const UINT32 uiGroup = last.uiGroupLine;
    const bool fWasShown = Shown(iBuffer) == Used(iBuffer);
    ReleaseLine(last);
    SetUsed(iBuffer, Used(iBuffer) - 1);
    // Only a revealed line is taken off the shown count. Doing so before the add keeps Shown
    // within Used and lets the rebuilt line be revealed anew.
    if (fWasShown)
        SetShown(iBuffer, Shown(iBuffer) - 1);
    const UINT32 uiFirstNew = Used(iBuffer);
    MGSTextBoxAddMessage(ubPalette, joined.c_str(), iBuffer, -1, false);
    if (ubSpan != NO_SPAN)
        MGSTextBoxColourSpan(ubSpan, ubStart, ubStop, iBuffer);
    if (uiGroup > 0)
        for (UINT32 i = std::min(uiFirstNew, Used(iBuffer)); i < Used(iBuffer); ++i)
            s_lines[iBuffer][i].uiGroupLine += uiGroup;
}

void MGSTextBoxAddRightText(const char16_t* wzText, INT32 iBuffer)
{
    iBuffer = Resolve(iBuffer);
    if (wzText == nullptr || !IsBuffer(iBuffer) || Used(iBuffer) == 0)
        return;
    TextLine& last = s_lines[iBuffer][Used(iBuffer) - 1];
    const WideString old(last.wString != nullptr ? last.wString : u"");
    const WideString joined = old + wzText;
    // Copied before the old text is deleted, so the line stays intact if memory runs out.
    char16_t* pCopy = CopyText(joined.c_str(), joined.size());
    if (pCopy == nullptr)
        return;
    delete[] last.wString;
    last.wString = pCopy;
    // Marks where the added part begins. A second call moves the mark behind the text the first
    // one added.
    last.iRightTextStart = static_cast<INT32>(old.size());
}

void MGSTextBoxPopupLastMessage(INT32 iBuffer)
{
    const INT32 iScreen = gCurrentScreen.iScreenId;
    iBuffer = Resolve(iBuffer);
    if ((iScreen != MAIN_GAME_SCREEN && iScreen != REVIEW_CHARACTER_SCREEN) || !IsBuffer(iBuffer) ||
        Used(iBuffer) == 0)
        return;
    const UINT32 uiLast = Used(iBuffer) - 1;
    const UINT32 uiFirst = uiLast - std::min(s_lines[iBuffer][uiLast].uiGroupLine, uiLast);
    WideString joined;
    for (UINT32 i = uiFirst; i <= uiLast; ++i)
    {
        const char16_t* wz = s_lines[iBuffer][i].wString;
        const WideString text = wz != nullptr ? wz : u"";
        const size_t uiSeparator = i == uiFirst ? 0 : 1;
        // Stops ahead of the line that would pass 499 characters, so the popup shows whole lines
        // only.
        if (joined.size() + uiSeparator + text.size() > POPUP_TEXT_MAX)
            break;
        // Appended piece by piece: GCC 12's optimiser takes a joined
        // temporary for an overlapping copy.
        if (uiSeparator != 0)
            joined += u' ';
        joined += text;
    }
    ShowScreenMessage(joined.c_str());
}

void MGSTextBoxClear(INT32 iBuffer)
{
    iBuffer = Resolve(iBuffer);
    if (!IsBuffer(iBuffer))
        return;
    for (UINT32 i = 0; i < MAX_TEXT_BOX_LINES; ++i)
        ReleaseLine(s_lines[iBuffer][i]);
    SetUsed(iBuffer, 0);
    SetShown(iBuffer, 0);
    // The stored lines and counts exist without the screen's variables and are cleared first; only
    // the view state below needs gpMGSV.
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    v.uiTopLine[iBuffer] = 0;
    v.iExpiredLine[iBuffer] = v.iHoverLine[iBuffer] = v.iSelectedLine[iBuffer] = -1;
    v.iUpArrowState = UP_ARROW_DISABLED;
    v.iDownArrowState = DOWN_ARROW_DISABLED;
    MGSRedrawTextBox();
}

// Frees the texts but leaves the counts in gStatus alone. Code that goes on using the buffers must
// set those to zero too, as EmptyAllBuffers does.
void MGSTextBoxFreeAll()
{
    for (auto& buffer : s_lines)
        for (TextLine& line : buffer)
            ReleaseLine(line);
}

INT32 MGSTextBoxFont()
{
    return BoxFont();
}

INT32 MGSTextBoxWidth()
{
    // Without the screen's variables the default rectangle's width, 452 - 168 = 284, is returned.
    // No margin is taken off in either case, unlike the wrap width.
    if (gpMGSV == nullptr)
        return static_cast<INT32>(ASSUMED_LINE_WIDTH);
    return gpMGSV->iTextRight - gpMGSV->iTextLeft;
}

void MGSRedrawTextBox()
{
    MGSSetDirty(DIRTY_MESSAGE_BOX);
}

// Needed whenever the stored pixel edges are out of date or absent, as after a load, which
// restores the text without any links.
void MGSTextBoxRebuildLinks()
{
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        for (UINT32 i = 0; i < Used(b) && i < MAX_TEXT_BOX_LINES; ++i)
            BuildLinks(s_lines[b][i]);
}

UINT32 MGSTextLineReadingTime(UINT32 uiLength)
{
    // The configured delay is the time for an empty line, and each character adds 5 percent of it.
    // With a delay of 2000, 40 characters give 2000 * 300 / 100 = 6000 ms. The 64-bit product
    // cannot wrap before the cap applies.
    const UINT64 ulTime = UINT64(gConfig.uiMessageDelay) * (5ull * uiLength + 100) / 100;
    return static_cast<UINT32>(std::min<UINT64>(ulTime, MAX_READING_MS));
}

void MGSTextBoxLineTimesToRemaining()
{
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        for (UINT32 i = 0; i < std::min(Shown(b), MAX_TEXT_BOX_LINES); ++i)
            s_lines[b][i].uiTimeLeft = ClockRemaining(s_lines[b][i].uiShowUntil);
}

void MGSTextBoxLineTimesToClock()
{
    const UINT32 uiNow = GetClock();
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
    {
        // The shown count comes from the game state and the lines from the chunk, so it is held to
        // the lines present before it bounds the loop.
        SetShown(b, std::min(Shown(b), Used(b)));
        for (UINT32 i = 0; i < Shown(b); ++i)
            s_lines[b][i].uiShowUntil = uiNow + s_lines[b][i].uiTimeLeft;
    }
}

// ---- the "TEXT" chunk ----------------------------------------------------------

namespace
{
// Byte offsets in the 36-byte little-endian record that precedes each line's text. Bytes 28 to 35
// have no field here and are written as zero.
constexpr UINT32 RECORD_COUNT_OFFSET = 0;
constexpr UINT32 RECORD_PALETTE_OFFSET = 4;
constexpr UINT32 RECORD_SPAN_OFFSET = 5;
constexpr UINT32 RECORD_START_OFFSET = 6;
constexpr UINT32 RECORD_STOP_OFFSET = 7;
constexpr UINT32 RECORD_SHOW_UNTIL_OFFSET = 8;
constexpr UINT32 RECORD_TIME_LEFT_OFFSET = 12;
constexpr UINT32 RECORD_GROUP_LINE_OFFSET = 16;
constexpr UINT32 RECORD_RIGHT_TEXT_OFFSET = 20;
constexpr UINT32 RECORD_LINKS_OFFSET = 24;

bool WriteU32(CChunkFile* pFile, UINT32 uiValue)
{
    UINT8 bytes[4];
    PutLE32(bytes, uiValue);
    return pFile->Write(bytes, sizeof(bytes));
}

bool WriteLine(CChunkFile* pFile, const TextLine& line)
{
    // The count includes the closing zero, which tells an empty text (1) from no text at all (0).
    // "Hi" has a count of 3 and takes 36 + 6 = 42 bytes.
    const UINT32 uiChars =
        line.wString != nullptr ? static_cast<UINT32>(TextLength(line.wString)) + 1 : 0;
    UINT8 record[TEXT_LINE_RECORD_SIZE] = {};
    PutLE32(record + RECORD_COUNT_OFFSET, uiChars);
    record[RECORD_PALETTE_OFFSET] = line.ubFontPalette;
    record[RECORD_SPAN_OFFSET] = line.ubSpanPalette;
    record[RECORD_START_OFFSET] = line.ubStartChar;
    record[RECORD_STOP_OFFSET] = line.ubStopChar;
    PutLE32(record + RECORD_SHOW_UNTIL_OFFSET, line.uiShowUntil);
    PutLE32(record + RECORD_TIME_LEFT_OFFSET, line.uiTimeLeft);
    PutLE32(record + RECORD_GROUP_LINE_OFFSET, line.uiGroupLine);
    PutLE32(record + RECORD_RIGHT_TEXT_OFFSET, static_cast<UINT32>(line.iRightTextStart));
    PutLE32(record + RECORD_LINKS_OFFSET, 0);
    if (!pFile->Write(record, sizeof(record)))
        return false;
    std::vector<UINT8> text(uiChars * 2u);
    for (UINT32 i = 0; i < uiChars; ++i)
        PutLE16(text.data() + 2 * i, i + 1 < uiChars ? line.wString[i] : 0);
    return uiChars == 0 || pFile->Write(text.data(), static_cast<UINT32>(text.size()));
}

// Reads within the chunk's data: the count of bytes left is tracked, so
// that a size field can never ask for more than the chunk holds.
struct ChunkReader
{
    CChunkFile* pFile;
    UINT32 uiLeft;

    bool Read(void* pBuffer, UINT32 uiCount)
    {
        if (uiCount > uiLeft || !pFile->Read(pBuffer, uiCount))
            return false;
        uiLeft -= uiCount;
        return true;
    }
    bool ReadU32(UINT32* puiValue)
    {
        UINT8 bytes[4];
        if (!Read(bytes, sizeof(bytes)))
            return false;
        *puiValue = GetLE32(bytes);
        return true;
    }
};

// The line's span, right-aligned part and place in its message are brought
// within the line: a damaged save must not colour or measure past the text.
void ClampLine(TextLine& line, UINT32 uiIndex)
{
    const UINT32 uiLength =
        line.wString != nullptr ? static_cast<UINT32>(TextLength(line.wString)) : 0;
    // Values up to 15 are valid, 15 being the box's own palette, which also replaces anything
    // higher.
    if (line.ubFontPalette > FONT_PALETTE_COUNT)
        line.ubFontPalette = BOX_PALETTE;
    if (line.ubSpanPalette != NO_SPAN && line.ubSpanPalette > FONT_PALETTE_COUNT)
        line.ubSpanPalette = NO_SPAN;
    // Stop is limited first and start then against it, giving start <= stop <= length. In a line
    // of 5 characters, a stored span of 9 to 200 becomes 5 to 5 and colours nothing.
    line.ubStopChar = static_cast<UINT8>(std::min<UINT32>(line.ubStopChar, uiLength));
    line.ubStartChar = std::min(line.ubStartChar, line.ubStopChar);
    if (line.iRightTextStart < -1 || line.iRightTextStart > static_cast<INT32>(uiLength))
        line.iRightTextStart = -1;
    // A line cannot be further into its message than its own slot number, so counting back from it
    // stays inside the buffer.
    line.uiGroupLine = std::min(line.uiGroupLine, uiIndex);
}

// The slot must be empty on entry, as the text pointer is replaced without a delete;
// MGSTextBoxLoad frees all lines first. The stored deadline is not read back, since
// MGSTextBoxLineTimesToClock computes a new one from the time left.
bool ReadLine(ChunkReader& reader, TextLine& line, UINT32 uiIndex)
{
    UINT8 record[TEXT_LINE_RECORD_SIZE];
    if (!reader.Read(record, sizeof(record)))
        return false;
    const UINT32 uiChars = GetLE32(record + RECORD_COUNT_OFFSET);
    line.ubFontPalette = record[RECORD_PALETTE_OFFSET];
    line.ubSpanPalette = record[RECORD_SPAN_OFFSET];
    line.ubStartChar = record[RECORD_START_OFFSET];
    line.ubStopChar = record[RECORD_STOP_OFFSET];
    line.uiTimeLeft = GetLE32(record + RECORD_TIME_LEFT_OFFSET);
    line.uiGroupLine = GetLE32(record + RECORD_GROUP_LINE_OFFSET);
    line.iRightTextStart = static_cast<INT32>(GetLE32(record + RECORD_RIGHT_TEXT_OFFSET));
    // Halving the bytes left instead of doubling the count avoids overflow: a count of 0x80000000
    // doubled in 32 bits would be 0 and pass.
    if (uiChars > reader.uiLeft / 2)
    {
        DEBUG_MSG(FormatString("MGSTextBoxLoad: ERROR - line of %u characters is longer than "
                               "the chunk",
                               uiChars));
        return false;
    }
    if (uiChars > 0)
    {
        std::vector<UINT8> text(uiChars * 2u);
        if (!reader.Read(text.data(), static_cast<UINT32>(text.size())))
            return false;
        line.wString = new char16_t[uiChars];
        for (UINT32 i = 0; i < uiChars; ++i)
            line.wString[i] = GetLE16(text.data() + 2 * i);
        // The stored zero is trusted no further than the text's own end.
        line.wString[uiChars - 1] = 0;
    }
    ClampLine(line, uiIndex);
    return true;
}

bool ReadBuffer(ChunkReader& reader, INT32 iBuffer)
{
    UINT32 uiCount = 0;
    if (!reader.ReadU32(&uiCount))
        return false;
    // Checked before any slot is written, because a higher count would run past the buffer's
    // array.
    if (uiCount > MAX_TEXT_BOX_LINES)
    {
        DEBUG_MSG(FormatString("MGSTextBoxLoad: ERROR - buffer %d holds %u lines, more than %u",
                               iBuffer, uiCount, MAX_TEXT_BOX_LINES));
        return false;
    }
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (!ReadLine(reader, s_lines[iBuffer][i], i))
            return false;
        // Counts each line once it is complete; the assignment after the loop also covers a buffer
        // of no lines.
        SetUsed(iBuffer, i + 1);
    }
    SetUsed(iBuffer, uiCount);
    return true;
}

void EmptyAllBuffers()
{
    MGSTextBoxFreeAll();
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
    {
        SetUsed(b, 0);
        SetShown(b, 0);
    }
}
} // namespace

// Writes the version, then for each buffer its line count and its lines. Shown counts are not part
// of the chunk; they stay in gStatus. Each line's time left is written as it stands, so
// MGSTextBoxLineTimesToRemaining has to run beforehand.
bool MGSTextBoxSave(CChunkFile* pFile)
{
    if (!WriteU32(pFile, TEXT_CHUNK_VERSION))
        return false;
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
    {
        const UINT32 uiCount = std::min(Used(b), MAX_TEXT_BOX_LINES);
        if (!WriteU32(pFile, uiCount))
            return false;
        for (UINT32 i = 0; i < uiCount; ++i)
            if (!WriteLine(pFile, s_lines[b][i]))
                return false;
    }
    return true;
}

// Relies on gStatus being loaded already, as the save's version and the shown counts are taken
// from it.
bool MGSTextBoxLoad(CChunkFile* pFile)
{
    MGSTextBoxFreeAll();
    ChunkReader reader{pFile, pFile->GetChunkSize()};
    UINT32 uiVersion = 0;
    // CONVERSATION_BUFFER serves as a count here: its value 3 makes an older save read buffers 0
    // to 2 only.
    const INT32 iBuffers = gStatus.flVersion < FOUR_BUFFER_VERSION ? CONVERSATION_BUFFER
                                                                   : TEXT_BUFFER_COUNT;
    bool fRead = reader.ReadU32(&uiVersion);
    // Zeroed for all four buffers, so one that the save does not hold ends up empty and its shown
    // count is cut to 0 below.
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        SetUsed(b, 0);
    for (INT32 b = 0; fRead && b < iBuffers; ++b)
        fRead = ReadBuffer(reader, b);
    if (!fRead)
    {
        DEBUG_MSG("MGSTextBoxLoad: ERROR - the TEXT chunk is damaged");
        // Lines read before the failure are thrown away as well, so a damaged chunk never leaves
        // part of the text behind.
        EmptyAllBuffers();
        return false;
    }
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        SetShown(b, std::min(Shown(b), Used(b)));
    return true;
}

void MGSTextBoxResetModule()
{
    MGSTextBoxFreeAll();
    s_fAppendToLast = false;
    s_iAppendPalette = APPEND_PALETTE_START;
    MGSTextBoxSetAreaHandler(nullptr);
}
