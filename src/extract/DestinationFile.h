#pragma once

#include <QFile>

namespace Tavio {

// The file one archive entry is written to.
//
// A file that was there before is made writable for its owner (on Windows:
// its read-only attribute is cleared) and truncated; a new one is created
// only if nothing has taken its place meanwhile, so that a link planted
// after the checks is never followed.
class DestinationFile
{
public:
    enum class Opening {
        Opened,
        InUse,          // cannot be opened, and may stay as it is
        TakenMeanwhile, // something appeared where a new file was to go
        Failed,
    };

    explicit DestinationFile(const QString &path);

    Opening open(bool existed, bool mayStayInUse);
    // Writes everything, however many calls the system needs for it.
    bool write(const char *data, qint64 count);
    // Closes the file and gives it permissions, unless they are empty.
    void finish(QFile::Permissions permissions);
    // Closes and removes the file, keeping the error that led to it.
    void discard();

    QFileDevice::FileError error() const { return m_error; }
    const QString &errorText() const { return m_errorText; }

private:
    void keepError();

    QFile m_file;
    QFileDevice::FileError m_error = QFileDevice::NoError;
    QString m_errorText;
};

} // namespace Tavio
