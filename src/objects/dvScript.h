#pragma once
// A small text file held as lines with named jump labels: the monster
// scripts, which monsters share by name, and a plain line reader for the
// music playlists and the automap's filter list. It is a named library
// object, so a script already loaded is found by its name.

#include <vector>

#include "platform/Types.h"
#include "render/dvClassIds.h"
#include "sr/srClass.h"

inline constexpr INT32 SCRIPT_LINE_SIZE = 256;
inline constexpr size_t SCRIPT_LABEL_SIZE = 32; // 31 characters and the zero

struct ScriptLine
{
    char* pacText = nullptr; // owned; the line as read, leading blanks kept
    INT32 iFileLine = 0;     // 1-based, counting every line read
};

struct ScriptLabel
{
    char acName[SCRIPT_LABEL_SIZE] = {};
    INT32 iLine = 0; // index of the first line stored after the label
};

class dvScript : public srClassSupport<dvScript, srClass, DV_CLASS_SCRIPT>
{
  public:
    static const char* sGetClassName() { return "dvScript"; }

    dvScript();
    ~dvScript() override;
    // The copy owns its own line and label records.
    void copyFields(const dvScript& source);

    // Appends the file's lines and labels; false for a null path or a file
    // that cannot be opened (the script then stays as it was).
    bool LoadFile(const char* zPath);
    void Clear();
    // The line index of the label (first 31 characters, any case); -1 none.
    INT32 FindLabel(const char* zName) const;
    // The file line of the line at the index; -1 outside the list.
    INT32 LineNumber(INT32 iIndex) const;

    INT32 LineCount() const { return static_cast<INT32>(m_plsLines.size()); }
    // The text of the line at the index; null outside the list.
    const char* LineText(INT32 iIndex) const;
    INT32 LabelCount() const { return static_cast<INT32>(m_plsLabels.size()); }
    const ScriptLabel* Label(INT32 iIndex) const;

  private:
    void CopyFrom(const dvScript& source);

    std::vector<ScriptLine*> m_plsLines;
    std::vector<ScriptLabel*> m_plsLabels;
};

// The live script of that name, or null (a monster script already loaded).
dvScript* FindScript(const char* zName);
