#pragma once
// The services of other subsystems that game start-up, the screen loop, the
// configuration and the key map call: the shell, fonts and palettes, sound,
// the rendering layer, the interface and the screens above. The defaults call
// the platform library where it has the service (library files, fonts,
// shade table, sound service); the services of higher subsystems are wired
// in through SetGameServices as they land, and until then their defaults do
// nothing and report success. Tests install recording fakes.

#include "platform/Types.h"

class CChunkFile;
class KeyMap;

// Kinds of rendering device that the default quality switches depend on.
enum class RenderDeviceKind
{
    OpenGL,
    Direct3D,
    Glide,
    Software,
    Other,
};

inline constexpr UINT32 QUALITY_SWITCH_COUNT = 17;

class GameServices
{
  public:
    virtual ~GameServices() = default;

    // ---- shell and command line
    virtual bool CommandLineOption(const char* zOption, char* zValue, UINT32 uiCapacity);
    virtual void ClearRunningFlag() {}
    virtual UINT64 TotalPhysicalMemory();

    // ---- library files
    virtual bool InitializeLibraries();
    virtual bool AddPatchLibraries(const char* zDirectory);
    virtual void ShutdownLibraries();

    // ---- 2D drawing, fonts and palettes
    virtual void ClearFrameBuffer() {}
    virtual void SetShadeTableFactor(float flFactor);
    // A font slot for a font file, or -1 when it did not load.
    virtual INT32 LoadFont(const char* zPath);
    virtual void BuildFontShadePalettes(INT32 iFontSlot, INT32 iTintKind);
    // Copies the palette of a part of interface image 484 into a 256-entry
    // table; false when the part or its palette is missing.
    virtual bool CopyInterfacePalette(UINT32 uiPart, UINT16* pPalette);
    // The palette a font prints in now (an opaque handle), and the call that
    // gives it back.
    virtual const void* GetFontPalette(INT32 iFontSlot);
    virtual void SetFontPalette(INT32 iFontSlot, const void* pPalette);
    virtual void SetDialogDefaults(INT32 iFontSlot, UINT32 uiColour1, UINT32 uiColour2,
                                   UINT32 uiColour3);

    // ---- interface controls
    virtual void InitializeButtons() {}
    virtual void RemoveAllButtons() {}
    virtual void InitRegionTables() {}
    virtual void FreeRegionTables() {}
    virtual void SetRegionHelp(bool fOn, UINT32 uiDelay);
    virtual void RestoreCursor() {}
    virtual void FlushOverlayNodeList() {}

    // ---- sound, music and party quotes
    virtual void ServiceSounds();
    virtual void UpdateMusic() {}
    virtual bool IsPartyQuotePlaying() { return false; }
    virtual void EndPartyQuote() {}
    virtual void StartAmbientSound() {}
    virtual void SetAmbientSoundVolume(UINT32 uiVolume);
    virtual void SetMusicVolume(UINT32 uiVolume);
    virtual bool RegisterMusicPlaylistClass() { return true; }

    // ---- rendering device and quality switches
    virtual RenderDeviceKind DeviceKind() { return RenderDeviceKind::OpenGL; }
    virtual void SetGamma(float flGamma) { (void)flGamma; }
    virtual void SetQualitySwitch(UINT32 uiSwitch, bool fOn);
    virtual bool QualitySwitch(UINT32 uiSwitch);
    // The contents of the "QLTY" chunk of the configuration file.
    virtual bool WriteQualitySwitches(CChunkFile& file);
    virtual bool ReadQualitySwitches(CChunkFile& file);

    // ---- game state, saved games and tables of other subsystems
    virtual bool VerifyDataSubdirs() { return true; }
    // The newest quick save's name, false when there is none.
    virtual bool NewestQuickSave(char* zName, UINT32 uiCapacity);
    virtual INT32 GetSaveGameLevel(const char* zName);
    virtual void PCItemInit() {}
    virtual void PCItemShutdown() {}
    virtual void FreeNPCTable() {}
    virtual bool LoadEncounterTables() { return true; }
    virtual void FreeEncounterTables() {}
    virtual bool LoadMissileTable() { return true; }
    virtual bool LoadSpellTable() { return true; }
    virtual bool LoadHitSoundTable() { return true; }
    virtual void FreeMissileAndSpellTables() {}
    virtual void FreeHitSoundTable() {}
    virtual void ClearMessageBoxStore() {}
    virtual void ClearTriggerVariables() {}

    // ---- the key map of the main game screen
    // Creates the key map or clears it, then loads the default bindings;
    // returns the map (never null).
    virtual KeyMap* LoadKeyboardMap();
    virtual KeyMap* CurrentKeyMap();

  private:
    UINT8 m_ubQualitySwitches[QUALITY_SWITCH_COUNT] = {};
};

// The installed services (the defaults when none was installed). Installing
// null restores the defaults; the previous services are returned.
GameServices& Services();
GameServices* SetGameServices(GameServices* pServices);
