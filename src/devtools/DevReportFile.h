#pragma once
// A plain text report of the developer tools, written through the platform's
// file calls: narrow printf formats (with %ls for the game's wide texts).

#include <string>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "platform/WideString.h"

class DevReportFile
{
  public:
    DevReportFile() = default;
    DevReportFile(const DevReportFile&) = delete;
    DevReportFile& operator=(const DevReportFile&) = delete;
    ~DevReportFile();

    // Creates or empties the file; false when it cannot be opened.
    bool Create(const char* zPath);
    bool IsOpen() const { return m_hFile != 0; }
    // False once a write has failed.
    bool Printf(const char* zFormat, ...);
    bool Write(const std::string& text);
    void Close();

  private:
    FileHandle m_hFile = 0;
    bool m_fFailed = false;
};

// A bounded wide name of a record as a terminated string (read unit by
// unit: names inside packed records need not be aligned).
WideString DevBoundedName(const void* pName, size_t uiCapacity);
// The value with thousands separators, as the game prints it.
WideString DevThousands(UINT32 uiValue);
