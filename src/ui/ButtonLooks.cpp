#include "ui/ButtonLooks.h"

#include <QAbstractButton>
#include <QColor>
#include <QPalette>

namespace erm {

void SetCaptionColour(QAbstractButton* button, const QColor& colour) {
  QPalette p = button->palette();
  // push buttons draw their caption in ButtonText, check boxes and radio buttons in WindowText
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText}) p.setColor(group, role, colour);
  button->setPalette(p);
}

}  // namespace erm
