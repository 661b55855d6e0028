#pragma once

#include <QString>
#include <QVector>

// One line of the layout table: a folder or a file of the payload archive.
struct PayloadEntry
{
    enum class Kind { Folder, Program, Text, Packed, Font };

    QString path;           // archive name, "/"-separated, folders end in "/"
    Kind kind = Kind::Folder;
    qint64 size = 0;        // unpacked bytes; RemainderSize for the filler file
    QString fontFile;       // Kind::Font: the font file copied into the archive

    static constexpr qint64 RemainderSize = -1;

    bool isFolder() const { return kind == Kind::Folder; }
};

// The archive's file tree as listed in the layout table, in archive order.
class PayloadLayout
{
public:
    bool load(const QString &fileName, QString *error);

    const QVector<PayloadEntry> &entries() const { return m_entries; }

private:
    bool parseLine(const QString &line, PayloadEntry *entry, QString *error) const;
    bool check(QString *error) const;

    QVector<PayloadEntry> m_entries;
};
