#pragma once
// Text printed into the graphics picture, cell by cell, with the game's number format.
#include <string>
#include <string_view>

#include "services/display.h"

namespace vingurkas {

class Machine;

void SetTextCursor(Machine& machine, int row, int column);
void SetTextColor(Machine& machine, ColorIndex color);
void PrintText(Machine& machine, std::string_view text);
void PrintLine(Machine& machine, std::string_view text);
void PrintNumber(Machine& machine, float value);
void PrintNumberLine(Machine& machine, float value);

// The line input's echo: each byte as PrintText handles it, but without the fit rule.
void PrintBytes(Machine& machine, std::string_view bytes);
// A line end: column 1 of the next row, scrolling the text window from its last rows.
void EndLine(Machine& machine);

// The number as PrintNumber shows it: sign or blank, digits, one trailing space.
std::string FormatNumber(float value);

}  // namespace vingurkas
