#pragma once
// Coloured captions of buttons and check boxes.
class QAbstractButton;
class QColor;

namespace erm {

// The caption in the colour only while the button can be pressed: a disabled button keeps the
// style's grey like every other disabled button, so the engineer sees that it cannot be pressed.
void SetCaptionColour(QAbstractButton* button, const QColor& colour);

}  // namespace erm
