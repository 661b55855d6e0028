// Writes the payload archives that the installer and its tests embed.
//
//   tavio-payload --layout layout.txt --fonts <folder> --full <zip> --small <zip>
//                 [--stand-in <program>] [--uninstaller <program>]

#include "PayloadBuilder.h"
#include "PayloadLayout.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the CorvaneLite payload archives."));
    parser.addHelpOption();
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
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(layoutOption) || !parser.isSet(fontsOption)) {
        err << "tavio-payload: --layout and --fonts are required\n";
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    QString error;
    PayloadLayout layout;
    if (!layout.load(parser.value(layoutOption), &error)) {
        err << "tavio-payload: " << error << '\n';
        return 1;
    }
    PayloadBuilder builder(layout, parser.value(fontsOption));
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
    if (parser.isSet(smallOption) && !builder.writeSmall(parser.value(smallOption), &error)) {
        err << "tavio-payload: " << error << '\n';
        return 1;
    }
    if (parser.isSet(fullOption) && !builder.writeFull(parser.value(fullOption), &error)) {
        err << "tavio-payload: " << error << '\n';
        return 1;
    }
    QTextStream(stdout) << "tavio-payload: " << layout.entries().size() << " entries in "
                        << timer.elapsed() << " ms\n";
    return 0;
}
