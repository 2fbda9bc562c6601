#pragma once
// The report window "Накопленная информация": the four logger reports, one per tab, read from the
// instrument when their tab is chosen and shown as monospaced text that can be copied, saved to a
// file or printed.
#include <QStringList>
#include <QWidget>

#include "logger/LoggerReports.h"
#include "ui/ScreenshotSteps.h"

class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace erm {

class IPrompts;
class TSession;

inline constexpr int kRegistrFormWidth = 690;
inline const QString kRegistrCaption = QStringLiteral("Накопленная информация");

class TRegistr_Form : public QWidget, public IScreenshotSteps {
  Q_OBJECT
 public:
  TRegistr_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  void FormShow();
  void TabControl1Change();
  void SpeedButton2Click();  // copy to the clipboard
  void SpeedButton1Click();  // close
  void SaveButtonClick();    // the shown report into a text file
  void PrintButtonClick();   // the shown report on paper or into a PDF, with a preview

  // The lines of the report last printed into the text area (empty when its read failed).
  const QStringList& ReportLines() const { return lines_; }
  // The page header of a printout: the crane's name and the instrument's time as last polled.
  QString PageHeader() const;

  void ShowForScreenshot() override;
  QList<Step> MoreScreenshots() override;

  QTabBar* TabControl1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SaveButton = nullptr;
  QPushButton* PrintButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowReport(LoggerReport report);
  void Print(const QStringList& lines);

  TSession& session_;
  IPrompts& prompts_;
  QStringList lines_;
};

}  // namespace erm
