// The screen images under ":/res/": sizes, pixel formats, distinct button
// states, and the two paths the code names that hold no image.

#include "TestMain.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QtEndian>
#include <QtTest>

namespace {

// Colour type from a PNG's header: 2 is RGB, 6 is RGBA; the byte before it is the bit depth.
struct PngHeader
{
    // Both values stay at -1 when the file cannot be opened or does not start as a PNG, so the
    // comparisons in image() fail instead of matching by chance.
    int bitDepth = -1;
    int colourType = -1;
};

PngHeader pngHeader(const QString &path)
{
    QFile file(path);
    PngHeader header;
    if (!file.open(QIODevice::ReadOnly))
        return header;
    // The 8-byte signature, the 4-byte chunk length, the 4-byte chunk type and two 4-byte
    // dimensions fill 24 bytes, which puts the bit depth at index 24 and the colour type at 25.
    // The size check below keeps both reads inside the array.
    const QByteArray head = file.read(26);
    if (head.size() == 26 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR") {
        header.bitDepth = uchar(head.at(24));
        header.colourType = uchar(head.at(25));
    }
    return header;
}

} // namespace

// Works on the images compiled into the program's resources, first as files and decoded pixels,
// then as a widget paints them. The path, size and alpha rows are the reference: an image that
// changes its dimensions or gains transparency needs its row changed too.
class TestImages : public QObject
{
    Q_OBJECT

private slots:
    void image_data();
    void image();
    void statesDiffer_data();
    void statesDiffer();
    void styleSheetShowsImage_data();
    void styleSheetShowsImage();
    void missingPathsGiveEmptyResults();
};

void TestImages::image_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    // The flag at the end says whether the PNG must carry an alpha channel. It decides both the
    // expected colour type and whether image() searches for a pixel that is not opaque.
    const struct { const char *name; int w; int h; bool alpha; } images[] = {
        { "img_startInstall.png", 760, 340, false },
        { "icon_logo.png", 245, 90, true },
        { "icon_slogan.png", 119, 24, true },
        { "part3_btn_close_nor.png", 30, 30, true },
        { "part3_btn_close_hov.png", 30, 30, true },
        { "part3_btn_close_pre.png", 30, 30, true },
        { "btn_install_normal.png", 155, 49, true },
        { "btn_install_hover.png", 155, 49, true },
        { "btn_install_abnormal.png", 155, 49, true },
        { "checkbox_off.png", 20, 20, false },
        { "checkbox_on.png", 20, 20, false },
        { "icon_folder_normal.png", 20, 18, true },
        { "icon_folder_hover.png", 20, 18, true },
        { "bg_install_complete.png", 760, 500, false },
        { "btn_run_normal.png", 155, 49, true },
        { "btn_run_hover.png", 155, 49, true },
    };
    for (const auto &i : images)
        QTest::newRow(i.name) << QStringLiteral(":/res/") + QLatin1String(i.name) << QSize(i.w, i.h) << i.alpha;
}

void TestImages::image()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), size);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.hasAlphaChannel(), alpha);

    // The stored format is read from the file itself because the decoded image does not settle it:
    // a palette PNG with transparency also decodes to an image with an alpha channel.
    const PngHeader header = pngHeader(path);
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, alpha ? 6 : 2);
    if (alpha) {
        // Drawn shapes on a clear or tinted ground: the alpha channel is used.
        bool seeThrough = false;
        // Both loop conditions test the flag, so the search ends at the first pixel with an alpha
        // below 255. An image that has the channel but is opaque throughout fails.
        for (int y = 0; y < image.height() && !seeThrough; ++y) {
            for (int x = 0; x < image.width() && !seeThrough; ++x)
                seeThrough = image.pixelColor(x, y).alpha() < 255;
        }
        QVERIFY(seeThrough);
    }
}

void TestImages::statesDiffer_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::newRow("close") << QStringList{ "part3_btn_close_nor", "part3_btn_close_hov", "part3_btn_close_pre" };
    QTest::newRow("install") << QStringList{ "btn_install_normal", "btn_install_hover", "btn_install_abnormal" };
    QTest::newRow("run") << QStringList{ "btn_run_normal", "btn_run_hover" };
    QTest::newRow("checkbox") << QStringList{ "checkbox_off", "checkbox_on" };
    QTest::newRow("folder") << QStringList{ "icon_folder_normal", "icon_folder_hover" };
    // These two have the same size, so a copy of one saved under the other's name would pass
    // image() and is caught here.
    QTest::newRow("install and run captions") << QStringList{ "btn_install_normal", "btn_run_normal" };
}

void TestImages::statesDiffer()
{
    QFETCH(QStringList, states);
    QVector<QImage> images;
    for (const QString &state : states)
        images.append(QImage(QStringLiteral(":/res/%1.png").arg(state)));
    // Compares each pair once: three states give 0-1, 0-2 and 1-2. Two images that both failed to
    // load are equal null images, so they fail here as well.
    for (int i = 0; i < images.size(); ++i) {
        for (int j = i + 1; j < images.size(); ++j)
            QVERIFY2(images.at(i) != images.at(j), qPrintable(states.at(i) + " = " + states.at(j)));
    }
}

void TestImages::styleSheetShowsImage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // The probe is a position in the label, which has the image's own size, so it is also a
    // position in the image.
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("colour");
    // A spot on the red of the banner and on the pill left of the caption.
    QTest::newRow("banner") << ":/res/img_startInstall.png" << QSize(760, 340) << QPoint(120, 250) << QColor(251, 52, 52);
    QTest::newRow("install button") << ":/res/btn_install_normal.png" << QSize(155, 49) << QPoint(24, 28) << QColor(255, 26, 63);
    QTest::newRow("ticked box") << ":/res/checkbox_on.png" << QSize(20, 20) << QPoint(4, 15) << QColor(251, 52, 52);
}

// The pages show every image as a style-sheet border image.
void TestImages::styleSheetShowsImage()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QPoint, probe);
    QFETCH(QColor, colour);
    QLabel label;
    label.setStyleSheet(QStringLiteral("border-image: url(%1);").arg(path));
    // At the image's own size the border image is not stretched, which keeps the probed spot where
    // it is in the file.
    label.setFixedSize(size);
    // grab() renders the label into a pixmap without showing it, so no window has to appear.
    const QColor seen = label.grab().toImage().pixelColor(probe);
    // The tolerance allows for small shifts in colour: for the banner's 251, 52, 52, red must be
    // at least 228, and green and blue must lie between 13 and 91.
    QVERIFY2(qAbs(seen.red() - colour.red()) < 24 && qAbs(seen.green() - colour.green()) < 40
                     && qAbs(seen.blue() - colour.blue()) < 40,
             qPrintable(seen.name()));
}

// Pins down that these paths have no image behind them and that Qt answers with empty objects.
// Adding a file under either path makes this test fail.
void TestImages::missingPathsGiveEmptyResults()
{
    const QString gif = QStringLiteral(":/res/img_loading.gif");
    const QString ico = QStringLiteral(":/res/image/icon_tavio_48.ico");
    QVERIFY(!QFile::exists(gif));
    QVERIFY(!QFile::exists(ico));
    QVERIFY(QImage(gif).isNull());

    QLabel label;
    QMovie movie(gif);
    label.setMovie(&movie);
    // Starting a movie without a readable file must leave it invalid and without a frame, even
    // while a label is attached to it.
    movie.start();
    QVERIFY(!movie.isValid());
    QVERIFY(movie.currentPixmap().isNull());

    const QIcon icon(ico);
    QVERIFY(icon.availableSizes().isEmpty());
    QVERIFY(icon.pixmap(48).isNull());

    // Pending events run first, so that a window they would open is seen by the loop. The label
    // above has no parent, so it is among the top-level widgets checked.
    QCoreApplication::processEvents();
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->metaObject()->className()));
}

// The labels and pixmaps used here need a QApplication, so the main function has to be one that
// provides it.
TAVIO_TEST_MAIN(TestImages)
#include "tst_images.moc"
