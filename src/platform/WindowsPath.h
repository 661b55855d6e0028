#pragma once

#include <QMetaType>
#include <QString>

// A path as Windows writes it: "D:\Apps\Product", "C:/Program Files (x86)",
// either separator or both, as the user typed it or the registry holds it.
// It is what the installer records and shows (registry values, shortcuts,
// log lines, the screens), and it never reaches a file call by itself: there
// is no conversion to QString that a file call would take without a word.
//
// File work happens on local() paths, the same file as this machine's file
// calls name it. On Windows that is the path itself; on the emulated computer
// (see Platform.h) a drive path maps into the system root. Conversion happens
// once, where a path leaves the recorded world for the disk; names found on
// disk are never converted back and forth.
class WindowsPath
{
public:
    WindowsPath() = default;
    explicit WindowsPath(const QString &path)
        : m_text(path)
    {
    }

    // Of a local path this machine hands back (the folder picker's answer).
    static WindowsPath fromLocal(const QString &localPath);

    // As given, separators unchanged.
    const QString &text() const { return m_text; }
    // With every "/" turned into a backslash, as the registry and shortcuts
    // record it.
    QString native() const;

    bool isEmpty() const { return m_text.isEmpty(); }
    // A drive path ("D:\Apps") or a share path ("\\server\share\Apps"): one
    // that names the same place whatever the current drive and folder.
    // "Product", "\Apps" and the drive-relative "D:Apps" are not.
    bool isAbsolute() const;

    // This path, a backslash and the relative path, which may hold either
    // separator itself ("bin\32bit\Product.exe").
    WindowsPath operator/(const QString &relative) const;

    // The same file as this machine's file calls name it. The only way from
    // a recorded path to the disk. On the emulated computer backslashes
    // become "/", a drive "X:" (either case, followed by a separator or by
    // nothing) becomes <root>/x, a share "\\server\share" becomes
    // <root>/unc/server/share (both names in lower case), and "." and ".."
    // inside a drive or share path are resolved without climbing above the
    // drive or the network, as Windows does; a path starting with one
    // separator stays absolute on this machine and a relative one stays
    // relative.
    QString local() const;

    bool operator==(const WindowsPath &other) const { return m_text == other.m_text; }
    bool operator!=(const WindowsPath &other) const { return m_text != other.m_text; }

private:
    QString m_text;
};

Q_DECLARE_METATYPE(WindowsPath)

// For QCOMPARE and qDebug in tests and debug lines.
class QDebug;
QDebug operator<<(QDebug debug, const WindowsPath &path);
