/*
 * Checks the message dialogs of an installer and its uninstaller by building them, showing them
 * and comparing pixels, geometry, texts and dialog results. Most checks are table-driven: a data
 * function lists class names as byte arrays, makeNotice turns the name into a dialog, and the test
 * reaches the widgets inside it through findChild by object name. Renaming a widget in a notice
 * therefore breaks these tests at run time, not when they are built. No state passes between
 * tests, as each builds its own dialog. The checks of measured text and the screenshots rely on a
 * font with Chinese glyphs.
 */
#include "Screenshot.h"
#include "ShadowFrame.h"
#include "TestMain.h"

#include "notices/MsgTipError.h"
#include "notices/MsgTipFailure.h"
#include "notices/MsgTipInstalled.h"
#include "notices/MsgTipRunning.h"
#include "notices/MsgTipUninstall.h"
#include "widgets/ShadowDialog.h"

#include <QColor>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Returns the notice as a QDialog so that one test body serves all five classes. A name that
// matches no branch yields MsgTipError, so a new notice needs its own branch before a data row
// names it.
std::unique_ptr<QDialog> makeNotice(const QByteArray &name)
{
    if (name == "MsgTipInstalled")
        return std::make_unique<MsgTipInstalled>();
    if (name == "MsgTipRunning")
        return std::make_unique<MsgTipRunning>();
    if (name == "MsgTipFailure")
        return std::make_unique<MsgTipFailure>();
    if (name == "MsgTipUninstall")
        return std::make_unique<MsgTipUninstall>();
    return std::make_unique<MsgTipError>();
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once per row of the
// slot with the same name plus _data. runningTextWraps and errorTextOnOneLine have no such partner
// and run once.
class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void shadowFrame_data();
    void shadowFrame();
    void noticeFrame_data();
    void noticeFrame();
    void windowKind_data();
    void windowKind();
    void installedResult_data();
    void installedResult();
    void yesCloses_data();
    void yesCloses();
    void runningTextWraps();
    void errorTextOnOneLine();
    void failureTexts_data();
    void failureTexts();
    void screenshots_data();
    void screenshots();
};

void TestNotices::shadowFrame_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(120, 80);
    QTest::newRow("notice size") << QSize(500, 300);
}

void TestNotices::shadowFrame()
{
    QFETCH(QSize, size);
    ShadowDialog dialog;
    dialog.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dialog.setAttribute(Qt::WA_TranslucentBackground);
    dialog.resize(size);
    const QImage image = dialog.grab().toImage();
    // grab() returns device pixels, so this equality holds at a device pixel ratio of 1.
    QCOMPARE(image.size(), size);
    // An empty string means no fault. Comparing strings, not a bool, puts the returned text into
    // the failure message.
    QCOMPARE(shadowFrameFault(image), QString());
}

void TestNotices::noticeFrame_data()
{
    QTest::addColumn<QByteArray>("name");
    // Pixels between the dialog's edge and the group box, the same on all four sides.
    QTest::addColumn<int>("groupBoxInset");
    QTest::addColumn<QColor>("edge"); // invalid: the shadow's outlines show instead
    QTest::newRow("MsgTipInstalled") << QByteArray("MsgTipInstalled") << 1 << QColor(87, 185, 141);
    QTest::newRow("MsgTipRunning") << QByteArray("MsgTipRunning") << 5 << QColor();
    QTest::newRow("MsgTipError") << QByteArray("MsgTipError") << 5 << QColor();
    QTest::newRow("MsgTipFailure") << QByteArray("MsgTipFailure") << 5 << QColor();
    QTest::newRow("MsgTipUninstall") << QByteArray("MsgTipUninstall") << 5 << QColor();
}

void TestNotices::noticeFrame()
{
    QFETCH(QByteArray, name);
    QFETCH(int, groupBoxInset);
    QFETCH(QColor, edge);
    const std::unique_ptr<QDialog> notice = makeNotice(name);
    notice->show();
    QVERIFY(QTest::qWaitForWindowExposed(notice.get()));

    QCOMPARE(notice->size(), QSize(500, 300));
    // An inset of 5 gives a box at (5, 5) of 490 x 290, and an inset of 1 gives one at (1, 1) of
    // 498 x 298.
    QCOMPARE(notice->findChild<QGroupBox *>("groupBox")->geometry(),
             QRect(groupBoxInset, groupBoxInset, 500 - 2 * groupBoxInset, 300 - 2 * groupBoxInset));

    const QImage image = notice->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // These three points lie inside the group box for either inset: with 5 it covers x 5 to 494
    // and y 5 to 294, so (10, 10) and (489, 289) are each 5 pixels in from a corner.
    QCOMPARE(image.pixel(10, 10), qRgba(255, 255, 255, 255));
    QCOMPARE(image.pixel(250, 40), qRgba(255, 255, 255, 255));
    QCOMPARE(image.pixel(489, 289), qRgba(255, 255, 255, 255));

    // The box's very first column is already opaque white, so no border or shadow overlaps it.
    QCOMPARE(image.pixel(groupBoxInset, 150), qRgba(255, 255, 255, 255));
    if (edge.isValid()) {
        // MsgTipInstalled's green dialog shows as a 1-pixel edge all round,
        // over a white page as well.
        for (const QPoint &pixel : { QPoint(0, 0), QPoint(250, 0), QPoint(499, 150), QPoint(250, 299), QPoint(0, 150),
                                     QPoint(499, 299) })
            QCOMPARE(image.pixel(pixel), edge.rgba());
        // The opaque edge includes the corners, while the checks below expect see-through corners
        // and a shadow in the margin.
        return;
    }
    // Outside the white group box the outermost outlines show.
    for (int p = 0; p < groupBoxInset; ++p)
        QVERIFY(qAbs(qAlpha(image.pixel(p, 150)) - expectedMarginAlpha(p)) <= 2);
    // The corners must be fully transparent, without the tolerance of 2 alpha levels that the
    // margin gets.
    for (const QPoint &corner : { QPoint(0, 0), QPoint(499, 0), QPoint(0, 299), QPoint(499, 299) })
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
}

void TestNotices::windowKind_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("MsgTipInstalled") << QByteArray("MsgTipInstalled") << QStringLiteral("安装错误提示");
    QTest::newRow("MsgTipRunning") << QByteArray("MsgTipRunning") << QStringLiteral("Tavio提示");
    QTest::newRow("MsgTipError") << QByteArray("MsgTipError") << QStringLiteral("Tavio提示");
    QTest::newRow("MsgTipFailure") << QByteArray("MsgTipFailure") << QStringLiteral("Tavio提示");
    QTest::newRow("MsgTipUninstall") << QByteArray("MsgTipUninstall") << QStringLiteral("Tavio提示");
}

void TestNotices::windowKind()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, title);
    QWidget owner;
    const std::unique_ptr<QDialog> notice = makeNotice(name);
    // Passing the flags on keeps the notice a window of its own; setParent() with a parent alone
    // drops the window type and would embed it in the owner.
    notice->setParent(&owner, notice->windowFlags());

    QVERIFY(notice->isWindow());
    QVERIFY(notice->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(notice->windowModality(), Qt::WindowModal);
    QVERIFY(notice->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(notice->isHidden());
    QCOMPARE(notice->windowTitle(), title);
    // Equal minimum and maximum sizes make the notice impossible to resize.
    QCOMPARE(notice->minimumSize(), QSize(500, 300));
    QCOMPARE(notice->maximumSize(), QSize(500, 300));
    // Leaves the unique_ptr as the only owner.
    notice->setParent(nullptr);
}

// The two notices that ask: the installer's about an earlier installation,
// the uninstaller's about removing the product.
void TestNotices::installedResult_data()
{
    QTest::addColumn<QByteArray>("name");
    // Object name of the button to click; an empty one makes the test press Escape instead.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    // What exec() returns: 1 is QDialog::Accepted and 0 is QDialog::Rejected, which Escape gives
    // too.
    QTest::addColumn<int>("result");
    const QByteArray installed("MsgTipInstalled");
    const QByteArray uninstall("MsgTipUninstall");
    QTest::newRow("立即卸载") << installed << QStringLiteral("pushButton_uninstall") << QStringLiteral("立即卸载") << 1;
    QTest::newRow("关  闭") << installed << QStringLiteral("pushButton_close") << QStringLiteral("关  闭") << 0;
    QTest::newRow("Escape") << installed << QString() << QString() << 0;
    QTest::newRow("uninstaller: 立即卸载") << uninstall << QStringLiteral("pushButton_uninstall") << QStringLiteral("立即卸载") << 1;
    QTest::newRow("uninstaller: 取  消") << uninstall << QStringLiteral("pushButton_close") << QStringLiteral("取  消") << 0;
    QTest::newRow("uninstaller: Escape") << uninstall << QString() << QString() << 0;
}

void TestNotices::installedResult()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, result);
    QWidget owner;
    owner.show();
    // Ownership moves from the unique_ptr to the owner widget, which deletes the notice as its
    // child when the test returns.
    QDialog *notice = makeNotice(name).release();
    notice->setParent(&owner, notice->windowFlags());
    if (!button.isEmpty())
        QCOMPARE(notice->findChild<QPushButton *>(button)->text(), text);

    // Answered from inside exec()'s own event loop, as a person would.
    QTimer::singleShot(0, notice, [&] {
        QVERIFY(notice->isVisible());
        if (button.isEmpty())
            QTest::keyClick(notice, Qt::Key_Escape);
        else
            QTest::mouseClick(notice->findChild<QPushButton *>(button), Qt::LeftButton);
    });
    QCOMPARE(notice->exec(), result);
    QVERIFY(notice->isHidden());

    // The same notice answers again on the next run.
    QTimer::singleShot(0, notice, [&] { QTest::mouseClick(notice->findChild<QPushButton *>("pushButton_uninstall"), Qt::LeftButton); });
    // Accepting must give 1 even after a first run that ended with 0, so no earlier answer may
    // stick.
    QCOMPARE(notice->exec(), 1);
}

void TestNotices::yesCloses_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("MsgTipRunning") << QByteArray("MsgTipRunning");
    QTest::newRow("MsgTipError") << QByteArray("MsgTipError");
    QTest::newRow("MsgTipFailure") << QByteArray("MsgTipFailure");
}

void TestNotices::yesCloses()
{
    QFETCH(QByteArray, name);
    const std::unique_ptr<QDialog> notice = makeNotice(name);
    auto *yes = notice->findChild<QPushButton *>("pushButton_yes");
    QCOMPARE(yes->text(), QStringLiteral("是"));

    // show() returns at once; the notice stays until its button is pressed.
    notice->show();
    QVERIFY(notice->isVisible());
    // A second show() on a visible notice must neither close nor toggle it.
    notice->show();
    QVERIFY(notice->isVisible());
    QTest::mouseClick(yes, Qt::LeftButton);
    QVERIFY(notice->isHidden());
    // The button only closes the notice; a handler that called accept() would give 1 here.
    QCOMPARE(notice->result(), 0);
}

void TestNotices::runningTextWraps()
{
    MsgTipRunning notice;
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    auto *label = notice.findChild<QLabel *>("label");
    QVERIFY(label->text().startsWith(QStringLiteral("Corvane程序正在运行中")));

    const QFontMetrics metrics(label->font());
    QVERIFY(label->width() >= 350);
    // The label is narrower than the text set on one line, so the text has to wrap.
    QVERIFY(label->width() < metrics.horizontalAdvance(label->text()));
    // Lays the text out at the label's real width; the height of 1000 is only ample room, and the
    // returned rectangle has the height really needed.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
    QVERIFY2(textRect.height() >= 2 * metrics.height(), "the long message needs more than one line");
    QVERIFY2(label->height() >= textRect.height(), "every wrapped line fits in the label");
}

void TestNotices::errorTextOnOneLine()
{
    MsgTipError notice;
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    auto *label = notice.findChild<QLabel *>("label");
    QCOMPARE(label->text(), QStringLiteral("Corvane安装路径有误，请重新安装！"));
    QVERIFY(!label->wordWrap());

    const QFontMetrics metrics(label->font());
    // With wrapping off, the label must be at least as wide as the whole text or its end would be
    // cut off.
    QVERIFY(label->width() >= metrics.horizontalAdvance(label->text()));
    QVERIFY(label->height() < 2 * metrics.height());
}

void TestNotices::failureTexts_data()
{
    QTest::addColumn<InstallOutcome>("cause");
    // Ends the screenshot's name, as in MsgTipFailure-NoSpace.
    QTest::addColumn<QString>("name");
    QTest::newRow("no space") << InstallOutcome::NoSpace << QStringLiteral("NoSpace");
    QTest::newRow("no access") << InstallOutcome::NoAccess << QStringLiteral("NoAccess");
    QTest::newRow("damaged payload") << InstallOutcome::DamagedPayload << QStringLiteral("DamagedPayload");
    QTest::newRow("folder not creatable") << InstallOutcome::FolderNotCreatable << QStringLiteral("FolderNotCreatable");
    QTest::newRow("registration failed") << InstallOutcome::RegistrationFailed << QStringLiteral("RegistrationFailed");
}

// Each cause has its own text, and all of it shows: wrapped inside the
// label, above the button.
void TestNotices::failureTexts()
{
    QFETCH(InstallOutcome, cause);
    QFETCH(QString, name);
    MsgTipFailure notice;
    // showCause() both sets the text and shows the notice, hence no show() before the wait.
    notice.showCause(cause);
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    auto *label = notice.findChild<QLabel *>("label");
    // The expected text comes from the class itself, so a change of wording needs no change here.
    QCOMPARE(label->text(), MsgTipFailure::text(cause));

    const QFontMetrics metrics(label->font());
    // Without this glyph the sizes measured below would be those of substitute boxes, not of the
    // real text.
    QVERIFY(metrics.inFontUcs4(U'安'));
    const QRect textRect = metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
    QVERIFY2(label->height() >= textRect.height(), "every wrapped line fits in the label");
    // Both geometries are relative to the parent widget, so the comparison needs label and button
    // to share one.
    QVERIFY(label->geometry().bottom() < notice.findChild<QPushButton *>("pushButton_yes")->geometry().top());

    QVERIFY(saveScreenshot(&notice, QStringLiteral("MsgTipFailure-") + name));
}

void TestNotices::screenshots_data()
{
    // Borrows the rows of noticeFrame, so a notice added there gets a screenshot too; only the
    // name column is read.
    noticeFrame_data();
}

void TestNotices::screenshots()
{
    QFETCH(QByteArray, name);
    if (name == "MsgTipFailure")
        QSKIP("its screenshots show each cause's text (failureTexts)");
    const std::unique_ptr<QDialog> notice = makeNotice(name);
    notice->show();
    QVERIFY(QTest::qWaitForWindowExposed(notice.get()));

    // The Chinese texts need a CJK face; without one they would show as boxes.
    const auto *label = notice->findChild<QLabel *>("label");
    QVERIFY(QFontMetrics(label->font()).inFontUcs4(U'安'));

    QVERIFY(saveScreenshot(notice.get(), QString::fromLatin1(name)));
}

// The moc include after this is needed because a class with Q_OBJECT is defined in a source file,
// not in a header.
TAVIO_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
