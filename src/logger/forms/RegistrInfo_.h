#pragma once
// The dialog "Идентификационная информация": the logger's twenty identification texts in a grid and
// the name of the fifth controlled mechanism, loaded 100 ms after opening, edited, cleared, reloaded
// and written back.
#include <QColor>
#include <QWidget>

#include "ui/ScreenshotSteps.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace erm {

class IPrompts;
class TSession;

inline const QString kRegInfoCaption = QStringLiteral("Идентификационная информация");
inline const QString kRegInfoCloseCaption = QStringLiteral("Идентификационная информация.");
inline const QString kRegInfoCloseQuestion = QStringLiteral("Идентификационная инфрмация изменена! Применить?");
inline constexpr int kIdentityLabelWidth = 55;
// A text longer than its field: its cell or edit takes this colour, and the line under the grid says
// how many characters would be cut.
inline const QColor kTextTooLongColor(255, 190, 190);

// The line under the grid for a text of a field of n bytes: the characters left, or those that do not
// fit.
QString CharsLeftLine(const QString& text, size_t n);

// The label of identification item r (0..19), as the grid's first column shows it unpadded.
QString IdentityItemLabel(int r);

class TRegInfo_Form : public QWidget, public IScreenshotSteps {
  Q_OBJECT
 public:
  TRegInfo_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  void FormShow();
  void Timer1Timer();
  void StringGrid1KeyPress();
  void StringGrid1SetEditText();
  void Edit1Change();
  void SpeedButton2Click();  // ОЧИСТИТЬ
  void SpeedButton4Click();  // ЗАГРУЗИТЬ
  void Button1Click();       // ПРИМЕНИТЬ
  void Button2Click();       // ЗАКРЫТЬ
  void FormClose();

  bool Modified = false;

  void ShowForScreenshot() override { show(); }

  QTableWidget* StringGrid1 = nullptr;
  QLabel* StaticText2 = nullptr;  // under the grid: the characters left in the field being edited
  QLabel* StaticText1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* SpeedButton4 = nullptr;
  QPushButton* SpeedButton3 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetLoadedVisible(bool visible);
  QString ValueText(int r) const;
  // The length of a value cell's (row r) or Edit1's (r < 0) text against its field: the colour, and
  // the line under the grid when that text is the one being edited.
  void ShowLength(int r, const QString& text, bool current);

  TSession& session_;
  IPrompts& prompts_;
  bool filling_ = false;  // the dialog itself is writing into the grid and Edit1
};

}  // namespace erm
