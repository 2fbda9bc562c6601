// The railway crane settings, opened from the azimuth dialog's "Дополнительно": the sector boundaries
// shown, A < B kept for every change of the engineer, the one 9-byte write of "Применить", and
// "Закрыть" writing nothing.
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <bit>

#include "ConfigFormFixture.h"
#include "calib/forms/AzimutJust.h"
#include "config/forms/Tarvik.h"

namespace erm::test {
namespace {

QByteArray RailwayBytes(uint8_t choice, float a, float b) {
  return QByteArray(1, char(choice)) + Le32(std::bit_cast<uint32_t>(a)) + Le32(std::bit_cast<uint32_t>(b));
}

class Railway : public ConfigFormTest {
 protected:
  // Through the azimuth dialog, as the engineer gets there; the wire log starts after the click.
  void Open(const QByteArray& stored) {
    ASSERT_TRUE(StartInstrument(kDataVersionCurrent, CraneFlags::AzimuthSensor));
    vi->Poke(mem::RailwaySettings.addr, stored);
    ASSERT_TRUE(ConnectAccepted());
    form->N13->trigger();  // "Юстировать" → "азимут"
    auto* azimuth = form->FindForm<TAzimutJust_Form>();
    ASSERT_TRUE(azimuth && azimuth->isVisible());
    auto* more = azimuth->findChild<QPushButton*>("BitBtn1");
    ASSERT_TRUE(more && more->isVisible());
    vi->ClearWireLog();
    QTest::mouseClick(more, Qt::LeftButton);
    d = form->FindForm<TTarvik_Form>();
    ASSERT_TRUE(d && d->isVisible());
  }

  static QString Shown(TExtText* t) { return t->text().trimmed(); }

  TTarvik_Form* d = nullptr;
};

TEST_F(Railway, ShowsTheBoundariesOfBothSectorsAndApplyWritesTheBlockOnceAndCloses) {
  Open(RailwayBytes(1, 10, 30));
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Для железнодорожного крана"));
  EXPECT_TRUE(Transfers(Frames()).isEmpty());  // the azimuth dialog has read the block
  EXPECT_TRUE(d->CheckBox1->isChecked());
  EXPECT_TRUE(d->Image1->isVisible());
  EXPECT_FALSE(d->Image2->isVisible());
  EXPECT_EQ(d->SpinExtEdit1->text(), QStringLiteral(" 10°"));
  EXPECT_EQ(d->SpinExtEdit2->text(), QStringLiteral(" 30°"));
  const QStringList want{"330°", "350°", "210°", "190°", "150°", "170°"};
  const QList<TExtText*> texts{d->ExtText1, d->ExtText2, d->ExtText3, d->ExtText4, d->ExtText5, d->ExtText6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Shown(texts[i]), want[i]) << "ExtText" << i + 1;
  // each value sits on the picture, the spin edits in its upper right quarter
  for (QWidget* w : {static_cast<QWidget*>(d->SpinExtEdit1), static_cast<QWidget*>(d->SpinExtEdit2)}) {
    EXPECT_TRUE(d->Canvas->rect().contains(w->geometry()));
    EXPECT_GT(w->geometry().center().x(), d->Canvas->width() / 2);
    EXPECT_LT(w->geometry().center().y(), d->Canvas->height() / 2);
  }

  TypeAndEnter(d->SpinExtEdit1, "12");
  EXPECT_EQ(Shown(d->ExtText2), QStringLiteral("348°"));
  QTest::mouseClick(d->Button1, Qt::LeftButton);  // Применить
  EXPECT_FALSE(d->isVisible());
  ASSERT_EQ(Writes(), QList<Frame>{W(0x7EAD, 9)});
  EXPECT_EQ(Writes()[0].data, RailwayBytes(1, 12, 30));
  EXPECT_EQ(vi->Peek(mem::RailwaySettings.addr, 9), RailwayBytes(1, 12, 30));
}

// Both limits come from the stored pair and follow every change of the engineer, so the pair that is
// written keeps A < B also when one value moved the other's limit.
TEST_F(Railway, TheModeOneBoundaryStaysBelowTheModeTwoBoundary) {
  Open(RailwayBytes(1, 10, 30));
  TypeAndEnter(d->SpinExtEdit1, "50");
  EXPECT_EQ(d->SpinExtEdit1->text(), QStringLiteral(" 29°"));
  TypeAndEnter(d->SpinExtEdit2, "60");
  TypeAndEnter(d->SpinExtEdit1, "50");
  EXPECT_EQ(d->SpinExtEdit1->text(), QStringLiteral(" 50°"));
  TypeAndEnter(d->SpinExtEdit2, "20");
  EXPECT_EQ(d->SpinExtEdit2->text(), QStringLiteral(" 51°"));
  EXPECT_EQ(Shown(d->ExtText5), QStringLiteral("129°"));
  QTest::mouseClick(d->SpinExtEdit2->downButton(), Qt::LeftButton);
  EXPECT_EQ(d->SpinExtEdit2->text(), QStringLiteral(" 51°"));
  d->Button1->click();
  EXPECT_EQ(vi->Peek(mem::RailwaySettings.addr, 9), RailwayBytes(1, 50, 51));
}

TEST_F(Railway, AStoredPairOutOfOrderIsShownAndWrittenApart) {
  Open(RailwayBytes(1, 40, 30));
  EXPECT_EQ(d->SpinExtEdit1->text(), QStringLiteral(" 29°"));
  EXPECT_EQ(d->SpinExtEdit2->text(), QStringLiteral(" 30°"));
  EXPECT_EQ(form->Image().RailwaySettings.Mode1Angle, 40.0f);  // filling stores nothing
  d->Button1->click();
  EXPECT_EQ(Writes().value(0).data, RailwayBytes(1, 29, 30));
}

TEST_F(Railway, ChoiceOffShowsTheCrossedPictureOnlyAndApplyWritesZero) {
  Open(RailwayBytes(2, 10, 30));  // anything but 1 is off
  EXPECT_FALSE(d->CheckBox1->isChecked());
  EXPECT_TRUE(d->Image2->isVisible());
  for (QWidget* w : d->Canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == d->Image2) continue;
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  }
  EXPECT_EQ(Shown(d->ExtText1), QStringLiteral("330°"));  // filled while hidden
  QTest::mouseClick(d->CheckBox1, Qt::LeftButton, {}, QPoint(6, d->CheckBox1->height() / 2));
  EXPECT_TRUE(d->Image1->isVisible());
  EXPECT_TRUE(d->SpinExtEdit2->isVisible());
  QTest::mouseClick(d->CheckBox1, Qt::LeftButton, {}, QPoint(6, d->CheckBox1->height() / 2));
  d->Button1->click();
  EXPECT_EQ(Writes().value(0).data, RailwayBytes(0, 10, 30));
}

TEST_F(Railway, CloseWritesNothingAndKeepsTheChangedAngleForTheNextApply) {
  Open(RailwayBytes(1, 10, 30));
  TypeAndEnter(d->SpinExtEdit2, "45");
  QTest::mouseClick(d->Button2, Qt::LeftButton);  // Закрыть
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(Writes().isEmpty());
  EXPECT_EQ(form->Image().RailwaySettings.Mode2Angle, 45.0f);
  d->show();
  EXPECT_EQ(d->SpinExtEdit2->text(), QStringLiteral(" 45°"));
  d->Button1->click();
  EXPECT_EQ(Writes().value(0).data, RailwayBytes(1, 10, 45));
}

}  // namespace
}  // namespace erm::test
