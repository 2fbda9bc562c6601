#pragma once
// The differences between two adjustment areas, field by field: every described field that differs,
// with its name, its instrument address and both values, grouped by record; the bytes that no
// description covers are compared too and reported as address ranges.
#include <QList>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "link/Fields.h"
#include "record/AdjustmentArea.h"

namespace erm {

// One record or value of the adjustment area with its unfolded fields (offsets from the range).
struct TAreaBlock {
  QString title;
  MemRange range;
  QString key;  // the name its fields' lines begin with in the adjustment's text ("CraneConfig")
  std::vector<std::pair<std::string, TFieldDesc>> leaves;
};
// The described part of the adjustment area, in address order.
const std::vector<TAreaBlock>& AreaLayout();

struct TFieldDifference {
  QString block;
  QString field;
  uint32_t address = 0;
  QString before;  // in A
  QString after;   // in B
};
struct TByteRange {
  uint32_t first = 0;
  uint32_t last = 0;
};
struct TAreaDiff {
  QList<TFieldDifference> fields;
  QList<TByteRange> undescribed;  // differing bytes outside every field, merged into runs
  bool Equal() const { return fields.isEmpty() && undescribed.isEmpty(); }
};

TAreaDiff DiffAreas(const TAdjustmentArea& a, const TAdjustmentArea& b);
// The report: nothing when equal; otherwise a line per side, then the groups.
QStringList DiffText(const TAreaDiff& diff, const QString& nameA, const QString& nameB);
// A field's value as the report shows it.
QString FieldValueText(ConstBytes record, const TFieldDesc& field);

}  // namespace erm
