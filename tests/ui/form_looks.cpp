// How the windows look where the look carries meaning: a coloured caption greys out when its button
// cannot be pressed, the load weight choices stand in the columns of their heading, the current load
// chart cell shows its number where the other cells show theirs.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "FormFixture.h"
#include "calib/forms/AzimutJust.h"
#include "calib/forms/JustVyletVes.h"
#include "calib/forms/JustWind.h"
#include "charts/forms/LoadChartEditor.h"
#include "config/forms/Tarvik2.h"

namespace erm::test {
namespace {

// How many pixels of the picture are near the colour: the caption of a coloured button.
int PixelsNear(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
          std::abs(c.blue() - colour.blue()) < 60)
        ++n;
    }
  return n;
}

class Looks : public FormTest {
 protected:
  bool Open() { return StartProfile() && MakeForm(vi->PortName()); }
};

TEST_F(Looks, AColouredCaptionTurnsGreyWhenItsButtonIsDisabled) {
  ASSERT_TRUE(Open());
  struct Case {
    QAbstractButton* button;
    QColor colour;
  };
  auto* wind = form->FindForm<TJustWind_Form>();
  auto* azimuth = form->FindForm<TAzimutJust_Form>();
  auto* outreach = form->FindForm<TJustVylet_Form>();
  const Case cases[] = {{wind->SpeedButton2, Qt::red},
                        {wind->Button1, Qt::blue},
                        {azimuth->BitBtn1, Qt::red},
                        {outreach->findChild<QCheckBox*>("CheckBox1"), Qt::red}};
  for (const Case& c : cases) {
    ASSERT_NE(c.button, nullptr);
    SCOPED_TRACE(c.button->window()->objectName().toStdString() + "." + c.button->objectName().toStdString());
    c.button->resize(c.button->sizeHint());
    c.button->setEnabled(true);
    EXPECT_GT(PixelsNear(c.button->grab().toImage(), c.colour), 10) << "enabled, the caption is coloured";
    c.button->setEnabled(false);
    EXPECT_EQ(PixelsNear(c.button->grab().toImage(), c.colour), 0) << "disabled, no trace of the colour";
    c.button->setEnabled(true);
  }
}

TEST_F(Looks, TheWeightIndicationChoicesStandUnderReleasedAndPressed) {
  ASSERT_TRUE(Open());
  auto* d = form->FindForm<TTarvik2_Form>();
  d->ShowForScreenshot();
  QApplication::processEvents();
  auto centre = [&](const QString& name) {
    auto* l = d->findChild<QLabel*>(name);
    EXPECT_NE(l, nullptr) << name.toStdString();
    return l ? l->mapTo(d, l->rect().center()).x() : -1;
  };
  for (int column = 1; column <= 3; ++column) {
    SCOPED_TRACE(column);
    const int heading = centre(QStringLiteral("Heading%1").arg(column));
    EXPECT_NEAR(centre(QStringLiteral("Choice1Column%1").arg(column)), heading, 1);
    EXPECT_NEAR(centre(QStringLiteral("Choice2Column%1").arg(column)), heading, 1);
  }
  EXPECT_EQ(d->findChild<QLabel*>("Heading1")->text(), QStringLiteral("отпущена"));
  EXPECT_EQ(d->findChild<QLabel*>("Choice2Column3")->text(), QStringLiteral("вес груза"));
  // a click on a choice's words chooses it, as on its button
  d->RadioButton1->setChecked(true);
  auto* words = d->findChild<QLabel*>("Choice2Column1");
  QTest::mouseClick(words, Qt::LeftButton, {}, words->rect().center());
  EXPECT_TRUE(d->RadioButton2->isChecked());
  d->close();
}

TEST_F(Looks, TheCurrentChartCellShowsItsNumberWhereTheCellsShowTheirs) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectAccepted());
  QTableWidget* grid = form->StringGrid1;
  // the ink of the number in a cell: its right end
  auto inkRight = [](const QImage& image) {
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 100) right = std::max(right, x);
    return right;
  };
  // as the connection leaves it: the first cell current, its editor open
  ASSERT_TRUE(WaitUntil([&] { return grid->indexWidget(grid->model()->index(2, 0)) != nullptr; }));
  ASSERT_TRUE(WaitTicks(3));
  // the editor selects its text on entering; the selection's white ink is not what is compared
  qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(2, 0)))->deselect();
  {
    const QImage shot = grid->viewport()->grab().toImage();
    EXPECT_NEAR(inkRight(shot.copy(grid->visualRect(grid->model()->index(2, 0)))),
                inkRight(shot.copy(grid->visualRect(grid->model()->index(3, 0)))), 2);
  }
  for (int col : {0, 2, 4}) {
    SCOPED_TRACE(col);
    form->ChartEditor().SelectCell(3, col);
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->deselect();
    const QRect current = grid->visualRect(grid->model()->index(3, col));
    const QRect below = grid->visualRect(grid->model()->index(4, col));
    const QImage shot = grid->viewport()->grab().toImage();
    EXPECT_NEAR(inkRight(shot.copy(current)), inkRight(shot.copy(below)), 2);
  }
}

}  // namespace
}  // namespace erm::test
