#pragma once
// The explored areas of the current level and the player's map notes.
//
// A level is covered by a sparse set of cubic automap cells, laid along its
// walkable space by the level compiler and stored in the processed level.
// The cell around the party camera is marked explored as the party moves;
// the explored cells and the notes go into the level status of saved games
// as the "AUTO" chunk.
//
// A cell key packs the cell indexes of a point relative to the grid origin:
// x in bits 21 to 31 (not masked), z in bits 10 to 20, y in bits 0 to 9.

#include <memory>
#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/BitArray.h"
#include "world/Vector3.h"

inline constexpr float AUTOMAP_DEFAULT_CELL_SIZE = 2000.0f;
inline constexpr float AUTOMAP_WIDE_CELL_SIZE = 4000.0f;
inline constexpr UINT32 AUTOMAP_KEY_X_SHIFT = 21;
inline constexpr UINT32 AUTOMAP_KEY_Z_SHIFT = 10;
inline constexpr UINT32 AUTOMAP_KEY_Z_MASK = 0x7FF;
inline constexpr UINT32 AUTOMAP_KEY_Y_MASK = 0x3FF;
inline constexpr UINT32 AUTOMAP_CHUNK_MARKER = 0xF00DF00D;
inline constexpr UINT32 AUTOMAP_NOTE_CHARS = 40;
inline constexpr UINT32 AUTOMAP_MAX_NOTES = 200;
inline constexpr float AUTOMAP_LIGHT_RADIUS = 10000.0f;
inline constexpr float AUTOMAP_WIDE_LIGHT_RADIUS = 30000.0f;
// Background lighting lights at most this many cells a frame.
inline constexpr UINT32 AUTOMAP_BACKGROUND_CELLS = 10;
// The explored bounds reach this far past the outermost explored centres.
inline constexpr float AUTOMAP_EXPLORED_MARGIN = 5000.0f;
// The camera must move this far (squared) before its cell is tested again.
inline constexpr float AUTOMAP_MARK_DISTANCE_SQUARED = 250000.0f;
// The party camera is tested this far below its eye.
inline constexpr float AUTOMAP_MARK_DROP = 1000.0f;

// The block the explored areas share with the automap screen.
struct AutomapScreenValues
{
    UINT32 uiLastStatisticsTick = 0;
    UINT8 fShowStatistics = 0;
    UINT8 fBackgroundLightPending = 0;
};
extern std::unique_ptr<AutomapScreenValues> gpAMSV;

struct AutomapNote
{
    float x = 0.0f;
    float z = 0.0f;
    INT32 iLayer = 0;
    char16_t wzText[AUTOMAP_NOTE_CHARS] = {};
};

// ---- the cell grid ----------------------------------------------------------
// The automap section of a processed level at the file position: the cell
// size, the count and the keys. True when the count and keys were read.
UINT8 ReadAutomapCells(FileHandle hFile);
UINT32 AutomapCellKey(const Vector3& point);
// The key with a given cell size (the level compiler uses the size of the
// level it builds, not the running game's).
UINT32 AutomapCellKeyForSize(const Vector3& point, float flCellSize);
void SetAutomapCellSize(float flSize);
float GetAutomapCellSize();
// The cell size of a level: wide for levels 24 and 27 to 34.
bool IsWideAutomapLevelId(INT32 iLevelId);
bool IsWideAutomapLevel();
UINT32 GetAutomapCellCount();
const std::vector<UINT32>& GetAutomapCellKeys();
// The cell number + 1 of a key, 0 when the level has no such cell.
INT32 AutomapCellIndexFind(UINT32 uiKey);
Vector3 GetAutomapGridOrigin();
void SetAutomapGridOrigin(const Vector3& origin);
BitArray* GetAutomapExploredBits();
BitArray* GetAutomapLitBits();

// ---- exploring ------------------------------------------------------------------
// True when a cell was newly marked.
UINT8 AutomapSetExplored(const Vector3& point);
// The explored-cell test of the party camera's update: only after a move of
// more than 500 units; true when a cell was newly marked.
bool AutomapMarkPartyPosition(const Vector3& camera);
void AutomapResetForLevel();
float GetAutomapLightRadius();
bool AutomapRelightPending();

// ---- lighting -------------------------------------------------------------------
// Lit level geometry holds 1.0 in frame 1 (the automap's colour set) of the
// level's mesh models, unlit 0.0. The light buffers are made when first
// written.
//
// Lights every explored, unlit cell (a pending relight first clears all
// lighting) and recomputes the explored bounds and the top height. Nothing
// on a level without octree.
void AutomapLightVisible();
// One frame of the relighting of a loaded game: at most 10 cells.
void AutomapBackgroundLightStep();
// Lights at most n explored, unlit cells; the number lit.
UINT32 AutomapLightCells(UINT32 uiMax);
// Lights the level geometry within the light radius of the point.
void AutomapLightAround(const Vector3& point);
// Clears every light buffer and the lit bits.
void AutomapClearLighting();
// The centre of cell i.
Vector3 GetAutomapCellCentre(UINT32 uiCell);
// The explored cell centres' x and z range widened by 5000, with the level's
// y range.
void GetAutomapExploredBounds(Vector3* pMin, Vector3* pMax);
// The camera height from which the automap shows the whole explored area.
float GetAutomapTopHeight();

// ---- notes ----------------------------------------------------------------------------
AutomapNote* CreateAutomapNote(const float* pflPoint, INT32 iLayer, const char16_t* wzText);
bool RemoveAutomapNote(AutomapNote* pNote);
void RemoveAllAutomapNotes();
const std::vector<std::unique_ptr<AutomapNote>>& GetAutomapNotes();

// ---- saved games ----------------------------------------------------------------------
UINT8 SaveAutomapData(FileHandle hFile);
UINT8 LoadAutomapData(FileHandle hFile);
// The same, reading nothing at or past the file position uiEnd (the end of
// the chunk that holds the data).
UINT8 LoadAutomapDataWithin(FileHandle hFile, UINT32 uiEnd);
// Hands the "AUTO" chunk of the level status to the saved-game writer and
// reader.
void RegisterAutomapSaveChunk();

// Frees the grid, both bit arrays, the cell index and the notes (the
// automap screen's shutdown; tests).
void FreeAutomapData();
