// Geometry of the value controls (height, the font that follows it, the arrow buttons) in real
// layouts, and a picture of a dialog holding them, for checking their look by eye:
// controls_look.png in the test's working directory (controls_look_x2.png at QT_SCALE_FACTOR=2).
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include "ControlsTestSupport.h"

namespace erm::test {
namespace {

// The rectangle a line edit clips its text to: inside the frame and the text margins.
QRect EditTextRect(const QLineEdit* e) {
  // The option is filled by hand so that the style computes the same contents rectangle as when it
  // draws the edit. A line width of 0 for a frameless edit keeps the style from cutting off a
  // border that isn't there. The text margins come off last, because the style's rectangle does
  // not include them.
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.rect = e->rect();
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  opt.state |= QStyle::State_Sunken;
  return e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
}

// Works for the two kinds of value control. Whatever is not a line edit is cast to QLabel without
// a check, so pass nothing else, here or to Text().
QRect TextRect(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return EditTextRect(e);
  auto* label = static_cast<const QLabel*>(w);
  return label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
}

QString Text(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  return static_cast<const QLabel*>(w)->text();
}

// Measures on a copy of the font, so the control keeps its own. The widget is handed to the
// metrics to turn points into pixels at its resolution.
int LineHeight(const QWidget* w, qreal points) {
  QFont f = w->font();
  f.setPointSizeF(points);
  return QFontMetrics(f, const_cast<QWidget*>(w)).height();
}

TEST(Geometry, NewControlsAre25HighAndTheDisplay70Wide) {
  TExtEdit e;
  TSpinExtEdit s;
  TExtText t;
  EXPECT_EQ(e.height(), 25);
  EXPECT_EQ(s.height(), 25);
  EXPECT_EQ(t.size(), QSize(70, 25));
  // The casts give the braced list one element type; with three different pointer types the loop
  // would not compile.
  for (QWidget* w : {(QWidget*)&e, (QWidget*)&s, (QWidget*)&t}) EXPECT_EQ(w->sizeHint().height(), 25);
}

TEST(Geometry, FontIsTwoThirdsOfTheHeightInPointsUnlessItsLineWouldNotFit) {
  QWidget parent;
  TExtEdit e(&parent);
  TSpinExtEdit s(&parent);
  TExtText t(&parent);
  for (int h : {16, 25, 30, 40, 60, 90}) {
    for (QWidget* w : {(QWidget*)&e, (QWidget*)&s, (QWidget*)&t}) {
      SCOPED_TRACE(QStringLiteral("%1 at %2 px").arg(QLatin1String(w->metaObject()->className())).arg(h).toStdString());
      w->resize(120, h);
      // Qt holds back the resize event of a widget that is not shown, so it is sent by hand;
      // without it the font would still be the one for the previous height.
      QResizeEvent re(w->size(), QSize());
      QApplication::sendEvent(w, &re);
      // Integer division, so the rule is a whole number of points: 25 px gives 50 / 3 = 16, and 40
      // px gives 26.
      const qreal rule = h * 2 / 3;
      const qreal pt = w->font().pointSizeF();
      const int room = TextRect(w).height();
      EXPECT_LE(pt, rule);
      EXPECT_LE(QFontMetrics(w->font(), w).height(), room);
      // A font below the rule is accepted only if half a point more would overflow the text area.
      // A control that shrinks its font in coarser steps than that can fail here.
      if (pt < rule) {  // made smaller only as far as needed
        EXPECT_GT(LineHeight(w, pt + 0.5), room);
      }
    }
  }
}

TEST(Geometry, FontFamilyFollowsTheFormWhileTheSizeFollowsTheHeight) {
  QWidget parent;
  TSpinExtEdit s(&parent);
  TExtText t(&parent);
  const qreal before = s.font().pointSizeF();
  // The 30 points must not reach the controls, while family and weight must. family() returns the
  // requested name, so the check holds even where that font is not installed.
  parent.setFont(QFont(QStringLiteral("DejaVu Serif"), 30, QFont::Bold));
  EXPECT_EQ(s.font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(t.font().weight(), QFont::Bold);
  // 16 is the rule for the default height of 25 px, so this limit has to change together with that
  // height.
  EXPECT_LE(s.font().pointSizeF(), 16);
  EXPECT_LE(t.font().pointSizeF(), 16);
  // Another family has other line heights, so the fitted size may move a little.
  EXPECT_NEAR(s.font().pointSizeF(), before, 1.5);
}

TEST(Geometry, SpinButtonsSitInsideTheRightEdgeAndTheTextStopsClearOfThem) {
  TSpinExtEdit s;
  for (QSize size : {QSize(100, 25), QSize(150, 40), QSize(80, 30), QSize(200, 60)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    s.resize(size);
    QResizeEvent re(size, QSize());
    QApplication::sendEvent(&s, &re);
    // For 100x25 this gives bh = 22 and bw = 11: the pair stands at x = 86, y = 1, and each arrow
    // is 11 high. For 150x40 bh is 37, so the upper arrow gets 18 pixels and the lower one the odd
    // pixel, 19.
    const int bh = size.height() - 3;
    const int bw = bh / 2;
    const QWidget* pair = s.upButton()->parentWidget();
    EXPECT_EQ(pair->geometry(), QRect(size.width() - bw - 3, (size.height() - bh) / 2, bw, bh));
    EXPECT_EQ(s.upButton()->geometry(), QRect(0, 0, bw, bh / 2));
    EXPECT_EQ(s.downButton()->geometry(), QRect(0, bh / 2, bw, bh - bh / 2));
    // the longest value ends a few pixels before the arrows instead of touching them
    EXPECT_LE(EditTextRect(&s).right() + 4, pair->x());
    EXPECT_EQ(s.childAt(pair->geometry().center()), pair->childAt(pair->rect().center()));
  }
}

// The layout of a boom length dialog with patterns from the other dialogs.
class LookForm : public QDialog {
 public:
  // The tests look controls up by object name, and the numbers in the names do not follow the
  // grid. Start values, limits and steps are part of the expectations below, so change them
  // together.
  LookForm() {
    setWindowTitle(QStringLiteral("Юстировка длины стрелы"));
    auto* top = new QGridLayout(this);

    auto* live = new QGroupBox(QStringLiteral("Текущие значения"), this);
    auto* liveGrid = new QGridLayout(live);
    auto* t1 = text(live, "ExtText1", "#####0.000 V", 4.321L);
    auto* t2 = text(live, "ExtText2", "##0.00 м", 12.5L);
    t2->setValueMin(0.000001L);
    t2->setValueMax(200);
    liveGrid->addWidget(new QLabel(QStringLiteral("Показания датчика:"), live), 0, 0);
    liveGrid->addWidget(t1, 0, 1);
    liveGrid->addWidget(new QLabel(QStringLiteral("Длина стрелы:"), live), 1, 0);
    liveGrid->addWidget(t2, 1, 1);
    auto* t3 = text(live, "ExtText3", " #0.0  м/сек", 17.25L);
    t3->setValueCaption(QStringLiteral("Ветер"));
    // This display carries its own caption instead of a separate label, so it spans both columns.
    liveGrid->addWidget(t3, 2, 0, 1, 2);
    top->addWidget(live, 0, 0);

    auto* adjust = new QGroupBox(QStringLiteral("Юстировка"), this);
    auto* grid = new QGridLayout(adjust);
    grid->addWidget(new QLabel(QStringLiteral("Точка 1"), adjust), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Точка 2"), adjust), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Показания датчика:"), adjust), 1, 0);
    grid->addWidget(spin(adjust, "SpinExtEdit6", "  #####0.00 V", 1e-7L, 100, 99), 1, 1);
    grid->addWidget(spin(adjust, "SpinExtEdit1", "  #####0.00 V", 1e-7L, 100, 0.5L), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Длина стрелы:"), adjust), 2, 0);
    grid->addWidget(spin(adjust, "SpinExtEdit8", "##0.00 м", -0.00001L, 200, 200), 2, 1);
    auto* lime = spin(adjust, "SpinExtEdit2", "##0.00 м", 0.000001L, 200, 8.75L);
    // The picture test looks for exactly this colour in SpinExtEdit2.
    lime->setColor(Qt::green);
    grid->addWidget(lime, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Азимут:"), adjust), 3, 0);
    grid->addWidget(spin(adjust, "SpinExtEdit3", "##0°", 0, 359, 359.6L), 3, 1);
    auto* off = spin(adjust, "SpinExtEdit4", " 0.00  % / °", -5, 5, -1.5L);
    off->setEnabled(false);
    grid->addWidget(off, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Код:"), adjust), 4, 0);
    auto* plain = new TExtEdit(adjust);
    plain->setObjectName(QStringLiteral("ExtEdit1"));
    plain->setValueFormat(QStringLiteral("#####0"));
    plain->setValueMax(65535);
    plain->setValue(4660);
    grid->addWidget(plain, 4, 1);
    top->addWidget(adjust, 1, 0);

    auto* close = new QPushButton(QStringLiteral("ЗАКРЫТЬ"), this);
    close->setDefault(true);
    top->addWidget(close, 2, 0, Qt::AlignRight);
  }

 private:
  TExtText* text(QWidget* parent, const char* name, const char* pattern, Extended v) {
    auto* t = new TExtText(parent);
    t->setObjectName(QString::fromLatin1(name));
    // The patterns hold Cyrillic letters and the degree sign, which need UTF-8; the object names
    // are plain ASCII.
    t->setValueFormat(QString::fromUtf8(pattern));
    t->setValue(v);
    return t;
  }
  TSpinExtEdit* spin(QWidget* parent, const char* name, const char* pattern, Extended min, Extended max,
                     Extended v) {
    auto* s = new TSpinExtEdit(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setValueFormat(QString::fromUtf8(pattern));
    // The limits go in before the value, so setValue() already runs with the final range in place.
    s->setValueMin(min);
    s->setValueMax(max);
    s->setValue(v);
    // The arrow test counts on this step: each click moves the value by 0.01.
    s->setValueStep(0.01L);
    s->setToolTip(kEnterHint);
    return s;
  }
};

// The search is recursive and so reaches into the group boxes. Spin edits are found too, because
// the cast to TExtEdit accepts its subclasses.
std::vector<QWidget*> ValueControls(QWidget* form) {
  std::vector<QWidget*> v;
  for (QWidget* w : form->findChildren<QWidget*>())
    if (qobject_cast<TExtEdit*>(w) || qobject_cast<TExtText*>(w)) v.push_back(w);
  return v;
}

void ExpectTextsFit(QWidget* form) {
  for (QWidget* w : ValueControls(form)) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_EQ(w->height(), 25);
    const QRect room = TextRect(w);
    // the line edit keeps 2 pixels on either side of its text
    const int sides = qobject_cast<QLineEdit*>(w) ? 4 : 0;
    EXPECT_LE(w->fontMetrics().horizontalAdvance(Text(w)) + sides, room.width());
    EXPECT_LE(w->fontMetrics().height(), room.height());
  }
}

TEST(Look, TextsFitTheirBoxesInADialogLayoutEvenWhenSqueezed) {
  LookForm form;
  ShowActive(&form);
  ExpectTextsFit(&form);
  form.resize(10, 10);  // the layout keeps every control at its minimum
  // Lets the pending layout work finish before the controls are measured again.
  QApplication::processEvents();
  ExpectTextsFit(&form);
}

TEST(Look, ArrowsAreClickableThroughTheWindow) {
  LookForm form;
  ShowActive(&form);
  auto* s = Find<TSpinExtEdit>(&form, "SpinExtEdit1");
  // The same arithmetic as in the button geometry test. At 25 px height bh = 22 and bw = 11, so x
  // is 8 pixels from the right edge. The clicks land at y = 6, in the upper arrow (1 to 11), and y
  // = 17, in the lower one (12 to 22).
  const int bh = s->height() - 3;
  const int bw = bh / 2;
  const int x = s->width() - 3 - bw / 2;
  auto clickAt = [&](int y) {
    // The click goes to the window, not to the button, so Qt's own hit test picks the receiver and
    // a covered arrow would fail. The handle exists only once the form has a native window, so the
    // form must be shown first.
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, s->mapTo(&form, QPoint(x, y)));
  };
  clickAt(1 + bh / 4);
  EXPECT_EQ(s->text(), QStringLiteral("   0.51 V"));
  clickAt(1 + bh * 3 / 4);
  clickAt(1 + bh * 3 / 4);
  // From the start value 0.5 one click up gave 0.51; two clicks down pass 0.50 and end at 0.49.
  EXPECT_EQ(s->text(), QStringLiteral("   0.49 V"));
}

TEST(Look, HintShowsAsATooltipOverTheTextAndOverTheArrows) {
  LookForm form;
  ShowActive(&form);
  auto* s = Find<TSpinExtEdit>(&form, "SpinExtEdit8");
  // The form sets the hint on the spin edit alone. An arrow that does not handle the event lets Qt
  // pass it up to the parents, which is how the hint also appears there.
  for (QWidget* w : {static_cast<QWidget*>(s), static_cast<QWidget*>(s->downButton())}) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &help);
    EXPECT_TRUE(QToolTip::isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(QToolTip::text(), QStringLiteral("После ввода числа нажать ENTER."));
  }
  QToolTip::hideText();
}

// The picture is saved for the eye; what the eye would look for is checked in it: the lime control is
// filled with its colour, the other edits with the window's base colour, and the typed, uncommitted
// text stands in its box.
TEST(Look, ADialogWithTheControlsRendersToAPictureWithTheirColours) {
  LookForm form;
  ShowActive(&form);
  auto* s6 = Find<TSpinExtEdit>(&form, "SpinExtEdit6");
  TypeInto(s6, QStringLiteral("7.5"));  // typed, not yet committed
  const QPixmap shot = form.grab();
  // The limit of 1.5 separates scale 1 from scale 2; a factor of 1.25 still writes the plain name.
  const QString name = shot.devicePixelRatio() > 1.5 ? QStringLiteral("controls_look_x2.png")
                                                     : QStringLiteral("controls_look.png");
  const QString path = QDir::current().absoluteFilePath(name);
  // If the picture can't be written, the test ends here and the colours are not checked.
  ASSERT_TRUE(shot.save(path)) << path.toStdString();
  std::printf("picture: %s\n", qPrintable(path));

  const QImage image = shot.toImage();
  const qreal dpr = shot.devicePixelRatio();
  // a point inside the edit's box, clear of its text (which ends before the arrows) and its frame
  auto fill = [&](const char* control) {
    auto* w = Find<TSpinExtEdit>(&form, control);
    const QRect text = EditTextRect(w);
    // The top right corner of the text area, one pixel in. Widget coordinates are logical and the
    // image has device pixels, hence the factor: at scale 2 the point (50, 20) is read at (100,
    // 40).
    const QPoint inside = w->mapTo(&form, QPoint(text.right() - 1, text.top() + 1));
    return image.pixelColor(int(inside.x() * dpr), int(inside.y() * dpr));
  };
  EXPECT_EQ(fill("SpinExtEdit2"), QColor(Qt::green));
  const QColor base = s6->palette().color(QPalette::Base);
  // Guards the check above: with a green base colour it would pass without setColor() having any
  // effect.
  EXPECT_NE(base, QColor(Qt::green));
  // The colour given to one edit must not spread to its neighbours.
  EXPECT_EQ(fill("SpinExtEdit1"), base);
  EXPECT_EQ(fill("SpinExtEdit8"), base);
  // A value shown through this pattern ends in " V", as the arrow test reads it, so the bare text
  // proves that taking the picture neither committed nor replaced the input.
  EXPECT_EQ(s6->text(), QStringLiteral("7.5"));
}

}  // namespace
}  // namespace erm::test
