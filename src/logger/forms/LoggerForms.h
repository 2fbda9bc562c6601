#pragma once
// What the logger's windows share: the monospaced font of their texts.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace erm {

// "Courier New" at 13 pixels, or the system's fixed-pitch font where Courier New is missing.
inline QFont LoggerTextFont() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  if (!QFontInfo(f).fixedPitch()) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(13);
  return f;
}

}  // namespace erm
