#pragma once
// The crane state grid ("Состояние крана") as texts: a pure function of the live block and the image's
// CraneFlags word, so the main window and ermctl live show the same rows.
#include <QString>
#include <array>
#include <cstdint>

#include "link/DeviceImage.h"

namespace erm {

inline constexpr int kStateGridRows = 30;     // row 0 is the header, rows 1..29 hold data
inline constexpr int kStateGridColumns = 3;   // "    Параметр", "датчик", "значение"

using StateGridRow = std::array<QString, kStateGridColumns>;
using StateGridCells = std::array<StateGridRow, kStateGridRows>;

// "    Параметр", "датчик", "значение"
StateGridRow StateGridHeader();

// Every cell of the grid: row 0 the header, rows 1..29 as FillStateGrid writes them (empty texts for
// cells it leaves empty). Flags named "live" in the rules (HookLimiter, HighModeNumbers,
// TelescopicBoom) come from the word at offset 28 of the live block; the others from imageFlags.
StateGridCells BuildStateGrid(const TLiveBlock& live, uint16_t imageFlags);

// "Режим не найден!" when byte 24 is 0xFF, else "Текуший режим № N" with N = bits 0-3 of byte 37.
QString ModeLabelText(const TLiveBlock& live);

}  // namespace erm
