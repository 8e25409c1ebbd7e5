#pragma once
// The level compiler's driver: the build options and their text screen, the
// six-line status area at the foot of the screen, the build log, and the
// stages of a level build.

#include <array>
#include <cstdio>
#include <string>

#include "platform/FileManager.h"
#include "platform/Types.h"

class Octree;

// The octree file format version the builder writes.
inline constexpr INT32 OCT_BUILD_VERSION = 34;
// Metres typed or shown on the options screen against compiler units.
inline constexpr float BUILD_UNITS_PER_METRE = 500.0f;
inline constexpr float BUILD_METRES_PER_UNIT = 0.002f;

// ---- build options (kept for every build of one run) -----------------------
extern bool gfBuildLog;
extern bool gfBuildPathing;
extern float gflPathNodeSpacing;
extern float gflPathNodeHeadRoom;
extern INT32 giPathDeletePercent;
extern bool gfRenameAlphas;
extern bool gfMeshLinking;
extern float gflMinLeafSize;
extern INT32 giMaxLeafCount;
extern float gflAutoRegionSize;
extern bool gfVertexShadowing;
// The developer's all-levels run: the options screen does not wait.
extern bool gfAllLevelsRun;

// Puts every option back to its start-of-run value (for tests and tools).
void ResetBuildOptions();

// ---- what the compiler draws on and waits for -------------------------------
// The screen side of the status area and the options screen. The default
// display works on the game's frame buffer and input queue; tests and tools
// install their own.
class BuildDisplay
{
  public:
    virtual ~BuildDisplay() = default;
    // Saves the fog colour and sets it black; RestoreFog puts it back.
    virtual void SaveFogAndBlacken() = 0;
    virtual void RestoreFog() = 0;
    virtual void ClearRect(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom) = 0;
    virtual void PrintLine(INT32 x, INT32 y, const std::u16string& text) = 0;
    virtual void InvalidateRect(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom) = 0;
    virtual void RenderFrames(INT32 iCount) = 0;
    // The next key-down event's key code and modifiers; waits for it.
    virtual UINT32 WaitForKey() = 0;
};

// Null restores the default display. Returns the one installed before.
BuildDisplay* SetBuildDisplay(BuildDisplay* pDisplay);

// ---- the status area ----------------------------------------------------------
inline constexpr INT32 BUILD_STATUS_LINES = 6;
inline constexpr INT32 BUILD_STATUS_LINE_SIZE = 256;

// Prints one status text; null releases the status area.
void BuildScreenPrint(const char* zText);

// The status area as it stands (for tests).
struct BuildStatusView
{
    INT32 iLinesUsed;
    bool fFinished;
    bool fReleased;
    std::array<std::u16string, BUILD_STATUS_LINES> lines;
};
BuildStatusView GetBuildStatus();
// Back to the start of a run: released, no line used (for tests).
void ResetBuildStatus();

// ---- the build log --------------------------------------------------------------
inline constexpr INT32 BUILD_LOG_OPEN = 0;
inline constexpr INT32 BUILD_LOG_COUNT_LEAF = 2;
inline constexpr INT32 BUILD_LOG_STATISTICS = 3;
inline constexpr INT32 BUILD_LOG_ONLY = 5;
inline constexpr INT32 BUILD_LOG_PRINT = 6;
inline constexpr INT32 BUILD_LOG_ERROR = 7;
inline constexpr INT32 BUILD_LOG_CLOSE = 8;

void BuildLog(INT32 iOp, const char* zText);
// Formats, then BuildLog.
void BuildLogF(INT32 iOp, const char* zFormat, ...) __attribute__((format(printf, 2, 3)));

// What CompileLevel tells the log's statistics line.
void SetBuildLogTreeCounts(INT32 iNodes, INT32 iMostObjects);
INT32 GetBuildLogLeafCount();
bool IsBuildLogOpen();

// ---- text helpers ---------------------------------------------------------------
// Leading and trailing blanks removed, A-Z lowered, in place; a text of 1024
// characters or more stays as it is.
void TrimLower(char* zText);

// ---- the options screen -----------------------------------------------------------
// The options screen's state between keys: the choice line, or a value
// being typed (its key and the text typed so far).
class BuildOptionsEditor
{
  public:
    // Applies one key-down; true when ENTER accepted the options.
    // ESC ends the program.
    bool Key(UINT32 uiKey);
    // The seven lines the screen shows now.
    std::array<std::string, 7> Lines() const;
    char Typing() const { return m_cTyping; }
    const std::string& Typed() const { return m_typed; }

  private:
    char m_cTyping = 0; // 0: the choice line
    std::string m_typed;
    bool m_fPathingToggled = false;

    void Store();
};

void OctBuildOptionsScreen(const char* zLevelName);

// ---- the build --------------------------------------------------------------------
bool OctBuildLevel(Octree* pOctree, const char* zPath);
// Moves a new build output over the level's file, read-only or not; false
// (the old file untouched) when the move fails.
bool ReplaceBuiltFile(const char* zSource, const char* zDestination);
bool CompileLevel(FileHandle hLevelFile, const char* zLevelName);
