/*
 * Runs one level build from the options screen to the finished files: it lets the user edit the
 * options, opens the log, has CompileLevel process the level, then moves the two outputs over the
 * level's old ones. The options are plain globals, so what one build's screen sets is what the
 * next build starts with. Drawing and key input go through the one installed BuildDisplay; that
 * pointer, the status area and the log are file-level state, so two builds cannot overlap.
 * Messages pass through BuildLog, whose operation number decides whether a text reaches the log
 * file, the status area or both.
 */
#include "compiler/OctBuild.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/Input.h"
#include "render/Video2.h"

// ---- build options ---------------------------------------------------------------
namespace
{
// Named once because the globals below and ResetBuildOptions both use them. Lengths are in
// compiler units, 500 to the metre, so a node spacing of 500 shows as 1.00m and a head room of
// 1000 as 2.00m.
constexpr bool DEFAULT_BUILD_LOG = true;
constexpr bool DEFAULT_BUILD_PATHING = true;
constexpr float DEFAULT_PATH_NODE_SPACING = 500.0f;
constexpr float DEFAULT_PATH_NODE_HEAD_ROOM = 1000.0f;
constexpr INT32 DEFAULT_PATH_DELETE_PERCENT = 10;
constexpr float DEFAULT_MIN_LEAF_SIZE = 1000.0f;
constexpr INT32 DEFAULT_MAX_LEAF_COUNT = 20000;
} // namespace

bool gfBuildLog = DEFAULT_BUILD_LOG;
bool gfBuildPathing = DEFAULT_BUILD_PATHING;
float gflPathNodeSpacing = DEFAULT_PATH_NODE_SPACING;
float gflPathNodeHeadRoom = DEFAULT_PATH_NODE_HEAD_ROOM;
INT32 giPathDeletePercent = DEFAULT_PATH_DELETE_PERCENT;
bool gfRenameAlphas = false;
bool gfMeshLinking = true;
float gflMinLeafSize = DEFAULT_MIN_LEAF_SIZE;
INT32 giMaxLeafCount = DEFAULT_MAX_LEAF_COUNT;
float gflAutoRegionSize = 0.0f;
bool gfVertexShadowing = true;
bool gfAllLevelsRun = false;

// The plain true, false and 0 values here must match the initialisers above. gfAllLevelsRun is
// left as it is, so whoever sets it must also clear it.
void ResetBuildOptions()
{
    gfBuildLog = DEFAULT_BUILD_LOG;
    gfBuildPathing = DEFAULT_BUILD_PATHING;
    gflPathNodeSpacing = DEFAULT_PATH_NODE_SPACING;
    gflPathNodeHeadRoom = DEFAULT_PATH_NODE_HEAD_ROOM;
    giPathDeletePercent = DEFAULT_PATH_DELETE_PERCENT;
    gfRenameAlphas = false;
    gfMeshLinking = true;
    gflMinLeafSize = DEFAULT_MIN_LEAF_SIZE;
    giMaxLeafCount = DEFAULT_MAX_LEAF_COUNT;
    gflAutoRegionSize = 0.0f;
    gfVertexShadowing = true;
}

// ---- the display ------------------------------------------------------------------
namespace
{
constexpr UINT32 KEY_BACKSPACE = 8;
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr INT32 FRAMES_PER_PRINT = 2;

// The game's own screen: fog through the video layer, frames rendered, the
// lines going to the debug output beside the frame buffer.
class GameBuildDisplay final : public BuildDisplay
{
  public:
    void SaveFogAndBlacken() override
    {
        m_savedFog = GetFogColor();
        SetFogColor({0.0f, 0.0f, 0.0f});
    }
    void RestoreFog() override { SetFogColor(m_savedFog); }
    // Nothing to clear or invalidate: this display sends its lines out as text, not as pixels.
    void ClearRect(INT32, INT32, INT32, INT32) override {}
    void PrintLine(INT32, INT32, const std::u16string& text) override
    {
        // Cutting each unit to one byte loses nothing here, since StatusText and ScreenLine build
        // their texts from single bytes.
        std::string narrow(text.begin(), text.end());
        DEBUG_MSG(narrow.c_str());
    }
    void InvalidateRect(INT32, INT32, INT32, INT32) override {}
    void RenderFrames(INT32 iCount) override
    {
        for (INT32 i = 0; i < iCount; ++i)
            RenderFrame();
    }
    // Events other than key-down are taken from the queue and dropped. When the queue runs empty,
    // frames are rendered before it is looked at again, so the picture goes on while the build
    // waits. There is no way out without a key.
    UINT32 WaitForKey() override
    {
        InputEvent event{};
        for (;;)
        {
            while (GetInputEvent(&event))
                if (event.usType == KEY_DOWN)
                    return event.uiParameter;
            RenderFrames(FRAMES_PER_PRINT);
        }
    }

  private:
    srVector3T<float> m_savedFog{0.0f, 0.0f, 0.0f};
};

GameBuildDisplay s_gameDisplay;
// Never null: it starts at the game's display and SetBuildDisplay swaps null for that one, so its
// users dereference it without a test.
BuildDisplay* s_pDisplay = &s_gameDisplay;
} // namespace

// The built-in display is reported as null, so the result can be handed straight back to restore
// the earlier state. The pointer is only borrowed; an installed display must live until another
// one replaces it.
BuildDisplay* SetBuildDisplay(BuildDisplay* pDisplay)
{
    BuildDisplay* pPrevious = s_pDisplay;
    s_pDisplay = pDisplay != nullptr ? pDisplay : &s_gameDisplay;
    return pPrevious == &s_gameDisplay ? nullptr : pPrevious;
}

// ---- the status area ----------------------------------------------------------------
namespace
{
// Six lines of 13 pixels from row 400 end at row 478, just inside the bottom row 479. More lines
// or a taller line need a higher top.
constexpr INT32 STATUS_TOP = 400;
constexpr INT32 STATUS_BOTTOM = 479;
constexpr INT32 SCREEN_RIGHT = 639;
constexpr INT32 LINE_HEIGHT = 13;
constexpr INT32 TEXT_X = 1;

// iUsed counts the lines handed out and stops at six. fFinished is false while the last text ended
// in '\r', and that only has an effect once all six lines are in use.
struct StatusArea
{
    std::array<std::u16string, BUILD_STATUS_LINES> lines;
    INT32 iUsed = 0;
    bool fFinished = true;
    bool fReleased = true;
};
StatusArea s_status;

// Control characters are left out, so a closing '\n' or '\r' never reaches the display. At most
// 255 characters are kept, and the dropped ones do not count towards that.
std::u16string StatusText(const char* zText)
{
    std::u16string text;
    for (const char* p = zText; *p != '\0' && text.size() < BUILD_STATUS_LINE_SIZE - 1; ++p)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // dropped as control characters.
        const auto uc = static_cast<unsigned char>(*p);
        if (uc >= ' ')
            text.push_back(static_cast<char16_t>(uc));
    }
    return text;
}
} // namespace

// The first six texts each take a new line. After that a finished last line makes the area scroll,
// while one left open by '\r' is overwritten: with six lines used, "10%\r" scrolls in at the
// bottom and "20%\r" then replaces it.
void BuildScreenPrint(const char* zText)
{
    BuildDisplay& display = *s_pDisplay;
    if (zText == nullptr)
    {
        if (!s_status.fReleased)
        {
            for (auto& line : s_status.lines)
                line.clear();
            // Only the texts were blanked; iUsed keeps its value, so after six lines later texts
            // go on at the bottom line.
            s_status.fReleased = true;
        }
        display.RestoreFog();
        return;
    }
    if (s_status.fReleased)
    {
        display.SaveFogAndBlacken();
        s_status.fReleased = false;
    }
    INT32 iLine = 0;
    bool fScroll = false;
    if (s_status.iUsed < BUILD_STATUS_LINES)
        iLine = s_status.iUsed++;
    else if (s_status.fFinished)
    {
        // The last line is left moved-from by this loop, which does no harm because it is assigned
        // before anything reads it.
        for (INT32 i = 0; i + 1 < BUILD_STATUS_LINES; ++i)
            s_status.lines[i] = std::move(s_status.lines[i + 1]);
        iLine = BUILD_STATUS_LINES - 1;
        fScroll = true;
    }
    else
        iLine = BUILD_STATUS_LINES - 1;
    s_status.lines[iLine] = StatusText(zText);
    const size_t uiLength = std::strlen(zText);
    if (fScroll)
    {
        // A scroll changes every line, so the whole area is redrawn; otherwise one 13-pixel strip
        // is enough.
        display.ClearRect(0, STATUS_TOP, SCREEN_RIGHT, STATUS_BOTTOM);
        for (INT32 i = 0; i < BUILD_STATUS_LINES; ++i)
            display.PrintLine(TEXT_X, STATUS_TOP + 1 + LINE_HEIGHT * i, s_status.lines[i]);
        display.InvalidateRect(0, STATUS_TOP, SCREEN_RIGHT, STATUS_BOTTOM);
    }
    else
    {
        const INT32 iTop = STATUS_TOP + LINE_HEIGHT * iLine;
        display.ClearRect(0, iTop, SCREEN_RIGHT, iTop + LINE_HEIGHT);
        display.PrintLine(TEXT_X, iTop + 1, s_status.lines[iLine]);
        display.InvalidateRect(0, iTop, SCREEN_RIGHT, iTop + LINE_HEIGHT);
    }
    // The caller's text is examined, not the stored one, because StatusText has removed the '\r'.
    // The length test comes first so that an empty text does not index before its start.
    s_status.fFinished = uiLength == 0 || zText[uiLength - 1] != '\r';
    display.RenderFrames(FRAMES_PER_PRINT);
}

BuildStatusView GetBuildStatus()
{
    return {s_status.iUsed, s_status.fFinished, s_status.fReleased, s_status.lines};
}

void ResetBuildStatus()
{
    s_status = StatusArea{};
}

// ---- the build log ----------------------------------------------------------------------
namespace
{
constexpr size_t LOG_PATH_CAPACITY = 512;
constexpr size_t LOG_FORMAT_CAPACITY = 4096;

// The path outlives the file, so an open with a null text can use it again. Only iLeaves is
// counted here; the other two numbers are handed in through SetBuildLogTreeCounts.
struct LogState
{
    FILE* pFile = nullptr;
    std::string path;
    INT32 iLeaves = 0;
    INT32 iNodes = 0;
    INT32 iMostObjects = 0;
};
LogState s_log;

// Does nothing while no file is open, so callers log without asking whether logging is on. With a
// file open the text must not be null.
void LogWrite(const char* zText)
{
    if (s_log.pFile != nullptr)
        std::fputs(zText, s_log.pFile);
}

// Clearing the pointer makes a second close do nothing and lets a later open go ahead.
void LogClose()
{
    if (s_log.pFile != nullptr)
        std::fclose(s_log.pFile);
    s_log.pFile = nullptr;
}

// Splits at the last slash of either kind and resolves only the directory part: "levels\a.log"
// gives "levels" and "a.log", and a bare name goes to the game directory. Null means the directory
// did not resolve or the file could not be made, and the log then stays closed. An earlier log of
// that name is emptied.
FILE* OpenLogFile(const std::string& path)
{
    // The log lands beside the level: its directory is resolved the way
    // every game path is, below the game directory.
    char zHost[LOG_PATH_CAPACITY * 2];
    const size_t uiSlash = path.find_last_of("\\/");
    std::string directory = GetGameDirectory();
    if (uiSlash != std::string::npos)
    {
        if (!ResolveGamePath(path.substr(0, uiSlash).c_str(), zHost, sizeof(zHost)))
            return nullptr;
        directory = zHost;
    }
    const std::string name = uiSlash == std::string::npos ? path : path.substr(uiSlash + 1);
    return std::fopen((directory.empty() ? name : directory + "/" + name).c_str(), "w");
}
} // namespace

void BuildLog(INT32 iOp, const char* zText)
{
    switch (iOp)
    {
    // Opening while a file is open changes nothing, not even the leaf count. A null text opens the
    // remembered path without looking at gfBuildLog; an empty text opens nothing but still resets
    // the count.
    case BUILD_LOG_OPEN:
        if (s_log.pFile != nullptr)
            return;
        s_log.iLeaves = 0;
        if (zText == nullptr)
            s_log.pFile = s_log.path.empty() ? nullptr : OpenLogFile(s_log.path);
        else if (*zText != '\0')
        {
            // Stored even with logging off, and cut to 511 characters.
            s_log.path.assign(zText, std::min(std::strlen(zText), LOG_PATH_CAPACITY - 1));
            if (gfBuildLog)
                s_log.pFile = OpenLogFile(s_log.path);
        }
        return;
    case BUILD_LOG_COUNT_LEAF:
        ++s_log.iLeaves;
        return;
    // The numbers are whatever has been gathered so far, so the tree counts must be set and the
    // leaves counted before this is asked for.
    case BUILD_LOG_STATISTICS:
        LogWrite(zText);
        if (s_log.pFile != nullptr)
        {
            std::fprintf(s_log.pFile, "Number of Nodes: %d             Number of Leaves: %d\n",
                         s_log.iNodes, s_log.iLeaves);
            std::fprintf(s_log.pFile, "Most Objects in Any Node: %d\n\n", s_log.iMostObjects);
        }
        return;
    case BUILD_LOG_ONLY:
        LogWrite(zText);
        return;
    case BUILD_LOG_PRINT:
        BuildScreenPrint(zText);
        LogWrite(zText);
        return;
    case BUILD_LOG_ERROR:
        // The file is closed before FatalError is called, so the message is already written out if
        // the program ends there.
        if (s_log.pFile != nullptr)
        {
            std::fprintf(s_log.pFile, "\n\n%s", zText);
            LogClose();
        }
        FatalError(zText);
    case BUILD_LOG_CLOSE:
        LogClose();
        return;
    default:
        return;
    }
}

// Text beyond 4095 characters is cut. A ready-made text that may hold percent signs belongs in
// BuildLog or behind "%s", not in the format.
void BuildLogF(INT32 iOp, const char* zFormat, ...)
{
    char zText[LOG_FORMAT_CAPACITY];
    va_list args;
    va_start(args, zFormat);
    std::vsnprintf(zText, sizeof(zText), zFormat, args);
    va_end(args);
    BuildLog(iOp, zText);
}

void SetBuildLogTreeCounts(INT32 iNodes, INT32 iMostObjects)
{
    s_log.iNodes = iNodes;
    s_log.iMostObjects = iMostObjects;
}

INT32 GetBuildLogLeafCount()
{
    return s_log.iLeaves;
}

bool IsBuildLogOpen()
{
    return s_log.pFile != nullptr;
}

// ---- text helpers -------------------------------------------------------------------------
void TrimLower(char* zText)
{
    constexpr size_t TRIM_LIMIT = 1024;
    // The bounded scan never reads past 1024 bytes, so a buffer with no terminator in that range
    // is left alone too.
    const size_t uiLength = strnlen(zText, TRIM_LIMIT);
    if (uiLength >= TRIM_LIMIT)
        return;
    size_t uiStart = 0;
    while (uiStart < uiLength && zText[uiStart] == ' ')
        ++uiStart;
    size_t uiEnd = uiLength;
    while (uiEnd > uiStart && zText[uiEnd - 1] == ' ')
        --uiEnd;
    // The write position never passes the read position, so copying forward in place loses no
    // unread character. "  AB c " becomes "ab c", and a text of blanks becomes empty.
    size_t uiOut = 0;
    for (size_t i = uiStart; i < uiEnd; ++i)
    {
        const char c = zText[i];
        zText[uiOut++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    zText[uiOut] = '\0';
}

// ---- the options screen ---------------------------------------------------------------------
namespace
{
constexpr size_t TYPED_CAPACITY = 19;
// Seven lines of 13 pixels from row 387 end at row 478. The block covers the rows of the status
// area as well.
constexpr INT32 OPTIONS_TOP = 387;
constexpr INT32 OPTIONS_BOTTOM = 479;
constexpr INT32 OPTIONS_WIDTH = 90;
constexpr INT32 BLANK_ENTRY_LENGTH = 44;

// Both words are three characters wide, so what follows on the line does not shift when an option
// is toggled.
const char* OnOff(bool fOn)
{
    return fOn ? "ON " : "OFF";
}

std::string Format(const char* zFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* zFormat, ...)
{
    char zText[512];
    va_list args;
    va_start(args, zFormat);
    std::vsnprintf(zText, sizeof(zText), zFormat, args);
    va_end(args);
    return zText;
}

// Every line is padded or cut to 90 characters, so a short text also covers what a longer one left
// on its row.
std::u16string ScreenLine(const std::string& line)
{
    std::u16string wide(line.begin(), line.end());
    wide.resize(OPTIONS_WIDTH, u' ');
    return wide;
}
} // namespace

// Built afresh from the option globals on each call, so a changed option shows at the next draw.
// Only the last line depends on the entry being typed.
std::array<std::string, 7> BuildOptionsEditor::Lines() const
{
    std::array<std::string, 7> lines;
    lines[0] = Format("OCTBUILD VERSION %d -- OPTIONS: ", OCT_BUILD_VERSION);
    lines[1] = Format("(L)og %s               ", OnOff(gfBuildLog));
    // Until P has been pressed once the word is shown without its padding, "ON" and not "ON ".
    const char* zPathing =
        m_fPathingToggled ? OnOff(gfBuildPathing) : (gfBuildPathing ? "ON" : "OFF");
    if (gfBuildPathing)
        lines[2] =
            Format("(P)athing %s    (N)ode Spacing: %5.2fm    (H)ead Room:   %5.2fm    (D)elete "
                   "Percentage: %d",
                   zPathing, gflPathNodeSpacing * BUILD_METRES_PER_UNIT,
                   gflPathNodeHeadRoom * BUILD_METRES_PER_UNIT, giPathDeletePercent);
    else
        lines[2] = Format("(P)athing %s                                         ", zPathing);
    lines[3] = Format("(R)ename Alphas %s    (M)esh Linking %s", OnOff(gfRenameAlphas),
                      OnOff(gfMeshLinking));
    lines[4] =
        Format("Min. Leaf (S)ize %5.2fm    Max. Leaf (C)ount %d    (A)uto Region Size %5.2fm     ",
               gflMinLeafSize * BUILD_METRES_PER_UNIT, giMaxLeafCount,
               gflAutoRegionSize * BUILD_METRES_PER_UNIT);
    lines[5] = "Hit ENTER to accept,  ESC to cancel and exit";
    const char* zTyped = m_typed.c_str();
    switch (m_cTyping)
    {
    case 'N':
        lines[6] = Format(" Path Node Spacing: %s                          ", zTyped);
        break;
    case 'S':
        lines[6] = Format(" Minimum Leaf Size: %s                           ", zTyped);
        break;
    case 'A':
        lines[6] =
            Format(" Auto Region Size: %s                                             ", zTyped);
        break;
    case 'C':
        lines[6] =
            Format(" Maximum Number of Octree Leaves: %s                              ", zTyped);
        break;
    case 'H':
        lines[6] =
            Format(" Path Node Head Room: %s                                          ", zTyped);
        break;
    case 'D':
        lines[6] =
            Format(" Delete path node groups less than this %% of the total: %s       ", zTyped);
        break;
    default:
        lines[6] = std::string(BLANK_ENTRY_LENGTH, ' ');
        break;
    }
    return lines;
}

void BuildOptionsEditor::Store()
{
    // Both readings are made and the entry's letter picks one. Typing "1.5" gives 750 units for a
    // length but 1 for a count, and an empty entry reads as 0.
    const float flMetres = static_cast<float>(std::atof(m_typed.c_str()));
    const INT32 iValue = std::atoi(m_typed.c_str());
    switch (m_cTyping)
    {
    case 'N':
        gflPathNodeSpacing = flMetres * BUILD_UNITS_PER_METRE;
        break;
    case 'S':
        gflMinLeafSize = flMetres * BUILD_UNITS_PER_METRE;
        break;
    case 'A':
        gflAutoRegionSize = flMetres * BUILD_UNITS_PER_METRE;
        break;
    case 'H':
        gflPathNodeHeadRoom = flMetres * BUILD_UNITS_PER_METRE;
        break;
    case 'C':
        giMaxLeafCount = iValue;
        break;
    case 'D':
        giPathDeletePercent = iValue;
        break;
    default:
        break;
    }
}

// The order of the tests matters: ESC cancels even in the middle of an entry, ENTER either stores
// the entry or accepts the screen, and while an entry is open the letters do not reach the toggles
// below.
bool BuildOptionsEditor::Key(UINT32 uiKey)
{
    if (uiKey == KEY_ESCAPE)
        FatalError("Cancelled--Program exiting.\n");
    if (uiKey == KEY_ENTER)
    {
        if (m_cTyping == 0)
            return true;
        Store();
        m_cTyping = 0;
        m_typed.clear();
        return false;
    }
    if (m_cTyping != 0)
    {
        const bool fDigit = (uiKey >= '0' && uiKey <= '9') || uiKey == '.';
        if (fDigit && m_typed.size() < TYPED_CAPACITY)
            m_typed.push_back(static_cast<char>(uiKey));
        else if (uiKey == KEY_BACKSPACE && !m_typed.empty())
            m_typed.pop_back();
        return false;
    }
    const char cKey = static_cast<char>(std::toupper(static_cast<int>(uiKey & 0xFF)));
    // Masking alone would let a code such as 0x141 pass as 'A', so anything above one byte is
    // turned away before the switch.
    if (uiKey > 0xFF)
        return false;
    switch (cKey)
    {
    case 'A':
    case 'C':
    case 'N':
    case 'S':
        m_cTyping = cKey;
        break;
    case 'D':
    case 'H':
        if (gfBuildPathing)
            m_cTyping = cKey;
        break;
    case 'L':
        gfBuildLog = !gfBuildLog;
        break;
    case 'M':
        gfMeshLinking = !gfMeshLinking;
        break;
    case 'P':
        gfBuildPathing = !gfBuildPathing;
        m_fPathingToggled = true;
        break;
    case 'R':
        gfRenameAlphas = !gfRenameAlphas;
        break;
    default:
        break;
    }
    return false;
}

namespace
{
void ShowOptionLines(BuildDisplay& display, const std::array<std::string, 7>& lines)
{
    display.ClearRect(0, OPTIONS_TOP, SCREEN_RIGHT, OPTIONS_BOTTOM);
    for (size_t n = 0; n < lines.size(); ++n)
        display.PrintLine(TEXT_X, OPTIONS_TOP + 1 + LINE_HEIGHT * static_cast<INT32>(n),
                          ScreenLine(lines[n]));
    display.InvalidateRect(0, OPTIONS_TOP, SCREEN_RIGHT, OPTIONS_BOTTOM);
}
} // namespace

void OctBuildOptionsScreen(const char* zLevelName)
{
    BuildDisplay& display = *s_pDisplay;
    display.SaveFogAndBlacken();
    // An all-levels run takes the options as they stand. Otherwise the lines are drawn before each
    // wait, so the user sees the effect of a key before giving the next.
    if (!gfAllLevelsRun)
    {
        BuildOptionsEditor editor;
        do
            ShowOptionLines(display, editor.Lines());
        while (!editor.Key(display.WaitForKey()));
    }
    display.ClearRect(0, OPTIONS_TOP, SCREEN_RIGHT, OPTIONS_BOTTOM);
    display.PrintLine(TEXT_X, OPTIONS_TOP + 1,
                      ScreenLine(Format("OCTBUILD VERSION %d -- Preprocessing %s: ",
                                        OCT_BUILD_VERSION, zLevelName)));
    display.InvalidateRect(0, OPTIONS_TOP, SCREEN_RIGHT, OPTIONS_BOTTOM);
    display.RenderFrames(FRAMES_PER_PRINT);
    display.RestoreFog();
}

// ---- the build ----------------------------------------------------------------------------
namespace
{
// The build's outputs are looked for under these fixed names, whatever the level is called.
constexpr const char* NEW_OCT_FILE = "NewLevel.oct";
constexpr const char* NEW_LEVEL_FILE = "NewLevel.lvl";
} // namespace

bool ReplaceBuiltFile(const char* zSource, const char* zDestination)
{
    // A read-only old file is made writable first; the rename then puts the
    // new file in its place in one step, so a failed move leaves the old
    // file whole.
    if (FileExistsOnDisk(zDestination) &&
        (FileGetAttributes(zDestination) & FILE_SYSTEM_ATTRIB_READONLY) != 0)
        FileClearAttributes(zDestination);
    return FileExistsOnDisk(zSource) && FileRename(zSource, zDestination);
}

bool OctBuildLevel(Octree* /*pOctree*/, const char* zPath)
{
    BuildScreenPrint(Format("OctBuild Version %d\n\n", OCT_BUILD_VERSION).c_str());
    std::string level = zPath;
    // The name without its extension is the stem for every file of the level: "a.lvl" gives "a",
    // and from it a.log, a.pvl, a.rlk and a.oct.
    const size_t uiDot = level.rfind('.');
    if (uiDot != std::string::npos)
        level.resize(uiDot);
    OctBuildOptionsScreen(level.c_str());
    BuildLogF(BUILD_LOG_PRINT, "Processing level %s.\n", (level + ".lvl").c_str());
    // The log opens only after the options screen, because L on that screen decides whether there
    // is a log file at all.
    BuildLogF(BUILD_LOG_OPEN, "%s.log", level.c_str());
    BuildLog(BUILD_LOG_PRINT, "Now chewing level.\n\n");
    const FileHandle hLevel = FileOpen((level + ".lvl").c_str(), FILE_ACCESS_READ, false);
    if (hLevel == 0)
        BuildLog(BUILD_LOG_ERROR, "Could not find and\\or open level file.\n");
    const bool fCompiled = CompileLevel(hLevel, level.c_str());
    FileClose(hLevel);
    bool fResult = false;
    if (fCompiled)
    {
        // Both moves are tried whatever the first one gives, and the build succeeds only when both
        // did. The link file warning has no influence on the result.
        const bool fLevelMoved = ReplaceBuiltFile(NEW_LEVEL_FILE, (level + ".pvl").c_str());
        if (FileExists((level + ".rlk").c_str()))
            BuildScreenPrint(
                "LINK FILE (.RLK) FOUND! IF THE GEOMETRY HAS CHANGED, THE LINK FILE MAY "
                "BE OBSOLETE!!!\n");
        const bool fOctMoved = ReplaceBuiltFile(NEW_OCT_FILE, (level + ".oct").c_str());
        fResult = fLevelMoved && fOctMoved;
        if (fResult)
            BuildScreenPrint("PREPROCESSING SUCCESSFUL -- NOW LOADING LEVEL.");
        else
            BuildLog(BUILD_LOG_PRINT,
                     "File copying failed!  OCT or PVL files may be write protected.");
    }
    // Reached after a failed compile as well, so the log is closed and the status area released
    // either way.
    BuildLog(BUILD_LOG_CLOSE, nullptr);
    BuildScreenPrint(nullptr);
    return fResult;
}
