#pragma once
// The adjustment area as a text that says every value by its name and turns back into exactly the
// same bytes: one line per described field ("AdjustmentTable.Records[6].Points[3].ForceSensitivity =
// 0.2") in the order of the descriptions, grouped by block under a comment line; floats in the
// shortest form that reads back to the same bits, an erased or NaN float and an integer beyond its
// field's range as its bytes ("bytes FF FF FF FF"); texts quoted with escapes; the bytes no
// description covers as "@0x7F40 = 00 01 …" lines. Qt Core only.
#include <QString>
#include <QStringList>

#include "record/AdjustmentArea.h"

namespace erm {

inline constexpr int kAreaTextFormat = 1;

// The text of area; its header names the data version and says when the bytes are of an old layout.
QString AreaToText(const TAdjustmentArea& area);

struct TAreaTextError {
  int line = 0;  // counted from 1; 0: about the text as a whole (a line left out)
  QString reason;
};

// Reads a text of AreaToText back. A value outside its field's range or of the wrong kind, an
// unknown name, a duplicate and a missing line are refused with the line and the reason; then area
// is left as it was and the errors say every fault found.
bool AreaFromText(const QString& text, TAdjustmentArea& area, QList<TAreaTextError>& errors);

// The files of the window's "Экспорт юстировки в текст…" and "Импорт юстировки из текста…": the text in
// UTF-8, replaced only when all of it was written. On failure the message names the file and the
// reason; a text that is refused gives one line per fault ("строка 12: …") and leaves area as it was.
bool SaveAreaTextFile(const QString& file, const TAdjustmentArea& area, QString& message);
bool LoadAreaTextFile(const QString& file, TAdjustmentArea& area, QString& message);

}  // namespace erm
