// The build-time contents of the region and set tables: the game's
// vocabulary of mouse areas. Regions with an all-zero rectangle are placed at
// run time by the screen that owns them, which also binds their callbacks.

#include "ui/RegionManager.h"

namespace
{
constexpr UINT8 HELP_ON = 1;

// Region 154 takes part in the spell-casting panel's help but never takes an
// event; region 312 swallows every event while a modal dialog is open.
bool RegionAnswerFalse(const RegionEvent*, ScreenRegion*)
{
    return false;
}
bool RegionAnswerTrue(const RegionEvent*, ScreenRegion*)
{
    return true;
}

// Writes straight into the caller's table with no range check, so each number used below must be
// under PREDEFINED_REGION_COUNT. The helpers change only their own fields and rely on the defaults
// having been written first.
struct RegionBuilder
{
    ScreenRegion* pRegions;

    ScreenRegion& At(UINT32 uiRegion) { return pRegions[uiRegion]; }
    void Rect(UINT32 uiRegion, INT16 x1, INT16 y1, INT16 x2, INT16 y2)
    {
        ScreenRegion& region = At(uiRegion);
        region.flags = REGION_RECT;
        region.x1 = x1;
        region.y1 = y1;
        region.x2 = x2;
        region.y2 = y2;
    }
    // Rect stores the values and marks the region as a rectangle, so the circle flag has to follow
    // it. The radius lands in x2, and y2 is unused.
    void Circle(UINT32 uiRegion, INT16 cx, INT16 cy, INT16 radius)
    {
        Rect(uiRegion, cx, cy, radius, 0);
        At(uiRegion).flags = REGION_CIRCLE;
    }
    void Help(UINT32 uiRegion, INT32 iText)
    {
        At(uiRegion).fHelp = HELP_ON;
        At(uiRegion).iHelpText = iText;
    }
    // Regions first..last with the help texts iFirstText, iFirstText + 1, ...
    void HelpRun(UINT32 uiFirst, UINT32 uiLast, INT32 iFirstText)
    {
        // HelpRun(86, 88, 33) gives region 86 text 33, 87 text 34 and 88 text 35.
        for (UINT32 r = uiFirst; r <= uiLast; ++r)
            Help(r, iFirstText + static_cast<INT32>(r - uiFirst));
    }
    void HelpSame(UINT32 uiFirst, UINT32 uiLast, INT32 iText)
    {
        for (UINT32 r = uiFirst; r <= uiLast; ++r)
            Help(r, iText);
    }
    void User(UINT32 uiRegion, UINT16 uiValue) { At(uiRegion).uiUserValue = uiValue; }
};

constexpr UINT32 PARTY_SLOTS = 8;
constexpr UINT32 PORTRAIT_REGIONS_PER_SLOT = 6;
// Portraits stand in two columns of four: odd slots 512 pixels right of the
// even ones, each row 85 pixels below the one above.
constexpr INT16 PORTRAIT_COLUMN_STEP = 512;
constexpr INT16 PORTRAIT_ROW_STEP = 85;

// Regions 8, 300 and 301 cover the whole screen, with 639 and 479 as inclusive edges. Each is
// alone in its set, so within that set it hides nothing.
void MainMenuAndFrontEnd(RegionBuilder& b)
{
    b.Rect(1, 174, 138, 467, 182);
    b.Rect(2, 140, 187, 501, 231);
    b.Rect(3, 204, 235, 436, 279);
    b.Rect(4, 239, 284, 403, 328);
    b.Rect(5, 234, 335, 408, 379);
    b.Rect(6, 279, 423, 364, 467);
    b.Rect(7, 286, 382, 351, 402);
    b.Rect(8, 0, 0, 639, 479);
    b.Rect(300, 0, 0, 639, 479);
    b.Rect(301, 0, 0, 639, 479);
}

// Slot 3 is the right column, second row: region 13 spans 595-613 by 153-170, and region 93 spans
// 617-639 by 103-187. The side strips of a column meet without overlap, one ending at 102 and the
// next starting at 103.
void PortraitButtonsAndSides(RegionBuilder& b)
{
    static constexpr INT16 ROW_TOPS[4] = {68, 153, 238, 323};
    static constexpr INT16 SIDE_TOPS[4] = {18, 103, 188, 273};
    static constexpr INT16 SIDE_BOTTOMS[4] = {102, 187, 272, 357};
    for (UINT32 s = 0; s < PARTY_SLOTS; ++s)
    {
        bool fRight = (s & 1) != 0;
        INT16 top = ROW_TOPS[s / 2];
        b.Rect(10 + s, fRight ? 595 : 24, top, fRight ? 613 : 42, static_cast<INT16>(top + 17));
        b.User(10 + s, static_cast<UINT16>(s));
        b.Rect(90 + s, fRight ? 617 : 0, SIDE_TOPS[s / 2], fRight ? 639 : 21, SIDE_BOTTOMS[s / 2]);
        b.Help(90 + s, REGION_CURRENT_HELP);
        b.User(90 + s, static_cast<UINT16>(s));
    }
    // Regions 18 to 33 get only their help here and keep the zero rectangle.
    b.HelpSame(18, 25, 1984);
    b.HelpSame(26, 33, 1985);
}

// Six regions per slot, numbered in a row so that sets 7 to 14 can each hold one slot and set 15
// all of them. Slot 3 has dx 512 and dy 85 and starts at region 52, whose centre is 544, 112.
void PortraitPanels(RegionBuilder& b)
{
    for (UINT32 s = 0; s < PARTY_SLOTS; ++s)
    {
        INT16 dx = (s & 1) ? PORTRAIT_COLUMN_STEP : 0;
        INT16 dy = static_cast<INT16>(PORTRAIT_ROW_STEP * static_cast<INT16>(s / 2));
        UINT32 r = 34 + PORTRAIT_REGIONS_PER_SLOT * s;
        b.Circle(r, static_cast<INT16>(32 + dx), static_cast<INT16>(27 + dy), 8);
        b.Help(r, 25);
        b.Circle(r + 1, static_cast<INT16>(95 + dx), static_cast<INT16>(27 + dy), 8);
        b.Help(r + 1, 26);
        // Contains both circles above: in slot 0 they reach from 24 to 40 and from 87 to 103
        // inside 23-104. They are hit only because their numbers are lower, so this order must
        // stay.
        b.Rect(r + 2, static_cast<INT16>(23 + dx), static_cast<INT16>(18 + dy),
               static_cast<INT16>(104 + dx), static_cast<INT16>(89 + dy));
        b.Rect(r + 3, static_cast<INT16>(21 + dx), static_cast<INT16>(91 + dy),
               static_cast<INT16>(105 + dx), static_cast<INT16>(101 + dy));
        b.Rect(r + 4, static_cast<INT16>(4 + dx), static_cast<INT16>(42 + dy),
               static_cast<INT16>(19 + dx), static_cast<INT16>(90 + dy));
        b.Help(r + 4, 28);
        b.Rect(r + 5, static_cast<INT16>(109 + dx), static_cast<INT16>(42 + dy),
               static_cast<INT16>(123 + dx), static_cast<INT16>(90 + dy));
        b.Help(r + 5, 24);
        // All six regions carry the slot number, so one callback can serve every slot and read it
        // from uiUserValue.
        for (UINT32 i = 0; i < PORTRAIT_REGIONS_PER_SLOT; ++i)
            b.User(r + i, static_cast<UINT16>(s));
    }
}

void BottomPanel(RegionBuilder& b)
{
    b.Rect(82, 457, 363, 472, 378);
    b.Rect(83, 457, 429, 472, 444);
    b.Rect(84, 461, 379, 468, 428);
    b.Rect(85, 166, 362, 456, 445);
    b.Rect(86, 140, 362, 163, 377);
    b.Rect(87, 140, 383, 163, 398);
    b.Rect(88, 140, 404, 163, 419);
    b.HelpRun(86, 88, 33);
    // The values are 0, 1 and 3, not a run, so they cannot be derived from the region number.
    b.User(86, 0);
    b.User(87, 1);
    b.User(88, 3);
    // Lies behind regions 82 to 88, which are all inside it, and takes what they leave over
    // because its number is the highest in the set. Region 100 does the same for circle 99.
    b.Rect(89, 128, 358, 511, 450);
    b.Circle(98, 75, 402, 46);
    b.Help(98, 31);
    b.Circle(99, 564, 402, 40);
    b.Help(99, 32);
    b.Rect(100, 512, 358, 617, 450);
}

void Subscreens(RegionBuilder& b)
{
    // NPC conversation: user values 9-37, then 1-8, then 39.
    for (UINT32 r = 101; r <= 129; ++r)
        b.User(r, static_cast<UINT16>(r - 101 + 9));
    // Both loops map by offset: 101 gives 9 and 129 gives 37, then 130 gives 1 and 137 gives 8.
    for (UINT32 r = 130; r <= 137; ++r)
        b.User(r, static_cast<UINT16>(r - 130 + 1));
    b.User(138, 39);
    // Spell casting.
    for (UINT32 r = 145; r <= 153; ++r)
        b.Circle(r, 0, 0, 0);
    // Texts 46 to 54; region 154 continues with 55. The circles above have no size yet, but their
    // shape must be fixed here, since SetRegionRect does not change it.
    b.HelpRun(145, 153, 46);
    b.Help(154, 55);
    b.At(154).callback = RegionAnswerFalse;
    b.Help(155, 17);
    // Use item.
    b.HelpRun(156, 159, 96);
    b.Help(160, 17);
    // Formation popup.
    b.HelpRun(176, 178, 1981);
    b.Rect(179, 214, 60, 427, 303);
    // Party movement, 3D view.
    b.HelpRun(200, 201, 37);
    b.Help(229, 36);
}

void ReviewCharacter(RegionBuilder& b)
{
    b.Help(231, 1984);
    b.Help(232, 2385);
    b.Rect(233, 164, 12, 254, 84);
    b.Help(233, 2366);
    b.Rect(242, 106, 96, 302, 109);
    b.Help(242, 2360);
    b.Rect(243, 106, 124, 302, 133);
    b.Help(243, 2361);
    b.HelpRun(272, 280, 2376);
    // These texts do not follow the region order, so HelpRun cannot be used: region 288 gets 2365
    // and 290 gets 2363.
    static constexpr INT32 SUMMARY_TEXTS[5] = {2362, 2365, 2364, 2363, 2366};
    for (UINT32 i = 0; i < 5; ++i)
        b.Help(287 + i, SUMMARY_TEXTS[i]);
    b.HelpRun(292, 299, 2367);
}

void Blockers(RegionBuilder& b)
{
    // The region keeps its zero rectangle and is in none of the sets below. Made active with
    // SetActiveRegion, it receives events without a hit test.
    b.At(REGION_MODAL_BLOCKER).callback = RegionAnswerTrue;
}

// Both ends are inclusive. Rows may share regions: sets 16 and 17 are the same run, and set 21 is
// the first part of set 20. A region's disabled bit therefore counts in every set that holds it.
struct SetRow
{
    UINT32 uiFirst;
    UINT32 uiLast;
};

// Sets 0 to 50; sets 49 and 50 are empty.
constexpr SetRow SET_ROWS[PREDEFINED_REGSET_COUNT] = {
    {0, 0},     {1, 6},     {8, 8},     {9, 9},     {10, 17},   {18, 25},   {26, 33},   {34, 39},
    {40, 45},   {46, 51},   {52, 57},   {58, 63},   {64, 69},   {70, 75},   {76, 81},   {34, 81},
    {90, 97},   {90, 97},   {98, 98},   {99, 100},  {82, 89},   {82, 85},   {101, 115}, {116, 129},
    {130, 138}, {139, 155}, {156, 160}, {161, 179}, {200, 201}, {302, 302}, {303, 303}, {304, 304},
    {305, 305}, {306, 306}, {307, 307}, {308, 308}, {309, 309}, {310, 310}, {180, 193}, {194, 199},
    {205, 230}, {231, 243}, {244, 263}, {264, 280}, {281, 286}, {287, 291}, {292, 299}, {300, 300},
    {301, 301}, {0, 0},     {0, 0},
};
} // namespace

// Needs room for 313 regions and 51 sets, and leaves later entries alone. The defaults go in
// first, because the builder leaves many fields unset and a repeated call must not keep old
// callbacks or owners. All sets start inactive.
void CopyPredefinedRegions(ScreenRegion* pRegions, RegionSet* pSets)
{
    const ScreenRegion DEFAULT_REGION = {REGION_RECT,         0,      0, 0, 0, nullptr, 0, 0,
                                         REGION_CURRENT_HELP, nullptr};
    for (UINT32 r = 0; r < PREDEFINED_REGION_COUNT; ++r)
        pRegions[r] = DEFAULT_REGION;
    RegionBuilder builder{pRegions};
    MainMenuAndFrontEnd(builder);
    PortraitButtonsAndSides(builder);
    PortraitPanels(builder);
    BottomPanel(builder);
    Subscreens(builder);
    ReviewCharacter(builder);
    Blockers(builder);
    for (UINT32 s = 0; s < PREDEFINED_REGSET_COUNT; ++s)
        pSets[s] = RegionSet{0, SET_ROWS[s].uiFirst, SET_ROWS[s].uiLast};
}
