#pragma once
// The framed boxes of spoken lines: a box is built once into a surface of
// its own (background picture, tiled frame, the text wrapped inside), drawn
// wherever its owner wants each frame and deleted when the line is over.
// Also the wrapped-text printer the boxes use, with its in-text codes: each
// stands at the start of a word of its own, and the rest of that word is
// not printed.

#include "platform/Types.h"

inline constexpr char16_t SPEECH_NEW_LINE = 10;
inline constexpr char16_t SPEECH_ALTERNATE_FONT = 178;
inline constexpr char16_t SPEECH_CENTRED = 179;
inline constexpr char16_t SPEECH_COLOUR = 180;
inline constexpr char16_t SPEECH_COLOUR_RESTORE = 181;

inline constexpr INT32 SPEECH_BOX_SLOTS = 10;
inline constexpr INT32 SPEECH_DEFAULT_COLOUR = 208;
inline constexpr const char* SPEECH_BACKGROUND_FILE = "data\\NPC Interaction\\npc_popup_back.pcx";
inline constexpr const char* SPEECH_FRAME_FILE = "data\\NPC Interaction\\npc_PopUp_edge.dvg";

// PrintTextPiece's justification.
inline constexpr UINT32 JUSTIFY_LEFT = 1;
inline constexpr UINT32 JUSTIFY_CENTRE = 2;
inline constexpr UINT32 JUSTIFY_RIGHT = 4;

// A new box (index -1) of the text; its slot, or -1 when it was refused.
INT32 CreateSpeechBox(INT32 iIndex, UINT8 ubBackground, UINT8 ubFrame, const WCHAR16* wzText,
                      INT32 iMaxWidth, INT32 iMargin, INT32 iTopMargin, INT32 iExtraHeight,
                      UINT16* pusWidth, UINT16* pusHeight, INT32 iTextColour);
bool DrawSpeechBox(INT32 iIndex, INT32 x, INT32 y, INT32 iDestSurface);
bool DeleteSpeechBox(INT32 iIndex);
const WCHAR16* GetSpeechBoxText(INT32 iIndex);
// The surface a box was built in, -1 for none (for drawing checks).
INT32 GetSpeechBoxSurface(INT32 iIndex);

// The height a text takes wrapped to the width: lines x (font height + gap).
// The first line's width at the moment it wrapped (with the word that did
// not fit) goes to piFirstLineWidth.
INT32 WrappedTextHeight(INT32 x, INT32 y, INT32 iWidth, INT32 iLineGap, INT32 iFont,
                        const WCHAR16* wzText, INT32* piFirstLineWidth);
// Prints the text wrapped to the width into the font destination; its height.
INT32 PrintWrappedText(INT32 x, INT32 y, INT32 iWidth, INT32 iLineGap, INT32 iFont, UINT8 ubColour,
                       const WCHAR16* wzText, UINT8 ubBackground, UINT32 uiJustification);
void PrintTextPiece(const WCHAR16* wzText, INT32 x, INT32 y, INT32 iWidth, INT32 iFont,
                    UINT8 ubForeground, UINT8 ubBackground, UINT32 uiJustification);
