#include <QCoreApplication>
#include <QSharedMemory>

#include <cstdio>

// Stands in for the running product: holds a shared-memory segment under the
// key given as the only argument, says "ready", and keeps it until its
// standard input is closed.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QSharedMemory segment(app.arguments().value(1));
    if (!segment.create(1))
        return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
