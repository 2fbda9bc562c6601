// Where a window opens beside another: right of it, else left of it, level with it, over it only
// where the screen has no room on either side.
#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "ui/FormPlacement.h"

namespace erm {
namespace {

TEST(BesidePosition, RightThenLeftThenOverTheOtherWindow) {
  const QRect work(0, 0, 1920, 1040);  // the taskbar below
  const QSize size(620, 450);
  const QPoint over(1, 40);
  struct Case {
    const char* what;
    QRect other;
    QPoint expected;
  } const cases[] = {
      {"room on the right", QRect(100, 50, 666, 720), QPoint(766, 50)},
      {"exactly room on the right", QRect(634, 50, 666, 720), QPoint(1300, 50)},
      {"no room on the right: left", QRect(1200, 50, 666, 720), QPoint(580, 50)},
      {"exactly room on the left", QRect(620, 50, 1250, 720), QPoint(0, 50)},
      {"no room on either side: over it", QRect(300, 50, 1300, 720), QPoint(301, 90)},
      {"low on the screen: raised into the work area", QRect(100, 800, 666, 220), QPoint(766, 590)},
      {"above the work area: lowered into it", QRect(100, -30, 666, 720), QPoint(766, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BesidePosition(work, c.other, size, over), c.expected) << c.what;

  // a work area that does not start at 0 (a second screen, a taskbar on the left)
  EXPECT_EQ(BesidePosition(QRect(1920, 0, 1920, 1080), QRect(1980, 10, 666, 720), size, over), QPoint(2646, 10));
  EXPECT_EQ(BesidePosition(QRect(60, 0, 1860, 1080), QRect(500, 0, 1300, 720), size, over), QPoint(501, 40));
}

}  // namespace
}  // namespace erm
