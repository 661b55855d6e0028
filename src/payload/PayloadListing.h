#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The entries of a payload archive as its central directory lists them, in
// archive order (a solid payload's as its listing does, in its order), with the sizes they unpack to; no entry's data is read.
// Empty when the archive cannot be opened.
class PayloadListing
{
public:
    struct Entry
    {
        QString name; // "/" separators; a folder's name ends in "/"
        qint64 unpackedSize = 0;
    };

    explicit PayloadListing(const QString &archivePath);

    bool isValid() const { return m_valid; }
    const QVector<Entry> &entries() const { return m_entries; }
    QStringList names() const;

private:
    QVector<Entry> m_entries;
    bool m_valid = false;
};
