#pragma once
// A value control made for one field of the instrument: its range is the window's own, narrowed to
// what the instrument accepts where the field's rule fixes a range, and its ValueAdr is the field's
// instrument address. So each range is written once, beside what it limits: the instrument's in the
// field's description, the window's where the window is built.
#include <limits>

#include "controls/ExtEdit.h"
#include "link/Fields.h"

namespace erm {

// A window's own limits of a value; infinite ends leave it to the field.
struct TValueRange {
  Extended min = -std::numeric_limits<Extended>::infinity();
  Extended max = std::numeric_limits<Extended>::infinity();
};

// The window's range within the field's: the larger minimum and the smaller maximum.
TValueRange ControlRange(const TFieldDesc& field, TValueRange window);

// Gives edit the range of ControlRange and the ValueAdr address (the field's place in instrument memory).
void BindField(TExtEdit* edit, const TFieldDesc& field, uint32_t address, TValueRange window = {});

}  // namespace erm
