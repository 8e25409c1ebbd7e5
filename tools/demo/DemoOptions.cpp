/*
 * Draws the options screen's pictures as palette-indexed frames and returns them as encoded
 * sheets, each under the path the image table gives for its number. Face makes the bare frame,
 * DrawDemoCaption writes on it where a label is needed, and Sheet encodes the finished frames with
 * one shared palette. A frame's place in its sheet carries its meaning (which button, which look),
 * so the loops must push frames in exactly the order the tables describe.
 */
#include "demo/DemoOptions.h"

#include "demo/DemoFonts.h"
#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Indexes into OptionsPalette. Index 0 has no name here and stays a zeroed entry.
constexpr UINT8 BACK = 1;
constexpr UINT8 RIM = 2;
constexpr UINT8 FACE = 3;
constexpr UINT8 DARK = 4;
constexpr UINT8 LIT = 5;
constexpr UINT8 GREY = 6;
constexpr UINT8 PAGE = 7;
constexpr UINT8 TITLE = 8;
constexpr UINT8 MARK = 9;
constexpr UINT8 INK = 10;
constexpr UINT8 INK_SHADOW = 11;
constexpr UINT16 LOOKS_PER_BUTTON = 3;

const DemoCaptionStyle TAB_CAPTION{INK, INK_SHADOW, 14};
const DemoCaptionStyle TITLE_CAPTION{INK, INK_SHADOW, 26};
const DemoCaptionStyle BUTTON_CAPTION{INK, INK_SHADOW, 16};

// The tabs in frame order (three looks each): the four settings menus, then
// Load, Save, Quit and Done; frames 24 and 25 are Save and Load disabled.
constexpr const char* TAB_CAPTIONS[8] = {"Game", "Sound", "Display", "Controls",
                                         "Load", "Save",  "Quit",    "Done"};
// The titles over the page, by frame: the menus' pictures.
constexpr const char* TITLE_CAPTIONS[5] = {"Options", "Game", "Controls", "Display", "Sound"};
// The saved-game page's buttons, three looks each.
constexpr const char* SAVE_BUTTON_CAPTIONS[3] = {"Save", "Load", "Delete"};

constexpr UINT16 SCREEN_W = 640;
constexpr UINT16 SCREEN_H = 480;
constexpr UINT16 SMALL_TAB_W = 230;
constexpr UINT16 SMALL_TAB_H = 24;
constexpr UINT16 LARGE_TAB_W = 240;
constexpr UINT16 LARGE_TAB_H = 34;
// Four menus with three looks each make the 12 small tabs. All eight tabs make 24 frames, and the
// two disabled ones bring the sheet to 26.
constexpr UINT16 SMALL_TAB_FRAMES = 12;
constexpr UINT16 TAB_FRAMES = 26;
constexpr UINT16 TITLE_W = 236;
constexpr UINT16 TITLE_H = 160;
constexpr UINT16 TITLE_FRAMES = 5;
constexpr UINT16 BOX_SIZE = 20;
constexpr UINT16 BOX_FRAMES = 8;
constexpr UINT16 SLIDER_H = 16;
constexpr UINT16 SLIDER_FRAMES = 8;
constexpr UINT16 BUTTON_W = 120;
constexpr UINT16 BUTTON_H = 36;
constexpr UINT16 BUTTON_FRAMES = 9;
constexpr UINT16 SLOT_W = 350;
constexpr UINT16 SLOT_H = 70;
constexpr UINT16 SLOT_FRAMES = 5;
constexpr UINT16 THUMB_W = 80;
constexpr UINT16 THUMB_H = 60;

Palette256 OptionsPalette()
{
    Palette256 palette{};
    palette[BACK] = PaletteEntry{22, 26, 34, 0};
    palette[RIM] = PaletteEntry{120, 110, 80, 0};
    palette[FACE] = PaletteEntry{64, 70, 84, 0};
    palette[DARK] = PaletteEntry{34, 36, 44, 0};
    palette[LIT] = PaletteEntry{170, 160, 110, 0};
    palette[GREY] = PaletteEntry{80, 80, 80, 0};
    palette[PAGE] = PaletteEntry{40, 46, 58, 0};
    palette[TITLE] = PaletteEntry{90, 60, 40, 0};
    palette[MARK] = PaletteEntry{230, 210, 120, 0};
    palette[INK] = PaletteEntry{245, 235, 200, 0};
    palette[INK_SHADOW] = PaletteEntry{10, 10, 14, 0};
    return palette;
}

// Looks the number up in the image table and takes the first file of its row, so the paths follow
// the table and are not spelled out here.
const char* GamePathOf(INT32 iImage)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
}

// A framed face: a two-pixel rim round the face's index.
DvciFrameSource Face(UINT16 usW, UINT16 usH, UINT8 ubFace, UINT8 ubRim = RIM)
{
    DvciFrameSource frame{0, 0, usW, usH, {}};
    for (UINT16 y = 0; y < usH; ++y)
        for (UINT16 x = 0; x < usW; ++x)
        {
            // In a 20-pixel box, columns 0, 1, 18 and 19 are rim. A frame four pixels or less in
            // either direction is therefore all rim.
            const bool fRim = x < 2 || y < 2 || x + 2 >= usW || y + 2 >= usH;
            frame.indexes.push_back(fRim ? ubRim : ubFace);
        }
    return frame;
}

// The look of frame f of a sheet in groups of normal, pressed, hover.
UINT8 LookOfThree(UINT16 f)
{
    // The remainder picks the look: frame 7 gives 7 % 3 = 1, the pressed one.
    static constexpr UINT8 LOOKS[3] = {FACE, DARK, LIT};
    return LOOKS[f % 3];
}

std::vector<UINT8> Sheet(const std::vector<DvciFrameSource>& frames)
{
    // Since all sheets here use this palette, a colour changed in OptionsPalette changes in each
    // of them.
    return WriteDvciFrames(OptionsPalette(), frames, true);
}

std::vector<UINT8> Tabs()
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < TAB_FRAMES; ++f)
    {
        const bool fSmall = f < SMALL_TAB_FRAMES;
        // The last two frames fall outside the groups of three, so they take GREY and not a look
        // from LookOfThree.
        const bool fDisabled = f >= TAB_FRAMES - 2;
        DvciFrameSource frame =
            Face(fSmall ? SMALL_TAB_W : LARGE_TAB_W, fSmall ? SMALL_TAB_H : LARGE_TAB_H,
                 fDisabled ? GREY : LookOfThree(f));
        // Frame 24 is Save disabled, 25 Load disabled.
        const size_t uiTab = fDisabled ? (f == TAB_FRAMES - 2 ? 5 : 4) : f / LOOKS_PER_BUTTON;
        // Frame 13 gives 13 / 3 = 4, the pressed look of Load. Frames 24 and 25 need their own
        // choice of 5 and 4, because 24 / 3 = 8 would read past the eight captions.
        DrawDemoCaption(&frame, TAB_CAPTIONS[uiTab], TAB_CAPTION);
        frames.push_back(std::move(frame));
    }
    return Sheet(frames);
}

std::vector<UINT8> Controls()
{
    // Check box: selected, selected-hover, normal, hover; radio: normal,
    // hover, selected, selected-hover.
    static constexpr UINT8 LOOKS[BOX_FRAMES] = {MARK, LIT, FACE, DARK, FACE, DARK, MARK, LIT};
    std::vector<DvciFrameSource> frames;
    // One sheet serves both controls, and their orders differ: the check box has its selected
    // looks first, the radio button last.
    for (UINT8 ubLook : LOOKS)
        frames.push_back(Face(BOX_SIZE, BOX_SIZE, ubLook));
    return Sheet(frames);
}

std::vector<UINT8> Slider()
{
    // Frame 0 the track; 1 to 3 the thumb (normal, hover, disabled), 5 to 7
    // the alternate thumb.
    std::vector<DvciFrameSource> frames = {Face(DEMO_OPTIONS_TRACK_W, SLIDER_H, DARK)};
    static constexpr UINT8 THUMBS[3] = {LIT, MARK, GREY};
    // Frames 1 to 3 and 5 to 7 both map to thumbs 0 to 2: for f = 6, (6 - 1) % 4 % 3 = 1. Frame 4
    // is a one-pixel filler that keeps the alternate thumb at 5.
    for (UINT16 f = 1; f < SLIDER_FRAMES; ++f)
        frames.push_back(f == 4 ? Face(1, 1, DARK)
                                : Face(DEMO_OPTIONS_THUMB_W, SLIDER_H, THUMBS[(f - 1) % 4 % 3]));
    return Sheet(frames);
}

// Passing the same index for face and rim leaves no visible border.
std::vector<UINT8> Solid(UINT16 usW, UINT16 usH, UINT8 ubIndex, UINT16 usFrames = 1)
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < usFrames; ++f)
        frames.push_back(Face(usW, usH, ubIndex, ubIndex));
    return Sheet(frames);
}

std::vector<UINT8> Buttons(UINT16 usFrames, UINT16 usW, UINT16 usH, bool fDisabledLast)
{
    std::vector<DvciFrameSource> frames;
    // With five frames and fDisabledLast set, frames 0 to 2 are normal, pressed and hover, frame 3
    // wraps round to normal and frame 4 is grey.
    for (UINT16 f = 0; f < usFrames; ++f)
        frames.push_back(
            Face(usW, usH, fDisabledLast && f + 1 == usFrames ? GREY : LookOfThree(f)));
    return Sheet(frames);
}

std::vector<UINT8> SaveButtons()
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < BUTTON_FRAMES; ++f)
    {
        // The quotient picks the button and the remainder the look: frame 5 is button 1, Load, in
        // look 2, hover.
        DvciFrameSource frame = Face(BUTTON_W, BUTTON_H, LookOfThree(f));
        DrawDemoCaption(&frame, SAVE_BUTTON_CAPTIONS[f / LOOKS_PER_BUTTON], BUTTON_CAPTION);
        frames.push_back(std::move(frame));
    }
    return Sheet(frames);
}

std::vector<UINT8> Titles()
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < TITLE_FRAMES; ++f)
    {
        // The title plate has no rim, and its frame number indexes TITLE_CAPTIONS directly, so
        // TITLE_FRAMES must not exceed that table's length.
        DvciFrameSource frame = Face(TITLE_W, TITLE_H, TITLE, TITLE);
        DrawDemoCaption(&frame, TITLE_CAPTIONS[f], TITLE_CAPTION);
        frames.push_back(std::move(frame));
    }
    return Sheet(frames);
}
} // namespace

std::vector<DemoFile> BuildDemoOptionsImages()
{
    // Each number is tied to the frame layout its builder draws, so a number and its builder must
    // be changed together.
    return {
        {GamePathOf(238), Solid(SCREEN_W, SCREEN_H, BACK)},
        {GamePathOf(239), Tabs()},
        {GamePathOf(240), Titles()},
        {GamePathOf(241), Controls()},
        {GamePathOf(242), Solid(DEMO_OPTIONS_PAGE_W, DEMO_OPTIONS_PAGE_H, PAGE)},
        {GamePathOf(245), Slider()},
        {GamePathOf(246), Solid(THUMB_W, THUMB_H, GREY)},
        {GamePathOf(248), SaveButtons()},
        {GamePathOf(249), Buttons(SLOT_FRAMES, SLOT_W, SLOT_H, true)},
    };
}
