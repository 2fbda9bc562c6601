/*
 * A set override is returned unchanged on each call, so time stands still.
 */
#include "link/Clock.h"

namespace erm {
namespace {
std::optional<QDateTime> g_fixed;
}

QDateTime LocalNow() { return g_fixed ? *g_fixed : QDateTime::currentDateTime(); }
void SetFixedClock(std::optional<QDateTime> fixed) { g_fixed = std::move(fixed); }

}  // namespace erm
