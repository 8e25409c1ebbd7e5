#pragma once
// The developer check of every conversation script: each spoken line goes
// through the main game screen's message box to count its wrapped lines,
// lines too long for the speech box are listed, and totals are written to
// "data\quotereport.txt" (the long lines to "data\longquotes.txt").

#include <functional>

#include "platform/Types.h"

inline constexpr const char* QUOTE_REPORT_PATH = "data\\quotereport.txt";
inline constexpr const char* LONG_QUOTES_PATH = "data\\longquotes.txt";
inline constexpr UINT32 LONG_QUOTE_LINES = 7;

// How many wrapped lines the message box gives a text (the message is added
// to it); tests put in their own.
using ReportLineCounter = std::function<UINT32(const char16_t* wzText)>;
void SetReportLineCounter(ReportLineCounter counter);

// Runs the whole check; false when a report file could not be written.
bool WriteNPCScriptReport();
