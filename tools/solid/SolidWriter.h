#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class QTextCodec;

// Makes a solid payload (see Tavio::SolidArchive for the layout) from the
// entries of a ZIP archive: the vendor hands over a ZIP, the build turns it
// into the smaller payload the installer carries.
//
// The listing puts the folders first, in the ZIP's order, then the files
// ordered by extension, then by name, so that alike files (the libraries,
// the images, the translations) follow each other in the stream and share
// one compression history. The stream is cut into frames of a given size,
// compressed independently with zstd on all cores, so that the installer
// decodes them side by side.
class SolidWriter
{
public:
    struct Entry
    {
        QString name;     // "/" separators; a folder's ends in "/"
        quint32 mode = 0; // Unix type and permissions; 0 when none were recorded
        QByteArray data;
    };
    struct Options
    {
        int level = 19;
        qint64 frameSize = 8 * 1024 * 1024;
    };

    // Every entry of the ZIP archive, its data read and checked, its name
    // decoded with nameCodec (the extraction's, ArchiveNameCodec, so that a
    // name comes out as the ZIP path would write it); false, with the reason
    // in error, when the archive or one of its entries cannot be read.
    static bool readZip(const QString &zipPath, QTextCodec *nameCodec, QVector<Entry> &entries, QString &error);

    // The entries in the listing's order.
    static QVector<Entry> ordered(QVector<Entry> entries);

    // The solid payload of the entries, in the order given; empty when zstd
    // fails.
    static QByteArray write(const QVector<Entry> &entries, const Options &options);
};
