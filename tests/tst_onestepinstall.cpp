/*
 * Drives the one-page installer screen through its real widgets with simulated clicks and keys,
 * then checks field texts, emitted signals, and files on disk. Registry values, environment
 * variables and files are prepared first and the page is built afterwards, because its constructor
 * already fills in the install path and runs the cleanup of old folders. Functions ending in _data
 * supply rows of inputs and expected results to the test of the same name. Signal spies made just
 * before a press show what that press caused, and a helper answers the modal notice so that a
 * click can return.
 */
#include "DebugCapture.h"
#include "NoticeAnswerer.h"
#include "Screenshot.h"
#include "TestMain.h"
#include "TestTree.h"
#include "Widgets.h"

#include "globalinclude.h"
#include "notices/MsgTipInstalled.h"
#include "options/OneStepInstall.h"
#include "platform/Platform.h"
#include "platform/RegistryKey.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <quazip.h>


namespace {

// What the page derives from the CommonProgramFiles value set in init(): the last component,
// "Common Files", is replaced by "CorvaneLite". The two have to be changed together.
const QString DefaultFolder = QStringLiteral("C:\\Program Files (x86)\\CorvaneLite");

// The options page with its folder chooser answered by the test.
class TestPage : public OneStepInstall
{
public:
    using OneStepInstall::OneStepInstall;

    QString folderAnswer; // empty: the user cancels

protected:
    // Keeps a press of the folder button from opening a modal dialog, which would block the click
    // until someone answers it. realFolderChooser() uses the plain base class to cover the dialog
    // itself.
    QString chooseFolder() override { return folderAnswer; }
};

// What one press of the install button emitted.
struct Emitted
{
    // Counting starts at construction, so build it after the clicks that only prepare the page. A
    // second press needs a second object, as in runningProduct(), or the counts of both presses
    // would add up.
    explicit Emitted(OneStepInstall *page)
        : startInstall(page, &OneStepInstall::startInstall)
        , tavioisRunning(page, &OneStepInstall::tavioisRunning)
        , corvaneInstallError(page, &OneStepInstall::corvaneInstallError)
        , closeUI(page, &OneStepInstall::closeUI)
    {
    }

    // Checked beside a single signal's count to rule out the others: startInstall at 1 with a
    // total of 1 means that none of the other three was emitted.
    int total() const
    {
        return startInstall.count() + tavioisRunning.count() + corvaneInstallError.count() + closeUI.count();
    }

    QSignalSpy startInstall;
    QSignalSpy tavioisRunning;
    QSignalSpy corvaneInstallError;
    QSignalSpy closeUI;
};

// A null string stands for "nothing registered" and clears the key; an empty but non-null string
// would be stored as a value. Pass QString() to remove an earlier installation.
void setUninstallString(const QString &value)
{
    RegistryKey key(Product::UninstallKey);
    if (value.isNull())
        key.clear();
    else
        key.setValue(QStringLiteral("UninstallString"), value);
    // Callers build a page or call initInstallPath() right after this, so the change is written
    // out before returning.
    key.sync();
}

// Of the embedded payload's entries, relative to the install folder.
int longestPayloadEntry()
{
    // The ":/" prefix reads the zip from the resources linked into the test, so the limit follows
    // whatever payload is embedded. An archive that does not open gives 0, which pathRule_data()
    // turns into a failure instead of working out rows from it.
    QuaZip archive(QStringLiteral(":/ReleaseBin/Tavio.zip"));
    if (!archive.open(QuaZip::mdUnzip))
        return 0;
    int longest = 0;
    // Separators inside an entry count as well: "bin/a.dll" is 9 characters, the same as it takes
    // up below the install folder on disk.
    for (const QString &name : archive.getFileNameList())
        longest = qMax(longest, name.size());
    return longest;
}

// Whether the widget shows the image stretched over it, on the page's white.
bool showsImage(QWidget *widget, const QString &imagePath)
{
    // Format_RGB32 has no alpha channel, so the grabbed picture and the painted one can be
    // compared by their three colours alone.
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage expected(shown.size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels. The fill is also what shows through wherever the
    // image is transparent.
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(expected.rect(), QImage(imagePath));
    // Painting has to be finished before the pixels of the image are read below.
    painter.end();

    qint64 difference = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    }
    // The sum covers the whole picture, so a few edge pixels may differ strongly while a different
    // image does not pass. For a 100 by 40 widget the limit is 4000, spread over 12000 channel
    // values; a uniform shift of one level in each channel would already give 12000.
    return difference <= qint64(shown.width()) * shown.height(); // a third of a level per channel on average
}

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs a slot with its rows by
// name, so renaming pathRule() means renaming pathRule_data() too. initTestCase() runs once,
// init() before each test function and again before each of its rows.
class TestOneStepInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void initialState();
    void initInstallPath_data();
    void initInstallPath();
    void retryRefillsOnlyThePath();
    void folderPicker_data();
    void folderPicker();
    void realFolderChooser();
    void agreementBox();
    void licenceLink();
    void closeButtons_data();
    void closeButtons();
    void escapeKeepsThePage();

    void runningProduct();
    void pathRule_data();
    void pathRule();
    void earlierInstallation_data();
    void earlierInstallation();

    void cleanupAtConstruction();
    void cleanupDoesNotFollowLinks_data();
    void cleanupDoesNotFollowLinks();
    void cleanupWithoutAppData();

    void screenshots();

private:
    // A member so that the folder lasts as long as the test object; QTemporaryDir deletes it when
    // destroyed.
    QTemporaryDir m_ipcFolder;
    // Replaced by init(), so files written by one test or row are not there for the next.
    std::unique_ptr<TestTree::FreshComputer> m_system;
};

void TestOneStepInstall::initTestCase()
{
    // The probe key lives in the temporary folder; a private one keeps this
    // test's "running product" away from other tests running at the same time.
    QVERIFY(m_ipcFolder.isValid());
    // Set before the environment is prepared and before a helper process starts. The helper in
    // runningProduct() inherits the variable, so both processes look for the probe in the same
    // folder.
    qputenv("TMPDIR", QFile::encodeName(m_ipcFolder.path()));
    Platform::prepareEnvironment();
}

void TestOneStepInstall::init()
{
    // The right-hand side is evaluated first, so the new system root exists before the object held
    // from the previous test is destroyed.
    m_system = TestTree::newSystemRoot();
    // initInstallPath() changes or unsets this variable, and other tests rely on DefaultFolder, so
    // it is set again each time. The same goes for the uninstall string below.
    qputenv("CommonProgramFiles", "C:\\Program Files (x86)\\Common Files");
    setUninstallString(QString());
}

void TestOneStepInstall::initialState()
{
    TestPage page;
    QCOMPARE(page.size(), QSize(760, 500));
    QVERIFY(page.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(child<QCheckBox>(&page, "checkBox")->isChecked());
    auto *install = child<QPushButton>(&page, "pushButton");
    QVERIFY(install->isEnabled());
    // Only a part is compared, because the initial style sheet may hold further rules. Once the
    // agreement box is toggled the sheet is replaced by a single rule, which agreementBox()
    // compares whole.
    QVERIFY(install->styleSheet().contains(QStringLiteral("QPushButton:hover{border-image: url(:/res/btn_install_hover.png);}")));
    QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 0);
    QVERIFY(child<QTextEdit>(&page, "textEdit")->isReadOnly());
    QCOMPARE(child<QLabel>(&page, "label_version")->text(), QStringLiteral("官方推流精简版Release_1.0.0"));
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_path")->text(), DefaultFolder);
}

void TestOneStepInstall::initInstallPath_data()
{
    QTest::addColumn<QByteArray>("commonProgramFiles");
    QTest::addColumn<QString>("uninstallString");
    QTest::addColumn<QString>("field");

    // The registered value is cut at its last backslash, and forward slashes do not count as
    // separators: "D:/Apps/CorvaneLite\CorvaneLiteUninstall.exe" becomes "D:/Apps/CorvaneLite"
    // with its slashes kept.
    QTest::newRow("earlier folder, mixed separators")
        << QByteArray("C:\\Program Files (x86)\\Common Files")
        << QStringLiteral("D:/Apps/CorvaneLite\\CorvaneLiteUninstall.exe") << QStringLiteral("D:/Apps/CorvaneLite");
    // With only forward slashes there is nowhere to cut, so even the last component stays.
    QTest::newRow("no backslash: used whole") << QByteArray("C:\\Program Files (x86)\\Common Files")
                                              << QStringLiteral("D:/Apps/CorvaneLite") << QStringLiteral("D:/Apps/CorvaneLite");
    QTest::newRow("no value: default folder")
        << QByteArray("C:\\Program Files (x86)\\Common Files") << QString() << DefaultFolder;
    // The default folder is cut the same way: "C:\Program Files\Common Files" loses "\Common
    // Files" and gains "\CorvaneLite", so the result follows the variable and not a fixed drive or
    // folder.
    QTest::newRow("64-bit common files") << QByteArray("C:\\Program Files\\Common Files") << QString()
                                         << QStringLiteral("C:\\Program Files\\CorvaneLite");
    // A default-constructed QByteArray is null, which the test takes as "unset the variable". With
    // no parent folder to take from it, only the bare product name is left, and the path check
    // refuses that as relative (see the "bare name" row).
    QTest::newRow("no CommonProgramFiles") << QByteArray() << QString() << QStringLiteral("CorvaneLite");
    QTest::newRow("CommonProgramFiles without backslash")
        << QByteArray("Common Files") << QString() << QStringLiteral("CorvaneLite");
}

void TestOneStepInstall::initInstallPath()
{
    QFETCH(QByteArray, commonProgramFiles);
    QFETCH(QString, uninstallString);
    QFETCH(QString, field);

    if (commonProgramFiles.isNull())
        qunsetenv("CommonProgramFiles");
    else
        qputenv("CommonProgramFiles", commonProgramFiles);
    setUninstallString(uninstallString);

    TestPage page;
    // The old path is reported only if one is registered. Without it this stays empty although the
    // field shows the default folder, so the two must not be treated as the same thing.
    QCOMPARE(page.getOldInstallPath(), uninstallString.isNull() ? QString() : field);
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_path")->text(), field);
}

// Puts the page in a state that differs from its initial one in three places (box unticked,
// licence shown, path typed), then calls initInstallPath() again. The path is replaced both times,
// while the box, the button and the shown page keep their state.
void TestOneStepInstall::retryRefillsOnlyThePath()
{
    TestPage page;
    page.show();
    auto *path = child<QLineEdit>(&page, "lineEdit_path");
    QTest::mouseClick(child<QCheckBox>(&page, "checkBox"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_license"), Qt::LeftButton);
    // Typed text is not kept: the refill overwrites it with the registered folder, and with the
    // default folder once nothing is registered.
    path->setText(QStringLiteral("E:\\Typed"));

    setUninstallString(QStringLiteral("D:\\Apps\\CorvaneLite\\CorvaneLiteUninstall.exe"));
    page.initInstallPath();
    QCOMPARE(path->text(), QStringLiteral("D:\\Apps\\CorvaneLite"));

    setUninstallString(QString());
    page.initInstallPath();
    QCOMPARE(path->text(), DefaultFolder);

    QVERIFY(!child<QCheckBox>(&page, "checkBox")->isChecked());
    QVERIFY(!child<QPushButton>(&page, "pushButton")->isEnabled());
    QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 1);
}

void TestOneStepInstall::folderPicker_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("refused");

    const QString earlier = QStringLiteral("E:\\Earlier\\CorvaneLite");
    QTest::newRow("drive root") << QStringLiteral("D:/") << QStringLiteral("D:/CorvaneLite") << false;
    QTest::newRow("folder") << QStringLiteral("D:/Tools") << QStringLiteral("D:/Tools/CorvaneLite") << false;
    // A choice that already contains the product name is taken as it is, even where the name is
    // only part of a longer one. The comparison is case-sensitive, so "D:/corvanelite" in the next
    // row still gets a "CorvaneLite" folder below it.
    QTest::newRow("name inside") << QStringLiteral("D:/CorvaneLite2") << QStringLiteral("D:/CorvaneLite2") << false;
    QTest::newRow("other case") << QStringLiteral("D:/corvanelite") << QStringLiteral("D:/corvanelite/CorvaneLite") << false;
    QTest::newRow("share") << QStringLiteral("//server/share") << QStringLiteral("//server/share/CorvaneLite") << false;
    // Cancelling does not keep the folder shown before: the field goes from
    // "E:\Earlier\CorvaneLite" to the default folder. A refused choice, in the rows below, does
    // leave the earlier folder in place.
    QTest::newRow("cancel") << QString() << DefaultFolder << false;
    // Refused as the install button would refuse them; the field keeps its folder.
    QTest::newRow("too deep") << QStringLiteral("D:/") + QString(200, QLatin1Char('d')) << earlier << true;
    QTest::newRow("no drive") << QStringLiteral("/home/tester") << earlier << true;
}

void TestOneStepInstall::folderPicker()
{
    QFETCH(QString, chosen);
    QFETCH(QString, field);
    QFETCH(bool, refused);

    // The field first shows an earlier installation's folder.
    setUninstallString(QStringLiteral("E:\\Earlier\\CorvaneLite\\CorvaneLiteUninstall.exe"));
    TestPage page;
    page.show();
    auto *path = child<QLineEdit>(&page, "lineEdit_path");
    QCOMPARE(path->text(), QStringLiteral("E:\\Earlier\\CorvaneLite"));

    page.folderAnswer = chosen;
    Emitted emitted(&page);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_file"), Qt::LeftButton);
    QCOMPARE(path->text(), field);
    QCOMPARE(emitted.corvaneInstallError.count(), refused ? 1 : 0);
    // The error is the only signal the folder button may cause; for an accepted choice both sides
    // are 0.
    QCOMPARE(emitted.total(), emitted.corvaneInstallError.count());
}

// The dialog itself browses this machine's folders: it opens in the emulated
// computer and what is picked there reaches the field in Windows form.
void TestOneStepInstall::realFolderChooser()
{
    // The dialog works on real directories, so both the folder it opens in and the one to be
    // picked must exist. local() gives the place on this machine that stands for a Windows path.
    QVERIFY(QDir().mkpath(WindowsPath(DefaultFolder).local()));
    QVERIFY(QDir().mkpath(WindowsPath(QStringLiteral("D:\\Apps")).local()));
    OneStepInstall page;
    page.show();

    // Answered from inside the dialog's own event loop, once it is up.
    QString openedIn;
    // The click further down does not return until the dialog closes, so the answer has to come
    // from a timer that keeps firing inside the dialog's event loop.
    QTimer answer;
    connect(&answer, &QTimer::timeout, &page, [&] {
        // The first ticks may come before the dialog is up; they find no modal file dialog and
        // leave the timer running for another try.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is touched, so that a later tick cannot answer it a second
        // time.
        answer.stop();
        openedIn = dialog->directory().absolutePath();
        dialog->setDirectory(WindowsPath(QStringLiteral("D:\\Apps")).local());
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept(); // as its Choose button does
    });
    answer.start(10);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_file"), Qt::LeftButton);

    // QDir reports paths with forward slashes, so the expected path is brought to the same form
    // before comparing.
    QCOMPARE(openedIn, QDir::fromNativeSeparators(WindowsPath(DefaultFolder).local()));
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_path")->text(), QStringLiteral("D:/Apps/CorvaneLite"));
}

void TestOneStepInstall::agreementBox()
{
    TestPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *box = child<QCheckBox>(&page, "checkBox");
    auto *install = child<QPushButton>(&page, "pushButton");

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QVERIFY(!install->isEnabled());
    // The whole sheet is replaced, so the hover rule seen in initialState() is gone and a disabled
    // button does not light up under the mouse.
    QCOMPARE(install->styleSheet(), QStringLiteral("QPushButton{border-image: url(:/res/btn_install_abnormal.png);}"));
    QVERIFY(showsImage(install, QStringLiteral(":/res/btn_install_abnormal.png")));

    // A disabled button ignores the press.
    Emitted emitted(&page);
    QTest::mouseClick(install, Qt::LeftButton);
    QCOMPARE(emitted.total(), 0);

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QVERIFY(install->isEnabled());
    QCOMPARE(install->styleSheet(), QStringLiteral("QPushButton{border-image: url(:/res/btn_install_normal.png);}"));
    QVERIFY(showsImage(install, QStringLiteral(":/res/btn_install_normal.png")));
    // Shows that the tolerance in showsImage() is tight enough to tell the two button images
    // apart; without this the checks above could pass for either one.
    QVERIFY(!showsImage(install, QStringLiteral(":/res/btn_install_abnormal.png")));
}

void TestOneStepInstall::licenceLink()
{
    TestPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *stack = child<QStackedWidget>(&page, "stackedWidget");
    auto *licence = child<QTextEdit>(&page, "textEdit");
    auto *link = child<QToolButton>(&page, "toolButton_license");
    QVERIFY(!licence->isVisible());

    // Clicked twice to show that the link opens the licence and does not toggle it: a toggle would
    // be back on the first page after the second click.
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page_license"));
    QVERIFY(licence->isVisible());
    QVERIFY(licence->toPlainText().contains(QStringLiteral("许可")));
    // The controls below the licence stay usable.
    QVERIFY(child<QLineEdit>(&page, "lineEdit_path")->isVisible());
    QVERIFY(child<QPushButton>(&page, "pushButton")->isVisible());

    // The text edit reaches below the page's edge, where it is cut off; the
    // end of the licence still scrolls into the part that is seen.
    QScrollBar *bar = licence->verticalScrollBar();
    // Without a scroll range the whole text would already be in view, and the position check below
    // would say nothing about scrolling.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QTextCursor end(licence->document());
    end.movePosition(QTextCursor::End);
    // cursorRect() is in viewport coordinates. They are mapped to the stack, the widget that cuts
    // the text edit off, so that the last line can be compared with the stack's height.
    const QPoint lastLine = licence->viewport()->mapTo(stack, licence->cursorRect(end).bottomLeft());
    QVERIFY2(lastLine.y() < stack->height(), qPrintable(QString::number(lastLine.y())));
}

void TestOneStepInstall::closeButtons_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("showLicence");
    QTest::newRow("banner") << QByteArray("pushButton_close") << false;
    // This button sits on the licence page of the stack, so the licence has to be opened before
    // the button is visible and can be pressed.
    QTest::newRow("licence") << QByteArray("pushButton_close2") << true;
}

void TestOneStepInstall::closeButtons()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, showLicence);
    TestPage page;
    page.show();
    if (showLicence)
        QTest::mouseClick(child<QToolButton>(&page, "toolButton_license"), Qt::LeftButton);

    // Made after the licence click, so only the close button's signals are counted.
    Emitted emitted(&page);
    auto *close = child<QPushButton>(&page, button.constData());
    QVERIFY(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(emitted.closeUI.count(), 1);
    QCOMPARE(emitted.total(), 1);
}

void TestOneStepInstall::escapeKeepsThePage()
{
    // Inside a window's page stack, as the installer shows it.
    QDialog window;
    auto *stack = new QStackedWidget(&window);
    // addWidget() below makes the stack the page's parent. Both end up owned by the window on the
    // stack, which deletes them at the end of the test.
    auto *page = new TestPage(&window);
    stack->addWidget(page);
    // No layout manages the stack, so it would not take the page's size by itself.
    stack->resize(page->size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *path = child<QLineEdit>(page, "lineEdit_path");
    path->setFocus();
    QTest::keyClick(path, Qt::Key_Escape);
    // isVisibleTo() asks whether the page would show if the window did. isVisible() would be false
    // here anyway, since the window has just been hidden.
    QVERIFY2(page->isVisibleTo(&window), "the page must not hide itself");
    // The key is sent to the line edit and has to travel up through the page to the outer QDialog,
    // whose default answer to Escape is to reject and hide.
    QVERIFY2(window.isHidden(), "Escape is the window's to handle");
}

void TestOneStepInstall::runningProduct()
{
    QProcess product;
    // Text mode: on Windows the helper's lines end in "\r\n".
    product.start(QStringLiteral(PLATFORM_HELPER), { QStringLiteral("hold"), Product::Name },
                  QIODevice::ReadWrite | QIODevice::Text);
    // The helper prints "held" once it holds the product's probe. Pressing the button before that
    // line arrives would race with the helper's start.
    QVERIFY(product.waitForReadyRead(30000));
    QCOMPARE(product.readAllStandardOutput(), QByteArray("held\n"));

    TestPage page;
    page.show();
    NoticeAnswerer answerer(page.findChild<MsgTipInstalled *>(), QStringLiteral("pushButton_close"));
    // An empty path is refused by the path check, so the two presses tell the order of the checks:
    // while the product runs only tavioisRunning is emitted, which means that check comes before
    // the path is looked at.
    child<QLineEdit>(&page, "lineEdit_path")->clear();
    auto *install = child<QPushButton>(&page, "pushButton");

    Emitted whileRunning(&page);
    QTest::mouseClick(install, Qt::LeftButton);
    QCOMPARE(whileRunning.tavioisRunning.count(), 1);
    QCOMPARE(whileRunning.total(), 1);

    // Killed, its segment left behind: the next press goes on to the path check.
    product.kill();
    // kill() only asks for the end of the process; the second press must wait until it is really
    // gone.
    QVERIFY(product.waitForFinished(10000));
    Emitted afterwards(&page);
    QTest::mouseClick(install, Qt::LeftButton);
    QCOMPARE(afterwards.corvaneInstallError.count(), 1);
    QCOMPARE(afterwards.total(), 1);
    QCOMPARE(answerer.timesShown, 0);
}

void TestOneStepInstall::pathRule_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("only a space") << QStringLiteral(" ") << false;
    // Blanks at the end are refused, not trimmed away, so the user has to correct the field.
    QTest::newRow("trailing space") << QStringLiteral("C:\\Apps\\CorvaneLite ") << false;
    QTest::newRow("trailing tab") << QStringLiteral("C:\\Apps\\CorvaneLite\t") << false;

    // Where a relative path lands depends on the working folder or on the
    // drive's current folder.
    QTest::newRow("relative") << QStringLiteral("Apps\\CorvaneLite") << false;
    QTest::newRow("bare name") << QStringLiteral("CorvaneLite") << false;
    QTest::newRow("from the working folder") << QStringLiteral(".\\CorvaneLite") << false;
    QTest::newRow("leading space before the drive") << QStringLiteral(" C:\\Apps\\CorvaneLite") << false;
    QTest::newRow("drive-relative") << QStringLiteral("D:Apps\\CorvaneLite") << false;
    QTest::newRow("from the current drive's root") << QStringLiteral("\\Apps\\CorvaneLite") << false;

    // The top folder of a drive or share holds the user's own files.
    QTest::newRow("drive root") << QStringLiteral("D:\\") << false;
    QTest::newRow("drive root with a slash") << QStringLiteral("D:/") << false;
    QTest::newRow("drive alone") << QStringLiteral("D:") << false;
    // A "." component is dropped before the path is judged, which leaves only the drive's top
    // folder. The last row of this function drops one too and is accepted, because real folders
    // remain.
    QTest::newRow("drive root through .") << QStringLiteral("D:\\.\\") << false;
    QTest::newRow("share root") << QStringLiteral("\\\\server\\share") << false;
    QTest::newRow("share root with a separator") << QStringLiteral("\\\\server\\share\\") << false;
    QTest::newRow("server alone") << QStringLiteral("\\\\server") << false;
    QTest::newRow("device path") << QStringLiteral("\\\\?\\C:\\Apps\\CorvaneLite") << false;

    // Names Windows cannot hold, or keeps other than written.
    for (const QChar c : QStringLiteral("<>:\"|?*"))
        QTest::addRow("character %c", c.toLatin1()) << QStringLiteral("D:\\Apps\\Corvane%1Lite").arg(c) << false;
    // A hex escape runs on through all hex digits that follow. Here the backslash ends it; a
    // letter such as C right after it would become part of the character code.
    QTest::newRow("control character") << QStringLiteral("D:\\Apps\x01\\CorvaneLite") << false;
    QTest::newRow("name ending in a dot") << QStringLiteral("D:\\Apps.\\CorvaneLite") << false;
    QTest::newRow("name ending in a space") << QStringLiteral("D:\\Apps \\CorvaneLite") << false;
    // Refused for the ".." itself, although the path would resolve to "D:\CorvaneLite", which is
    // acceptable when written directly.
    QTest::newRow("..") << QStringLiteral("D:\\Apps\\..\\CorvaneLite") << false;
    // Windows reserves device names in any letter case and at any depth, and an extension does not
    // lift that, as the next row shows.
    QTest::newRow("device name") << QStringLiteral("D:\\Apps\\con\\CorvaneLite") << false;
    QTest::newRow("device name with an extension") << QStringLiteral("D:\\NUL.txt") << false;

    // The deepest file of the payload has to stay within 259 characters.
    const int longest = longestPayloadEntry();
    // A length of 0 means that the payload could not be read. Stopping here keeps the limits below
    // from being computed without it.
    QVERIFY(longest > 0);
    // Folder, one separator and longest entry together make 259. With a longest entry of 60
    // characters there are 259 - 1 - 60 - 3 = 195 letters after "D:\", so the folder has 198 and
    // its deepest file 198 + 1 + 60 = 259. One more letter gives 260 and is refused.
    const QString deepest = QStringLiteral("D:\\") + QString(259 - 1 - longest - 3, QLatin1Char('d'));
    QTest::newRow("deepest file at 259 characters") << deepest << true;
    QTest::newRow("deepest file at 260 characters") << deepest + QLatin1Char('d') << false;
    // A separator already at the end of the field serves as the one before the entry and is not
    // counted twice.
    QTest::newRow("deepest file at 259 characters, trailing separator") << deepest + QLatin1Char('\\') << true;

    QTest::newRow("Chinese and a space") << QStringLiteral("D:\\直播 工具\\CorvaneLite") << true;
    QTest::newRow("parentheses") << QStringLiteral("C:\\Program Files (x86)\\CorvaneLite") << true;
    QTest::newRow("ampersand") << QStringLiteral("D:\\R&D\\CorvaneLite") << true;
    QTest::newRow("leading dot") << QStringLiteral("D:\\.tools\\CorvaneLite") << true;
    QTest::newRow("share") << QStringLiteral("\\\\server\\share\\Apps\\CorvaneLite") << true;
    QTest::newRow("share with slashes") << QStringLiteral("//server/share/CorvaneLite") << true;
    QTest::newRow("space inside, mixed separators") << QStringLiteral("C:/My Apps\\CorvaneLite") << true;
    QTest::newRow("trailing separator") << QStringLiteral("D:\\Apps\\CorvaneLite\\") << true;
    QTest::newRow(". and repeated separators") << QStringLiteral("D:\\Apps\\.\\\\CorvaneLite") << true;
}

void TestOneStepInstall::pathRule()
{
    QFETCH(QString, field);
    QFETCH(bool, accepted);

    TestPage page;
    page.show();
    NoticeAnswerer answerer(page.findChild<MsgTipInstalled *>(), QStringLiteral("pushButton_close"));
    child<QLineEdit>(&page, "lineEdit_path")->setText(field);

    Emitted emitted(&page);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton"), Qt::LeftButton);
    // A press gives one answer, either the start or the error, never both and never silence.
    QCOMPARE(emitted.total(), 1);
    if (accepted) {
        QCOMPARE(emitted.startInstall.count(), 1);
        // The path is handed on as typed, with its separators and any trailing one unchanged. The
        // 0 follows from init(), which leaves no earlier installation registered.
        QCOMPARE(emitted.startInstall.first(), QVariantList({ field, 0 }));
    } else {
        QCOMPARE(emitted.corvaneInstallError.count(), 1);
    }
    QCOMPARE(answerer.timesShown, 0);
}

void TestOneStepInstall::earlierInstallation_data()
{
    QTest::addColumn<QString>("earlierFolder"); // as registered; null: none
    QTest::addColumn<bool>("programPresent");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("answer"); // button pressed on the notice; empty: Escape
    QTest::addColumn<bool>("noticeShown");
    QTest::addColumn<int>("needUnInstall"); // -1: no startInstall

    const QString close = QStringLiteral("pushButton_close");
    const QString uninstall = QStringLiteral("pushButton_uninstall");
    QTest::newRow("none registered") << QString() << false << QStringLiteral("D:\\New\\CorvaneLite") << close << false << 0;
    QTest::newRow("same folder, other case and separators") << QStringLiteral("D:/Apps/CorvaneLite") << true
                                                           << QStringLiteral("d:\\apps\\corvanelite") << close << false << 0;
    QTest::newRow("same folder, trailing backslash") << QStringLiteral("D:\\Apps\\CorvaneLite") << true
                                                     << QStringLiteral("D:\\Apps\\CorvaneLite\\") << close << false << 0;
    // The test appends "\CorvaneLiteUninstall.exe", which makes two backslashes in a row. Cutting
    // at the last one leaves "D:\Apps\CorvaneLite\", so the trailing separator really reaches the
    // comparison.
    QTest::newRow("same folder, registered with a trailing backslash")
        << QStringLiteral("D:\\Apps\\CorvaneLite\\") << true << QStringLiteral("D:\\Apps\\CorvaneLite") << close << false << 0;
    QTest::newRow("same folder through . and repeated separators")
        << QStringLiteral("D:\\Apps\\CorvaneLite") << true << QStringLiteral("d:/apps/.//corvanelite/") << close << false << 0;
    // Only the same folder counts as installing over the earlier program. A folder below it is a
    // different one, so the notice comes up.
    QTest::newRow("a folder inside the earlier one") << QStringLiteral("D:\\Apps\\CorvaneLite") << true
                                                     << QStringLiteral("D:\\Apps\\CorvaneLite\\New") << close << true << -1;
    // A registered folder without the program in it is treated as no installation: no notice, and
    // no uninstall requested.
    QTest::newRow("earlier program missing") << QStringLiteral("D:/Apps/CorvaneLite") << false
                                             << QStringLiteral("D:\\New\\CorvaneLite") << close << false << 0;
    // Agreeing to uninstall passes 1 with startInstall. Closing the notice or pressing Escape, in
    // the rows below, cancels the press and emits nothing.
    QTest::newRow("accepted") << QStringLiteral("D:/Apps/CorvaneLite") << true << QStringLiteral("D:/New\\CorvaneLite")
                              << uninstall << true << 1;
    QTest::newRow("declined") << QStringLiteral("D:/Apps/CorvaneLite") << true << QStringLiteral("D:/New\\CorvaneLite")
                              << close << true << -1;
    QTest::newRow("escaped") << QStringLiteral("D:/Apps/CorvaneLite") << true << QStringLiteral("D:/New\\CorvaneLite")
                             << QString() << true << -1;
}

void TestOneStepInstall::earlierInstallation()
{
    QFETCH(QString, earlierFolder);
    QFETCH(bool, programPresent);
    QFETCH(QString, field);
    QFETCH(QString, answer);
    QFETCH(bool, noticeShown);
    QFETCH(int, needUnInstall);

    if (!earlierFolder.isNull())
        setUninstallString(earlierFolder + QStringLiteral("\\CorvaneLiteUninstall.exe"));
    // This is the file whose presence makes the registered folder count as an installation. It
    // must exist before the button is pressed.
    if (programPresent)
        TestTree::writeFile(earlierFolder + QStringLiteral("\\bin\\32bit\\CorvaneLite32.exe"));

    TestPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *notice = page.findChild<MsgTipInstalled *>();
    NoticeAnswerer answerer(notice, answer);
    auto *path = child<QLineEdit>(&page, "lineEdit_path");
    // The constructor has filled the field with the earlier folder, so the row's path replaces it
    // before the press.
    path->setText(field);

    Emitted emitted(&page);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton"), Qt::LeftButton);
    QCOMPARE(answerer.timesShown, noticeShown ? 1 : 0);
    QVERIFY(notice->isHidden());
    // After a declined notice the page stays open on its first view with the typed path, so the
    // user can choose another folder or press again.
    if (needUnInstall < 0) {
        QCOMPARE(emitted.total(), 0);
        QCOMPARE(path->text(), field);
        QVERIFY(page.isVisible());
        QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 0);
    } else {
        QCOMPARE(emitted.total(), 1);
        QCOMPARE(emitted.startInstall.count(), 1);
        QCOMPARE(emitted.startInstall.first(), QVariantList({ field, needUnInstall }));
    }
}

void TestOneStepInstall::cleanupAtConstruction()
{
    // A user of the tests' own: a real computer's user folders hold other
    // programs' data beside the removed folders.
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", "C:\\Users\\tester\\AppData\\Roaming");
    const QString appData = systemEnvironmentValue(QStringLiteral("APPDATA"));
    // APPDATA ends in "Roaming", so one step up and down again gives
    // "C:\Users\tester\AppData\Local".
    const QString local = appData + QStringLiteral("\\..\\Local");
    const QString pluginConfig = appData + QStringLiteral("\\Corvane\\plugin_config");
    const QString log = WindowsPath(appData + QStringLiteral("\\TavioInstall.log")).local();
    // The log is read back in full below, so lines from an earlier run must not be in it.
    QFile::remove(log);

    TestTree::writeFile(local + QStringLiteral("\\CorvaneLite32\\Cookies"));
    TestTree::writeFile(local + QStringLiteral("\\CorvaneLite32\\Cache\\data_0"));
    // Windows refuses to delete a file marked read-only until the mark is taken off. The expected
    // result 1 for "locked" shows that the cleanup copes with it.
    TestTree::writeReadOnlyFile(local + QStringLiteral("\\CorvaneLite32\\Cache\\locked"));
    TestTree::writeFile(pluginConfig + QStringLiteral("\\quenad-browser\\Cookies"));
    TestTree::writeFile(pluginConfig + QStringLiteral("\\quenad-browser\\Local Storage\\leveldb\\000003.log"));
    TestTree::writeFile(appData + QStringLiteral("\\Corvane\\GuidanceLite"));
    // A neighbour of the removed entries that has to survive, which shows that the cleanup does
    // not take the whole "Corvane" folder.
    TestTree::writeFile(appData + QStringLiteral("\\Corvane\\settings.ini"));

    TestPage page;

    QVERIFY(!TestTree::exists(local + QStringLiteral("\\CorvaneLite32")));
    QVERIFY(!TestTree::exists(pluginConfig + QStringLiteral("\\quenad-browser")));
    QVERIFY(!TestTree::exists(appData + QStringLiteral("\\Corvane\\GuidanceLite")));
    QVERIFY(TestTree::exists(appData + QStringLiteral("\\Corvane\\settings.ini")));
    // Parents stay, even where the removed folder was their only entry, and
    // nothing is left beside the removed folders.
    for (const QString &parent : { local, pluginConfig }) {
        QVERIFY(TestTree::exists(parent));
        QCOMPARE(TestTree::snapshot(parent).keys(), QStringList());
    }

    // One log line per removed file, with the file's name and its result.
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList removed;
    // The pattern is tied to the wording of the log line: the first group is the file name, the
    // second the result digit. Lines of another form do not match and are passed over, so a
    // changed log text shows up as an empty list.
    static const QRegularExpression line(QStringLiteral(" DeleteDirectory\\(\\):\\d+  (.+) , ret = (\\d)$"));
    for (const QByteArray &bytes : logFile.readAll().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(bytes));
        if (match.hasMatch()) {
            removed << match.captured(1);
            QCOMPARE(match.captured(2), QStringLiteral("1"));
        }
    }
    // The order of removal follows the directory listing, which is not fixed, so the names are
    // sorted before comparing.
    removed.sort();
    // "Cookies" appears twice because both removed folders had one. "GuidanceLite" is missing from
    // the list although it was deleted: it is a single file and not part of a removed folder.
    QCOMPARE(removed, QStringList({ "000003.log", "Cookies", "Cookies", "data_0", "locked" }));
    qputenv("APPDATA", savedAppData);
}

void TestOneStepInstall::cleanupDoesNotFollowLinks_data()
{
    QTest::addColumn<QString>("link");      // below APPDATA, to the other user's folder of that name
    QTest::addColumn<bool>("followedBefore"); // a link in the middle of the way

    QTest::newRow("the product's folder") << QStringLiteral("Corvane") << true;
    QTest::newRow("a folder on the way") << QStringLiteral("Corvane\\plugin_config") << true;
    // Here the link is the very entry to be removed. The link itself is deleted, nothing behind it
    // is touched, and no "not following" line is expected in the log.
    QTest::newRow("the cleaned folder itself") << QStringLiteral("Corvane\\plugin_config\\quenad-browser") << false;
}

// Any user can put a link (a junction, on Windows) into their own folders;
// the cleanup runs with administrator rights and must not reach another
// user's data through one.
void TestOneStepInstall::cleanupDoesNotFollowLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, followedBefore);
    if (!Platform::isEmulated())
        QSKIP("QFile::link makes shell links on Windows, and Wine makes no folder links");
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", "C:\\Users\\tester\\AppData\\Roaming");
    const QString appData = QStringLiteral("C:\\Users\\tester\\AppData\\Roaming");
    const QString other = QStringLiteral("C:\\Users\\other\\AppData\\Roaming");
    // The other user's tree has the same layout as the one being cleaned, so a cleanup that went
    // through the link would find matching names there and delete them.
    TestTree::writeFile(other + QStringLiteral("\\Corvane\\plugin_config\\quenad-browser\\cookies.db"), "theirs");
    TestTree::writeFile(other + QStringLiteral("\\Corvane\\GuidanceLite"), "theirs");
    const auto before = TestTree::snapshot(other);
    // For the row "Corvane", the tester's "Roaming\Corvane" leads to the other user's
    // "Roaming\Corvane", and "plugin_config\quenad-browser" below it would be the other user's
    // folder.
    TestTree::makeLink(other + QLatin1Char('\\') + link, appData + QLatin1Char('\\') + link);

    TestPage page;
    // The cleanup is over once the constructor returns, so the variable can be put back before the
    // checks, and a failing one does not leave it changed.
    qputenv("APPDATA", savedAppData);

    QCOMPARE(TestTree::snapshot(other), before);
    const QByteArray log = TestTree::readFile(appData + QStringLiteral("\\TavioInstall.log"));
    QCOMPARE(log.contains("not following"), followedBefore);
    if (!followedBefore) // a link standing for the folder itself goes, as a link
        QVERIFY(!TestTree::exists(appData + QLatin1Char('\\') + link));
}

void TestOneStepInstall::cleanupWithoutAppData()
{
    const QByteArray appData = qgetenv("APPDATA");
    qunsetenv("APPDATA");
    QStringList messages;
    {
        // Declared before the page so that it is already listening when the constructor runs. The
        // lines are copied out because the capture ends with this block.
        const DebugCapture debug;
        TestPage page;
        messages = debug.lines();
    }
    qputenv("APPDATA", appData);

    // An empty list would let the loop below pass without looking at anything, so this first
    // proves that the capture works.
    QVERIFY(!messages.isEmpty());
    // Without APPDATA there is no folder to start from, and the absence of this message shows that
    // the cookie removal was not announced for some path built from an empty value.
    for (const QString &message : qAsConst(messages))
        QVERIFY2(!message.contains(QStringLiteral("del cookie")), qPrintable(message));
}

void TestOneStepInstall::screenshots()
{
    TestPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The Chinese texts need a CJK face; without one they would show as boxes.
    QVERIFY(QFontMetrics(child<QLabel>(&page, "label_5")->font()).inFontUcs4(U'安'));

    QVERIFY(saveScreenshot(&page, QStringLiteral("OneStepInstall-banner")));

    // Both pages of the stack are captured under different names, so the second picture does not
    // replace the first.
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_license"), Qt::LeftButton);
    QVERIFY(saveScreenshot(&page, QStringLiteral("OneStepInstall-licence")));
}

// The test class is declared in a .cpp file, so the code that moc generates for Q_OBJECT has to be
// included below, after the class definition.
TAVIO_TEST_MAIN(TestOneStepInstall)
#include "tst_onestepinstall.moc"
