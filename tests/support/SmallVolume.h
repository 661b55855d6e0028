#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of a test's own: a size-limited tmpfs mounted at a new
// temporary folder while the object lives, so that a test can meet a full
// disk or a read-only medium for real. Mounting takes administrator rights
// (root) and the mount program; where either is missing the volume is not
// mounted and reason() says why, for the test to skip:
//
//     SmallVolume volume(256 * 1024);
//     if (!volume.isMounted())
//         QSKIP(qPrintable(volume.reason()));
//
// It is unmounted (lazily, if something still holds it open) when the object
// goes, however the test ends.
class SmallVolume
{
public:
    explicit SmallVolume(qint64 bytes = 1024 * 1024);
    // Mounted at an existing empty folder of the test's choosing, a drive
    // folder of the emulated computer, say.
    SmallVolume(qint64 bytes, const QString &mountPoint);
    ~SmallVolume();

    bool isMounted() const { return m_mounted; }
    const QString &reason() const { return m_reason; }

    // The mount point, a local path.
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

    // Takes up all free space with one file of the given name.
    bool fill(const QString &name = QStringLiteral("filler"));
    bool remountReadOnly();
    bool remountWritable();

private:
    void mount(qint64 bytes);
    bool remount(const QString &options);

    QTemporaryDir m_folder;
    QString m_path;
    bool m_mounted = false;
    QString m_reason;
};
