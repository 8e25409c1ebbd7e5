#pragma once
// The journal screen (row 11 of the screen table): the journal's entries
// grouped by the level they were made on, twelve to a page, and as a second
// view the party's standing with the factions it knows.

#include <vector>

#include "game/Journal.h"
#include "platform/Types.h"
#include "ui/Controls.h"

inline constexpr INT32 JOURNAL_ROWS_PER_PAGE = 12;
inline constexpr INT32 JOURNAL_FACTION_COUNT = 11;

class JournalPanel : public Panel, public ControlListener
{
  public:
    explicit JournalPanel(UINT32* puiRegionSet);
    ~JournalPanel() override;

    void Refresh();
    void OnButton(ControlBase* pButton);
    void OnControl(ControlBase* pControl) override { OnButton(pControl); }
    // Draws the panel and its page counter.
    void DrawAll();

    TextButton* pPrevious = nullptr;
    TextButton* pNext = nullptr;
    TextButton* pView = nullptr;
    TextButton* pExit = nullptr;
    TextLabel counter;
    UINT8 fFactionView = 0;
};

bool JournalScreenInit();
bool JournalScreenLoad();
void JournalScreenHandle();
bool JournalScreenUnload(bool fFinish);
bool JournalScreenShutdown();

// Prints a journal text into column 0 (x 11 to 186) or 1 (x 193 to 628),
// clipped to y .. y + 30; palette 0 the font's own, 1 the copy of image 441.
void DrawJournalText(const char16_t* wzText, INT32 iColumn, INT32 iY, INT32 iPalette,
                     bool fCentred);

// The visible records and the page, for the tests.
const std::vector<JournalEntry>& JournalVisibleEntries();
INT32 JournalCurrentPage();
INT32 JournalPageCount();
const char16_t* JournalCounterText();
JournalPanel* GetJournalPanel();
// The level heading of a record's level id.
const char16_t* JournalLevelHeading(INT32 iLevel);
// The show-all switch (developer mode).
void SetJournalShowAll(bool fOn);
