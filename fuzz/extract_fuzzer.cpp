// Feeds arbitrary bytes to the extraction as an archive file, once read in
// place and once decoded by QuaZIP, and aborts when a
// result breaks a promise the installer relies on: nothing is written outside
// the target folder, no link is created, a result names only paths inside the
// target, and both ways of reading agree. Crashes and sanitizer reports abort
// on their own.

#include "extract/TavioJlCompress.h"

#include <QDir>
#include <QDirIterator>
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
        if (name != QLatin1String("target") && name != QLatin1String("system") && name != QLatin1String("input.zip"))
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
QString inputFile(const QByteArray &bytes)
{
    const QString path = workDir->filePath(QStringLiteral("input.zip"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

QStringList extractInPlace(const QString &path)
{
    return Tavio::JlCompress::extractArchive(path, target);
}

QStringList extractDecoded(const QString &path)
{
    QuaZip archive(path);
    archive.setFileNameCodec("UTF-8");
    return Tavio::JlCompress::extractArchive(archive, target);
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
    const QString path = inputFile(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));

    const QStringList inPlace = extractInPlace(path);
    checkTree(inPlace);
    clearTarget();

    const QStringList decoded = extractDecoded(path);
    checkTree(decoded);
    clearTarget();

    if (inPlace != decoded)
        broken("the two readers disagree", QStringLiteral("%1 against %2 paths").arg(inPlace.size()).arg(decoded.size()));
    return 0;
}
