#pragma once
// The about box, shown modally from "О программе".
#include <QDialog>

class QLabel;
class QPushButton;

namespace erm {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* Label1;
  QLabel* Label2;  // the version and build date
  QPushButton* OKButton;
};

}  // namespace erm
