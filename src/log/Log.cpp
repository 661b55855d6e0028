#include "log/Log.h"

#include "globalinclude.h"
#include "platform/OpenFolder.h"

#include <QDir>
#include <QFileInfo>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

constexpr int MessageBufferSize = 1024;
constexpr int LineBufferSize = 1088;

WindowsPath logFilePath()
{
    return WindowsPath(systemEnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("\\TavioInstall.log"));
}

} // namespace

QByteArray composeLogLine(const QDateTime &when, const char *file, const char *function, int line,
                          const QByteArray &message)
{
    const QByteArray stamp = when.toString(QStringLiteral("[LOG]yyyy-MM-dd hh:mm:ss ")).toLatin1();
    const QByteArray head = QByteArray(file) + ' ' + function + "():" + QByteArray::number(line) + "  ";

    // The line buffer holds head, message, line feed and the terminating
    // zero; a message that would overflow it is shortened, never the tag.
    const int room = qMax(0, LineBufferSize - 1 - head.size() - 1);
    return stamp + head + message.left(room) + '\n';
}

QByteArray logPath(const QString &localPath)
{
    return WindowsPath::fromLocal(localPath).native().toUtf8();
}

void writeLog(const char *file, const char *function, int line, const char *format, ...)
{
    char message[MessageBufferSize] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }

    const QByteArray bytes = composeLogLine(QDateTime::currentDateTime(), file, function, line, message);

    // One lock around the append keeps lines of the GUI and worker threads whole.
    static std::mutex mutex;
    {
        std::lock_guard<std::mutex> locker(mutex);
        // The folder is the user's, and this process may be elevated: the
        // line goes into the file that is there, never through a link or
        // into a second name of a file elsewhere.
        const QFileInfo log(QDir::cleanPath(logFilePath().local()));
        OpenFolder::open(log.path()).appendText(log.fileName(), bytes);
    }

    qDebug() << QString::fromLatin1(bytes);
}
