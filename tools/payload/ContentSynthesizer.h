#pragma once

#include <QByteArray>
#include <QString>

// Made-up file contents that compress like the real thing. Each file's bytes
// follow from its archive name alone, so the archive comes out the same on
// every build.
class ContentSynthesizer
{
public:
    static QByteArray program(const QString &name, qint64 size);
    static QByteArray text(const QString &name, qint64 size);
    static QByteArray packed(const QString &name, qint64 size);

    static quint32 seedFor(const QString &name);
};
