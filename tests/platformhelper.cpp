// A second process for the platform tests: writes and reads the registry and
// holds the running probe, so that the tests can run it beside themselves,
// side by side or killed in the middle of its work.
//
//   platformhelper write <key> <name> <data>        one value
//   platformhelper write-many <key> <prefix> <n>    values <prefix>0..n-1, data = the number
//   platformhelper read <key> <name>                prints the data
//   platformhelper clear <key>                      deletes the key with all it holds
//   platformhelper churn <key> <n>                  rewrites n large values, round after
//                                                   round, printing "saved" after each value
//   platformhelper hold <shared memory key>         creates the segment, prints "held", waits
//   platformhelper link <target> <link>             writes a shell link; fails when it cannot

#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QCoreApplication>
#include <QSharedMemory>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace {

int fail(const char *message)
{
    std::fprintf(stderr, "platformhelper: %s\n", message);
    return 2;
}

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int churn(const QString &keyPath, int count)
{
    RegistryKey key(keyPath);
    const QString padding(1000, QLatin1Char('x'));
    for (int round = 1;; ++round) {
        for (int i = 0; i < count; ++i) {
            key.setValue(QStringLiteral("churn%1").arg(i), QStringLiteral("%1:%2").arg(round).arg(padding));
            say(QStringLiteral("saved"));
        }
    }
}

int hold(const QString &key)
{
    // As the product does: a segment that a killed holder left goes first.
    Platform::releaseStaleSharedMemory(key);
    QSharedMemory segment(key);
    if (!segment.create(1))
        return fail("cannot create the segment");
    say(QStringLiteral("held"));
    for (;;)
        QThread::sleep(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);

    if (command == QLatin1String("write") && args.size() == 4) {
        RegistryKey(args[1]).setValue(args[2], args[3]);
        return 0;
    }
    if (command == QLatin1String("write-many") && args.size() == 4) {
        RegistryKey key(args[1]);
        const int count = args[3].toInt();
        for (int i = 0; i < count; ++i)
            key.setValue(args[2] + QString::number(i), QString::number(i));
        return 0;
    }
    if (command == QLatin1String("read") && args.size() == 3) {
        say(RegistryKey(args[1]).value(args[2]));
        return 0;
    }
    if (command == QLatin1String("clear") && args.size() == 2) {
        RegistryKey(args[1]).clear();
        return 0;
    }
    if (command == QLatin1String("churn") && args.size() == 3)
        return churn(args[1], args[2].toInt());
    if (command == QLatin1String("hold") && args.size() == 2)
        return hold(args[1]);
    if (command == QLatin1String("link") && args.size() == 3)
        return Platform::createShortcut(WindowsPath(args[2]), WindowsPath(args[1])) ? 0 : fail("cannot write the link");
    return fail("unknown command; see the comment at the top of platformhelper.cpp");
}
