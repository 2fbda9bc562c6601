#pragma once
// "Настройки архива…": the engineer whose name the visits carry and the archive's place (an SQLite
// file or a company's postgresql:// URL), kept in the program's settings. The new place is taken at
// the next connection; a URL with a password is refused, the password belongs in libpq's own files.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erm {

class TArchiveSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TArchiveSettingsDialog(QWidget* parent = nullptr);

  // A line under the fields for what this run does otherwise (the demo's own file, --archive).
  void SetRunNote(const QString& text);

  QLabel* EngineerLabel = nullptr;
  QLineEdit* EngineerEdit = nullptr;    // empty: the system user
  QLabel* PlaceLabel = nullptr;
  QLineEdit* PlaceEdit = nullptr;       // empty: the embedded file
  QLabel* RunNote = nullptr;
  QLabel* ErrorLabel = nullptr;         // why the place was refused
  QPushButton* SaveButton = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Save();
};

}  // namespace erm
