// Writes the payload archives that the installer and its tests embed.
//
//   tavio-payload --layout layout.txt --fonts <folder> --full <zip> --small <zip>
//                 [--stand-in <program>] [--uninstaller <program>]
//
// or checks a vendor's product archive and writes it with the uninstaller:
//
//   tavio-payload --vendor <zip> --program <name> --uninstaller-name <name>
//                 --uninstaller <program> --full <zip> [--max-entries N] [--max-bytes N]

#include "PayloadBuilder.h"
#include "PayloadLayout.h"
#include "VendorArchive.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Reads the file in one go. The result is false only when the file cannot be opened, and content
// then keeps what it held. An empty file counts as read: the result is true and content is empty.
bool readFile(const QString &path, QByteArray *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

// The build stops on a faulty archive; the message names the archive and
// every reason, in the build's output.
int embedVendorArchive(const QCommandLineParser &parser)
{
    // Runs the whole --vendor mode and returns the exit code for main: 2 when an option it needs
    // is missing or the uninstaller cannot be opened, 1 when the archive is refused or the output
    // cannot be written, 0 on success. The options are looked up by name because the option
    // objects are local to main.
    QTextStream err(stderr);
    const QString path = parser.value(QStringLiteral("vendor"));
    const QString program = parser.value(QStringLiteral("program"));
    const QString uninstallerName = parser.value(QStringLiteral("uninstaller-name"));
    const QString output = parser.value(QStringLiteral("full"));
    QByteArray uninstaller;
    // The file is read last, once the three texts are known to be there. Leaving out --uninstaller
    // gives an empty path, which cannot be opened, so it ends in the same message.
    if (program.isEmpty() || uninstallerName.isEmpty() || output.isEmpty()
            || !readFile(parser.value(QStringLiteral("uninstaller")), &uninstaller)) {
        err << "tavio-payload: --vendor needs --program, --uninstaller-name, --full and a readable --uninstaller\n";
        return 2;
    }
    // A limit whose option is not given keeps the value that VendorArchive::Limits starts with.
    VendorArchive::Limits limits;
    if (parser.isSet(QStringLiteral("max-entries")))
        limits.maxEntries = parser.value(QStringLiteral("max-entries")).toLongLong();
    if (parser.isSet(QStringLiteral("max-bytes")))
        limits.maxBytes = parser.value(QStringLiteral("max-bytes")).toLongLong();

    const VendorArchive archive(path, program, uninstallerName);
    // The check comes before any writing, so a refused archive ends the run without touching the
    // --full path. The whole list is printed, which lets a vendor mend several problems after one
    // build.
    const QStringList problems = archive.problems(limits);
    if (!problems.isEmpty()) {
        err << "tavio-payload: the product archive " << path << " cannot be embedded:\n";
        for (const QString &problem : problems)
            err << "  " << problem << '\n';
        err << "  (see \"Ship your product\" in the README for what the archive must hold)\n";
        return 1;
    }
    // Reached only with an empty problem list. The text for the user comes from the archive
    // through error, and this function adds just the tool's name.
    QString error;
    if (!archive.writeWithUninstaller(output, uninstaller, &error)) {
        err << "tavio-payload: " << error << '\n';
        return 1;
    }
    return 0;
}

} // namespace

// Chooses between the two modes and turns each outcome into an exit code: 2 for missing options, 1
// for a file that cannot be read or written or a layout that does not load, 0 for success. Errors
// go to stderr; the closing summary goes to stdout.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the product's payload archives."));
    parser.addHelpOption();
    // The options --full and --uninstaller are registered once but serve both modes. The second
    // group further down belongs to the --vendor mode alone.
    const QCommandLineOption layoutOption(QStringLiteral("layout"), QStringLiteral("The layout table."), QStringLiteral("file"));
    const QCommandLineOption fontsOption(QStringLiteral("fonts"), QStringLiteral("Folder of the TrueType fonts to copy."), QStringLiteral("folder"));
    const QCommandLineOption fullOption(QStringLiteral("full"), QStringLiteral("Write the full archive here."), QStringLiteral("file"));
    const QCommandLineOption smallOption(QStringLiteral("small"), QStringLiteral("Write the small archive here."), QStringLiteral("file"));
    const QCommandLineOption standInOption(QStringLiteral("stand-in"),
                                           QStringLiteral("The small archive's programs are this one, not shell scripts."),
                                           QStringLiteral("program"));
    const QCommandLineOption uninstallerOption(QStringLiteral("uninstaller"),
                                               QStringLiteral("Both archives carry this program as the uninstaller."),
                                               QStringLiteral("program"));
    parser.addOptions({ layoutOption, fontsOption, fullOption, smallOption, standInOption, uninstallerOption });
    parser.addOptions({
        { QStringLiteral("vendor"), QStringLiteral("Check this product archive and write it as the full one."), QStringLiteral("zip") },
        { QStringLiteral("program"), QStringLiteral("The product's program in the archive."), QStringLiteral("name") },
        { QStringLiteral("uninstaller-name"), QStringLiteral("The uninstaller's name in the archive."), QStringLiteral("name") },
        { QStringLiteral("max-entries"), QStringLiteral("At most this many entries."), QStringLiteral("count") },
        { QStringLiteral("max-bytes"), QStringLiteral("At most this large."), QStringLiteral("bytes") },
    });
    // Every option has to be registered by now: process() ends the program itself on an unknown
    // option, and also after printing the text for --help.
    parser.process(app);
    // Has to come before the test for --layout and --fonts, since this mode needs neither. When
    // --vendor is given, the layout options and --small are ignored.
    if (parser.isSet(QStringLiteral("vendor")))
        return embedVendorArchive(parser);

    QTextStream err(stderr);
    if (!parser.isSet(layoutOption) || !parser.isSet(fontsOption)) {
        err << "tavio-payload: --layout and --fonts are required\n";
        return 2;
    }

    // Started before the layout is loaded, so the time in the summary covers loading, reading the
    // programs and writing the archives.
    QElapsedTimer timer;
    timer.start();
    QString error;
    PayloadLayout layout;
    if (!layout.load(parser.value(layoutOption), &error)) {
        err << "tavio-payload: " << error << '\n';
        return 1;
    }
    // The builder is made only from a layout that has loaded without error.
    PayloadBuilder builder(layout, parser.value(fontsOption));
    // Both optional programs are handed over as file contents before the first write call, so the
    // builder has them when either archive is made. Without the option the setter is not called,
    // and the builder goes by its own default.
    if (parser.isSet(standInOption)) {
        QFile standIn(parser.value(standInOption));
        if (!standIn.open(QIODevice::ReadOnly)) {
            err << "tavio-payload: cannot read the stand-in " << standIn.fileName() << '\n';
            return 1;
        }
        builder.setStandInProgram(standIn.readAll());
    }
    if (parser.isSet(uninstallerOption)) {
        QFile uninstaller(parser.value(uninstallerOption));
        if (!uninstaller.open(QIODevice::ReadOnly)) {
            err << "tavio-payload: cannot read the uninstaller " << uninstaller.fileName() << '\n';
            return 1;
        }
        builder.setUninstallerProgram(uninstaller.readAll());
    }
    // Each archive is optional. With neither --small nor --full the run still loads the layout and
    // prints the summary, which makes it a plain check of the table. The small archive goes first,
    // and if it fails the full one is not started.
    if (parser.isSet(smallOption) && !builder.writeSmall(parser.value(smallOption), &error)) {
        err << "tavio-payload: " << error << '\n';
        return 1;
    }
    if (parser.isSet(fullOption) && !builder.writeFull(parser.value(fullOption), &error)) {
        err << "tavio-payload: " << error << '\n';
        return 1;
    }
    // The count is the number of entries in the layout table, whichever archives were written.
    QTextStream(stdout) << "tavio-payload: " << layout.entries().size() << " entries in "
                        << timer.elapsed() << " ms\n";
    return 0;
}
