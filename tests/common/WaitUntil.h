#pragma once
// The tests wait as the program does (link/Waits.h).
#include "link/Waits.h"

namespace erm::test {
using erm::WaitUntil;
}  // namespace erm::test
