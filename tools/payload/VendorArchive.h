#pragma once

#include <QString>
#include <QStringList>

// A vendor's own product archive, embedded in the installer in place of the
// generated one. The build checks it with the extraction's own rules before
// it goes in, so that a faulty archive stops the build with a message rather
// than an installation in the field, and adds the uninstaller that this
// build made.
class VendorArchive
{
public:
    struct Limits
    {
        // A ZIP archive without its 64-bit extension holds this many
        // entries; the installer is made and tested for such archives.
        qint64 maxEntries = 65535;
        // The installer maps its whole executable, the archive in it, into
        // the 2 GiB address space of a 32-bit process.
        qint64 maxBytes = qint64(1) << 30;
    };

    // program and uninstaller are names in the archive, with "/".
    VendorArchive(const QString &path, const QString &program, const QString &uninstaller);

    // Every reason the archive cannot be embedded, one sentence each; empty
    // when it can.
    QStringList problems(const Limits &limits) const;

    // Writes the archive with the uninstaller added at its root.
    bool writeWithUninstaller(const QString &output, const QByteArray &uninstaller, QString *error) const;

private:
    QString m_path;
    QString m_program;
    QString m_uninstaller;
};
