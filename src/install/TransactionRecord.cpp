/*
 * Stores the state of a run as a small JSON file in the administrators' folder. write turns the
 * fields into text and replaces the file; read turns them back, and gives Phase::None when the
 * file cannot be opened, the phase name is unknown or a required folder is not absolute. The path
 * comes from filePath, which is asked to make the folder for write and canBeKept, but not for read
 * and remove.
 */
#include "install/TransactionRecord.h"

#include "globalinclude.h"
#include "install/CommitFiles.h"
#include "log/Log.h"
#include "platform/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Indexed by the value of Phase, so the order must match the enum: Merge is 3 and is stored as
// "merge". A changed name would make a record already on disk read as None.
const char *const PhaseNames[] = { "", "staging", "aside", "merge", "register", "cleanup" };

TransactionRecord::Phase phaseNamed(const QString &name)
{
    // Starts at 1 because the empty name stands for None, which is also the answer for an unknown
    // name.
    for (int phase = 1; phase < int(sizeof PhaseNames / sizeof *PhaseNames); ++phase) {
        if (name == QLatin1String(PhaseNames[phase]))
            return TransactionRecord::Phase(phase);
    }
    return TransactionRecord::Phase::None;
}

} // namespace

const QString TransactionRecord::Folder = QStringLiteral("TavioInstall");

QString TransactionRecord::filePath(bool makeFolder)
{
    const QString folder = Platform::administratorsFolder(Folder, makeFolder);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + Product::Name + QStringLiteral(".transaction");
}

bool TransactionRecord::canBeKept()
{
    return !filePath(true).isEmpty();
}

TransactionRecord TransactionRecord::read()
{
    TransactionRecord record;
    const QString path = filePath(false);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return record;
    // Text that is not valid JSON gives an empty object: the phase becomes None, the paths are
    // empty and createdLevels is 0.
    const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
    record.phase = phaseNamed(values.value(QStringLiteral("phase")).toString());
    record.target = WindowsPath(values.value(QStringLiteral("target")).toString());
    record.staging = WindowsPath(values.value(QStringLiteral("staging")).toString());
    record.aside = WindowsPath(values.value(QStringLiteral("aside")).toString());
    // May be empty, unlike the three folders checked below: not every run replaces an installation
    // elsewhere.
    record.earlierElsewhere = WindowsPath(values.value(QStringLiteral("earlierElsewhere")).toString());
    record.createdLevels = values.value(QStringLiteral("createdLevels")).toInt();
    // A record without its folders names nothing to finish or undo.
    if (!record.target.isAbsolute() || !record.staging.isAbsolute() || !record.aside.isAbsolute())
        record.phase = Phase::None;
    return record;
}

bool TransactionRecord::write() const
{
    const QJsonObject values = {
        { QStringLiteral("phase"), QLatin1String(PhaseNames[int(phase)]) },
        { QStringLiteral("target"), target.text() },
        { QStringLiteral("staging"), staging.text() },
        { QStringLiteral("aside"), aside.text() },
        { QStringLiteral("earlierElsewhere"), earlierElsewhere.text() },
        { QStringLiteral("createdLevels"), createdLevels },
    };
    const QString path = filePath(true);
    if (path.isEmpty()) {
        WRITE_LOG("no folder of the administrators' own for the installation's record");
        return false;
    }
    return CommitFiles::writeDurably(path, QJsonDocument(values).toJson());
}

// The folder goes with the record: a computer without a run under way
// keeps nothing of the installer's there.
void TransactionRecord::remove()
{
    const QString path = filePath(false);
    if (path.isEmpty())
        return;
    const QFileInfo record(path);
    const QFileInfo folder(record.path());
    CommitFiles files;
    // The file goes first, as it would keep the folder from being empty. A lock file that RunLock
    // still holds there does the same, and RunLock then removes the folder itself.
    files.removeFile(record.path(), record.fileName());
    files.removeEmptyFolder(folder.path(), folder.fileName());
}
