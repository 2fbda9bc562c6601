#pragma once
// What the calibration dialogs share on their widgets: the capture question, the sensitivity check
// over the point edits, the change marks and colours of the point edits, and making the value
// controls with their settings in one call.
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include "calib/SensorCalibration.h"
#include "controls/ExtEdit.h"
#include "ui/Prompts.h"

class QGroupBox;
class QPushButton;

namespace erm {

// A modeless calibration window, created once and shown and hidden: its opening steps run each time
// it is shown (not when it comes back from being minimised), its closing steps when it is closed.
class TCalibrationWindow : public QWidget {
  Q_OBJECT
 public:
  TCalibrationWindow(QWidget* parent, const char* objectName, const QString& caption);
  virtual void FormShow() = 0;
  virtual void FormClose() = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

// A changed reading edit turns lime; a changed value edit turns green where a dialog marks them.
inline const QColor kChangedReadingColor = QColor(0x00, 0xFF, 0x00);
inline const QColor kChangedValueColor = QColor(0x00, 0x80, 0x00);
inline const QColor kReadingEditColor = QColor(0xFF, 0xFF, 0x00);  // yellow when the dialog opens
QColor WindowColor();                                                // the value edits' colour then

// The edits of the two calibration points of one dialog.
struct TPointEdits {
  TExtEdit* reading1 = nullptr;
  TExtEdit* reading2 = nullptr;
  TExtEdit* value1 = nullptr;
  TExtEdit* value2 = nullptr;
};

// The colours of the point edits as a dialog opens: readings yellow, values the window colour.
void ColourPointEdits(const TPointEdits& edits);
// Marks an edit whose value the engineer changed.
void MarkChanged(QObject* edit, const QColor& colour);

// The instrument reports a sensor channel that is not there with a negative input. A live display
// then shows it as absent rather than as a voltage, and such a reading is never captured as a point.
inline const QString kAbsentInputText = QStringLiteral(" ----- ");
inline bool InputPresent(float volts) { return volts >= 0; }
void ShowSensorInput(TExtText* display, float volts);

// A Yes/No question with the warning icon under the dialog's caption; true for Yes.
bool CaptureReading(IPrompts& prompts, const QString& caption, const QString& literal, float reading);

// Whether the both-zero rule may change the reading edits before the check. A capture that applies
// at once has just put its reading into an edit; the rule would overwrite it with 1e-7 or 1.
enum class ZeroValues { Substitute, Keep };

// With both values exactly 0 (and Substitute) the reading edits are set to 0 and 1 through their
// clamping and change handlers first. Then the sensitivity of the two reading edits must be a number
// not below threshold; otherwise message is shown (under the program's title) and false returned.
bool CheckSensitivity(const TPointEdits& edits, float threshold, const QString& message, IPrompts& prompts,
                      ZeroValues zeros = ZeroValues::Substitute);

// A field of a block copy as an edit holds it, and an edit's value as the field stores it.
inline Extended FieldValue(float field) { return Extended(field); }
inline float StoredValue(Extended v) { return float(v); }

// Value controls with the settings of the dialogs' tables.
TSpinExtEdit* MakeSpinEdit(QWidget* parent, const char* name, const QString& pattern, Extended min, Extended max,
                           Extended step);
TExtText* MakeExtText(QWidget* parent, const char* name, const QString& pattern);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);
// A "Датчик" button: it takes no focus, so a number typed into an edit stays there.
QPushButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& caption);

// The group "Текущие значения": a row of caption and live display per display.
QGroupBox* MakeCurrentGroup(QWidget* parent, const QList<QPair<QString, TExtText*>>& rows);
// The group "Юстировка" of a two-point dialog: columns "Точка 1" and "Точка 2", the reading row
// (readings with their capture buttons) and the value row under its caption.
QGroupBox* MakePointsGroup(QWidget* parent, const TPointEdits& edits, QPushButton* capture1, QPushButton* capture2,
                           const QString& valueCaption);

}  // namespace erm
