#include "PathGuard.h"

#include "platform/Platform.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <private/qabstractfileengine_p.h>

#include <cstdio>
#include <mutex>

namespace {

// Asked about every path that QFile, QFileInfo, QDir and their kin open or
// look at; creates no engine of its own, so Qt goes on as usual.
class WindowsFormWatch : public QAbstractFileEngineHandler
{
public:
    QAbstractFileEngine *create(const QString &fileName) const override
    {
        static const QRegularExpression windowsForm(QStringLiteral("^[A-Za-z]:|\\\\"));
        if (windowsForm.match(fileName).hasMatch() || isShare(fileName)) {
            // Where it came from shows in a debugger then.
            if (qEnvironmentVariableIsSet("TAVIO_PATH_GUARD_ABORT"))
                qFatal("a Windows-form path reached a file call: %s", qPrintable(fileName));
            std::lock_guard<std::mutex> locker(m_mutex);
            m_caught << QStringLiteral("%1: %2").arg(QString::fromLatin1(QTest::currentTestFunction()), fileName);
        }
        return nullptr;
    }

    // A share path with its separators turned ("//server/share") but never
    // mapped into the system root. Qt's own folder views ask about paths
    // such as "//home" too: a first name that is a folder of this machine's
    // root is taken for one of those.
    static bool isShare(const QString &fileName)
    {
        static const QRegularExpression share(QStringLiteral("^//([^/]+)"));
        const QRegularExpressionMatch match = share.match(fileName);
        return match.hasMatch() && !QFileInfo::exists(QLatin1Char('/') + match.captured(1));
    }

    QStringList caught() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return m_caught;
    }

private:
    mutable std::mutex m_mutex;
    mutable QStringList m_caught;
};

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

namespace PathGuard {

int exec(QObject *testObject, int argc, char *argv[])
{
    if (!Platform::isEmulated())
        return QTest::qExec(testObject, argc, argv);

    QTemporaryDir workingFolder;
    const QString previous = QDir::currentPath();
    if (!workingFolder.isValid() || !QDir::setCurrent(workingFolder.path()))
        qFatal("cannot make an empty working folder for the tests");

    int result;
    QStringList caught;
    {
        const WindowsFormWatch watch;
        result = QTest::qExec(testObject, argc, argv);
        caught = watch.caught();
    }
    QDir::setCurrent(previous);
    for (const QString &entry : entriesOf(workingFolder.path()))
        caught << QStringLiteral("made in the working folder: ") + entry;

    for (const QString &line : qAsConst(caught))
        std::fprintf(stderr, "FAIL!  : a Windows-form path reached a file call in %s\n", qPrintable(line));
    return caught.isEmpty() ? result : qMax(result, 1);
}

} // namespace PathGuard
