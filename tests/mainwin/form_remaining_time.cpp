// The remaining time beside the main progress bar: its texts at given byte counts with the clock the
// test drives, hidden at a transfer's end and after a lost link; and a real ".nkp" save from the menu
// against the virtual instrument, where it appears and goes again.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "../calib/CalibFormTest.h"

namespace erm::test {
namespace {

class RemainingTime : public CalibFormTest {
 protected:
  void SetUp() override {
    CalibFormTest::SetUp();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitTicks(1));
    label = form->RemainingLabel;
    ASSERT_NE(label, nullptr);
    form->MainProgress()->SetClock([this] { return nowMs; });
  }
  bool Shown(const QString& text) const { return label->isVisible() && label->text() == text; }

  QLabel* label = nullptr;
  int64_t nowMs = 0;
};

// A transfer of 60000 bytes moving 1000 a second, reported piece by piece as the link reports it.
TEST_F(RemainingTime, ShownBesideTheBarAtTheMeasuredRateAndHiddenAtTheEnd) {
  IProgress* sink = form->MainProgress();
  EXPECT_FALSE(label->isVisible());
  sink->SetPosition(1);  // the transfer begins
  const std::pair<uint32_t, const char*> steps[] = {
      {500, ""}, {1000, "осталось 0:59"}, {2000, "осталось 0:58"}, {30500, "осталось 0:30"}, {59000, "осталось 0:01"}};
  for (const auto& [done, text] : steps) {
    nowMs = done;
    ReportTransfer(sink, done, 60000);
    const QString want = QString::fromUtf8(text);
    if (want.isEmpty()) EXPECT_FALSE(label->isVisible()) << done;
    else EXPECT_TRUE(Shown(want)) << done << ": " << label->text().toStdString();
  }
  EXPECT_EQ(form->ProgressBar1->value(), 98);
  // beside the bar, to its right, in the bottom bar
  EXPECT_EQ(label->parentWidget(), form->ProgressBar1->parentWidget());
  EXPECT_GE(label->geometry().left(), form->ProgressBar1->geometry().right());
  sink->SetPosition(0);  // the end
  EXPECT_FALSE(label->isVisible());
  // the next transfer measures from its own beginning
  nowMs = 100000;
  sink->SetPosition(1);
  nowMs = 100500;
  ReportTransfer(sink, 500, 60000);
  EXPECT_FALSE(label->isVisible());
  sink->SetPosition(0);
}

// The link goes while a transfer shows its time (the poll finds it gone): the label goes with it and
// the bar empties.
TEST_F(RemainingTime, HiddenWhenTheLinkIsLost) {
  IProgress* sink = form->MainProgress();
  sink->SetPosition(1);
  nowMs = 1000;
  ReportTransfer(sink, 1000, 60000);
  ASSERT_TRUE(Shown(QStringLiteral("осталось 0:59")));
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  vi->AddFault(unplug);
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Нет связи с прибором!")));
  EXPECT_FALSE(label->isVisible());
  EXPECT_EQ(label->text(), QString());
  EXPECT_EQ(form->ProgressBar1->value(), 0);
}

// "Сохранить данные регистратора в файле" from the menu against the instrument, the clock moving
// 50 ms with each reading (once at the start, once after each of the 1024 pieces of 64 bytes): after
// piece k, k × 50 ms have passed and (1024 − k) × 50 ms remain. The label shows from the first second
// on and counts down to the last second; once the file is written it is gone.
TEST_F(RemainingTime, ShownDuringTheLoggerSaveFromTheMenu) {
  QStringList seen;  // what the label showed when the clock was read (after the piece before)
  form->MainProgress()->SetClock([&] {
    seen << (label->isVisible() ? label->text() : QString());
    return nowMs += 50;
  });
  QTemporaryDir dir;
  prompts.paths << dir.filePath("logger");
  ASSERT_TRUE(ChooseMenu(form->N14, form->N27));
  QFile f(dir.filePath("logger.nkp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.size(), 65536);
  ASSERT_EQ(seen.size(), 1 + 1024);
  // readings 0..20: before the start and after pieces 1..19, the first second not yet measured
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(seen[i], QString()) << i;
  EXPECT_EQ(seen[21], QStringLiteral("осталось 0:51"));  // after piece 20: 1004 × 50 ms
  EXPECT_EQ(seen[1024], QStringLiteral("осталось 0:01"));  // after piece 1023: 50 ms
  for (int i = 21; i <= 1024; ++i) EXPECT_TRUE(seen[i].startsWith(QStringLiteral("осталось "))) << i;
  EXPECT_FALSE(label->isVisible());
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  EXPECT_EQ(prompts.beeps, 1);
}

}  // namespace
}  // namespace erm::test
