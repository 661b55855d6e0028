// Writes the fuzzer's starting corpus into the folder given as argument:
// small archives with the features the payload has (folders first, UTF-8
// names, deflated and stored files, Windows attributes) and the ones a
// hostile archive would use (Unix modes, links, climbing names).

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <zlib.h>

#include <cstdio>

namespace {

struct Entry
{
    QString name;
    QByteArray data;
    uint host = 0;           // 0 Windows, 3 Unix
    quint32 attributes = 0;
    int method = Z_DEFLATED;
};

bool writeArchive(const QString &path, const QList<Entry> &entries)
{
    QuaZip zip(path);
    zip.setFileNameCodec("UTF-8");
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry &e : entries) {
        zip.setOsCode(e.host);
        QuaZipNewInfo info(e.name);
        info.externalAttr = e.attributes;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, e.method))
            return false;
        file.write(e.data);
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: extract_seeds <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));

    const QByteArray text = QByteArray("a line that deflates well\n").repeated(200);
    const quint32 windowsFolder = 0x10, windowsFile = 0x20;
    const QList<QPair<QString, QList<Entry>>> seeds = {
        { "payload-like", { { "bin/", {}, 0, windowsFolder, 0 },
                            { "bin/32bit/", {}, 0, windowsFolder, 0 },
                            { "bin/32bit/vcruntime140.dll", text, 0, windowsFile },
                            { "data/Corvane/sceneDefult/默认场景.json", "{}", 0, windowsFile },
                            { "vc_redist.x86.exe", "MZ", 0, windowsFile, 0 } } },
        { "unix-modes", { { "run.sh", "#!/bin/sh\n", 3, 0100755u << 16 },
                          { "dir/", {}, 3, 040700u << 16, 0 },
                          { "dir/ro", "r", 3, 0100444u << 16 } } },
        { "link", { { "link", "../outside", 3, 0120777u << 16, 0 } } },
        { "climbing", { { "a/", {}, 0, windowsFolder, 0 }, { "a/../../x", "x", 0, windowsFile } } },
        { "backslashes", { { "a\\..\\..\\x", "x", 0, windowsFile } } },
        { "drive", { { "C:/x", "x", 0, windowsFile } } },
        { "stored", { { "plain.txt", text, 0, windowsFile, 0 } } },
        { "empty", {} },
    };
    for (const auto &seed : seeds) {
        if (!writeArchive(out.filePath(seed.first + ".zip"), seed.second)) {
            std::fprintf(stderr, "extract_seeds: cannot write %s\n", qPrintable(seed.first));
            return 1;
        }
    }
    return 0;
}
