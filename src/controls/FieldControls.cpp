/*
 * Narrows an edit's limits to the overlap of window and field, which can also move its current
 * value.
 */
#include "controls/FieldControls.h"

#include <algorithm>

namespace erm {

TValueRange ControlRange(const TFieldDesc& field, TValueRange window) {
  // Window 0..10 over field 2..20 gives 2..10; ranges without overlap yield min above max.
  return {std::max(window.min, Extended(field.rule.min)), std::min(window.max, Extended(field.rule.max))};
}

void BindField(TExtEdit* edit, const TFieldDesc& field, uint32_t address, TValueRange window) {
  const TValueRange r = ControlRange(field, window);
  // A value outside a new bound moves at once, so onChangeValue can run before ValueAdr is set.
  edit->setValueMin(r.min);
  edit->setValueMax(r.max);
  edit->setValueAdr(int32_t(address));
}

}  // namespace erm
