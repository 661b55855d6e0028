// The installer's screens on a scaled display. CTest runs this program at the
// screen resolutions of Windows' display scales: 96, 120, 144 and 192 dpi
// (100, 125, 150 and 200 %).

#include "Screenshot.h"
#include "TestMain.h"
#include "TestTree.h"
#include "Widgets.h"

#include "app/TavioInstall.h"
#include "install/Loading.h"
#include "notices/MsgTipError.h"
#include "notices/MsgTipInstalled.h"
#include "notices/MsgTipRunning.h"
#include "options/OneStepInstall.h"
#include "platform/Platform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The scale a person chose, as the screen's resolution tells it.
qreal chosenScale()
{
    const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return QString();
}

// Where the widget draws its text: a check box beside its indicator.
QRect textBox(const QWidget *widget)
{
    if (const auto *box = qobject_cast<const QCheckBox *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    return widget->contentsRect();
}

// The texts a person sees below top that do not fit their boxes, each with
// the room it needs and the room it has; none when all fit.
QStringList cutTexts(const QWidget *top)
{
    QStringList cut;
    for (const QWidget *widget : top->findChildren<QWidget *>()) {
        const QString text = textOf(widget);
        if (text.isEmpty() || !widget->isVisible())
            continue;
        const QFontMetrics metrics(widget->font());
        const QRect box = textBox(widget);
        const auto *label = qobject_cast<const QLabel *>(widget);
        const QSize needed = label && label->wordWrap()
                                 ? metrics.boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, text).size()
                                 : QSize(metrics.horizontalAdvance(text), metrics.height());
        if (needed.width() > box.width() || needed.height() > box.height())
            cut << QStringLiteral("%1 \"%2\" needs %3 x %4, has %5 x %6")
                       .arg(widget->objectName(), text)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(box.width())
                       .arg(box.height());
    }
    return cut;
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scaledTogether();
    void textsFit_data();
    void textsFit();

private:
    // Brings the window to the named screen; returns the window that shows
    // it (the main window, or a notice over it).
    QWidget *showScreen(const QByteArray &screen);

    std::unique_ptr<TestTree::FreshComputer> m_computer;
    std::unique_ptr<TavioInstall> m_window;
};

void TestScaling::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    Platform::prepareEnvironment();
    m_computer = TestTree::newSystemRoot();
    qputenv("CommonProgramFiles", "C:\\Program Files (x86)\\Common Files");
}

// Windows reports 125 % as 120 dpi: the window and everything in it is drawn
// 1.25 times as large, and no larger or smaller.
void TestScaling::scaledTogether()
{
    TavioInstall window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.devicePixelRatioF(), chosenScale());
    QCOMPARE(window.size(), QSize(770, 510));
    const QImage shown = window.grab().toImage();
    QCOMPARE(shown.size(), QSize(qCeil(770 * chosenScale()), qCeil(510 * chosenScale())));

    // Texts keep their size against the window: 13 pt is 17 of its pixels
    // at every scale, as at 96 dpi.
    const auto *notice = child<MsgTipError>(&window);
    QCOMPARE(QFontInfo(child<QLabel>(notice, "label")->font()).pixelSize(), 17);
    QCOMPARE(QFontInfo(child<QLabel>(window.findChild<OneStepInstall *>(), "label_5")->font()).pixelSize(), 15);
}

void TestScaling::textsFit_data()
{
    QTest::addColumn<QByteArray>("screen");
    for (const char *screen : { "options", "licence", "progress", "completion", "failure", "MsgTipInstalled",
                                "MsgTipRunning", "MsgTipError" })
        QTest::newRow(screen) << QByteArray(screen);
}

void TestScaling::textsFit()
{
    QFETCH(QByteArray, screen);
    m_window = std::make_unique<TavioInstall>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    QWidget *shown = showScreen(screen);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const QStringList cut = cutTexts(shown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));

    if (chosenScale() != 1.0) {
        const QString name = shown == m_window.get() ? QStringLiteral("TavioInstall-") + QString::fromLatin1(screen)
                                                     : QString::fromLatin1(screen);
        QVERIFY(saveScreenshot(shown, name + QStringLiteral("-%1").arg(qRound(chosenScale() * 100))));
    }
    m_window.reset();
}

QWidget *TestScaling::showScreen(const QByteArray &screen)
{
    auto *options = m_window->findChild<OneStepInstall *>();
    auto *progress = m_window->findChild<Loading *>();
    auto *stack = child<QStackedWidget>(m_window.get(), "stackedWidget");
    if (screen == "licence") {
        QTest::mouseClick(child<QToolButton>(options, "toolButton_license"), Qt::LeftButton);
    } else if (screen == "progress") {
        stack->setCurrentWidget(progress);
        // The longest of the worker's status texts.
        progress->flushLabelSlots(QStringLiteral("正在安装Corvane所需的VC库..."));
    } else if (screen == "completion") {
        stack->setCurrentWidget(progress);
        progress->showInstallSuccess();
    } else if (screen == "failure") {
        stack->setCurrentWidget(progress);
        progress->tavioisRunningSlots();
        // The in-use notice that comes with the failure pane is a screen of its own.
        m_window->findChild<MsgTipRunning *>()->hide();
    } else if (screen.startsWith("MsgTip")) {
        QDialog *notice = screen == "MsgTipInstalled" ? static_cast<QDialog *>(options->findChild<MsgTipInstalled *>())
                          : screen == "MsgTipRunning" ? static_cast<QDialog *>(m_window->findChild<MsgTipRunning *>())
                                                      : m_window->findChild<MsgTipError *>();
        notice->show();
        return notice;
    }
    return m_window.get();
}

TAVIO_SCALED_TEST_MAIN(TestScaling)
#include "tst_scaling.moc"
