// ermctl --help and --version: every command once, with what it does, and --port only where the
// command talks to an instrument; both exit 0 on standard output.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "CliRun.h"
#include "session/StartUp.h"

namespace {

// Asks the built ermctl for help in three spellings and reads the answer as lines, collecting
// those that begin with the program's name and checking the line after each. The lookup then goes
// from a fixed list of expected names to the collected lines. The version test compares the output
// with the text this test binary gets from erm::ProgramVersionText(), then checks the shape of
// that text.
TEST(CliHelp, ListsEveryCommandWithWhatItDoesAndPortOnlyWhereUsed) {
  for (const char* flag : {"--help", "-h", "help"}) {
    const CliResult r = RunErmctl({flag});
    ASSERT_EQ(r.exitCode, 0) << flag;
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n');
    ASSERT_EQ(lines.value(0), QStringLiteral("Использование:"));
    // each command line is followed by its summary, indented further and in Russian
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    QStringList commands;
    // Starts below the heading and stops one line early, because the body also reads lines[i + 1].
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
      if (!lines[i].startsWith(QStringLiteral("  ermctl "))) continue;
      commands << lines[i];
      EXPECT_TRUE(lines[i + 1].startsWith(QStringLiteral("      ")) && lines[i + 1].contains(cyrillic))
          << lines[i].toStdString();
    }
    QStringList names = {"ports", "read", "dump", "info", "backup", "restore", "live", "logger-report",
                         "logger-save", "logger-init", "show", "diff", "virtual"};
#ifdef ERMCTL_HAS_PROTOCOL
    names << "protocol";
#endif
    for (const QString& name : names) {
      const auto line = std::find_if(commands.begin(), commands.end(), [&](const QString& l) {
        // The two leading spaces give empty fields 0 and 1 and "ermctl" is field 2, so a bare
        // command is field 3; an option and its value before it push it to field 5.
        return l.section(u' ', 3, 3) == name || l.section(u' ', 5, 5) == name;
      });
      // Must stop the test here, since the lines below dereference the iterator.
      ASSERT_NE(line, commands.end()) << name.toStdString();
      const bool offline = name == "show" || name == "virtual";
      EXPECT_EQ(line->contains(QStringLiteral("--port")), !offline) << line->toStdString();
    }
    EXPECT_TRUE(r.out.contains(QStringLiteral("  ermctl --version\n")));
  }
}

TEST(CliHelp, VersionSaysTheProgramsVersionAndBuildDate) {
  const CliResult r = RunErmctl({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, QStringLiteral("ermctl: ") + erm::ProgramVersionText() + "\n");
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Версия \\d+\\.\\d+, сборка от \\d\\d\\.\\d\\d\\.\\d{4}$"))
                  .match(erm::ProgramVersionText())
                  .hasMatch())
      << erm::ProgramVersionText().toStdString();
}

}  // namespace
