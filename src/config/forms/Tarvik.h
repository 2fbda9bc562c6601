#pragma once
// The railway crane settings: whether the instrument chooses the operating mode by the azimuth of the
// boom against the track, and the two sector boundaries. Reached from the azimuth adjustment dialog,
// which reads the block into the image; this dialog works on the image and writes the block on
// "Применить".
#include <QDialog>
#include <QWidget>

#include "controls/ExtEdit.h"
#include "ui/ScreenshotSteps.h"

class QCheckBox;
class QPushButton;

namespace erm {

class IPrompts;
class TSession;

// The plan view: the track, the crane's circle of slewing with the mode 1 sectors along the track,
// the mode 2 sectors beside them and the mode 3 area across, and a legend. Crossed: the same greyed
// and crossed out, for a crane whose mode is not chosen by azimuth.
class TRailwayPlan : public QWidget {
  Q_OBJECT
 public:
  TRailwayPlan(bool crossed, QWidget* parent = nullptr);
  // Where a boundary at azimuth degrees (0 along the track upwards, clockwise) leaves the picture's
  // circle: the place of the value that names it.
  QPoint BoundaryLabelPoint(double degrees) const;
  // The angles the picture draws its sectors with (a schematic, not the values).
  static constexpr double kDrawnMode1Angle = 20;
  static constexpr double kDrawnMode2Angle = 55;

  QSize sizeHint() const override { return {480, 470}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawPlan(QPainter& p) const;
  QPointF Centre() const;
  double Radius() const;

  bool crossed_;
};

class TTarvik_Form : public QDialog, public IScreenshotSteps {
  Q_OBJECT
 public:
  TTarvik_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  // ---- handlers (the form's own names) ----
  void FormShow();
  void SpinExtEdit1ChangeValue(Extended x);
  void SpinExtEdit2ChangeValue(Extended y);
  void CheckBox1Click();
  void Button1Click();  // "Применить": write and close
  void Button2Click();  // "Закрыть"

  // The screenshot run opens the dialog as the azimuth dialog would, with the block read, and adds
  // the picture with the choice switched off.
  void ShowForScreenshot() override;
  QList<Step> MoreScreenshots() override;

  QWidget* Canvas;       // the picture area, holding the pictures and the values placed on them
  TRailwayPlan* Image1;  // the plan view
  TRailwayPlan* Image2;  // greyed and crossed out
  TSpinExtEdit* SpinExtEdit1;  // A: upper right boundary of mode 1
  TSpinExtEdit* SpinExtEdit2;  // B: upper right boundary of mode 2
  TExtText *ExtText1, *ExtText2, *ExtText3, *ExtText4, *ExtText5, *ExtText6;
  QCheckBox* CheckBox1;
  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyVisibility();

  TSession& session_;
  // The values set while filling only update the displays: neither stored nor moving the limits.
  bool filling_ = false;
};

}  // namespace erm
