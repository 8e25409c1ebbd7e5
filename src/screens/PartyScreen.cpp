// The party creation screen: the saved-character list, the detail panel, the
// roster of party slots 2 to 7, the import stage, the options and the party
// name, and the start of the new game.

#include "screens/PartyScreen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/LoadSaveGame.h"
#include "game/PartyImport.h"
#include "level/Music.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoSurface.h"
#include "platform/WideString.h"
#include "render/Video2.h"
#include "screens/CharGenInternal.h"
#include "screens/ReviewCharScreen.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/EntryFields.h"
#include "ui/dialogs/MessageDialog.h"

namespace
{
// Runs party creation as a small state machine: iStage selects what is shown, and SetStage is
// where controls are switched on and off for it. Input reaches HandleKey or OnControl, which
// change the party, the list or the stage and request a redraw; Frame then draws once. Records
// live either in a party slot or in a copy owned by a list entry, and pCurrent points at one of
// them without owning it. Questions go through ShowMessage, and Frame passes the answer to
// ActOnAnswer. After FillList or another change that frees records, Select has to set pCurrent
// again before it is used.
constexpr INT32 FIRST_PC_SLOT = 2;
constexpr INT32 ROSTER_SLOTS = 6;
constexpr INT32 LIST_ROWS = 6;
// 17 rows of 14 pixels take 238 of the file list's 250 pixels; more rows would run out of the
// control.
constexpr INT32 FILE_ROWS = 17;
constexpr INT32 FILE_ROW_HEIGHT = 14;
constexpr INT32 LIST_ROW_HEIGHT = 42;
constexpr INT32 INSERTION_SORT_LIMIT = 10;

constexpr INT32 IMAGE_BACKGROUND = 250;
constexpr INT32 IMAGE_LIST_ROWS = 251;
constexpr INT32 IMAGE_DETAIL = 252;
constexpr INT32 IMAGE_ACTION_BUTTONS = 254;
constexpr INT32 IMAGE_PORTRAIT_BORDER = 256;
constexpr INT32 IMAGE_ROSTER_SLOT = 257;
constexpr INT32 IMAGE_OPTIONS = 258;
constexpr INT32 IMAGE_IMPORT_ADDON = 259;
constexpr INT32 IMAGE_OPTION_BUTTONS = 241;
constexpr INT32 IMAGE_LEVEL_UP = 167;
constexpr INT32 IMAGE_LARGE_PORTRAITS = 17;
constexpr INT32 IMAGE_SMALL_PORTRAITS = 19;
constexpr UINT16 EMPTY_SLOT_COLOUR = 0x8000;

// Indexed directly by iStage, so it needs an entry for each stage. The last two stages share one
// title.
constexpr INT32 TEXT_STAGE_TITLES[5] = {1716, 1717, 1718, 1719, 1719};
constexpr INT32 TEXT_CREATE = 1733;
constexpr INT32 TEXT_ADD = 1734;
constexpr INT32 TEXT_REMOVE = 1735;
constexpr INT32 TEXT_DELETE = 1736;
constexpr INT32 TEXT_REVIEW = 1737;
constexpr INT32 TEXT_LEAVE = 1747;
constexpr INT32 TEXT_DELETE_ASK = 1748;
constexpr INT32 TEXT_DELETE_ASK_END = 1749;
constexpr INT32 TEXT_IMPORT_ASK = 1750;
constexpr INT32 TEXT_IMPORT_FAILED = 1751;
constexpr INT32 TEXT_IMPORT_FAILED_2 = 1752;
constexpr INT32 TEXT_FEW_MEMBERS = 1753;
constexpr INT32 TEXT_SAVE_EXISTS = 2089;
constexpr INT32 TEXT_PARTY_MEMBER = 1720;
constexpr INT32 TEXT_LEVEL = 1721;
constexpr INT32 TEXT_ATTRIBUTES = 1722;
constexpr INT32 TEXT_GENDER = 721;
constexpr INT32 TEXT_RACE = 644;
constexpr INT32 TEXT_CLASS = 676;
constexpr INT32 TEXT_PERSONALITY = 941;

constexpr const char* MENU_MUSIC = "MainMenu.MPL";
constexpr const char* IMPORT_DIRECTORY = "Saves\\Import";
constexpr const char* CHARACTER_PATTERN = "Saves\\Characters\\*.CHR";
// Counts characters without the terminator; the buffers that receive the name are one longer.
constexpr UINT8 PARTY_NAME_LENGTH = 40;
constexpr UINT8 PARTY_NAME_FIELD = 0;
constexpr INT32 MESSAGE_W = 250;
constexpr INT32 MESSAGE_H = 200;
constexpr UINT16 MESSAGE_LINE = 350;
constexpr INT32 GREYED_SHADE = 6;

constexpr UINT32 CODE_ENTER = 13;
constexpr UINT32 CODE_ESCAPE = 27;
constexpr UINT32 CODE_UP = 38;
constexpr UINT32 CODE_DOWN = 40;
constexpr UINT32 CODE_DELETE = 46;

UINT32 s_uiScreenSet = REGSET_NULL;
UINT32 s_uiOptionsSet = REGSET_NULL;
UINT32 s_uiScrollSet = REGSET_NULL;

std::u16string ShortName(const PCRecord& pc)
{
    // The zeroed buffer supplies the terminator when the record's field is full. The copy takes
    // the whole field, so wszName may hold at most 10 characters for that to work.
    char16_t wzName[11] = {};
    std::memcpy(wzName, pc.wszName, sizeof(pc.wszName));
    return wzName;
}

std::u16string FullName(const PCRecord& pc)
{
    char16_t wzName[41] = {};
    std::memcpy(wzName, pc.wszFullName, sizeof(pc.wszFullName));
    return wzName;
}

// One entry of the character list: a party record, or a copy the list owns.
struct ListEntry
{
    // Points into a party slot for a member and at pOwned's record otherwise. Moving the entry
    // keeps it valid, since the record itself stays where it is when the vector grows or is
    // sorted.
    PCRecord* pPC = nullptr;
    // Empty while the character is a member, because the party then holds the record.
    std::unique_ptr<PCRecord> pOwned;
    // Meaningful just when fHasFile is set; SortList fills both.
    FileTime written{};
    bool fHasFile = false;
};

class PartyScreen;
// The one screen object, through which the button callbacks and the file list reach their owner.
// PartyScreenLoad creates it and PartyScreenUnload deletes it when told to finish, so it outlives
// a visit to another screen.
PartyScreen* s_pScreen = nullptr;

// A button that reports double clicks to its owner.
class PartyButton final : public TextButton
{
  public:
    using TextButton::TextButton;
    void OnDoubleClick(bool fRedrawPanel) override
    {
        // The base class handles the click first; the owner is told after that, and not for a
        // hidden or disabled button.
        TextButton::OnDoubleClick(fRedrawPanel);
        if (fVisible && fEnabled && pfnOwnerDoubleClick)
            pfnOwnerDoubleClick(this);
    }
    void (*pfnOwnerDoubleClick)(PartyButton*) = nullptr;
    // The position within its own group, set by the constructor: a roster index, or a visible row
    // to which iFirstRow must be added.
    INT32 iIndex = 0;
};

// The import files, 17 rows of narrow names.
class FileListControl final : public ControlBase
{
  public:
    FileListControl(Panel* pPanel) : ControlBase(pPanel, -1, 0, 0, 157, 250) {}
    void Draw(bool fForced) override;
    void OnMouseMove(bool) override
    {
        // The visible row plus the scroll offset: at y 30 with iFirst 5 this is 30 / 14 + 5 = 7.
        // It may lie past the last file, which then highlights nothing.
        iHovered = EventYInControl(*this) / FILE_ROW_HEIGHT + iFirst;
        ControlRedraw(false);
    }
    void OnLeftUp(bool fRedrawPanel) override;
    INT32 iFirst = 0;
    INT32 iHovered = -1;
    // Starts at 0, so entering the import stage loads the first file without a click.
    INT32 iChosen = 0;
};

// The constructor builds controls but shows no stage and reads no characters. FillList, SetStage
// and Select have to follow in that order, as PartyScreenLoad does. Other methods rely on the
// stages being numbered in order: the roster and import stages come before the options stage, and
// the notice and name stages after it.
class PartyScreen final : public ControlListener, public ScrollListener
{
  public:
    PartyScreen();
    ~PartyScreen() override;

    void FillList();
    void SortList();
    void FreeList() { entries.clear(); }
    void SetStage(INT32 iStage);
    void Select(INT32 iIndex, bool fFromRoster, bool fReshow);
    void ToggleMember();
    void DeleteCurrent();
    void ImportFile(INT32 iRow);
    void ReadImportFiles();
    void Next();
    void Back();
    void OpenNameEntry();
    void CloseNameEntry();
    void NameDone();
    void ShowMessage(const char16_t* wzText, bool fYesNo, INT32 iKind);
    void Frame();
    void Resume();

    void OnControl(ControlBase* pControl) override;
    void OnControlRight(ControlBase* pControl) override;
    void OnControl(ScrollPanel* pPanel) override;

    INT32 ListIndexOf(const PCRecord* pPC) const;
    INT32 RosterIndexOf(const PCRecord* pPC) const;
    void UpdateButtons();
    // Just sets the flag; Frame does the drawing, so several changes in one frame cost a single
    // redraw.
    void Redraw() { fRedrawAll = 1; }

    INT32 iStage = PARTY_STAGE_ROSTER;
    // Where Back returns to from the options, notice and name stages. It is set when the options
    // are entered, since they can be reached from the roster or from an import.
    INT32 iOriginStage = PARTY_STAGE_ROSTER;
    UINT8 fRedrawAll = 1;
    // Not owned. It may point at a party slot or at a record owned by entries, and it dangles once
    // that record is freed until Select sets it anew.
    PCRecord* pCurrent = nullptr;
    std::vector<ListEntry> entries;
    std::vector<std::string> importFiles;
    // The import folder is read once for the life of the screen object, so files added meanwhile
    // do not show up.
    bool fImportFilesRead = false;
    // The list entry shown in the top row. It is kept apart from the scroll position because the
    // import stage uses the same scroll bar for its files.
    INT32 iFirstRow = 0;
    std::unique_ptr<Panel> pPanel;
    std::unique_ptr<Panel> pOptions;
    std::unique_ptr<ScrollPanel> pScroll;
    std::array<PartyButton*, ROSTER_SLOTS> apRoster{};
    std::array<TextButton*, ROSTER_SLOTS> apLevelUp{};
    std::array<PartyButton*, LIST_ROWS> apRows{};
    TextButton* pCreate = nullptr;
    TextButton* pAddRemove = nullptr;
    TextButton* pDelete = nullptr;
    TextButton* pReview = nullptr;
    TextButton* pImport = nullptr;
    TextButton* pNext = nullptr;
    TextButton* pBack = nullptr;
    FileListControl* pFiles = nullptr;
    std::array<TextButton*, 3> apDifficulty{};
    TextButton* pToggle1 = nullptr;
    TextButton* pToggle2 = nullptr;
    bool fNameEntry = false;
    // Owned by the screen. While it is set, Frame takes no input for the controls below it.
    CDialog* pMessage = nullptr;
    // Tells ActOnAnswer which question was asked; -1 when no answer is awaited.
    INT32 iMessageKind = -1;

  private:
    void DrawDetail();
    void DrawRoster();
    void DrawList();
    void DrawOptions();
    void HandleKey(const InputEvent& event);
    void ActOnAnswer(INT32 iKind, bool fYes);
    void EmptyParty();
};

// ---- layout ------------------------------------------------------------------------------

INT32 RosterX(INT32 i)
{
    // Even indices form the left column and odd ones the right, so slots are numbered across and
    // then down.
    return i % 2 == 0 ? 14 : 537;
}
INT32 RosterY(INT32 i)
{
    // Integer division gives both slots of a pair the same height: 2 and 3 both lie at 58 + 130 =
    // 188.
    return 58 + 130 * (i / 2);
}

constexpr INT32 ACTION_X = 325;
constexpr INT32 ACTION_Y = 311;
constexpr INT32 LIST_X = 328;
constexpr INT32 LIST_Y = 49;
constexpr INT32 BAR_X = 132;
constexpr INT32 BAR_Y = 437;
constexpr INT32 OPTIONS_X = 120;
constexpr INT32 OPTIONS_Y = 40;

void RosterDoubleClick(PartyButton* pButton)
{
    if (s_pScreen == nullptr)
        return;
    // Selecting first makes ToggleMember act on this slot. An empty slot leaves pCurrent null, and
    // nothing is toggled.
    s_pScreen->Select(pButton->iIndex, true, false);
    if (s_pScreen->pCurrent != nullptr)
        s_pScreen->ToggleMember();
}

void RowDoubleClick(PartyButton* pButton)
{
    if (s_pScreen == nullptr)
        return;
    // The button knows its visible row; adding iFirstRow gives the list entry.
    s_pScreen->Select(s_pScreen->iFirstRow + pButton->iIndex, false, false);
    s_pScreen->ToggleMember();
}

PartyScreen::PartyScreen()
{
    pPanel = std::make_unique<Panel>();
    pPanel->PanelInit(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, NO_IMAGE, 0, 0);
    pPanel->PanelCreateRegionSet(&s_uiScreenSet);
    Panel* p = pPanel.get();
    // The four action buttons share a column and differ in height alone, 26 pixels apart.
    const auto action = [&](INT32 dy)
    {
        auto* pButton = new TextButton(p, -1, ACTION_X, ACTION_Y + dy, 0, 0, IMAGE_ACTION_BUTTONS,
                                       0, 0, 2, 1, 2, 3);
        pButton->pListener = this;
        return pButton;
    };
    pCreate = action(0);
    pAddRemove = action(26);
    pDelete = action(52);
    pReview = action(78);
    // ADD is just the starting caption of the second button; UpdateButtons switches it between
    // adding and removing.
    for (auto [pButton, iText] : {std::pair{pCreate, TEXT_CREATE}, std::pair{pAddRemove, TEXT_ADD},
                                  std::pair{pDelete, TEXT_DELETE}, std::pair{pReview, TEXT_REVIEW}})
        pButton->caption.LabelSetText(CGSText(iText), CGSFont());
    const auto bar = [&](INT32 x, INT32 f0, INT32 f1, INT32 f2, INT32 f3, INT32 f4, INT32 iHelp)
    {
        auto* pButton = new TextButton(p, -1, BAR_X + x, BAR_Y, 0, 0, CGS_IMAGE_BOTTOM_BUTTONS, 0,
                                       f0, f1, f2, f3, f4);
        pButton->pListener = this;
        pButton->ButtonSetHelpText(iHelp);
        return pButton;
    };
    pImport = bar(244, 24, 26, 25, 28, 27, 1740);
    // A toggle, since it both enters and leaves the import stage; OnControl tells the two apart by
    // its selected state.
    pImport->AddStyle(BUTTON_TOGGLE);
    pNext = bar(288, 0, 2, 1, 2, 3, 1739);
    pBack = bar(332, 4, 6, 5, 6, 7, 1738);
    for (INT32 i = 0; i < ROSTER_SLOTS; ++i)
    {
        // Built for all six slots whether filled or not. UpdateButtons disables the empty ones,
        // and the portraits are drawn separately by DrawRoster.
        auto* pSlot =
            new PartyButton(p, -1, RosterX(i), RosterY(i), RosterX(i) + 89, RosterY(i) + 72,
                            IMAGE_ROSTER_SLOT, 0, NO_FRAME, 0, NO_FRAME, 0, NO_FRAME);
        pSlot->pListener = this;
        pSlot->iIndex = i;
        pSlot->pfnOwnerDoubleClick = RosterDoubleClick;
        apRoster[size_t(i)] = pSlot;
        auto* pLevel = new TextButton(p, -1, i % 2 == 0 ? 82 : 541, 108 + 130 * (i / 2), 0, 0,
                                      IMAGE_LEVEL_UP, 0, 0, 2, 1, 4, 3);
        pLevel->pListener = this;
        apLevelUp[size_t(i)] = pLevel;
    }
    for (INT32 r = 0; r < LIST_ROWS; ++r)
    {
        auto* pRow = new PartyButton(p, -1, LIST_X, LIST_Y + LIST_ROW_HEIGHT * r, 0, 0,
                                     IMAGE_LIST_ROWS, 0, 0, 1, 2, 1, NO_FRAME);
        pRow->pListener = this;
        pRow->iIndex = r;
        pRow->pfnOwnerDoubleClick = RowDoubleClick;
        apRows[size_t(r)] = pRow;
    }
    pFiles = new FileListControl(p);
    // The control is constructed at the origin and moved here, over the same area as the character
    // rows. SetStage shows one or the other.
    pFiles->SetRect(LIST_X, LIST_Y, LIST_X + 157, LIST_Y + 250);
    pPanel->PanelEnable(true);
    pPanel->PanelEnableRegions(true);

    pScroll = std::make_unique<ScrollPanel>(489, 49, 507, 299, &s_uiScrollSet);
    pScroll->pListener = this;
    pScroll->PanelEnable(true);

    pOptions = std::make_unique<Panel>();
    pOptions->PanelInit(OPTIONS_X, OPTIONS_Y, OPTIONS_X + 400, OPTIONS_Y + 380, IMAGE_OPTIONS, 0,
                        0);
    pOptions->PanelCreateRegionSet(&s_uiOptionsSet);
    for (INT32 i = 0; i < 3; ++i)
    {
        auto* pRadio = new TextButton(pOptions.get(), -1, 351, 19 + 22 * i, 0, 0,
                                      IMAGE_OPTION_BUTTONS, 0, 4, 6, 5, 7, NO_FRAME);
        // OnControl keeps these three exclusive by setting and clearing their selected flags
        // itself.
        pRadio->AddStyle(BUTTON_TOGGLE | BUTTON_LATCHED);
        pRadio->pListener = this;
        apDifficulty[size_t(i)] = pRadio;
    }
    pToggle1 = new TextButton(pOptions.get(), -1, 347, 107, 0, 0, IMAGE_OPTION_BUTTONS, 0, 2, 0, 3,
                              1, NO_FRAME);
    pToggle2 = new TextButton(pOptions.get(), -1, 347, 214, 0, 0, IMAGE_OPTION_BUTTONS, 0, 2, 0, 3,
                              1, NO_FRAME);
    for (TextButton* pToggle : {pToggle1, pToggle2})
    {
        pToggle->AddStyle(BUTTON_TOGGLE);
        pToggle->pListener = this;
    }
}

PartyScreen::~PartyScreen()
{
    if (pMessage != nullptr)
    {
        // The modal blocker is released along with the dialog, or it would go on holding the input
        // after the screen has gone.
        ReleaseRegion(REGION_MODAL_BLOCKER);
        delete pMessage;
    }
    // The entry field is not a member of this object, so it would otherwise survive it.
    if (fNameEntry)
        CloseNameEntry();
}

// ---- the list ---------------------------------------------------------------------------

void PartyScreen::FillList()
{
    entries.clear();
    // Members come first, and their entries point straight at the party's records, so changes to a
    // member show in the list without a copy.
    for (INT32 s = FIRST_PC_SLOT; s < INT32(MAX_CHARS); ++s)
        if (CharOccupied(s))
        {
            ListEntry entry;
            entry.pPC = PartyPC(s);
            entries.push_back(std::move(entry));
        }
    FileFindRecord record{};
    for (bool fFound = FileFindFirst(CHARACTER_PATTERN, &record); fFound;
         fFound = FileFindNext(&record))
    {
        // A fresh record for each file, since the entry takes it over. A file that does not load
        // is passed over and the search goes on.
        auto pPC = std::make_unique<PCRecord>();
        if (!LoadCharacter(record.zName, pPC.get(), -1, false))
            continue;
        bool fInParty = false;
        // A member usually has a character file as well. Comparing short names keeps that
        // character from appearing twice, once from the party and once from disk.
        for (INT32 s = FIRST_PC_SLOT; s < INT32(MAX_CHARS); ++s)
            if (CharOccupied(s) && ShortName(*PartyPC(s)) == ShortName(*pPC))
                fInParty = true;
        if (fInParty)
            continue;
        pPC->fInParty = 0;
        ListEntry entry;
        // The plain pointer is taken before the move, because pPC is empty afterwards.
        entry.pPC = pPC.get();
        entry.pOwned = std::move(pPC);
        entries.push_back(std::move(entry));
    }
    FileFindClose(&record);
    SortList();
}

void PartyScreen::SortList()
{
    // Times are read again for each entry on every sort. One without a path or an openable file
    // stays in the list with fHasFile false.
    for (ListEntry& entry : entries)
    {
        entry.fHasFile = false;
        char zPath[256] = {};
        if (!CharacterFilePath(ShortName(*entry.pPC).c_str(), zPath, sizeof(zPath), -1))
            continue;
        const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ, false);
        if (hFile == 0)
            continue;
        entry.fHasFile = FileGetTimes(hFile, nullptr, nullptr, &entry.written);
        FileClose(hFile);
    }
    // Newest first; an entry without a file counts as oldest. A stable sort
    // keeps the order of equal times.
    const auto newer = [](const ListEntry& a, const ListEntry& b)
    {
        // With times of 10:00 and 12:00 and one entry without a file, the order is 12:00, 10:00,
        // no file. Two entries without files compare as equal, which the sort needs for a
        // consistent order.
        if (a.fHasFile != b.fHasFile)
            return a.fHasFile;
        return a.fHasFile && CompareFileTimes(&a.written, &b.written) > 0;
    };
    (void)INSERTION_SORT_LIMIT;
    std::stable_sort(entries.begin(), entries.end(), newer);
}

INT32 PartyScreen::ListIndexOf(const PCRecord* pPC) const
{
    // Compares addresses, not names: a member and a copy of the same character loaded from disk
    // are different records.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].pPC == pPC)
            return INT32(i);
    return -1;
}

INT32 PartyScreen::RosterIndexOf(const PCRecord* pPC) const
{
    // Gives a roster index from 0 to 5, not a party slot; callers add FIRST_PC_SLOT. Null and
    // records outside the party give -1.
    for (INT32 i = 0; i < ROSTER_SLOTS; ++i)
        if (pPC != nullptr && CharOccupied(i + FIRST_PC_SLOT) && PartyPC(i + FIRST_PC_SLOT) == pPC)
            return i;
    return -1;
}

// Makes a character current. iIndex counts roster slots or list entries depending on fFromRoster;
// an empty slot or an index outside the list clears the choice. Since members are in the list
// under the same address, choosing one in the roster also finds its list row.
void PartyScreen::Select(INT32 iIndex, bool fFromRoster, bool fReshow)
{
    (void)fReshow;
    if (fFromRoster)
        pCurrent = iIndex >= 0 && CharOccupied(iIndex + FIRST_PC_SLOT)
                       ? PartyPC(iIndex + FIRST_PC_SLOT)
                       : nullptr;
    else
        pCurrent =
            iIndex >= 0 && iIndex < INT32(entries.size()) ? entries[size_t(iIndex)].pPC : nullptr;
    if (iStage == PARTY_STAGE_ROSTER && pCurrent != nullptr)
    {
        // The list scrolls to the entry when it is out of sight.
        const INT32 i = ListIndexOf(pCurrent);
        const INT32 iCount = INT32(entries.size());
        if (i >= 0 && (i < iFirstRow || i >= iFirstRow + LIST_ROWS))
        {
            // The entry becomes the top row unless that would leave empty rows at the end. With 12
            // entries, entry 9 is clamped to 12 - 6 = 6, and rows 6 to 11 are shown.
            iFirstRow = std::clamp(i, 0, std::max(0, iCount - LIST_ROWS));
            pScroll->SliderSetValue(iFirstRow);
        }
    }
    UpdateButtons();
    Redraw();
}

void PartyScreen::UpdateButtons()
{
    // Recomputes each button's state from the stage, the party and pCurrent. Whatever changes one
    // of these has to call it afterwards, as Select, SetStage and ToggleMember do.
    const bool fMember = pCurrent != nullptr && RosterIndexOf(pCurrent) >= 0;
    const bool fRoster = iStage == PARTY_STAGE_ROSTER;
    pAddRemove->caption.LabelSetText(CGSText(fMember ? TEXT_REMOVE : TEXT_ADD), CGSFont());
    // A member can be removed whether or not the party is full; adding needs a free slot as well.
    pAddRemove->SetEnabled(fRoster && pCurrent != nullptr &&
                           (fMember || FirstFreePartySlot(FIRST_PC_SLOT, MAX_CHARS) != -1));
    pDelete->SetEnabled(fRoster && pCurrent != nullptr);
    pReview->SetEnabled(pCurrent != nullptr);
    pCreate->SetEnabled(fRoster);
    // The list stages need at least one member to go on. Later stages let Next through, except
    // that the name stage waits for at least one character.
    pNext->SetEnabled(iStage >= PARTY_STAGE_OPTIONS
                          ? iStage != PARTY_STAGE_NAME || GetEntryFieldLength(PARTY_NAME_FIELD) > 0
                          : CountActivePartyMembers() != 0);
    for (INT32 i = 0; i < ROSTER_SLOTS; ++i)
    {
        PartyButton* pSlot = apRoster[size_t(i)];
        pSlot->SetEnabled(CharOccupied(i + FIRST_PC_SLOT));
        if (pCurrent != nullptr && RosterIndexOf(pCurrent) == i)
            pSlot->uiState |= BUTTON_SELECTED;
        else
            pSlot->uiState &= ~BUTTON_SELECTED;
        // Developing a character from here is offered in the import stage alone, and just for a
        // member whose counter has been reached.
        apLevelUp[size_t(i)]->SetEnabled(iStage == PARTY_STAGE_IMPORT &&
                                         CharOccupied(i + FIRST_PC_SLOT) &&
                                         CharCounterReached(i + FIRST_PC_SLOT));
    }
    for (INT32 r = 0; r < LIST_ROWS; ++r)
    {
        const INT32 i = iFirstRow + r;
        PartyButton* pRow = apRows[size_t(r)];
        // Rows past the end of the list are disabled, which also keeps their index from being used
        // as a choice.
        pRow->SetEnabled(i < INT32(entries.size()));
        if (pCurrent != nullptr && i < INT32(entries.size()) && entries[size_t(i)].pPC == pCurrent)
            pRow->uiState |= BUTTON_SELECTED;
        else
            pRow->uiState &= ~BUTTON_SELECTED;
    }
    pPanel->PanelAddDirtyRect(nullptr);
}

void PartyScreen::EmptyParty()
{
    // Resets the party through gStatus, so pointers to its members should not be used afterwards;
    // callers choose a new current character where they need one.
    AllocateStatusChars(&gStatus);
    gStatus.fImportedParty = 0;
}

// Moves the current character between the party and the list's own storage, depending on where it
// is now. The entry keeps its place in the list, so an index taken before the call is still right
// after it. Nothing happens when pCurrent is null or not in the list.
void PartyScreen::ToggleMember()
{
    const INT32 iList = ListIndexOf(pCurrent);
    if (pCurrent == nullptr || iList < 0)
        return;
    ListEntry& entry = entries[size_t(iList)];
    const INT32 iRoster = RosterIndexOf(pCurrent);
    if (iRoster >= 0)
    {
        // The copy and the file name must be made before the removal, while pCurrent still points
        // at a filled slot. The saved file is preferred; the record in memory is used when it
        // cannot be loaded.
        auto pCopy = std::make_unique<PCRecord>();
        char zName[64] = {};
        const std::string name = ToUtf8(ShortName(*pCurrent)) + ".CHR";
        std::snprintf(zName, sizeof(zName), "%s", name.c_str());
        if (!LoadCharacter(zName, pCopy.get(), -1, false))
            std::memcpy(pCopy.get(), pCurrent, sizeof(PCRecord));
        RemoveCharacterFromParty(iRoster + FIRST_PC_SLOT, false);
        pCopy->fInParty = 0;
        entry.pPC = pCopy.get();
        entry.pOwned = std::move(pCopy);
        // Moves pCurrent off the vacated slot, in case no other member is left for the loop below
        // to choose.
        pCurrent = entry.pPC;
        // The next occupied roster slot becomes current, when there is one.
        for (INT32 k = 1; k <= ROSTER_SLOTS; ++k)
        {
            // Searches forward and wraps round. From roster index 4 the order is 5, 0, 1, 2, 3 and
            // last 4 itself.
            const INT32 i = (iRoster + k) % ROSTER_SLOTS;
            if (CharOccupied(i + FIRST_PC_SLOT))
            {
                pCurrent = PartyPC(i + FIRST_PC_SLOT);
                break;
            }
        }
    }
    else
    {
        const INT32 iSlot = AddCharacterToParty(entry.pPC, -1);
        if (iSlot >= 0)
        {
            // The owned record is freed after the add has used it, and pPC is pointed at the
            // party's record straight away. When the add fails, the entry stays as it was.
            entry.pOwned.reset();
            entry.pPC = PartyPC(iSlot);
            pCurrent = entry.pPC;
            // Moving on to the next entry lets repeated presses of Enter add one character after
            // another. At the end of the list the new member stays current.
            if (iList + 1 < INT32(entries.size()))
                pCurrent = entries[size_t(iList + 1)].pPC;
        }
    }
    UpdateButtons();
    Redraw();
}

void PartyScreen::DeleteCurrent()
{
    // Reached after the user has agreed. The index is taken once and used throughout, since
    // removing the character from the party does not reorder the list.
    const INT32 iList = ListIndexOf(pCurrent);
    if (iList < 0)
        return;
    // A member leaves first; its entry then holds the list's own copy.
    if (RosterIndexOf(pCurrent) >= 0)
    {
        ToggleMember();
        // ToggleMember may have made another member current, so the choice is put back on the
        // character being deleted.
        pCurrent = entries[size_t(iList)].pPC;
    }
    char zPath[256] = {};
    // The path is built from the entry's name, so the file must go before the entry is erased. An
    // entry without a path is still removed from the list.
    if (CharacterFilePath(ShortName(*entries[size_t(iList)].pPC).c_str(), zPath, sizeof(zPath), -1))
        FileDelete(zPath);
    // Frees the owned record, which leaves pCurrent dangling until Select replaces it at the end.
    entries.erase(entries.begin() + iList);
    pScroll->SliderSetRange(0, std::max(0, INT32(entries.size()) - LIST_ROWS));
    // The entry above becomes current. Deleting the first picks the new first one, and an emptied
    // list gives -1, which Select turns into no choice.
    const INT32 iNext = iList > 0 ? iList - 1 : (entries.empty() ? -1 : 0);
    // A shorter list may end before the old scroll position: going from 8 entries to 7 lowers the
    // last valid top row from 2 to 1.
    iFirstRow = std::min(iFirstRow, std::max(0, INT32(entries.size()) - LIST_ROWS));
    Select(iNext, false, true);
}

// ---- importing ----------------------------------------------------------------------------

void PartyScreen::ReadImportFiles()
{
    // Set before the search, so an empty or missing folder is not searched again each time the
    // stage is entered.
    fImportFilesRead = true;
    importFiles.clear();
    char zPattern[128] = {};
    std::snprintf(zPattern, sizeof(zPattern), "%s\\*.*", IMPORT_DIRECTORY);
    FileFindRecord record{};
    for (bool fFound = FileFindFirst(zPattern, &record); fFound; fFound = FileFindNext(&record))
    {
        char zPath[512] = {};
        std::snprintf(zPath, sizeof(zPath), "%s\\%s", IMPORT_DIRECTORY, record.zName);
        // The pattern also matches folders, including the entries for the folder itself and its
        // parent, and these cannot be imported.
        if (!IsDirectory(zPath))
            importFiles.push_back(record.zName);
    }
    FileFindClose(&record);
}

void PartyScreen::ImportFile(INT32 iRow)
{
    // The old party goes before the row is checked, so an import stage without files ends with an
    // empty party.
    EmptyParty();
    if (iRow < 0 || iRow >= INT32(importFiles.size()))
        return;
    char zPath[256] = {};
    std::snprintf(zPath, sizeof(zPath), "%s\\%s", IMPORT_DIRECTORY,
                  importFiles[size_t(iRow)].c_str());
    const INT32 iResult = ImportParty(zPath);
    if (iResult != 0)
    {
        // Emptied again so that a failed import leaves nothing half filled. Result 2 has its own
        // text, and other non-zero results share the general one.
        EmptyParty();
        ShowMessage(CGSText(iResult == 2 ? TEXT_IMPORT_FAILED_2 : TEXT_IMPORT_FAILED), false,
                    PARTY_MESSAGE_NOTICE);
    }
    // Marks the row even after a failure, so the list shows which file the message is about.
    // Select then finds an empty slot and clears the current character.
    pFiles->iChosen = iRow;
    Select(0, true, true);
}

// ---- stages ---------------------------------------------------------------------------------

void PartyScreen::SetStage(INT32 iNewStage)
{
    // Applies a stage to the controls but leaves pCurrent alone; callers that need a choice call
    // Select afterwards. Calling it with the stage already shown is allowed, and Resume uses that
    // to restore the screen.
    iStage = iNewStage;
    Redraw();
    const bool fRoster = iStage == PARTY_STAGE_ROSTER;
    const bool fImport = iStage == PARTY_STAGE_IMPORT;
    const bool fLists = fRoster || fImport;
    for (TextButton* pButton : {pCreate, pAddRemove, pDelete, pReview})
        pButton->ButtonEnable(fLists);
    for (PartyButton* pRow : apRows)
        pRow->ButtonEnable(fRoster);
    for (TextButton* pLevel : apLevelUp)
        pLevel->ButtonEnable(fImport);
    for (PartyButton* pSlot : apRoster)
        pSlot->ButtonEnable(true);
    pFiles->ButtonEnable(fImport);
    pImport->ButtonEnable(true);
    pImport->SetEnabled(fLists);
    pNext->ButtonEnable(true);
    pBack->ButtonEnable(true);
    if (fRoster)
    {
        const INT32 iRange = std::max(0, INT32(entries.size()) - LIST_ROWS);
        // One scroll bar serves both lists, so its range is set anew on each change of stage. With
        // 8 characters it runs from 0 to 2, and with six or fewer it is disabled.
        pScroll->SliderSetRange(0, iRange);
        pScroll->SliderSetValue(iFirstRow);
        pScroll->ScrollPanelEnable(iRange > 0);
    }
    else if (fImport)
    {
        if (!fImportFilesRead)
            ReadImportFiles();
        const INT32 iRange = std::max(0, INT32(importFiles.size()) - FILE_ROWS);
        pScroll->SliderSetRange(0, iRange);
        pScroll->ScrollPanelEnable(INT32(importFiles.size()) > FILE_ROWS);
    }
    pScroll->PanelEnableRegions(fLists);
    pScroll->PanelEnable(fLists);
    const bool fOptions = iStage >= PARTY_STAGE_OPTIONS;
    pOptions->PanelEnable(fOptions);
    pOptions->PanelEnableRegions(fOptions);
    for (TextButton* pButton : apDifficulty)
        pButton->ButtonEnable(iStage == PARTY_STAGE_OPTIONS);
    pToggle1->ButtonEnable(iStage == PARTY_STAGE_OPTIONS);
    pToggle2->ButtonEnable(iStage == PARTY_STAGE_OPTIONS);
    if (iStage == PARTY_STAGE_OPTIONS)
    {
        for (INT32 i = 0; i < 3; ++i)
        {
            // The buttons start from the stored settings each time. Next writes them back, so
            // leaving by Back discards the changes.
            if (UINT32(i) == gConfig.uiDifficulty)
                apDifficulty[size_t(i)]->uiState |= BUTTON_SELECTED;
            else
                apDifficulty[size_t(i)]->uiState &= ~BUTTON_SELECTED;
        }
        if (gConfig.fScriptKeywords)
            pToggle1->uiState |= BUTTON_SELECTED;
        else
            pToggle1->uiState &= ~BUTTON_SELECTED;
        // The choice to name the party is not stored, so it starts cleared on each visit.
        pToggle2->uiState &= ~BUTTON_SELECTED;
    }
    // The flag keeps a field that is already open, with its text, when the same stage is applied
    // again.
    if (iStage == PARTY_STAGE_NAME && !fNameEntry)
        OpenNameEntry();
    // Comes last because the state of Next depends on the new stage and on the length of the text
    // in the name field.
    UpdateButtons();
}

void PartyScreen::Next()
{
    switch (iStage)
    {
    case PARTY_STAGE_ROSTER:
    {
        // No members stop here, one to five raise a question first, and a full roster goes on as
        // if that question had been answered with yes.
        const UINT32 uiMembers = CountActivePartyMembers();
        if (uiMembers == 0)
            return;
        if (uiMembers < UINT32(ROSTER_SLOTS))
        {
            ShowMessage(FormatToWideString(CGSText(TEXT_FEW_MEMBERS), INT32(uiMembers)).c_str(),
                        true, PARTY_MESSAGE_FEW_MEMBERS);
            return;
        }
        ActOnAnswer(PARTY_MESSAGE_FEW_MEMBERS, true);
        return;
    }
    case PARTY_STAGE_IMPORT:
        if (CountActivePartyMembers() == 0)
            return;
        // Recorded before the stage changes, so that Back from the options returns to the imported
        // party.
        iOriginStage = PARTY_STAGE_IMPORT;
        pCurrent = nullptr;
        SetStage(PARTY_STAGE_OPTIONS);
        return;
    case PARTY_STAGE_OPTIONS:
        for (INT32 i = 0; i < 3; ++i)
            if (apDifficulty[size_t(i)]->IsSelected())
                gConfig.uiDifficulty = UINT32(i);
        // The settings are stored before the branch, so the new game sees them with or without a
        // party name.
        gConfig.fScriptKeywords = pToggle1->IsSelected() ? 1 : 0;
        // A selected second toggle leads through the notice to the name stage. Otherwise the game
        // starts at once, with null in place of a name.
        if (pToggle2->IsSelected())
            SetStage(PARTY_STAGE_NOTICE);
        else
            StartNewGame(true, nullptr);
        return;
    case PARTY_STAGE_NOTICE:
        SetStage(PARTY_STAGE_NAME);
        return;
    default:
        NameDone();
        return;
    }
}

void PartyScreen::Back()
{
    // Leaves the screen from the two list stages, and asks first when members would be lost.
    if (iStage <= PARTY_STAGE_IMPORT)
    {
        if (CountActivePartyMembers() != 0)
            ShowMessage(CGSText(TEXT_LEAVE), true, PARTY_MESSAGE_LEAVE);
        else
            FlagScreenExit();
        return;
    }
    if (fNameEntry)
        CloseNameEntry();
    // Goes straight to the stage the options were entered from, even from the name stage; there is
    // no step by step return.
    SetStage(iOriginStage);
    if (iOriginStage == PARTY_STAGE_IMPORT)
        Select(0, true, true);
    else
        Select(0, false, true);
}

// ---- the party name -------------------------------------------------------------------------

void PartyScreen::OpenNameEntry()
{
    // These starting sizes stand if the image query does not set them.
    INT32 iW = 200, iH = 20;
    GetVideoObjectSize(IMAGE_OPTIONS, 0, 1, &iW, &iH);
    // Centres the field in a 352 pixel span that begins 24 pixels into the panel: a width of 200
    // gives 120 + 76 + 24 = 220. DrawOptions uses the same sums for the frame around it, so change
    // both together.
    const INT32 x = OPTIONS_X + (352 - iW) / 2 + 24, y = OPTIONS_Y + 128;
    BeginEntryFieldGroup(0);
    AddEntryField(x + 2, y + 2, iW - 4, iH - 4, 0, u"", PARTY_NAME_LENGTH, ENTRY_TEXT, 0);
    SetActiveEntryField(PARTY_NAME_FIELD);
    fNameEntry = true;
}

void PartyScreen::CloseNameEntry()
{
    // The typed text goes with the field, so read it before calling this.
    RemoveEntryField(PARTY_NAME_FIELD);
    RemoveAllEntryFields();
    fNameEntry = false;
}

void PartyScreen::NameDone()
{
    char16_t wzName[PARTY_NAME_LENGTH + 1] = {};
    GetEntryFieldText(PARTY_NAME_FIELD, wzName, PARTY_NAME_LENGTH + 1);
    const std::string name = ToUtf8(std::u16string_view(wzName));
    // A name the saved-game rules refuse cannot name the game.
    if (name.empty() || !IsSafeSaveName(name.c_str()))
        return;
    char zPath[256] = {};
    std::snprintf(zPath, sizeof(zPath), "%s\\%s.%s", "Saves", name.c_str(), "KGM");
    // Typing Heroes tests for Saves\\Heroes.KGM. An existing file leads to a question; a free name
    // takes the yes branch of that question directly, so both cases start the game in one place.
    if (FileExistsOnDisk(zPath))
    {
        ShowMessage(CGSText(TEXT_SAVE_EXISTS), true, PARTY_MESSAGE_NAME_TAKEN);
        return;
    }
    ActOnAnswer(PARTY_MESSAGE_NAME_TAKEN, true);
}

// ---- messages ---------------------------------------------------------------------------

void PartyScreen::ShowMessage(const char16_t* wzText, bool fYesNo, INT32 iKind)
{
    auto* pDialog = static_cast<dvMessageDialog*>(CreateDialog(DIALOG_TYPE_MESSAGE));
    // Without a dialog the question is dropped: nothing is pending and the action behind it does
    // not run.
    if (pDialog == nullptr)
        return;
    pDialog->SetPosition(240, 190);
    pDialog->SetBackground("Data\\Dialogs\\DialogBackground.dvg", 0);
    pDialog->SetSizeCentered(MESSAGE_W, MESSAGE_H);
    // Some callers pass text from a temporary string that ends with this call, so wzText must not
    // be kept for later.
    pDialog->SetMessage(wzText != nullptr ? wzText : u"", 1, 50, 1, fYesNo ? 1 : 0, 1, 1, 0,
                        MESSAGE_LINE);
    // A new message replaces an open one, and the old question then goes unanswered.
    if (pMessage != nullptr)
        delete pMessage;
    pMessage = pDialog;
    iMessageKind = iKind;
    SetActiveRegion(REGION_MODAL_BLOCKER);
}

void PartyScreen::ActOnAnswer(INT32 iKind, bool fYes)
{
    // Also called directly, with fYes true, when a question is not needed. Code in a case
    // therefore cannot assume that a dialog was shown.
    switch (iKind)
    {
    case PARTY_MESSAGE_DELETE:
        if (fYes)
            DeleteCurrent();
        break;
    case PARTY_MESSAGE_NAME_TAKEN:
        if (fYes)
        {
            char16_t wzName[PARTY_NAME_LENGTH + 1] = {};
            // The name is copied out before CloseNameEntry removes the field. On a no the field
            // stays open for another name.
            GetEntryFieldText(PARTY_NAME_FIELD, wzName, PARTY_NAME_LENGTH + 1);
            CloseNameEntry();
            StartNewGame(true, wzName);
        }
        break;
    case PARTY_MESSAGE_FEW_MEMBERS:
        if (fYes)
        {
            // Set before SetStage so that Back leads to the roster.
            iOriginStage = PARTY_STAGE_ROSTER;
            pCurrent = nullptr;
            SetStage(PARTY_STAGE_OPTIONS);
        }
        break;
    case PARTY_MESSAGE_IMPORT:
        if (!fYes)
        {
            // The click had already switched the button on, so a refusal has to switch it off
            // again to match the roster stage.
            pImport->uiState &= ~BUTTON_SELECTED;
            break;
        }
        // Members are taken out one by one, so that each list entry gets a record of its own.
        // ImportFile then empties the party, and entries still pointing into it would be left
        // without their character. ToggleMember works on pCurrent, hence the assignment before
        // each call.
        for (INT32 s = FIRST_PC_SLOT; s < INT32(MAX_CHARS); ++s)
            if (CharOccupied(s))
            {
                pCurrent = PartyPC(s);
                ToggleMember();
            }
        SetStage(PARTY_STAGE_IMPORT);
        ImportFile(pFiles->iChosen);
        break;
    case PARTY_MESSAGE_LEAVE:
        if (fYes)
            FlagScreenExit();
        break;
    default:
        break;
    }
}

// ---- controls ------------------------------------------------------------------------------

void PartyScreen::OnControl(ControlBase* pControl)
{
    if (pControl == pCreate)
    {
        // The operation is filled in before the screen change is requested, so it is there when
        // the other screen starts.
        gNextScreen.iOperation = CGS_MODE_NEW;
        gNextScreen.uiParam2 = 0;
        SetPendingScreen(CHARACTER_GENERATION_SCREEN);
    }
    else if (pControl == pAddRemove)
        ToggleMember();
    else if (pControl == pDelete)
    {
        if (pCurrent == nullptr)
            return;
        // Asks first; the deletion itself runs from ActOnAnswer once Frame sees the dialog closed.
        ShowMessage(FormatToWideString(u"%s %s %s?", CGSText(TEXT_DELETE_ASK),
                                       ShortName(*pCurrent).c_str(), CGSText(TEXT_DELETE_ASK_END))
                        .c_str(),
                    true, PARTY_MESSAGE_DELETE);
    }
    else if (pControl == pReview)
        OnControlRight(pCurrent != nullptr && RosterIndexOf(pCurrent) >= 0
                           ? static_cast<ControlBase*>(apRoster[size_t(RosterIndexOf(pCurrent))])
                           : pReview);
    else if (pControl == pImport)
    {
        if (pImport->IsSelected())
        {
            // A party that was itself imported can be replaced without asking, as can an empty
            // one.
            if (CountActivePartyMembers() != 0 && !gStatus.fImportedParty)
                ShowMessage(CGSText(TEXT_IMPORT_ASK), true, PARTY_MESSAGE_IMPORT);
            else
                ActOnAnswer(PARTY_MESSAGE_IMPORT, true);
        }
        else
        {
            // Switching the button off drops the imported party and goes back to the character
            // list.
            EmptyParty();
            SetStage(PARTY_STAGE_ROSTER);
            Select(0, false, true);
        }
    }
    else if (pControl == pNext)
        Next();
    else if (pControl == pBack)
        Back();
    else
    {
        for (INT32 i = 0; i < ROSTER_SLOTS; ++i)
        {
            if (pControl == apRoster[size_t(i)])
                return Select(i, true, false);
            if (pControl == apLevelUp[size_t(i)])
            {
                gNextScreen.iOperation = CGS_MODE_DEVELOP;
                gNextScreen.uiParam2 = ScreenPointerHandle(PartyPC(i + FIRST_PC_SLOT));
                SetPendingScreen(CHARACTER_GENERATION_SCREEN);
                return;
            }
        }
        for (INT32 r = 0; r < LIST_ROWS; ++r)
            if (pControl == apRows[size_t(r)])
                return Select(iFirstRow + r, false, false);
        for (INT32 i = 0; i < 3; ++i)
            if (pControl == apDifficulty[size_t(i)])
                for (INT32 k = 0; k < 3; ++k)
                {
                    // The clicked button is set too, because a click on the chosen one would
                    // otherwise switch it off and leave no difficulty selected.
                    if (k == i)
                        apDifficulty[size_t(k)]->uiState |= BUTTON_SELECTED;
                    else
                        apDifficulty[size_t(k)]->uiState &= ~BUTTON_SELECTED;
                    apDifficulty[size_t(k)]->ControlRedraw(false);
                }
    }
}

void PartyScreen::OnControlRight(ControlBase* pControl)
{
    PCRecord* pPC = nullptr;
    // Stays -1 for a character outside the party and is passed on in uiParam1 as the unsigned
    // value 0xFFFFFFFF.
    INT32 iSlot = -1;
    for (INT32 i = 0; i < ROSTER_SLOTS; ++i)
        if (pControl == apRoster[size_t(i)] && CharOccupied(i + FIRST_PC_SLOT))
        {
            iSlot = i + FIRST_PC_SLOT;
            pPC = PartyPC(iSlot);
        }
    for (INT32 r = 0; r < LIST_ROWS; ++r)
        if (pControl == apRows[size_t(r)] && iFirstRow + r < INT32(entries.size()))
        {
            pPC = entries[size_t(iFirstRow + r)].pPC;
            // A list row may show a member, and then its party slot is looked up so that both ways
            // of opening the review give the same parameters.
            const INT32 iRoster = RosterIndexOf(pPC);
            iSlot = iRoster >= 0 ? iRoster + FIRST_PC_SLOT : -1;
        }
    if (pControl == pReview && pCurrent != nullptr)
        pPC = pCurrent;
    if (pPC == nullptr)
        return;
    gNextScreen.uiParam1 = UINT32(iSlot);
    gNextScreen.uiParam2 = ScreenPointerHandle(pPC);
    gNextScreen.uiParam3 = 0;
    SetPendingScreen(REVIEW_CHARACTER_SCREEN);
}

void PartyScreen::OnControl(ScrollPanel* pPanel)
{
    // The shared bar moves whichever list the stage shows; the other list keeps its own offset.
    if (iStage == PARTY_STAGE_IMPORT)
        pFiles->iFirst = pPanel->iPos;
    else
        iFirstRow = pPanel->iPos;
    // After scrolling, the same row buttons stand for other entries, so their enabled and selected
    // states have to be worked out again.
    UpdateButtons();
    Redraw();
}

void FileListControl::OnLeftUp(bool)
{
    const INT32 iRow = EventYInControl(*this) / FILE_ROW_HEIGHT + iFirst;
    // The area below the last file belongs to the control too, so the row is checked before it is
    // imported.
    if (s_pScreen != nullptr && iRow >= 0 && iRow < INT32(s_pScreen->importFiles.size()))
        s_pScreen->ImportFile(iRow);
}

void FileListControl::Draw(bool)
{
    if (s_pScreen == nullptr)
        return;
    const ControlRect r = ScreenRect();
    for (INT32 i = 0; i < FILE_ROWS && iFirst + i < INT32(s_pScreen->importFiles.size()); ++i)
    {
        const INT32 iRow = iFirst + i;
        const std::string& name = s_pScreen->importFiles[size_t(iRow)];
        // The chosen file keeps its shade while the mouse is over it, because that test comes
        // first.
        const INT32 iShade = iRow == iChosen ? 3 : iRow == iHovered ? 13 : LABEL_DEFAULT_SHADE;
        CGSPrint(r.x1, r.y1 + FILE_ROW_HEIGHT * i, r.x2, r.y1 + FILE_ROW_HEIGHT * (i + 1),
                 FormatToWideString(u"%S", name.c_str()).c_str(), LABEL_LEFT | LABEL_SINGLE_LINE,
                 iShade);
    }
    fDirty = 0;
}

// ---- drawing ---------------------------------------------------------------------------------

void PartyScreen::DrawDetail()
{
    BltVideoObject(FRAME_BUFFER, IMAGE_DETAIL, 0, 0, 127, 197, BLT_TRANSPARENT, 0);
    if (pCurrent == nullptr)
    {
        BltVideoObjectRect(FRAME_BUFFER, 133, 48, 313, 191, CGS_IMAGE_LIST_BACKGROUND, 133, 48);
        return;
    }
    const PCRecord& pc = *pCurrent;
    // A negative portrait number is drawn as the first image rather than used as an index.
    BltVideoObject(FRAME_BUFFER, IMAGE_LARGE_PORTRAITS, std::max<INT32>(0, INT32(pc.iPortrait)), 0,
                   133, 48, 0, 0);
    if (RosterIndexOf(pCurrent) >= 0)
        CGSPrint(133, 48, 313, 186, CGSText(TEXT_PARTY_MEMBER), 34);
    CGSPrint(132, 200, 313, 237,
             FormatToWideString(u"%s (%s)", FullName(pc).c_str(), ShortName(pc).c_str()).c_str(),
             10);
    const auto centred = [](INT32 x, INT32 y, const WideString& text)
    { CGSPrint(x, y, x + 191, y + 14, text.c_str(), LABEL_CENTRE | LABEL_SINGLE_LINE); };
    // Kept inside the known classes, because it is added to a base text number and a stray value
    // would fetch an unrelated text.
    const INT32 iClass = std::clamp<INT32>(INT32(pc.iProfession), 0, INT32(PROF_COUNT) - 1);
    centred(120, 239,
            FormatToWideString(u" %s %d %s", CGSText(TEXT_LEVEL), INT32(pc.uiExpLevel),
                               CGSText(TEXT_CLASS + iClass)));
    centred(127, 253,
            FormatToWideString(u"%s %s",
                               CGSText(TEXT_GENDER + std::clamp<INT32>(INT32(pc.iGender), 0, 1)),
                               CGSText(TEXT_RACE + std::max<INT32>(0, INT32(pc.iRace)))));
    centred(130, 267,
            WideString(CGSText(TEXT_PERSONALITY + std::max<INT32>(0, INT32(pc.iPersonality)))));
    for (INT32 i = 0; i < INT32(ATTR_COUNT); ++i)
    {
        const INT32 y = 295 + 14 * i;
        CGSPrint(150, y, 190, y + 14, CGSText(TEXT_ATTRIBUTES + i), LABEL_LEFT | LABEL_SINGLE_LINE);
        CGSPrint(191, y, 225, y + 14,
                 FormatToWideString(u"%d", INT32(pc.Attribute[i].uiCurrent)).c_str(),
                 LABEL_LEFT | LABEL_SINGLE_LINE);
    }
    // The order matches the four label texts that start at 1729. Carrying capacity is shown
    // divided by ten, so 1250 appears as 125.
    const INT32 aiValues[4] = {INT32(pc.uiHPMax), TotalCharSPMax(&pc), INT32(pc.uiStaminaMax),
                               INT32(pc.uiCarryCapacity / 10)};
    for (INT32 i = 0; i < 4; ++i)
    {
        const INT32 y = 295 + 14 * i;
        CGSPrint(227, y, 276, y + 14, CGSText(1729 + i), LABEL_LEFT | LABEL_SINGLE_LINE);
        CGSPrint(277, y, 320, y + 14, FormatToWideString(u"%d", aiValues[i]).c_str(),
                 LABEL_LEFT | LABEL_SINGLE_LINE);
    }
}

void PartyScreen::DrawRoster()
{
    for (INT32 i = 0; i < ROSTER_SLOTS; ++i)
    {
        const INT32 x = RosterX(i), y = RosterY(i);
        const INT32 iSlot = i + FIRST_PC_SLOT;
        if (CharOccupied(iSlot))
        {
            const PCRecord& pc = *PartyPC(iSlot);
            // The speaking faces belong to the party's speech; the roster
            // shows each member's portrait.
            BltVideoObject(FRAME_BUFFER, IMAGE_SMALL_PORTRAITS,
                           std::max<INT32>(0, INT32(pc.iPortrait)), 0, x, y, 0, 0);
            CGSPrint(x - 8, y + 81, x + 97, y + 96, ShortName(pc).c_str(),
                     LABEL_CENTRE | LABEL_SINGLE_LINE);
        }
        else
            ColorFillVideoSurface(FRAME_BUFFER, x, y, x + 89, y + 72, EMPTY_SLOT_COLOUR);
        // Drawn last, since it reaches beyond the portrait and has to cover its edges. Empty slots
        // get it as well.
        BltVideoObject(FRAME_BUFFER, IMAGE_PORTRAIT_BORDER, 0, 0, x - 13, y - 11, BLT_TRANSPARENT,
                       0);
    }
}

void PartyScreen::DrawList()
{
    if (iStage != PARTY_STAGE_ROSTER)
        return;
    for (INT32 r = 0; r < LIST_ROWS; ++r)
    {
        const INT32 i = iFirstRow + r;
        if (i >= INT32(entries.size()))
            continue;
        const PCRecord& pc = *entries[size_t(i)].pPC;
        const INT32 x = LIST_X, y = LIST_Y + LIST_ROW_HEIGHT * r;
        BltVideoObject(FRAME_BUFFER, IMAGE_SMALL_PORTRAITS, std::max<INT32>(0, INT32(pc.iPortrait)),
                       0, x + 2, y + 2, 0, 0);
        // Members stay in the list but are darkened and printed in grey, which shows that they are
        // already taken.
        const bool fMember = RosterIndexOf(&pc) >= 0;
        if (fMember)
            ShadowVideoSurfaceRect(FRAME_BUFFER, x + 2, y + 2, x + 46, y + 37);
        const INT32 iShade = fMember ? GREYED_SHADE : LABEL_DEFAULT_SHADE;
        const INT32 iClass = std::clamp<INT32>(INT32(pc.iProfession), 0, INT32(PROF_COUNT) - 1);
        CGSPrint(x + 54, y + 4, x + 157, y + 14, ShortName(pc).c_str(),
                 LABEL_LEFT | LABEL_SINGLE_LINE, iShade);
        CGSPrint(x + 54, y + 14, x + 157, y + 24,
                 FormatToWideString(u"%s %d %s", CGSText(TEXT_LEVEL), INT32(pc.uiExpLevel),
                                    CGSText(TEXT_CLASS + iClass))
                     .c_str(),
                 LABEL_LEFT | LABEL_SINGLE_LINE, iShade);
        CGSPrint(x + 54, y + 24, x + 157, y + 34,
                 FormatToWideString(
                     u"%s %s", CGSText(TEXT_GENDER + std::clamp<INT32>(INT32(pc.iGender), 0, 1)),
                     CGSText(TEXT_RACE + std::max<INT32>(0, INT32(pc.iRace))))
                     .c_str(),
                 LABEL_LEFT | LABEL_SINGLE_LINE, iShade);
    }
}

void PartyScreen::DrawOptions()
{
    if (iStage < PARTY_STAGE_OPTIONS)
        return;
    const auto label = [](INT32 iText, UINT32 uiFlags, INT32 x1, INT32 y1, INT32 x2, INT32 y2)
    {
        // Positions are given relative to the options panel and moved by its origin here.
        CGSPrint(OPTIONS_X + x1, OPTIONS_Y + y1, OPTIONS_X + x2, OPTIONS_Y + y2, CGSText(iText),
                 uiFlags);
    };
    if (iStage == PARTY_STAGE_OPTIONS)
    {
        label(2039, 17, 34, 18, 366, 369);
        label(2040, 20, 34, 18, 341, 369);
        label(2041, 20, 34, 40, 341, 369);
        label(2042, 20, 34, 62, 341, 369);
        label(2059, 17, 34, 106, 366, 369);
        label(1741, 18, 34, 150, 366, 369);
        label(1742, 17, 34, 216, 366, 369);
        label(1743, 18, 34, 260, 366, 369);
    }
    else if (iStage == PARTY_STAGE_NOTICE)
        label(1744, 18, 34, 62, 366, 369);
    else
    {
        label(1745, 18, 44, 18, 356, 369);
        INT32 iW = 0, iH = 0;
        GetVideoObjectSize(IMAGE_OPTIONS, 0, 1, &iW, &iH);
        // The frame goes under the text field at the place OpenNameEntry worked out. Frame draws
        // the entry text later, so it ends up on top.
        BltVideoObject(FRAME_BUFFER, IMAGE_OPTIONS, 0, 1, OPTIONS_X + (352 - iW) / 2 + 24,
                       OPTIONS_Y + 128, BLT_TRANSPARENT, 0);
    }
}

// One pass of the screen: settle a closed message, take input, draw, and put the overlays on top.
// The message comes first, so that its effect on the stage or party shows in the same frame.
void PartyScreen::Frame()
{
    if (pMessage != nullptr && !DialogIsActive(pMessage))
    {
        const bool fYes = DialogGetResult(pMessage) == 1;
        delete pMessage;
        pMessage = nullptr;
        // The kind is copied and cleared before the answer is acted on, because the action may
        // open another message and set both fields again.
        const INT32 iKind = iMessageKind;
        iMessageKind = -1;
        ReleaseRegion(REGION_MODAL_BLOCKER);
        Redraw();
        ActOnAnswer(iKind, fYes);
        // The answer can start a game or leave the screen. If the object has gone by then, no
        // member may be touched.
        if (s_pScreen == nullptr)
            return;
    }
    if (pMessage == nullptr)
    {
        INT32 x = 0, y = 0;
        GetHookMousePosition(x, y);
        RegionMouseMove(x, y);
        InputEvent event{};
        // The conditions are tested before each event, since a key can open a message or request
        // another screen; the remaining events then stay in the queue.
        while (pMessage == nullptr && !ScreenChangePending() && GetInputEvent(&event))
            HandleKey(event);
    }
    if (fRedrawAll)
    {
        BltVideoObject(FRAME_BUFFER, IMAGE_BACKGROUND, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
        if (iStage == PARTY_STAGE_IMPORT)
            BltVideoObject(FRAME_BUFFER, IMAGE_IMPORT_ADDON, 0, 0, 320, 302, BLT_TRANSPARENT, 0);
        DrawRoster();
        if (iStage <= PARTY_STAGE_IMPORT)
            DrawDetail();
        // The background has just covered the panels, so they are marked dirty in full or their
        // controls would not be drawn again.
        pPanel->fDirty = 1;
        pPanel->fWholeDirty = 1;
        pScroll->fDirty = 1;
        pScroll->fWholeDirty = 1;
        pOptions->fDirty = 1;
        pOptions->fWholeDirty = 1;
    }
    pPanel->PanelDraw();
    if (fRedrawAll)
    {
        // The names and small portraits lie on top of the row buttons, so they follow PanelDraw.
        DrawList();
        pScroll->PanelDraw();
        pOptions->PanelDraw();
        DrawOptions();
        CGSPrint(123, 6, 517, 35, CGSText(TEXT_STAGE_TITLES[iStage]),
                 LABEL_CENTRE | LABEL_VCENTRE | LABEL_SINGLE_LINE);
        InvalidateScreen();
        fRedrawAll = 0;
    }
    else
    {
        pScroll->PanelDraw();
        pOptions->PanelDraw();
    }
    if (fNameEntry)
        DrawEntryFields();
    // The dialog comes after the rest so that nothing covers it.
    if (pMessage != nullptr)
        DialogProcess(pMessage);
    RenderFrame();
}

void PartyScreen::HandleKey(const InputEvent& event)
{
    const bool fKey = event.usType == KEY_DOWN || event.usType == KEY_REPEAT;
    // The name field takes its keys first: a control under the mouse would
    // take them otherwise.
    if (!fKey || !fNameEntry)
    {
        // Mouse events go to the controls even while a name is being typed. An event the controls
        // do not take is dropped unless it is a key.
        if (RegionMouseButton(&event) || !fKey)
            return;
    }
    const UINT32 uiKey = event.uiParameter;
    if (fNameEntry)
    {
        if (uiKey == CODE_ENTER)
        {
            // Enter with an empty field is swallowed here, so it does not fall through to the
            // roster keys.
            if (GetEntryFieldLength(PARTY_NAME_FIELD) > 0)
                NameDone();
            return;
        }
        if (uiKey == CODE_ESCAPE)
        {
            // The field is closed before the stage changes. Select's second argument picks the
            // roster after an import and the character list otherwise.
            CloseNameEntry();
            SetStage(iOriginStage);
            Select(0, iOriginStage == PARTY_STAGE_IMPORT, true);
            return;
        }
        // Forbidden characters are swallowed before they reach the field. NameDone still checks
        // the finished name.
        if (IsForbiddenNameCharacter(KeyToCharacter(uiKey, event.usModifiers)))
            return;
        if (EntryFieldHandleKey(event))
        {
            // The length may have changed between zero and non-zero, which decides whether Next is
            // enabled.
            UpdateButtons();
            return;
        }
    }
    switch (uiKey)
    {
    case CODE_ENTER:
        if (pCurrent != nullptr && iStage == PARTY_STAGE_ROSTER)
            ToggleMember();
        break;
    case CODE_ESCAPE:
        Back();
        break;
    case CODE_UP:
    case CODE_DOWN:
        if (iStage == PARTY_STAGE_ROSTER && !entries.empty())
        {
            // This is -1 when nothing is chosen; the clamp then makes either arrow choose the
            // first entry. At both ends of the list the choice stays where it is.
            const INT32 i = ListIndexOf(pCurrent);
            const INT32 iNext =
                std::clamp(i + (uiKey == CODE_UP ? -1 : 1), 0, INT32(entries.size()) - 1);
            Select(iNext, false, true);
        }
        break;
    case CODE_DELETE:
        if (iStage == PARTY_STAGE_ROSTER && pCurrent != nullptr)
            OnControl(pDelete);
        break;
    case 'Q':
        if (DeveloperMode() && iStage == PARTY_STAGE_ROSTER)
        {
            // A developer shortcut: adds those of the first six entries that are not yet members,
            // then starts the game without a name. ToggleMember keeps the entries in place, so the
            // index stays right during the loop.
            for (INT32 i = 0; i < INT32(entries.size()) && i < ROSTER_SLOTS; ++i)
                if (RosterIndexOf(entries[size_t(i)].pPC) < 0)
                {
                    pCurrent = entries[size_t(i)].pPC;
                    ToggleMember();
                }
            StartNewGame(true, nullptr);
        }
        break;
    default:
        break;
    }
}

void PartyScreen::Resume()
{
    // Brings the existing controls back after PartyScreenUnload has shut the mouse regions down.
    // Each control first gets its own visibility back, and SetStage then settles what the stage
    // really shows.
    ResetRegions();
    pPanel->PanelEnableRegions(true);
    for (ControlBase* pControl : pPanel->m_lsControls)
        pControl->ButtonEnable(pControl->fVisible != 0);
    SetStage(iStage);
}
} // namespace

void* PtrArraySetAt(std::vector<void*>* pArray, INT32 iIndex, void* pPointer)
{
    // Replaces an element and does not grow the array. Null is returned for a bad index, but also
    // when the old element was null, so the result alone does not prove a failure.
    if (pArray == nullptr || iIndex < 0 || iIndex >= INT32(pArray->size()))
        return nullptr;
    void* pOld = (*pArray)[size_t(iIndex)];
    (*pArray)[size_t(iIndex)] = pPointer;
    return pOld;
}

bool PartyScreenInit()
{
    // Forgets the region set numbers; the constructor gets new ones through the addresses it hands
    // to the panels.
    s_uiScreenSet = s_uiOptionsSet = s_uiScrollSet = REGSET_NULL;
    return true;
}

// Enters the screen, both for a new party and on the way back from character generation or review.
// Whether s_pScreen still exists tells the two apart.
bool PartyScreenLoad()
{
    SetViewport3D(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    SetOverlayMode(false);
    SetLevelWorldShown(false);
    InitMouseRegions();
    ResetRegions();
    RestoreCursor();
    SetCursorShown(true);
    if (s_pScreen == nullptr)
    {
        // A new party: its starting gear and gold, no members yet.
        InitNewGameStatus();
        gStatus.fImportedParty = 0;
        s_pScreen = new PartyScreen();
        s_pScreen->FillList();
        s_pScreen->SetStage(PARTY_STAGE_ROSTER);
        s_pScreen->Select(0, false, true);
    }
    else
    {
        if (giPreviousScreen == CHARACTER_GENERATION_SCREEN &&
            s_pScreen->iStage != PARTY_STAGE_IMPORT)
        {
            // Character generation may have written a new file, so the list is read again; the
            // newest file sorts to the top among those with files. Resume runs before Select
            // because it restores the scroll bar that Select may move.
            s_pScreen->FillList();
            s_pScreen->iFirstRow = 0;
            s_pScreen->Resume();
            s_pScreen->Select(0, false, true);
        }
        else
            s_pScreen->Resume();
    }
    s_pScreen->Redraw();
    PlayMusic(MENU_MUSIC, 0, 1);
    return true;
}

void PartyScreenHandle()
{
    if (s_pScreen != nullptr)
        s_pScreen->Frame();
    else
        RenderFrame();
}

bool PartyScreenUnload(bool fFinish)
{
    // Without fFinish the object is kept, and with it the party, the stage and the list, so that
    // PartyScreenLoad can carry on. The deletion comes before the mouse regions are shut down, as
    // the destructor still releases a region.
    if (fFinish)
    {
        delete s_pScreen;
        s_pScreen = nullptr;
    }
    ShutdownMouseRegions();
    ResetRegions();
    return true;
}

bool PartyScreenIsImporting()
{
    return s_pScreen != nullptr && s_pScreen->iStage == PARTY_STAGE_IMPORT;
}

bool PartyScreenIsRunning()
{
    return s_pScreen != nullptr;
}

INT32 PartyScreenStage()
{
    // -1 when the screen does not exist, which no stage uses as its number.
    return s_pScreen ? s_pScreen->iStage : -1;
}

std::vector<const PCRecord*> PartyScreenList()
{
    // Returns the records in display order. The pointers belong to the list or the party and hold
    // just until either changes.
    std::vector<const PCRecord*> list;
    if (s_pScreen != nullptr)
        for (const ListEntry& entry : s_pScreen->entries)
            list.push_back(entry.pPC);
    return list;
}

const PCRecord* PartyScreenCurrent()
{
    return s_pScreen ? s_pScreen->pCurrent : nullptr;
}

INT32 PartyScreenMessageKind()
{
    // Also requires an open dialog, so a kind without a message is not reported.
    return s_pScreen && s_pScreen->pMessage ? s_pScreen->iMessageKind : -1;
}

bool PartyScreenNextEnabled()
{
    // Reflects the last UpdateButtons call, not a fresh check of the party.
    return s_pScreen && s_pScreen->pNext->fEnabled;
}

bool PartyScreenNameEntryOpen()
{
    return s_pScreen && s_pScreen->fNameEntry;
}
