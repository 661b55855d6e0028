#include "PayloadBuilder.h"

#include "ContentSynthesizer.h"
#include "DeflateEncoder.h"
#include "ProductDefinition.h"

#include <zlib.h>

#include <QDir>
#include <QFile>

namespace {

// The release time of the product build, in the maker's time zone (UTC+8).
const QDateTime ReleaseTime(QDate(2021, 6, 18), QTime(10, 24, 30), Qt::OffsetFromUTC, 8 * 3600);

// The product's files as the archive names them, with "/".
const QString RuntimeInstaller = Product::RuntimeInstaller;
const QString MainProgram = QString(Product::Program).replace(QLatin1Char('\\'), QLatin1Char('/'));
const QString Uninstaller = Product::Uninstaller;
const int ExecutableMode = 0755;

// The stand-ins of the small archive. Tests run them in place of the real
// programs: when the environment names a file in TAVIO_STANDIN_LOG, each run
// appends one line to it and exits 0:
//   vc_redist.x86.exe            its own path as started ($0), then each argument
//   the product's program       its working folder, then each argument
// every argument preceded by one space. With TAVIO_STANDIN_SLEEP set to a
// number of seconds each then waits that long and appends "finished". Both
// are recorded as made on Unix with mode 0755, so that extraction can make
// them executable.
const char RuntimeInstallerStandIn[] =
        "#!/bin/sh\n"
        "# Test stand-in for the runtime installer: records how it was started.\n"
        "[ -n \"$TAVIO_STANDIN_LOG\" ] || exit 0\n"
        "line=$0\n";

const char MainProgramStandIn[] =
        "#!/bin/sh\n"
        "# Test stand-in for the product: records where and how it was started.\n"
        "[ -n \"$TAVIO_STANDIN_LOG\" ] || exit 0\n"
        "line=$(pwd)\n";

// The rest of both.
const char StandInTail[] =
        "for arg in \"$@\"; do line=\"$line $arg\"; done\n"
        "printf '%s\\n' \"$line\" >> \"$TAVIO_STANDIN_LOG\"\n"
        "[ -n \"$TAVIO_STANDIN_SLEEP\" ] || exit 0\n"
        "sleep \"$TAVIO_STANDIN_SLEEP\"\n"
        "printf 'finished\\n' >> \"$TAVIO_STANDIN_LOG\"\n";

quint32 crcOf(const QByteArray &content)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size())));
}

ZipMember member(const PayloadEntry &entry, const QByteArray &content, int unixMode = 0)
{
    ZipMember m;
    m.name = entry.path.toUtf8();
    if (entry.isFolder())
        return m;
    m.deflated = DeflateEncoder::deflate(content);
    m.crc = crcOf(content);
    m.size = quint32(content.size());
    m.unixMode = unixMode;
    return m;
}

} // namespace

PayloadBuilder::PayloadBuilder(const PayloadLayout &layout, const QString &fontFolder)
    : m_layout(layout)
    , m_fontFolder(fontFolder)
    , m_writer(ReleaseTime)
{
}

bool PayloadBuilder::writeFull(const QString &fileName, QString *error) const
{
    QVector<ZipMember> members;
    int remainderIndex = -1;
    for (const PayloadEntry &entry : m_layout.entries()) {
        if (entry.size == PayloadEntry::RemainderSize) {
            remainderIndex = members.size();
            members.append(ZipMember());
            continue;
        }
        QByteArray content;
        if (!fullContent(entry, entry.size, &content, error))
            return false;
        members.append(member(entry, content, isRealUninstaller(entry) ? ExecutableMode : 0));
    }
    return fillRemainder(members, remainderIndex, error)
            && m_writer.write(fileName, members, error);
}

// The filler file takes what the other members leave of both totals; its
// stream is cut to the exact packed size that remains.
bool PayloadBuilder::fillRemainder(QVector<ZipMember> &members, int index, QString *error) const
{
    const PayloadEntry &entry = m_layout.entries().at(index);
    qint64 unpacked = 0;
    qint64 packed = ZipWriter::EndRecordBytes + ZipWriter::overheadBytes(entry.path.toUtf8());
    for (const ZipMember &m : qAsConst(members)) {
        unpacked += m.size;
        packed += m.name.isEmpty() ? 0 : ZipWriter::overheadBytes(m.name) + m.deflated.size();
    }
    const qint64 size = FullUnpackedBytes - unpacked;
    if (size <= 0) {
        *error = QStringLiteral("the listed files already exceed %1 bytes").arg(FullUnpackedBytes);
        return false;
    }
    QByteArray content;
    if (!fullContent(entry, size, &content, error))
        return false;
    ZipMember &filler = members[index];
    filler.name = entry.path.toUtf8();
    filler.deflated = DeflateEncoder::deflateToSize(content, FullPackedBytes - packed, error);
    if (filler.deflated.isEmpty())
        return false;
    if (!DeflateEncoder::inflatesTo(filler.deflated, content)) {
        *error = QStringLiteral("the stream of %1 does not inflate to its content").arg(entry.path);
        return false;
    }
    filler.crc = crcOf(content);
    filler.size = quint32(content.size());
    return true;
}

bool PayloadBuilder::fullContent(const PayloadEntry &entry, qint64 size, QByteArray *content,
                                 QString *error) const
{
    if (isRealUninstaller(entry)) {
        *content = m_uninstallerProgram;
        return true;
    }
    switch (entry.kind) {
    case PayloadEntry::Kind::Folder:
        break;
    case PayloadEntry::Kind::Program:
        *content = ContentSynthesizer::program(entry.path, size);
        break;
    case PayloadEntry::Kind::Text:
        *content = ContentSynthesizer::text(entry.path, size);
        break;
    case PayloadEntry::Kind::Packed:
        *content = ContentSynthesizer::packed(entry.path, size);
        break;
    case PayloadEntry::Kind::Font:
        return readFont(entry.fontFile, content, error);
    }
    return true;
}

bool PayloadBuilder::writeSmall(const QString &fileName, QString *error) const
{
    QVector<ZipMember> members;
    for (const PayloadEntry &entry : m_layout.entries()) {
        QByteArray content;
        int unixMode = 0;
        if (!smallContent(entry, &content, &unixMode, error))
            return false;
        members.append(member(entry, content, unixMode));
    }
    return m_writer.write(fileName, members, error);
}

bool PayloadBuilder::smallContent(const PayloadEntry &entry, QByteArray *content, int *unixMode,
                                  QString *error) const
{
    if (entry.kind == PayloadEntry::Kind::Font)
        return readFont(entry.fontFile, content, error);
    if (isRealUninstaller(entry)) {
        *content = m_uninstallerProgram;
        *unixMode = ExecutableMode;
    } else if (entry.path == RuntimeInstaller || entry.path == MainProgram) {
        if (!m_standInProgram.isEmpty())
            *content = m_standInProgram;
        else
            *content = QByteArray(entry.path == RuntimeInstaller ? RuntimeInstallerStandIn : MainProgramStandIn)
                       + StandInTail;
        *unixMode = ExecutableMode;
    } else if (!entry.isFolder()) {
        *content = Product::Name.toUtf8() + " test payload: " + entry.path.toUtf8() + '\n';
    }
    return true;
}

bool PayloadBuilder::readFont(const QString &fontFile, QByteArray *content, QString *error) const
{
    QFile file(QDir(m_fontFolder).filePath(fontFile));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the font %1").arg(file.fileName());
        return false;
    }
    *content = file.readAll();
    return true;
}

bool PayloadBuilder::isRealUninstaller(const PayloadEntry &entry) const
{
    return entry.path == Uninstaller && !m_uninstallerProgram.isEmpty();
}
