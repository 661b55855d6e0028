// Draws the installer's screen images and its icon into the resources folder.
// Run by hand after changing the artwork, then commit the results:
//
//   tavio-artwork <resources folder>

#include "Artwork.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

namespace {

// QImageWriter picks the format from the file name's suffix and does not create folders, so the
// target folder must exist already. A failure is reported on stderr and returned, which lets the
// caller go on with the other images.
bool save(const QImage &image, const QString &fileName)
{
    QImageWriter writer(fileName);
    // The installer decodes its images while it starts: PNGs without zlib
    // compression decode in about half the time, for about 2 MB more.
    if (fileName.endsWith(QLatin1String(".png")))
        writer.setQuality(100);
    if (writer.write(image))
        return true;
    QTextStream(stderr) << "tavio-artwork: " << fileName << ": " << writer.errorString() << '\n';
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is chosen while QGuiApplication is constructed, so the variable has to
    // be set before that. Offscreen lets the tool run without a display, and a value set by the
    // user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: tavio-artwork <resources folder> [CJK font file]\n";
        return 2;
    }
    const QString fontFile = args.size() > 2 ? args.at(2)
                                             : QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    // Fonts need the application object, and the font must be registered before any text is drawn
    // with its family name.
    const int fontId = QFontDatabase::addApplicationFont(fontFile);
    if (fontId < 0) {
        QTextStream(stderr) << "tavio-artwork: cannot load the CJK font " << fontFile << '\n';
        return 1;
    }
    // A font file can hold several families; the first one is used.
    const Artwork art(QFontDatabase::applicationFontFamilies(fontId).constFirst());
    const QDir res(QDir(args.at(1)).filePath(QStringLiteral("res")));
    const QDir windows(QDir(args.at(1)).filePath(QStringLiteral("windows")));
    const QString install = QStringLiteral("立即安装");
    const QString run = QStringLiteral("立即体验");

    // The whole list is drawn in memory before the first file is written. The names are relative
    // to the `res` folder.
    const QList<QPair<QString, QImage>> images = {
        { QStringLiteral("img_startInstall.png"), art.banner() },
        { QStringLiteral("icon_logo.png"), art.logo() },
        { QStringLiteral("icon_slogan.png"), art.slogan() },
        { QStringLiteral("part3_btn_close_nor.png"), art.closeButton(Artwork::State::Normal) },
        { QStringLiteral("part3_btn_close_hov.png"), art.closeButton(Artwork::State::Hover) },
        { QStringLiteral("part3_btn_close_pre.png"), art.closeButton(Artwork::State::Pressed) },
        { QStringLiteral("btn_install_normal.png"), art.pillButton(install, Artwork::State::Normal) },
        { QStringLiteral("btn_install_hover.png"), art.pillButton(install, Artwork::State::Hover) },
        { QStringLiteral("btn_install_abnormal.png"), art.pillButton(install, Artwork::State::Disabled) },
        { QStringLiteral("checkbox_off.png"), art.checkbox(false) },
        { QStringLiteral("checkbox_on.png"), art.checkbox(true) },
        { QStringLiteral("icon_folder_normal.png"), art.folderIcon(Artwork::State::Normal) },
        { QStringLiteral("icon_folder_hover.png"), art.folderIcon(Artwork::State::Hover) },
        { QStringLiteral("bg_install_complete.png"), art.completeBackground() },
        { QStringLiteral("btn_run_normal.png"), art.pillButton(run, Artwork::State::Normal) },
        { QStringLiteral("btn_run_hover.png"), art.pillButton(run, Artwork::State::Hover) },
    };
    bool ok = true;
    // save() stands left of && so that it runs even after an earlier failure; one bad file does
    // not stop the rest, but the exit code still becomes 1.
    for (const auto &image : images)
        ok = save(image.second, res.filePath(image.first)) && ok;
    // The icon goes to the `windows` folder instead, and its suffix selects Qt's ICO writer, which
    // comes from an image format plugin.
    ok = save(art.appIcon(), windows.filePath(QStringLiteral("TavioInstall.ico"))) && ok;
    return ok ? 0 : 1;
}
