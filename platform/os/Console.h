#pragma once
// The console of a run without windows: whether the program runs in batch mode (nothing may wait for a person
// then), whether standard output is a terminal, and writing lines to it.

#include <string>

namespace Velt::Platform {

// Batch mode is set once at start-up by the program (its hide option, or no display).
void SetBatchMode(bool batch);
bool IsBatchMode();

// True when standard output is a terminal.
bool HasConsole();
// The terminal's width in character cells, or 80 when standard output is not a terminal.
int ConsoleWidth();

// Writes text to standard output (batch mode reports, console progress) and flushes it.
void WriteConsole(const std::string& text);
// Writes a line to standard error.
void WriteConsoleError(const std::string& text);

} // namespace Velt::Platform
