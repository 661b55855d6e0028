// Feeds arbitrary bytes to the extraction as an archive file, once read in
// place (inflated whole by libdeflate, or streamed by zlib, on all cores) and
// once decoded by QuaZIP entry after entry, and aborts when a result breaks a
// promise the installer relies on: nothing is written outside the target
// folder, no link is created, a result names only paths inside the target and
// lists exactly the folders and files left there, each of them announced
// before it was made, and both ways of reading agree on the result and on
// every byte written. Crashes and sanitizer reports abort on their own.
//
// The solid payload's reader gets the same checks: bytes that begin as a
// solid payload go to it alone, and a ZIP that extracts is also made into a
// solid payload (small frames, so that files go on from frame to frame),
// which must leave the same files.

#include "extract/ArchiveNameCodec.h"
#include "extract/SolidArchive.h"
#include "extract/TavioJlCompress.h"

#include "SolidWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <quazip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *workDir;
QString target;

void ignoreMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

[[noreturn]] void broken(const char *what, const QString &path)
{
    std::fprintf(stderr, "extract_fuzzer: %s: %s\n", what, qPrintable(path));
    std::abort();
}

// Folders with a hostile mode must not keep the next run from clearing up.
void clearTarget()
{
    QDirIterator it(target, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(target).removeRecursively();
}

void checkTree(const QStringList &written)
{
    const QStringList beside = QDir(workDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                               | QDir::Hidden | QDir::System);
    for (const QString &name : beside) {
        if (name != QLatin1String("target") && name != QLatin1String("system") && name != QLatin1String("input.zip")
            && name != QLatin1String("input.solid"))
            broken("written outside the target", name);
    }
    QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (QFileInfo(it.next()).isSymLink())
            broken("link created", it.filePath());
    }
    QDirIterator system(workDir->filePath("system"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
    while (system.hasNext()) {
        const QString path = system.next();
        if (!QFileInfo(path).isDir())
            broken("written into the emulated system", path);
    }
    for (const QString &path : written) {
        if (!path.startsWith(target + QLatin1Char('/')) || path.contains(QLatin1String("/../")))
            broken("result outside the target", path);
    }
}

// Both readers get the archive from the same file, so that QuaZIP walks it
// through the same kind of device.
QString inputFile(const QByteArray &bytes, const QString &name = QStringLiteral("input.zip"))
{
    const QString path = workDir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// Every folder and file below the target, with a digest of each file's
// contents, as both readers must leave it.
QStringList treeOf(const QString &root)
{
    QStringList tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QCryptographicHash digest(QCryptographicHash::Sha1);
        QFile file(info.filePath());
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            digest.addData(&file);
        tree << info.filePath() + (info.isDir() ? QStringLiteral("/") : QLatin1Char(' ') + digest.result().toHex());
    }
    tree.sort();
    return tree;
}

// The folders and files the result says are left are the target's whole
// tree, and each of them was announced before it was made.
void checkReport(const Tavio::ExtractionResult &result, const QSet<QString> &announced)
{
    QStringList reported;
    for (const QString &folder : result.createdFolders) {
        if (!announced.contains(folder + QLatin1Char('/')))
            broken("folder created unannounced", folder);
        if (folder != target)
            reported << QDir::cleanPath(folder) + QLatin1Char('/');
    }
    for (const QString &file : result.writtenFiles) {
        if (!announced.contains(file))
            broken("file written unannounced", file);
        reported << QDir::cleanPath(file);
    }
    if (QFileInfo::exists(target) && !result.createdFolders.contains(target))
        broken("target made but not listed", target);
    QStringList there;
    QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        there << info.filePath() + (info.isDir() ? QStringLiteral("/") : QString());
    }
    reported.sort();
    there.sort();
    if (there != reported)
        broken("the result does not list what is left", QStringLiteral("%1 listed, %2 there").arg(reported.size()).arg(there.size()));
}

using Extract = Tavio::ExtractionResult (*)(const QString &path, const Tavio::JlCompress::BeforeWrite &beforeWrite);

Tavio::ExtractionResult extractInPlace(const QString &path, const Tavio::JlCompress::BeforeWrite &beforeWrite)
{
    return Tavio::JlCompress::extract(path, target, beforeWrite);
}

Tavio::ExtractionResult extractDecoded(const QString &path, const Tavio::JlCompress::BeforeWrite &beforeWrite)
{
    QuaZip archive(path);
    archive.setFileNameCodec(Tavio::ArchiveNameCodec::instance());
    return Tavio::JlCompress::extract(archive, target, beforeWrite);
}

// Both fail at the same entry for the same reason. Only reading in place
// checks an entry's data before it opens the destination, so where the data
// are damaged and the destination cannot be opened either, each reader names
// what it met first.
bool failSame(const Tavio::ExtractionResult &inPlace, const Tavio::ExtractionResult &decoded)
{
    using Failure = Tavio::ExtractionResult::Failure;
    const bool checkedFirst = inPlace.failure == Failure::Archive && decoded.failure == Failure::OpenFile;
    return inPlace.entryName == decoded.entryName && (inPlace.failure == decoded.failure || checkedFirst);
}

struct Outcome
{
    Tavio::ExtractionResult result;
    QStringList tree;
};

Outcome extractChecked(Extract extract, const QString &path)
{
    // A file whose name a folder already has is announced too, before the
    // attempt to open it fails.
    QSet<QString> announced;
    const auto beforeWrite = [&announced](const QString &localPath, bool isFolder) {
        const QString heard = localPath + (isFolder ? QStringLiteral("/") : QString());
        if (announced.contains(heard))
            broken("announced twice", localPath);
        announced.insert(heard);
    };
    Outcome outcome{ extract(path, beforeWrite), {} };
    checkTree(outcome.result.written);
    checkReport(outcome.result, announced);
    outcome.tree = treeOf(target);
    clearTarget();
    return outcome;
}

// The solid payload made from a ZIP that extracted leaves the same files, and
// names the same paths, in its own order.
void compareSolid(const QString &zipPath, const Outcome &fromZip)
{
    QVector<SolidWriter::Entry> entries;
    QString error;
    if (!SolidWriter::readZip(zipPath, Tavio::ArchiveNameCodec::instance(), entries, error))
        return;
    const SolidWriter::Options smallFrames = { 1, 4096 };
    const QString path = inputFile(SolidWriter::write(SolidWriter::ordered(entries), smallFrames), QStringLiteral("input.solid"));
    const Outcome solid = extractChecked(extractInPlace, path);
    QStringList zipWritten = fromZip.result.written;
    QStringList solidWritten = solid.result.written;
    zipWritten.sort();
    solidWritten.sort();
    if (!solid.result.ok() || solidWritten != zipWritten)
        broken("the solid payload names other paths", solid.result.entryName);
    if (solid.tree != fromZip.tree)
        broken("the solid payload leaves different files",
               QStringLiteral("%1 against %2 entries").arg(solid.tree.size()).arg(fromZip.tree.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(ignoreMessages);
    // A memory-backed folder keeps the file writes from dominating the run.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/tavio-fuzz-XXXXXX")
                                                                            : QString();
    workDir = base.isEmpty() ? new QTemporaryDir : new QTemporaryDir(base);
    if (!workDir->isValid())
        std::abort();
    qputenv("TAVIO_SYSTEM_ROOT", workDir->filePath(QStringLiteral("system")).toUtf8());
    target = workDir->filePath(QStringLiteral("target"));
    std::atexit([] { clearTarget(); delete workDir; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    if (bytes.startsWith(Tavio::SolidArchive::Magic)) {
        extractChecked(extractInPlace, inputFile(bytes, QStringLiteral("input.solid")));
        return 0;
    }
    const QString path = inputFile(bytes);

    const Outcome inPlace = extractChecked(extractInPlace, path);
    const Outcome decoded = extractChecked(extractDecoded, path);

    if (inPlace.result.written != decoded.result.written)
        broken("the two readers disagree",
               QStringLiteral("%1 against %2 paths").arg(inPlace.result.written.size()).arg(decoded.result.written.size()));
    if (!failSame(inPlace.result, decoded.result))
        broken("the two readers fail differently", inPlace.result.entryName + QStringLiteral(" against ") + decoded.result.entryName);
    if (inPlace.tree != decoded.tree)
        broken("the two readers leave different files",
               QStringLiteral("%1 against %2 entries").arg(inPlace.tree.size()).arg(decoded.tree.size()));
    if (inPlace.result.ok())
        compareSolid(path, inPlace);
    return 0;
}
