#pragma once

#include "PayloadLayout.h"
#include "ZipWriter.h"

// Writes the two payload archives from the layout table: the full one that
// the installer carries, and a small one with the same entries in the same
// order for the tests.
class PayloadBuilder
{
public:
    PayloadBuilder(const PayloadLayout &layout, const QString &fontFolder);

    // The sizes of the product's real archive, which the full one matches.
    static constexpr qint64 FullUnpackedBytes = 182087173;
    static constexpr qint64 FullPackedBytes = 99075721;

    // The program written for both of the small archive's programs instead
    // of the shell stand-ins, for builds whose tests cannot run scripts.
    void setStandInProgram(const QByteArray &program) { m_standInProgram = program; }

    // The real uninstaller, written into both archives in place of made-up
    // bytes, executable on Unix; the full archive's filler file makes up for
    // the difference in size.
    void setUninstallerProgram(const QByteArray &program) { m_uninstallerProgram = program; }

    bool writeFull(const QString &fileName, QString *error) const;
    bool writeSmall(const QString &fileName, QString *error) const;

private:
    bool fullContent(const PayloadEntry &entry, qint64 size, QByteArray *content, QString *error) const;
    bool smallContent(const PayloadEntry &entry, QByteArray *content, int *unixMode, QString *error) const;
    bool readFont(const QString &fontFile, QByteArray *content, QString *error) const;
    bool isRealUninstaller(const PayloadEntry &entry) const;
    bool fillRemainder(QVector<ZipMember> &members, int index, QString *error) const;

    const PayloadLayout &m_layout;
    QString m_fontFolder;
    QByteArray m_standInProgram;
    QByteArray m_uninstallerProgram;
    ZipWriter m_writer;
};
