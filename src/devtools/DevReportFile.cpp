/*
 * Writes a developer report through one platform file handle. Create opens the file, Printf
 * formats its text and passes it to Write, and Close or the destructor releases the handle. The
 * first failed write sets a flag that makes later writes return false until Create is called
 * again.
 */
#include "devtools/DevReportFile.h"

#include <cstdarg>
#include <cstring>

#include "game/UtilityFunctions.h"
#include "platform/Format.h"

DevReportFile::~DevReportFile()
{
    Close();
}

bool DevReportFile::Create(const char* zPath)
{
    Close();
    // A failure left over from the previous report would otherwise block each write to the new
    // file.
    m_fFailed = false;
    m_hFile = FileOpen(zPath, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    return m_hFile != 0;
}

bool DevReportFile::Printf(const char* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    const std::string text = FormatToStringV(zFormat, args);
    va_end(args);
    return Write(text);
}

bool DevReportFile::Write(const std::string& text)
{
    if (m_hFile == 0 || m_fFailed)
        return false;
    UINT32 uiWritten = 0;
    // A short write counts as a failure too, even when the call itself succeeds.
    if (!FileWrite(m_hFile, text.data(), static_cast<UINT32>(text.size()), &uiWritten) ||
        uiWritten != text.size())
        m_fFailed = true;
    return !m_fFailed;
}

void DevReportFile::Close()
{
    if (m_hFile != 0)
        FileClose(m_hFile);
    m_hFile = 0;
}

WideString DevBoundedName(const void* pName, size_t uiCapacity)
{
    const auto* pBytes = static_cast<const UINT8*>(pName);
    WideString name;
    for (size_t i = 0; i < uiCapacity; ++i)
    {
        char16_t c = 0;
        std::memcpy(&c, pBytes + i * sizeof(c), sizeof(c));
        if (c == 0)
            break;
        name.push_back(c);
    }
    return name;
}

WideString DevThousands(UINT32 uiValue)
{
    char16_t wzText[32] = {};
    FormatThousands(wzText, uiValue);
    return WideString(wzText);
}
