// The command lines administrators give the installer and the uninstaller.

#include "TestMain.h"

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/InstallerProgram.h"
#include "uninstall/Uninstaller.h"

#include <QSet>
#include <QtTest>

// Lets the option set be a column of the table: addColumn, the row's << and QFETCH pass values by
// their meta type.
Q_DECLARE_METATYPE(CommandLine::Options)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void exitCodesAreDistinctAndListed();
};

// Each row gives a command line, the options its program allows, and what must come out. A refused
// line still has definite values for the other columns, so the expected silence, folder and
// process number count there too.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CommandLine::Options>("allowed");
    QTest::addColumn<bool>("understood");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<qint64>("after");

    // Each program allows one option the other lacks, so the same text can pass for one and fail
    // for the other: "/S /AFTER=4711" is understood for the uninstaller, while "/S /AFTER=12" is
    // refused for the installer.
    const CommandLine::Options installer = CommandLine::Folder;
    const CommandLine::Options uninstaller = CommandLine::After;
    // The two blanks in "My  Apps" must both survive; splitting the line at blanks and joining it
    // with single ones would lose one.
    const QString spaced = QStringLiteral("C:\\Program Files (x86)\\My  Apps\\CorvaneLite");

    QTest::newRow("silent") << "/S" << installer << true << true << QString() << qint64(0);
    QTest::newRow("lower case, blanks around") << " \t/s  " << installer << true << true << QString() << qint64(0);
    QTest::newRow("folder with spaces, unquoted")
        << "/S /D=" + spaced << installer << true << true << spaced << qint64(0);
    QTest::newRow("folder, trailing blanks dropped")
        << "/S /D=D:\\Apps\\CorvaneLite  " << installer << true << true << "D:\\Apps\\CorvaneLite" << qint64(0);
    QTest::newRow("folder in quotes") << "/S /D=\"" + spaced + "\"" << installer << true << true << spaced << qint64(0);
    QTest::newRow("option in quotes") << "/S \"/D=" + spaced + "\"" << installer << true << true << spaced << qint64(0);
    // An unquoted folder runs to the end of the line: the first /S makes the run silent, the
    // second is part of the folder's name.
    QTest::newRow("folder holding /S") << "/S /D=D:\\x /S" << installer << true << true << "D:\\x /S" << qint64(0);
    // Here the only /S falls inside the folder, so the line isn't silent, and a folder without
    // silence is refused.
    QTest::newRow("folder first, then silent") << "/D=D:\\x /S" << installer << false << false << "D:\\x /S" << qint64(0);
    // The quotes end the folder at D:\x, yet an option after it is still refused and doesn't make
    // the line silent.
    QTest::newRow("quoted folder not last") << "\"/D=D:\\x\" /S" << installer << false << false << "D:\\x" << qint64(0);
    QTest::newRow("folder without /S") << "/D=D:\\x" << installer << false << false << "D:\\x" << qint64(0);
    // Silence survives a later error: /S was read before the bad part, so silent stays true while
    // understood is false.
    QTest::newRow("empty folder") << "/S /D=" << installer << false << true << QString() << qint64(0);
    QTest::newRow("unknown option") << "/S /Q" << installer << false << true << QString() << qint64(0);
    QTest::newRow("a bare word") << "install" << installer << false << false << QString() << qint64(0);
    QTest::newRow("copy's option to the installer") << "/S /AFTER=12" << installer << false << true << QString() << qint64(0);
    QTest::newRow("folder to the uninstaller") << "/S /D=D:\\x" << uninstaller << false << true << QString() << qint64(0);
    QTest::newRow("uninstaller's copy") << "/S /AFTER=4711" << uninstaller << true << true << QString() << qint64(4711);
    // The text after /AFTER= must be a number; "none" leaves the process at 0, the same value as
    // without the option.
    QTest::newRow("copy without a process") << "/S /AFTER=none" << uninstaller << false << true << QString() << qint64(0);
}

void TestCommandLine::parse()
{
    QFETCH(QString, text);
    QFETCH(CommandLine::Options, allowed);
    QFETCH(bool, understood);
    QFETCH(bool, silent);
    QFETCH(QString, folder);
    QFETCH(qint64, after);

    const CommandLine line = CommandLine::parse(text, allowed);
    QVERIFY(!line.isEmpty());
    QCOMPARE(line.isUnderstood(), understood);
    // A problem text exists exactly when the line is refused, so both answers are held against the
    // same column.
    QCOMPARE(line.problem().isEmpty(), understood);
    QCOMPARE(line.isSilent(), silent);
    QCOMPARE(line.folder(), folder);
    QCOMPARE(line.afterProcess(), after);
    QVERIFY(!line.wantsUsage());

    // These two don't depend on the row's text; they repeat under both option sets, since blank
    // lines and /? must work for either program.
    QVERIFY(CommandLine::parse(QStringLiteral("  "), allowed).isEmpty());
    QVERIFY(CommandLine::parse(QStringLiteral("/?"), allowed).wantsUsage());
}

// One code for each cause, each one in the usage text an administrator reads.
void TestCommandLine::exitCodesAreDistinctAndListed()
{
    const InstallOutcome outcomes[] = {
        InstallOutcome::Installed, InstallOutcome::ProductRunning, InstallOutcome::WrongPath,
        InstallOutcome::InUse,     InstallOutcome::NoSpace,        InstallOutcome::NoAccess,
        InstallOutcome::DamagedPayload, InstallOutcome::FolderNotCreatable, InstallOutcome::RegistrationFailed,
    };
    // Holds the codes seen so far. Each is looked up before it is inserted, so the second of two
    // equal codes fails with its number in the message.
    QSet<int> codes;
    for (InstallOutcome outcome : outcomes) {
        const int code = exitCode(outcome);
        QVERIFY2(!codes.contains(code), qPrintable(QString::number(code)));
        codes.insert(code);
        // The blank after the number keeps a code from matching the start of a longer one: 1 isn't
        // found in "10 ".
        QVERIFY2(QString::fromLatin1(InstallerProgram::Usage).contains(QStringLiteral("%1 ").arg(code)),
                 qPrintable(QString::number(code)));
    }
    // No install outcome may share the code for a refused command line, or a script couldn't tell
    // the two apart.
    QVERIFY(!codes.contains(int(ExitCode::CommandLineNotUnderstood)));

    for (ExitCode code : { ExitCode::Success, ExitCode::CommandLineNotUnderstood, ExitCode::ProductRunning,
                           ExitCode::InUse, ExitCode::NoAccess, ExitCode::NotInstalled, ExitCode::Cancelled,
                           ExitCode::NoOutcome })
        QVERIFY2(QString::fromLatin1(Uninstaller::Usage).contains(QStringLiteral("%1 ").arg(int(code))),
                 qPrintable(QString::number(int(code))));
}

TAVIO_TEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
