// tavio-solid: turns the vendor's ZIP payload into a solid payload
// (SolidWriter), for a build configured with TAVIO_SOLID_PAYLOAD.

#include "SolidWriter.h"

#include "extract/ArchiveNameCodec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

// Reads the ZIP, checks the frame size, then sorts, packs and saves. Every failure exits with 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Turns a ZIP payload into a solid payload."));
    parser.addHelpOption();
    const QCommandLineOption levelOption(QStringLiteral("level"), QStringLiteral("zstd level (default 19)."),
                                         QStringLiteral("n"), QStringLiteral("19"));
    const QCommandLineOption frameOption(QStringLiteral("frame-mib"), QStringLiteral("Frame size in MiB (default 8)."),
                                         QStringLiteral("n"), QStringLiteral("8"));
    parser.addOptions({ levelOption, frameOption });
    parser.addPositionalArgument(QStringLiteral("zip"), QStringLiteral("The ZIP payload."));
    parser.addPositionalArgument(QStringLiteral("solid"), QStringLiteral("The solid payload to write."));
    parser.process(app);
    // showHelp() ends the program, so both positional arguments are there for the lines below.
    if (parser.positionalArguments().size() != 2)
        parser.showHelp(1);

    QVector<SolidWriter::Entry> entries;
    QString error;
    if (!SolidWriter::readZip(parser.positionalArguments().at(0), Tavio::ArchiveNameCodec::instance(), entries, error)) {
        std::fprintf(stderr, "tavio-solid: %s\n", qPrintable(error));
        return 1;
    }
    SolidWriter::Options options;
    options.level = parser.value(levelOption).toInt();
    // Widened before multiplying, because 2048 MiB would already overflow an int. Text that is not
    // a number becomes 0 and fails the range check, which must come before write() since the frame
    // count is a division by this size.
    options.frameSize = qint64(parser.value(frameOption).toInt()) * 1024 * 1024;
    if (options.frameSize <= 0 || options.frameSize > 16 * 1024 * 1024) {
        std::fprintf(stderr, "tavio-solid: frames of 1 to 16 MiB, the most the installer decodes\n");
        return 1;
    }
    const QByteArray solid = SolidWriter::write(SolidWriter::ordered(entries), options);
    QSaveFile out(parser.positionalArguments().at(1));
    // A successful result is never empty, as it has at least the header, so empty means that
    // compression failed. QSaveFile replaces the target only in commit(); if an earlier condition
    // fails, a file already at that path stays as it was.
    if (solid.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(solid) != solid.size() || !out.commit()) {
        std::fprintf(stderr, "tavio-solid: cannot write %s\n", qPrintable(parser.positionalArguments().at(1)));
        return 1;
    }
    return 0;
}
