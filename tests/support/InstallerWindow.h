#pragma once

#include "app/TavioInstall.h"
#include "install/Loading.h"
#include "options/OneStepInstall.h"
#include "Widgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

// One start of the installer for the whole-installation tests: its window
// as main() shows it, and the user's hands on it.
class Installer
{
public:
    Installer()
    {
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    TavioInstall window;
    bool exposed = false;
    OneStepInstall *options = child<OneStepInstall>(&window, "OneStepInstall");
    Loading *progress = child<Loading>(&window, "Loading");

    QWidget *currentPage() const { return child<QStackedWidget>(&window, "stackedWidget")->currentWidget(); }
    QString pathField() const { return child<QLineEdit>(options, "lineEdit_path")->text(); }

    void typePath(const QString &path)
    {
        auto *field = child<QLineEdit>(options, "lineEdit_path");
        field->selectAll();
        QTest::keyClicks(field, path);
    }

    void pressInstall() { QTest::mouseClick(child<QPushButton>(options, "pushButton"), Qt::LeftButton); }

    // The progress page until the completion pane, as far as a person can
    // tell: the bar and status line, then the run button alone.
    bool waitForCompletionPane()
    {
        if (currentPage() != progress || !child<QWidget>(progress, "widget_loading")->isVisible())
            return false;
        // An event loop of its own: polling would hold back the page's timer.
        QSignalSpy success(progress, &Loading::installSuccess);
        if (!success.wait(60000))
            return false;
        return runButton()->isVisible() && child<QWidget>(progress, "widget_loading")->isHidden()
               && child<QWidget>(progress, "widget_failure")->isHidden() && window.isVisible();
    }

    void pressRun() { QTest::mouseClick(runButton(), Qt::LeftButton); }

private:
    QPushButton *runButton() const { return child<QPushButton>(progress, "pushButton"); }
};

