/*
 * Drives the installer's main window with Qt Test and checks its shape, painting, dragging,
 * keyboard use, notices and page changes, up to a run that writes files and starts the product. A
 * test builds its own Installer on the fresh system root that init() has made, then emits the
 * pages' signals or sends mouse and key events, and reads the outcome from the page shown, the
 * notices and the emulated disk. Runs go on beside the test's event loop, so a test that starts
 * one waits for its end, or for the completion view, before the window is destroyed. The last test
 * saves pictures of the window's states.
 */
#include "Screenshot.h"
#include "ShadowFrame.h"
#include "ShortcutReader.h"
#include "TestMain.h"
#include "TestTree.h"
#include "Widgets.h"

#include "app/TavioInstall.h"
#include "globalinclude.h"
#include "install/Loading.h"
#include "notices/MsgTipError.h"
#include "notices/MsgTipRunning.h"
#include "options/OneStepInstall.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace TestTree;

namespace {

// The folder the path field must show again after a retry. It lies under the same Program Files
// (x86) folder as the CommonProgramFiles value that init() sets.
const QString DefaultFolder = QStringLiteral("C:\\Program Files (x86)\\CorvaneLite");

// The main window with handles on what it holds.
struct Installer
{
    // The handles below are looked up before this body runs, so they exist before the window is
    // first shown. The result of the wait is stored, not asserted, and a test that depends on it
    // checks it, as form() does.
    Installer()
    {
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    QWidget *currentPage() const { return stack->currentWidget(); }
    // The page a test table names: "options" or "progress".
    QWidget *page(const QByteArray &name) const
    {
        // A name other than "options" gives the progress page, so a misspelt row would test that
        // page without notice. The cast gives both branches a common pointer type.
        return name == "options" ? static_cast<QWidget *>(options) : progress;
    }

    // The in-use notices a person can see.
    int visibleRunningNotices() const
    {
        // Counts notices among the window's descendants instead of asking the one handle, so a
        // second notice created by a repeated signal would show up here.
        int visible = 0;
        for (const MsgTipRunning *notice : window.findChildren<MsgTipRunning *>())
            visible += notice->isVisible() ? 1 : 0;
        return visible;
    }

    // Must stay the first member: members are initialised in the order of declaration, and the
    // handles below are found inside this window. They own nothing and are valid as long as it is.
    TavioInstall window;
    bool exposed = false;
    QStackedWidget *stack = child<QStackedWidget>(&window, "stackedWidget");
    OneStepInstall *options = child<OneStepInstall>(&window);
    Loading *progress = child<Loading>(&window);
    MsgTipRunning *running = child<MsgTipRunning>(&window);
    MsgTipError *error = child<MsgTipError>(&window);
};

// Delivers one mouse event synchronously. The position is given on the screen and converted for
// the target at that moment, so it stays right after the window has moved. button is the one that
// changed, NoButton for a move; buttons are those still held after the event.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &globalPos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPoint local = target->mapFromGlobal(globalPos);
    QMouseEvent event(type, local, local, globalPos, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// True once no run is going on. The check comes first because a run that is already over emits
// nothing more: the wait would then last its full 60 seconds and return false.
bool runEnded(Loading *progress)
{
    QSignalSpy ended(progress, &Loading::runEnded);
    return !progress->isRunning() || ended.wait(60000);
}

// The window as a person sees it with the notice shown over it.
QImage withNotice(QWidget *window, QWidget *notice)
{
    // Grabbing the window leaves out the notice, which is a window of its own, so the two are
    // grabbed apart and put together.
    QImage image = window->grab().toImage();
    QPainter painter(&image);
    // Both positions are on the screen, so their difference is the notice's place in the picture:
    // a notice at (300, 250) over a window at (100, 100) is drawn at (200, 150).
    painter.drawPixmap(notice->geometry().topLeft() - window->geometry().topLeft(), notice->grab());
    return image;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot named with _data fills the
// table for the slot of the same name, and init() and cleanup() run around each row of it.
class TestTavioInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void shadowFrame();
    void pagePictures_data();
    void pagePictures();
    void drag_data();
    void drag();

    void tabOrder_data();
    void tabOrder();
    void enterInstalls_data();
    void enterInstalls();

    void notices_data();
    void notices();
    void runningNoticeOnce();
    void startInstall_data();
    void startInstall();
    void reTryShowsOptions();
    void closeUI_data();
    void closeUI();
    void closeWhileRunning_data();
    void closeWhileRunning();
    void fullRun();
    void productCannotStart();

    void screenshots();

private:
    // Lives for one table row: made in init(), destroyed in cleanup().
    std::unique_ptr<FreshComputer> m_root;
    // Lives as long as the test object, so the log path put into the environment once stays valid
    // for all rows.
    QTemporaryDir m_standInFolder;
};

void TestTavioInstall::initTestCase()
{
    // Closing the window would otherwise end the test's own event loops.
    QApplication::setQuitOnLastWindowClosed(false);
    Platform::prepareEnvironment();
    QVERIFY(m_standInFolder.isValid());
    // Programs started by the tests inherit this variable; fullRun() reads the log to see what was
    // started. Checked after isValid(), since a folder that could not be made has no usable path.
    qputenv("TAVIO_STANDIN_LOG", QFile::encodeName(m_standInFolder.filePath("started.log")));
}

void TestTavioInstall::init()
{
    m_root = newSystemRoot();
    // What a 32-bit process sees, also in a 64-bit build.
    qputenv("CommonProgramFiles", "C:\\Program Files (x86)\\Common Files");
    // The log's path is the same for all tests, so lines left by an earlier one could be taken for
    // this one's.
    QFile::remove(m_standInFolder.filePath("started.log"));
}

void TestTavioInstall::cleanup()
{
    // Releasing the root here matters for the order: the assignment in init() alone would build
    // the new root while the old one still existed.
    m_root.reset();
}

void TestTavioInstall::form()
{
    Installer installer;
    TavioInstall &window = installer.window;
    QVERIFY(installer.exposed);

    QCOMPARE(window.size(), QSize(770, 510));
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvane安装程序"));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    // The pages leave a margin of 5 pixels on each side for the shadow: 5 + 760 + 5 = 770 across
    // and 5 + 500 + 5 = 510 down. Changing one of these sizes means changing the others.
    QCOMPARE(installer.stack->geometry(), QRect(5, 5, 760, 500));
    QCOMPARE(installer.stack->count(), 2);
    QCOMPARE(installer.stack->widget(0), installer.options);
    QCOMPARE(installer.stack->widget(1), installer.progress);
    QCOMPARE(installer.currentPage(), installer.options);
    QCOMPARE(installer.options->geometry(), QRect(0, 0, 760, 500));
    // Both notices exist from the start as hidden children, which is why the Installer can look
    // them up at once.
    QVERIFY(installer.running->isHidden());
    QVERIFY(installer.error->isHidden());

    // Fixed, whatever asks for another size.
    window.resize(1000, 800);
    QCOMPARE(window.size(), QSize(770, 510));
}

void TestTavioInstall::shadowFrame()
{
    Installer installer;
    // The window's own painting, without the pages over it.
    installer.stack->hide();
    // The fault comes back as text, so a failing comparison prints what is wrong with the frame.
    QCOMPARE(shadowFrameFault(installer.window.grab().toImage()), QString());

    // With the pages, the outermost five outlines stay visible around them.
    installer.stack->show();
    const QImage image = installer.window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // p is the distance from the edge. For p = 2 the pixels are (2, 255), (767, 255), (385, 2) and
    // (385, 507), one in the middle of each side, away from the corners. A difference of 2 alpha
    // levels is allowed for rounding.
    for (int p = 0; p < 5; ++p) {
        for (const QPoint &pixel : { QPoint(p, 255), QPoint(769 - p, 255), QPoint(385, p), QPoint(385, 509 - p) })
            QVERIFY(qAbs(qAlpha(image.pixel(pixel)) - expectedMarginAlpha(p)) <= 2);
    }
    // The margin takes up columns 0 to 4, so column 5 is the first of the page and must be opaque.
    QCOMPARE(image.pixel(5, 480), qRgba(255, 255, 255, 255));
    for (const QPoint &corner : { QPoint(0, 0), QPoint(769, 0), QPoint(0, 509), QPoint(769, 509) })
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
}

void TestTavioInstall::pagePictures_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("picture");
    QTest::newRow("options") << QByteArray("options") << QStringLiteral(":/res/img_startInstall.png");
    QTest::newRow("progress") << QByteArray("progress") << QStringLiteral(":/res/bg_install_complete.png");
}

// The progress page names its background only when it first shows; each
// page a person sees carries its picture, pixel for pixel, where no control
// covers it.
void TestTavioInstall::pagePictures()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, picture);
    Installer installer;
    QWidget *shown = installer.page(page);
    // This is what first shows the progress page; grabbing it before would miss a background that
    // is set on showing.
    installer.stack->setCurrentWidget(shown);

    const QImage expected(picture);
    const QImage seen = shown->grab().toImage();
    // The same coordinates are read in both images, so the picture must lie unscaled at the page's
    // top left corner. A control moved over one of these points needs another point here. QColor
    // made from a pixel value drops the alpha, so just the colours are compared.
    for (const QPoint &point : { QPoint(120, 250), QPoint(700, 40), QPoint(380, 20) })
        QCOMPARE(QColor(seen.pixel(point)), QColor(expected.pixel(point)));
}

void TestTavioInstall::drag_data()
{
    QTest::addColumn<Qt::MouseButtons>("pressed");     // held when the press arrives
    QTest::addColumn<bool>("otherReleased");           // the right button goes up before the move
    QTest::addColumn<bool>("moves");

    QTest::newRow("left") << Qt::MouseButtons(Qt::LeftButton) << false << true;
    QTest::newRow("left while right held") << Qt::MouseButtons(Qt::LeftButton | Qt::RightButton) << false << false;
    QTest::newRow("right") << Qt::MouseButtons(Qt::RightButton) << false << false;
    // A release of the right button ends the drag although the left one is still held.
    QTest::newRow("right released meanwhile") << Qt::MouseButtons(Qt::LeftButton) << true << false;
}

void TestTavioInstall::drag()
{
    QFETCH(Qt::MouseButtons, pressed);
    QFETCH(bool, otherReleased);
    QFETCH(bool, moves);

    Installer installer;
    TavioInstall &window = installer.window;
    // A known starting place, so that the expected positions can be written as numbers.
    window.move(100, 100);
    // The banner image takes no clicks: they reach the window.
    QWidget *banner = child<QLabel>(installer.options, "label_4");
    const QPoint start = banner->mapToGlobal(QPoint(50, 50));
    // With the right button in the set, the press is sent as the right button's: Left and Right
    // together arrive as a right press with both held.
    const Qt::MouseButton button = pressed & Qt::RightButton ? Qt::RightButton : Qt::LeftButton;

    sendMouse(banner, QEvent::MouseButtonPress, start, button, pressed);
    if (otherReleased)
        sendMouse(banner, QEvent::MouseButtonRelease, start, Qt::RightButton, Qt::LeftButton);
    // The left button is reported as held in all rows, also where just the right one was pressed,
    // so the outcome depends on the press and release before and not on this event. A drag takes
    // the window from (100, 100) by (30, 20) to (130, 120).
    sendMouse(banner, QEvent::MouseMove, start + QPoint(30, 20), Qt::NoButton, Qt::LeftButton | (pressed & Qt::RightButton));
    QCOMPARE(window.pos(), moves ? QPoint(130, 120) : QPoint(100, 100));

    // After the release the same movement drags nothing.
    const QPoint before = window.pos();
    sendMouse(banner, QEvent::MouseButtonRelease, start + QPoint(30, 20), button, Qt::NoButton);
    // Sent straight to the window, past the banner, and farther out than before: a drag still
    // remembered would move it.
    sendMouse(&window, QEvent::MouseMove, start + QPoint(80, 80), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), before);
    QCOMPARE(window.size(), QSize(770, 510));
}

void TestTavioInstall::tabOrder_data()
{
    QTest::addColumn<bool>("licence");
    QTest::addColumn<QStringList>("order"); // from the start on, once round

    const QStringList controls = { "checkBox", "toolButton_license", "lineEdit_path" };
    // The start is repeated at the end to prove that the round closes: five names, so four presses
    // of Tab.
    QTest::newRow("banner") << false << QStringList{ "pushButton" } + controls + QStringList{ "pushButton" };
    // With the licence open its text takes a place between the folder field and the install
    // button, which makes six names.
    QTest::newRow("licence") << true << QStringList{ "pushButton" } + controls + QStringList{ "textEdit", "pushButton" };
}

// Keyboard focus starts on the install button and Tab goes through the
// page's controls as they are read, top to bottom and left to right; the
// close buttons, whose focus frame would not show, are never among them.
void TestTavioInstall::tabOrder()
{
    QFETCH(bool, licence);
    QFETCH(QStringList, order);
    Installer installer;
    // Without an active window QApplication::focusWidget() is null, and the lines below
    // dereference it.
    QVERIFY(QTest::qWaitForWindowActive(&installer.window));
    if (licence)
        child<QToolButton>(installer.options, "toolButton_license")->click();

    QStringList focused{ QApplication::focusWidget()->objectName() };
    // Bounded by the expected length, so a wrong order ends in a failed comparison and not in an
    // endless loop. The key goes to whichever control has the focus by then.
    while (focused.size() < order.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focused << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(focused, order);
}

void TestTavioInstall::enterInstalls_data()
{
    // Counted along the order that tabOrder() checks: 0 stays on the install button, 1 reaches the
    // agreement box, 3 the folder field.
    QTest::addColumn<int>("tabs");
    QTest::addColumn<bool>("clearAgreement"); // with the space bar, once there
    QTest::addColumn<bool>("installs");
    QTest::newRow("right after the start") << 0 << false << true;
    QTest::newRow("on the agreement box") << 1 << false << true;
    QTest::newRow("after typing the folder") << 3 << false << true;
    QTest::newRow("agreement cleared") << 1 << true << false;
}

void TestTavioInstall::enterInstalls()
{
    QFETCH(int, tabs);
    QFETCH(bool, clearAgreement);
    QFETCH(bool, installs);
    Installer installer;
    QVERIFY(QTest::qWaitForWindowActive(&installer.window));
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (clearAgreement)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Created after the Tabs and the space bar, so it counts just what the Return key sets off.
    QSignalSpy startInstall(installer.options, &OneStepInstall::startInstall);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(startInstall.count(), installs ? 1 : 0);
    QCOMPARE(installer.currentPage(), installs ? static_cast<QWidget *>(installer.progress) : installer.options);
    QVERIFY(installer.window.isVisible());
    // In the rows that install, a worker is now running and has to end before the window goes out
    // of scope. In the other row this returns at once.
    QVERIFY(runEnded(installer.progress));
}

void TestTavioInstall::notices_data()
{
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("notice");

    QTest::newRow("in use, options") << QByteArray("options") << QByteArray("tavioisRunning") << QByteArray("MsgTipRunning");
    QTest::newRow("in use, progress") << QByteArray("progress") << QByteArray("tavioisRunning") << QByteArray("MsgTipRunning");
    QTest::newRow("wrong path") << QByteArray("options") << QByteArray("corvaneInstallError") << QByteArray("MsgTipError");
}

void TestTavioInstall::notices()
{
    QFETCH(QByteArray, sender);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, notice);

    Installer installer;
    QWidget *page = installer.page(sender);
    // The row names the notice expected; the other one must stay hidden, so a signal wired to both
    // would fail.
    QWidget *shown = notice == "MsgTipRunning" ? static_cast<QWidget *>(installer.running) : installer.error;
    QWidget *other = shown == installer.running ? static_cast<QWidget *>(installer.error) : installer.running;

    // Signals are known to the meta-object by name, so a table can hold them as text; a name the
    // page lacks makes this return false. The call comes back with the notice still open, so
    // showing it does not block.
    QVERIFY(QMetaObject::invokeMethod(page, signal.constData()));
    QVERIFY(shown->isVisible());
    QVERIFY(other->isHidden());
    QCOMPARE(shown->parentWidget(), &installer.window);
    // A notice changes no page, also when the progress page sends the signal while the options are
    // shown.
    QCOMPARE(installer.currentPage(), installer.options);
}

void TestTavioInstall::runningNoticeOnce()
{
    Installer installer;
    emit installer.options->tavioisRunning();
    emit installer.options->tavioisRunning();
    emit installer.progress->tavioisRunning();
    QCOMPARE(installer.visibleRunningNotices(), 1);

    QTest::mouseClick(child<QPushButton>(installer.running, "pushButton_yes"), Qt::LeftButton);
    QCOMPARE(installer.visibleRunningNotices(), 0);
    // Showing it once holds while it is open: after it has been dismissed, the next signal brings
    // it back.
    emit installer.progress->tavioisRunning();
    QCOMPARE(installer.visibleRunningNotices(), 1);
}

void TestTavioInstall::startInstall_data()
{
    // A number used as a flag: 0 keeps the earlier installation, and the row with 2 guards against
    // a comparison with exactly 1.
    QTest::addColumn<int>("needUnInstall");
    QTest::addColumn<bool>("removed");
    QTest::newRow("keep") << 0 << false;
    QTest::newRow("remove") << 1 << true;
    QTest::newRow("any non-zero") << 2 << true;
}

// The flag reaches the worker: an earlier installation elsewhere is removed
// first exactly when it is set.
void TestTavioInstall::startInstall()
{
    QFETCH(int, needUnInstall);
    QFETCH(bool, removed);
    const QString oldFolder = QStringLiteral("D:\\Old\\CorvaneLite");
    const QString path = QStringLiteral("D:/New/CorvaneLite");
    // The earlier installation is faked by its program file and its registry entry. The
    // uninstaller named in the entry is not created, so the removal expected below cannot come
    // from running it.
    writeFile(oldFolder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe"));
    RegistryKey(Product::UninstallKey)
        .setValue(QStringLiteral("UninstallString"), oldFolder + QStringLiteral("\\CorvaneLiteUninstall.exe"));

    Installer installer;
    emit installer.options->startInstall(path, needUnInstall);
    // The page change and the start of the worker have happened by the time the signal returns, so
    // they are checked without waiting.
    QCOMPARE(installer.currentPage(), installer.progress);
    QVERIFY(child<QWidget>(installer.progress, "widget_loading")->isVisible());
    QVERIFY(installer.progress->isRunning());

    QVERIFY(runEnded(installer.progress));
    // For needUnInstall 0, removed is false and the old folder must still exist; for 1 and 2 it
    // must be gone. The new program is expected either way.
    QCOMPARE(exists(oldFolder), !removed);
    QVERIFY(exists(path + QStringLiteral("/bin/32bit/CorvaneLite32.exe")));
}

void TestTavioInstall::reTryShowsOptions()
{
    Installer installer;
    auto *path = child<QLineEdit>(installer.options, "lineEdit_path");
    auto *agreement = child<QCheckBox>(installer.options, "checkBox");
    path->setText(QStringLiteral("E:\\typed"));
    // Clicks near the left edge, where the box is drawn; the default is the centre of the widget,
    // which can lie beside the box and its text.
    QTest::mouseClick(agreement, Qt::LeftButton, {}, QPoint(8, agreement->height() / 2));
    QVERIFY(!agreement->isChecked());
    installer.stack->setCurrentWidget(installer.progress);
    // Brings the progress page into its failure view, which offers the retry button, without a
    // run.
    installer.progress->tavioisRunningSlots();

    QTest::mouseClick(child<QPushButton>(installer.progress, "pushButton_try"), Qt::LeftButton);
    QCOMPARE(installer.currentPage(), installer.options);
    // A retry puts the default folder back in place of the typed one, but leaves the agreement as
    // the user set it.
    QCOMPARE(path->text(), DefaultFolder);
    QVERIFY(!agreement->isChecked());
}

void TestTavioInstall::closeUI_data()
{
    QTest::addColumn<QByteArray>("sender");
    QTest::newRow("options") << QByteArray("options");
    QTest::newRow("progress") << QByteArray("progress");
}

void TestTavioInstall::closeUI()
{
    QFETCH(QByteArray, sender);
    Installer installer;
    QWidget *page = installer.page(sender);
    // No run is under way here, so the window closes at once, unlike in closeWhileRunning().
    QVERIFY(QMetaObject::invokeMethod(page, "closeUI"));
    QVERIFY(installer.window.isHidden());
}

void TestTavioInstall::closeWhileRunning_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

// Closing would destroy the worker's thread in the middle of writing the
// product's files; the window stays until the run has ended, then closes.
void TestTavioInstall::closeWhileRunning()
{
    QFETCH(QString, request);
    Installer installer;
    emit installer.options->startInstall(QStringLiteral("D:\\Apps\\CorvaneLite"), 0);
    QVERIFY(installer.progress->isRunning());

    if (request == QLatin1String("close"))
        installer.window.close();
    else
        QTest::keyClick(installer.progress, Qt::Key_Escape);
    QVERIFY(installer.window.isVisible());
    QCOMPARE(installer.currentPage(), installer.progress);

    // The request made during the run is remembered: nothing asks again, yet the window is hidden
    // once the run has ended.
    QVERIFY(runEnded(installer.progress));
    QVERIFY(installer.window.isHidden());
}

// From the install button's signal to the started product, as a person goes.
void TestTavioInstall::fullRun()
{
    const QString path = QStringLiteral("D:/Apps/CorvaneLite");
    Installer installer;
    emit installer.options->startInstall(path, 0);

    auto *runButton = child<QPushButton>(installer.progress, "pushButton");
    // The button appears when the worker is done; the macro keeps processing events meanwhile,
    // without which the worker's signals would not reach the page.
    QTRY_VERIFY_WITH_TIMEOUT(runButton->isVisible(), 60000);
    QVERIFY(child<QWidget>(installer.progress, "widget_loading")->isHidden());
    QVERIFY(installer.window.isVisible());

    QTest::mouseClick(runButton, Qt::LeftButton);
    QVERIFY(installer.window.isHidden());
    // The path was given with forward slashes, while the shortcut must hold it with backslashes.
    QCOMPARE(readShortcut(Product::desktopShortcut().text()).target,
             QStringLiteral("D:\\Apps\\CorvaneLite\\bin\\32bit\\CorvaneLite32.exe"));
    // The runtime installer's stand-in was started before, with its arguments.
    const QString productStarted = QDir::toNativeSeparators(host(path + QStringLiteral("/bin/32bit"))) + QLatin1Char('\n');
    // The product writes its line in its own time after the window has closed, so the log is read
    // repeatedly. Just the end is compared, because the runtime installer's line stands before it.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(m_standInFolder.filePath("started.log")).endsWith(productStarted.toUtf8()),
                             BusyMachineWait);
}

void TestTavioInstall::productCannotStart()
{
    Installer installer;
    installer.stack->setCurrentWidget(installer.progress);
    // Nothing was installed in this folder. The success signal is emitted without a run, so the
    // button has no program to start, and the window must close all the same.
    installer.progress->setInstallPath(QStringLiteral("D:\\Nothing\\CorvaneLite"));
    emit installer.progress->installSuccess();

    QTest::mouseClick(child<QPushButton>(installer.progress, "pushButton"), Qt::LeftButton);
    QVERIFY(installer.window.isHidden());
}

void TestTavioInstall::screenshots()
{
    Installer installer;
    TavioInstall &window = installer.window;
    // The Chinese texts need a CJK face; without one they would show as boxes.
    QVERIFY(QFontMetrics(child<QLabel>(installer.progress, "label_msg")->font()).inFontUcs4(U'安'));

    QVERIFY(saveScreenshot(&window, QStringLiteral("TavioInstall-options")));

    installer.stack->setCurrentWidget(installer.progress);
    // The page's slots are called by hand in place of a worker, so the picture shows a fixed
    // state.
    installer.progress->flushLabelSlots(QStringLiteral("正在安装Corvane..."));
    installer.progress->flushProcessSlots(200);
    installer.progress->setTimerSpeedSlots(1);
    // The bar does not stand at its target at once, so the picture waits until it has arrived
    // there.
    QTRY_COMPARE_WITH_TIMEOUT(child<QProgressBar>(installer.progress, "progressBar")->value(), 200, BusyMachineWait);
    QVERIFY(saveScreenshot(&window, QStringLiteral("TavioInstall-progress")));

    installer.progress->tavioisRunningSlots();
    QVERIFY(saveScreenshot(&window, QStringLiteral("TavioInstall-failure")));
    // The slot called above also opens the in-use notice; it must be on the screen before it is
    // grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(installer.running));
    QVERIFY(withNotice(&window, installer.running).save(
        QCoreApplication::applicationDirPath() + QStringLiteral("/TavioInstall-MsgTipRunning.png")));
    // Closed before the next notice is raised, so that one notice is open at a time.
    installer.running->close();

    emit installer.options->corvaneInstallError();
    QVERIFY(QTest::qWaitForWindowExposed(installer.error));
    QVERIFY(withNotice(&window, installer.error).save(
        QCoreApplication::applicationDirPath() + QStringLiteral("/TavioInstall-MsgTipError.png")));
    installer.error->close();

    // Replaces the failure view with the completion view directly, again without a run.
    installer.progress->showInstallSuccess();
    QVERIFY(saveScreenshot(&window, QStringLiteral("TavioInstall-completion")));
}

// The class is declared in a source file, so its moc output has to be included below, after the
// declaration.
TAVIO_TEST_MAIN(TestTavioInstall)
#include "tst_tavioinstall.moc"
