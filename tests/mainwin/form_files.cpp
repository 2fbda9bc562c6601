// "Сохранить юстировку прибора в файле" and "Загрузить юстировку из файла в прибор" through the menu:
// the dialogs, the messages, the beeps and the exact frames on the wire.
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "FormFixture.h"
#include "SmallDisk.h"
#include "record/AdjustmentArea.h"
#include "record/AreaText.h"
#include "session/AdjustmentFile.h"
#include "session/FileFolders.h"
#include "session/Settings.h"

namespace erm::test {
namespace {

// Drives the adjustment's two menu entries, N4 to save it and N5 to restore it, plus the help
// entry, in the main window connected to the virtual instrument vi. A test queues paths and
// answers in prompts, triggers the entry, then checks the boxes shown, the beeps, the file or the
// instrument's memory, and the frames in the wire log. SetUp connects and clears that log, so what
// remains is the test's own traffic and the poll's. Paths and answers must be queued before the
// trigger; with no path queued the dialog counts as cancelled.
const QString kFilter = QStringLiteral("Файлы юстировки прибора (*.fjp)");
const QString kLinkLost = QStringLiteral("Нет связи с прибором!");

class FilesTest : public FormTest {
 protected:
  // The base set-up comes first, since form and vi are used right after it. The log is cleared
  // last, once the poll has ticked, so that the connection's own reads and writes stay out of what
  // a test checks. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(form->Timer2->isActive());
    ASSERT_TRUE(WaitTicks(1));
    vi->ClearWireLog();
  }

  // The QFile closes when it goes out of scope at the return, so the bytes are in the file before
  // the form opens it. A failed open is only an EXPECT because gtest's ASSERT needs a function
  // returning void.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // The poll goes on reading while a test runs, so "nothing was sent" can be checked only with its
  // frames left out. The others keep their order on the wire.
  QList<Frame> NonPollFrames() const {
    QList<Frame> out;
    for (const Frame& f : Frames())
      if (!IsPoll(f)) out << f;
    return out;
  }

  // Silences frames of one direction only, so a read fault lets writes through and the reverse.
  // The rule names a single address but hits the frame that spans it: for 0x7400 that is W(0x73F0,
  // 56), covering 0x73F0 to 0x7427.
  erm::vi::FaultRule Silent(bool writes, uint32_t addr) {
    erm::vi::FaultRule r;
    r.kind = erm::vi::FaultKind::NoReply;
    r.frames = writes ? erm::vi::FrameKind::Write : erm::vi::FrameKind::Read;
    r.addrLo = r.addrHi = addr;
    return r;
  }

  QTemporaryDir dir;
};

// Every file command opens where the engineer chose the last file, whichever command chose it, and
// a folder that is gone since falls back to the first-time folder.
TEST_F(FilesTest, FileDialogsOpenInTheFolderUsedLast) {
  QSettings(kSettingsOrganisation, kSettingsApplication).remove(kLastFolderKey);
  prompts.paths << dir.filePath("crane7.fjp") << QString() << QString();
  form->N4->trigger();  // saved into dir
  form->N5->trigger();  // restore: cancelled
  form->N5->trigger();  // and again
  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  prompts.paths << other.filePath("crane8.fjp");
  form->N4->trigger();
  QStringList folders;
  for (const auto& p : prompts.shown)
    if (p.kind == ScriptedPrompts::Kind::SaveFile || p.kind == ScriptedPrompts::Kind::OpenFile) folders << p.folder;
  ASSERT_EQ(folders.size(), 4) << folders.join(' ').toStdString();
  EXPECT_EQ(folders[0], QCoreApplication::applicationDirPath());
  EXPECT_EQ(folders[1], dir.path());
  EXPECT_EQ(folders[2], dir.path()) << "a cancelled choice keeps the folder";
  EXPECT_EQ(folders[3], dir.path());
  EXPECT_EQ(FileDialogFolder(), other.path());
  other.remove();
  EXPECT_EQ(FileDialogFolder(), QCoreApplication::applicationDirPath());
}

TEST(FileFolders, FirstTimeTheProgramsFolderOnlyWhereItMayBeWritten) {
  EXPECT_EQ(FirstFileFolder("/media/stick/erm", true, "/home/e/Документы"), QStringLiteral("/media/stick/erm"));
  EXPECT_EQ(FirstFileFolder("/usr/bin", false, "/home/e/Документы"), QStringLiteral("/home/e/Документы"));
}

// "Помощь" with no page beside the program (this test program has none): the engineer is told, the
// entry does not seem to do nothing.
TEST_F(FilesTest, HelpWithoutItsPageSaysSo) {
  // The same path serves the check below and the expected message, so the text must name the very
  // file that was looked for.
  const QString page = QCoreApplication::applicationDirPath() + QStringLiteral("/readme.htm");
  if (QFile::exists(page)) GTEST_SKIP() << "a help page lies beside the test program";
  form->N24->trigger();
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::Message);
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Не удалось открыть файл «%1»: нет такого файла или папки").arg(page));
  EXPECT_TRUE(NonPollFrames().isEmpty());
}

TEST_F(FilesTest, SaveReadsTheWholeAreaWithThePollStoppedAndBeeps) {
  QSettings(kSettingsOrganisation, kSettingsApplication).remove(kLastFolderKey);  // a first save
  prompts.paths << dir.filePath("backup");
  form->N4->trigger();

  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::SaveFile);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Сохранить юстировку прибора в файле"));
  EXPECT_EQ(prompts.shown[0].text, kFilter);
  // the first time in the program's folder, which this test program may write
  EXPECT_EQ(prompts.shown[0].folder, QCoreApplication::applicationDirPath());
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_TRUE(form->DoneLabel->isVisible());
  EXPECT_EQ(form->DoneLabel->text(), QStringLiteral("Юстировка сохранена в файле ") + dir.filePath("backup.fjp"));

  QFile saved(dir.filePath("backup.fjp"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));

  // only reads of the area, in address order, and no poll tick between them
  const QList<Frame> frames = Frames();
  ASSERT_FALSE(frames.isEmpty());
  uint32_t next = mem::AdjustmentImageSave.addr;
  for (const Frame& f : frames) {
    ASSERT_FALSE(f.write) << f;
    ASSERT_EQ(f.addr, next) << f;
    next += f.n;
  }
  EXPECT_EQ(next, mem::AdjustmentImageSave.end());
  EXPECT_TRUE(form->Timer2->isActive());
}

TEST_F(FilesTest, CancelledSaveReadsNothingAndStillBeeps) {
  form->N4->trigger();
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_TRUE(NonPollFrames().isEmpty());
}

TEST_F(FilesTest, FailedSaveSaysSaveErrorLeavesNoFileAndThePollReportsTheLink) {
  // Falls in the middle of the area, so the save fails after part of it has been read, and no
  // partial file may stay behind.
  vi->AddFault(Silent(false, 0x7400));
  prompts.paths << dir.filePath("broken.fjp");
  form->N4->trigger();
  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[1].kind, ScriptedPrompts::Kind::Message);
  EXPECT_EQ(prompts.shown[1].caption, QStringLiteral("Юстировка"));
  EXPECT_EQ(prompts.shown[1].text, QStringLiteral("Save Error !!!"));
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("broken.fjp")));
  EXPECT_TRUE(WaitForStatus(kLinkLost));
}

TEST_F(FilesTest, SaveOntoAFullDiskSaysSaveErrorAndWhyAndKeepsTheOlderFile) {
  SmallDisk disk;
  if (!disk.Mount(64 * 1024)) GTEST_SKIP() << disk.Why().toStdString();
  const QString older = disk.FilePath("crane.fjp");
  {
    // The inner scope closes this file before the disk is filled; otherwise its five bytes could
    // still sit in the buffer and find no room.
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("older");
  }
  disk.FillBlocks();
  prompts.paths << older;
  form->N4->trigger();
  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[1].text, "Save Error !!!\nНе удалось записать файл «" + older + "»: на диске нет места");
  EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Error);
  QFile f(older);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("older"));
  EXPECT_TRUE(form->Timer2->isActive());  // the link is fine: the poll goes on
}

// A name the ".fjp" rule still lengthens was not what the dialog asked about.
TEST_F(FilesTest, SaveOverAFileThatOnlyTheNameRuleReachesAsksFirst) {
  const QString target = Write("backup.old.fjp", "older");
  // No comes first: the Yes pass overwrites the file, after which its old content could no longer
  // be checked.
  for (bool replace : {false, true}) {
    prompts.shown.clear();
    prompts.paths << dir.filePath("backup.old");
    prompts.answers << replace;
    vi->ClearWireLog();
    form->N4->trigger();
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].kind, ScriptedPrompts::Kind::Question);
    EXPECT_EQ(prompts.shown[1].text, "Файл «" + target + "» уже существует. Заменить его?");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "older" is 5 bytes, so the size equals the area's length only when the file was replaced.
    // After No the instrument must not even have been read.
    EXPECT_EQ(f.size() == mem::AdjustmentImageSave.len, replace);
    EXPECT_EQ(NonPollFrames().isEmpty(), !replace);
  }
  // The beeps are not reset between the passes: one each, so a refused replacement beeps too.
  EXPECT_EQ(prompts.beeps, 2);
}

TEST_F(FilesTest, RestoreClearsTheModeCountWaitsWritesRereadsAndBeeps) {
  QByteArray image = vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  image.replace(mem::CraneName.addr - mem::DataVersion.addr, 4, "KC-2");
  const QString file = Write("crane.fjp", image);
  prompts.paths << file;
  prompts.answers << true;
  form->N5->trigger();

  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::OpenFile);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Загрузить юстировку из файла в прибор"));
  EXPECT_EQ(prompts.shown[0].text, kFilter);
  EXPECT_EQ(prompts.shown[1].kind, ScriptedPrompts::Kind::Question);
  EXPECT_EQ(prompts.shown[1].text, QStringLiteral("Существующая юстировка будет заменена! Продолжить?"));
  EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Warning);
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_EQ(form->DoneLabel->text(), QStringLiteral("Юстировка загружена в прибор из файла ") + file);
  EXPECT_TRUE(form->DoneLabel->isVisible());

  const QList<Frame> transfers = Transfers(Frames());
  const QList<Frame> expected{
      W(0x77A3, 1),    W(0x7000, 3904), R(0x7000, 4),   W(0x77A3, 1),   R(0x7786, 29),
      R(0x7784, 2),    R(0x77A3, 1490), R(0x7E15, 32),  R(0x30562, 5),  R(0x7E45, 8),
      R(0x7EBF, 1),    R(0x7EB6, 4),    R(0x7EBA, 4),   R(0x7E3D, 2),   W(0x1F00A0, 5),
      W(0x7000, 4),
  };
  ASSERT_EQ(transfers, expected);
  // the area goes with its record count held at 0; the file's count follows alone
  constexpr qsizetype countAt = mem::ModeRecordCount.addr - mem::DataVersion.addr;
  EXPECT_EQ(transfers[0].data, QByteArray(1, '\0'));
  EXPECT_EQ(transfers[1].data, image.left(3904).replace(countAt, 1, QByteArray(1, '\0')));
  EXPECT_EQ(transfers[3].data, image.mid(countAt, 1));
  EXPECT_EQ(transfers.last().data, Le32(kDataVersionCurrent));
  // the instrument gets 300 ms without a valid mode before the area is rewritten
  EXPECT_GE(transfers[1].timeUs - transfers[0].timeUs, 290'000);

  EXPECT_EQ(vi->Peek(mem::DataVersion.addr + 4, 3900), image.mid(4, 3900));
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("KC-2"));
  EXPECT_TRUE(form->Panel1->isVisible());
  EXPECT_TRUE(form->Timer2->isActive());
}

TEST_F(FilesTest, RefusedFilesAreNamedAndNothingIsWritten) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString message;
  };
  const Case cases[] = {
      {"alt.fjp", Le32(0x55AA0406) + QByteArray(4000, '\x11'),
       QStringLiteral("Версия юстировки не совпадает с версией прибора!\n"
                      "В файле подпись 55 AA 04 06, а не 55AA0405 или 55AA0504.")},
      {"short.fjp", Le32(0x55AA0405) + QByteArray(96, '\x11'),
       QStringLiteral("Файл юстировки слишком короткий: 100 байт, нужно не менее 3904!")},
      {"tiny.fjp", QByteArray(2, '\x05'),
       QStringLiteral("Файл юстировки слишком короткий: 2 байт, нужно не менее 3904!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts.shown.clear();
    prompts.paths << Write(c.name, c.bytes);
    prompts.answers << true;
    form->N5->trigger();
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].kind, ScriptedPrompts::Kind::Message);
    EXPECT_EQ(prompts.shown[1].caption, QStringLiteral("Юстировка"));
    EXPECT_EQ(prompts.shown[1].text, c.message);
    prompts.answers.clear();
  }
  // a file that is not there
  prompts.shown.clear();
  prompts.paths << dir.filePath("missing.fjp");
  form->N5->trigger();
  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[1].text,
            "Не удалось открыть файл «" + dir.filePath("missing.fjp") + "»: нет такого файла или папки");
  // an accepted file, but the engineer says No
  prompts.shown.clear();
  prompts.paths << Write("good.fjp", vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
  prompts.answers << false;
  form->N5->trigger();
  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[1].kind, ScriptedPrompts::Kind::Question);
  // and cancelling the open dialog
  form->N5->trigger();

  EXPECT_TRUE(NonPollFrames().isEmpty());
  EXPECT_EQ(prompts.beeps, 0);
  EXPECT_TRUE(form->Timer2->isActive());
}

// A file that is no backup at all (a logger file chosen by mistake), opened with the menu's key: the
// restore's message says what the file holds where a backup's signature stands, and nothing is written.
TEST_F(FilesTest, AFileThatIsNoBackupIsRefusedWithWhatItHolds) {
  QByteArray bytes = QByteArray::fromHex("3f9c01e2");
  for (int i = 4; i < 4095; ++i) bytes.append(char((i * 37) & 0xFF));
  prompts.paths << Write("logger.nkp", bytes);
  QApplication::setActiveWindow(form.get());
  QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);  // "Загрузить юстировку из файла в прибор"
  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[1].kind, ScriptedPrompts::Kind::Message);
  EXPECT_EQ(prompts.shown[1].text, QStringLiteral("Версия юстировки не совпадает с версией прибора!\n"
                                                  "В файле подпись E2 01 9C 3F, а не 55AA0405 или 55AA0504."));
  EXPECT_TRUE(NonPollFrames().isEmpty());
}

// Cut once every write is done, while the image is read again: the adjustment is in the instrument.
TEST_F(FilesTest, RestoreCutWhileRereadingSaysTheAdjustmentWasLoaded) {
  QByteArray image = vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  image.replace(mem::CraneName.addr - mem::DataVersion.addr, 4, "KC-3");
  prompts.paths << Write("crane.fjp", image);
  prompts.answers << true;
  erm::vi::FaultRule cut;
  cut.kind = erm::vi::FaultKind::Unplug;
  // Limited to reads, so the area's write passes and the link goes only when the configuration is
  // read back.
  cut.frames = erm::vi::FrameKind::Read;
  cut.addrLo = cut.addrHi = mem::CraneConfig.addr;
  vi->AddFault(cut);
  form->N5->trigger();
  ASSERT_EQ(prompts.shown.size(), 3);
  EXPECT_EQ(prompts.shown[2].text, QStringLiteral("Юстировка загружена в прибор полностью, но связь с прибором "
                                                  "прервана при повторном чтении его данных."));
  EXPECT_EQ(vi->Peek(mem::DataVersion.addr, 3904), image.left(3904));  // the file's count included
  EXPECT_TRUE(WaitForStatus(kLinkLost));
}

// "Экспорт юстировки в текст…" writes the instrument's area as its text; "Импорт юстировки из текста…"
// takes an edited text back as the restore of the file it makes: one edited value reaches the
// instrument, every other byte stays; a refused text names its line and writes nothing.
TEST_F(FilesTest, TextExportAndImportGoThroughTheRestore) {
  const QString text = dir.filePath("crane.txt");
  prompts.paths << text;
  form->NExportText->trigger();
  ASSERT_EQ(prompts.shown.size(), 1) << prompts.shown.value(1).text.toStdString();
  EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::SaveFile);
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Текст юстировки (*.txt)"));
  TAdjustmentArea area;
  const QByteArray stored = vi->Peek(mem::DataVersion.addr, uint32_t(area.bytes.size()));
  std::copy(stored.begin(), stored.end(), area.bytes.begin());
  QFile exported(text);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  const QString written = QString::fromUtf8(exported.readAll());
  exported.close();
  EXPECT_EQ(written, AreaToText(area));
  EXPECT_EQ(form->DoneLabel->text(), QStringLiteral("Юстировка выведена в текст ") + text);

  // one value edited in the text: the crane's name
  QString edited = written;
  const QRegularExpression name(QStringLiteral("^(\\S*CraneName\\S* = ).*$"), QRegularExpression::MultilineOption);
  ASSERT_TRUE(name.match(edited).hasMatch()) << "no crane name line";
  edited.replace(name, QStringLiteral("\\1\"KC-99\""));
  const QString editedFile = Write("edited.txt", edited.toUtf8());
  prompts.shown.clear();
  prompts.paths << editedFile;
  prompts.answers << true;
  form->NImportText->trigger();
  ASSERT_GE(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[1].text, QStringLiteral("Существующая юстировка будет заменена! Продолжить?"));
  const QByteArray after = vi->Peek(mem::DataVersion.addr, uint32_t(area.bytes.size()));
  QByteArray expected = stored;
  QByteArray nameBytes(32, 0);
  nameBytes.replace(0, 5, "KC-99");
  expected.replace(int(mem::CraneName.addr - mem::DataVersion.addr), 32, nameBytes);
  // the restore writes the area up to its mode count as the file holds it
  EXPECT_EQ(after.left(3904), expected.left(3904));
  EXPECT_EQ(form->DoneLabel->text(), QStringLiteral("Юстировка загружена в прибор из файла ") + editedFile);

  // a text with a bad line: its line named, nothing written
  QStringList lines = written.split(u'\n');
  const qsizetype bad = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
                          return l.contains(QStringLiteral("CraneName")) && l.contains(QStringLiteral(" = "));
                        }) - lines.begin();
  ASSERT_LT(bad, lines.size());
  lines[bad] = lines[bad].section(u'=', 0, 0) + QStringLiteral("= 12");
  const QString refused = Write("refused.txt", lines.join(u'\n').toUtf8());
  prompts.shown.clear();
  prompts.paths << refused;
  vi->ClearWireLog();
  form->NImportText->trigger();
  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[1].kind, ScriptedPrompts::Kind::Message);
  EXPECT_TRUE(prompts.shown[1].text.startsWith(QStringLiteral("Текст юстировки %1 не принят:\nстрока %2: ")
                                                   .arg(refused)
                                                   .arg(bad + 1)))
      << prompts.shown[1].text.toStdString();
  EXPECT_TRUE(NonPollFrames().isEmpty());
}

TEST_F(FilesTest, InterruptedRestoreSaysSoAndShowsTheLostLink) {
  const QString file =
      Write("crane.fjp", vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
  vi->AddFault(Silent(true, 0x7400));
  prompts.paths << file;
  prompts.answers << true;
  form->N5->trigger();
  ASSERT_EQ(prompts.shown.size(), 3);
  EXPECT_EQ(prompts.shown[2].kind, ScriptedPrompts::Kind::Message);
  EXPECT_EQ(prompts.shown[2].text, QStringLiteral("Ошибка загрузки юстировки в прибор! Нет связи с прибором!\n"
                                                  "Юстировка в приборе загружена не полностью: у прибора нет "
                                                  "действующего режима, пока загрузка юстировки не будет "
                                                  "выполнена успешно."));
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_TRUE(WaitForStatus(kLinkLost));
  EXPECT_FALSE(form->Panel1->isVisible());
  EXPECT_FALSE(form->DoneLabel->isVisible()) << "a failed restore says nothing is done";
  // nothing was written after the frame that got no answer
  const QList<Frame> frames = NonPollFrames();
  ASSERT_FALSE(frames.isEmpty());
  EXPECT_EQ(frames.last(), W(0x73F0, 56));  // the frame holding 0x7400, on its second attempt
}

}  // namespace
}  // namespace erm::test
