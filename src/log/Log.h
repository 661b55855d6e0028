#pragma once

#include <QDateTime>
#include <QDebug>
#include <QByteArray>

// The installer's two diagnostic traces.
//
// Log lines go to "%APPDATA%\TavioInstall.log", one per call, time-stamped
// and tagged with the caller's file, function and line:
//     WRITE_LOG("installPath = %s", path.toUtf8().constData());
// Debug lines go to qDebug() with the same tag in front of the values:
//     DEBUG_LINE << "uninstall succeed!" << result;

void writeLog(const char *file, const char *function, int line, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

// The bytes of one log line for the given moment, without writing it anywhere.
QByteArray composeLogLine(const QDateTime &when, const char *file, const char *function, int line,
                          const QByteArray &message);

// A path of this machine as the log shows every path: in Windows form, UTF-8.
QByteArray logPath(const QString &localPath);

#define WRITE_LOG(...) writeLog(__FILE__, __FUNCTION__, __LINE__, __VA_ARGS__)
#define DEBUG_LINE qDebug() << __FILE__ << __FUNCTION__ << "():" << __LINE__
