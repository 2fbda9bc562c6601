#pragma once
// The one clock of the program: the PC's local date and time. Tests fix it so that packed time stamps
// and the set-clock command are exact.
#include <QDateTime>
#include <optional>

namespace erm {

QDateTime LocalNow();
void SetFixedClock(std::optional<QDateTime> fixed);  // nullopt: the real clock again

}  // namespace erm
