/*
 * Vets a ready-made product archive and makes a copy of it that also holds the uninstaller.
 * problems() only reads: it returns at once when the archive is too large, unreadable or too full,
 * and otherwise collects complaints entry by entry. writeWithUninstaller() does not repeat these
 * checks, so it belongs after an empty result from problems(): it appends, and an uninstaller
 * already in the archive would then be there twice.
 */
#include "VendorArchive.h"

#include "extract/ArchiveNameCodec.h"
#include "extract/EntryName.h"

#include <QFile>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

namespace {

constexpr quint16 MadeOnUnix = 3;
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixSymbolicLink = 0120000;
constexpr quint32 WindowsArchive = 0x20;
constexpr quint32 UnixExecutable = 0100755;

// The extraction refuses a Unix symbolic link, whatever its name.
bool isSymbolicLink(const QuaZipFileInfo64 &info)
{
    // The upper byte of versionCreated is the host and the upper half of externalAttr the Unix
    // mode: 0xA1FF0000 gives 0120777, which the mask reduces to 0120000. The host is tested too
    // because that upper half is a Unix mode only when a Unix host wrote it.
    return info.versionCreated >> 8 == MadeOnUnix && (info.externalAttr >> 16 & UnixTypeMask) == UnixSymbolicLink;
}

} // namespace

VendorArchive::VendorArchive(const QString &path, const QString &program, const QString &uninstaller)
    : m_path(path)
    , m_program(program)
    , m_uninstaller(uninstaller)
{
}

QStringList VendorArchive::problems(const Limits &limits) const
{
    const qint64 bytes = QFileInfo(m_path).size();
    if (bytes > limits.maxBytes)
        return { QStringLiteral("it is %1 bytes, more than the %2 an installer can carry").arg(bytes).arg(limits.maxBytes) };
    QuaZip archive(m_path);
    archive.setFileNameCodec(Tavio::ArchiveNameCodec::instance());
    if (!archive.open(QuaZip::mdUnzip))
        return { QStringLiteral("it is not a ZIP archive that can be read") };
    if (archive.getEntriesCount() > limits.maxEntries) {
        return { QStringLiteral("it holds %1 entries, more than the %2 the installer takes")
                     .arg(archive.getEntriesCount()).arg(limits.maxEntries) };
    }

    QStringList found;
    bool hasProgram = false;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!archive.getCurrentFileInfo(&info))
            return found << QStringLiteral("its directory is damaged");
        // The name is judged before the link type, so a link with an unsafe name yields one
        // sentence, not two.
        if (!Tavio::EntryName::isSafe(info.name))
            found << QStringLiteral("the entry \"%1\" has an unsafe name: it leads outside the installation folder "
                                    "or Windows cannot name it").arg(info.name);
        else if (isSymbolicLink(info))
            found << QStringLiteral("the entry \"%1\" is a symbolic link").arg(info.name);
        // The program must match letter for letter, while the uninstaller is compared by
        // EntryName::key() on both sides.
        hasProgram = hasProgram || info.name == m_program;
        if (Tavio::EntryName::key(info.name) == Tavio::EntryName::key(m_uninstaller))
            found << QStringLiteral("it carries %1: leave it out, the build adds the uninstaller it made").arg(info.name);
    }
    if (!hasProgram)
        found << QStringLiteral("the product's program %1 is missing").arg(m_program);
    return found;
}

bool VendorArchive::writeWithUninstaller(const QString &output, const QByteArray &uninstaller, QString *error) const
{
    // QFile::copy() does not overwrite, so an earlier output has to go first.
    QFile::remove(output);
    if (!QFile::copy(m_path, output)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(m_path, output);
        return false;
    }
    // Appending keeps the vendor's entries as they are, names and flags
    // included; only the central directory is written again.
    QuaZip archive(output);
    archive.setUtf8Enabled(true);
    // Recorded as made on Unix with an executable mode, as the generated
    // payload records it, so that this machine's builds can run the
    // uninstaller from the uninstall entry; Windows reads the attribute byte.
    archive.setOsCode(MadeOnUnix);
    if (!archive.open(QuaZip::mdAdd)) {
        *error = QStringLiteral("cannot add to %1").arg(output);
        return false;
    }
    QuaZipNewInfo info(m_uninstaller);
    // This gives 0x81ED0020: file type and mode in the upper half, the archive attribute in the
    // lower.
    info.externalAttr = UnixExecutable << 16 | WindowsArchive;
    QuaZipFile file(&archive);
    const bool written = file.open(QIODevice::WriteOnly, info) && file.write(uninstaller) == uninstaller.size();
    // The entry is closed before the archive, whose close() writes the central directory. The
    // error codes are read after both, because a failure can surface that late.
    file.close();
    archive.close();
    if (!written || file.getZipError() != ZIP_OK || archive.getZipError() != ZIP_OK) {
        *error = QStringLiteral("cannot write the uninstaller into %1").arg(output);
        return false;
    }
    return true;
}
