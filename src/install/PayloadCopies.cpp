/*
 * Writes single payload files on demand into one private folder and remembers each copy. extract
 * looks the name up in the list that names() reads, answers a repeated request from m_copied, and
 * makes the folder at its first call, even for an entry the payload lacks.
 */
#include "install/PayloadCopies.h"

#include "extract/TavioJlCompress.h"
#include "log/Log.h"
#include "payload/PayloadListing.h"
#include "platform/PrivateFolder.h"

#include <QFileInfo>

#include <algorithm>

PayloadCopies::PayloadCopies(const QString &archive)
    : m_archive(archive)
{
}

PayloadCopies::~PayloadCopies() = default;

QString PayloadCopies::extract(const QString &entryName)
{
    if (!m_folder)
        m_folder = std::make_unique<PrivateFolder>(QStringLiteral("TavioInstall-"));
    // Named as Windows would find it in the installation folder: whatever
    // the case of its letters in the payload.
    const QStringList &entries = names();
    const auto named = std::find_if(entries.cbegin(), entries.cend(), [&entryName](const QString &name) {
        return name.compare(entryName, Qt::CaseInsensitive) == 0;
    });
    // Keyed by the payload's own spelling, so requests that differ only in case share one copy.
    if (named != entries.cend() && m_copied.contains(*named))
        return m_copied.value(*named);
    // Entry folders are dropped: "a/b.ttf" is written as "b.ttf" directly in the folder.
    const QString copy = m_folder->filePath(QFileInfo(entryName).fileName());
    if (m_folder->isOpen() && named != entries.cend() && Tavio::JlCompress::extractEntry(m_archive, *named, copy)) {
        m_copied.insert(*named, copy);
        return copy;
    }
    WRITE_LOG("cannot write the payload's %s to %s", entryName.toUtf8().constData(), logPath(copy).constData());
    return QString();
}

const QStringList &PayloadCopies::names()
{
    if (m_names.isEmpty())
        m_names = PayloadListing(m_archive).names();
    return m_names;
}

const OpenFolder &PayloadCopies::folder() const
{
    // Static, so the returned reference stays valid while there is no m_folder.
    static const OpenFolder none;
    return m_folder ? m_folder->opened() : none;
}

void PayloadCopies::keepUntilRestart()
{
    if (m_folder)
        m_folder->keepUntilRestart();
}
