/*
 * Supplies main() for a test program: each macro builds the application object, then the test
 * object, and returns what PathGuard::exec() gives as the exit code. The order matters, since Qt
 * needs the application object before a widget is made, and the locals go in reverse, the test
 * object first. WidgetApplication::prepare() runs ahead of QApplication in the scaled variant,
 * which leaves out the 96 dpi attribute. The test object's constructor runs before the guard
 * starts, so on the emulated computer it still sees the original working folder and its paths are
 * not checked. Use one macro once per test program.
 */
#pragma once

#include "PathGuard.h"

#include "app/WidgetApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

// QTEST_MAIN and QTEST_GUILESS_MAIN for this project's tests: the same, run
// inside the path guard (PathGuard.h).

#define TAVIO_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char *argv[])                                                                                  \
    {                                                                                                                 \
        QApplication app(argc, argv);                                                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                      \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return PathGuard::exec(&tc, argc, argv);                                                                      \
    }

// The screens as the installer shows them on a scaled display: with its own
// display scaling, and with the screen's resolution (QT_FONT_DPI under the
// offscreen platform: 120 for 125 %, 144 for 150 %) rather than the 96 dpi
// that QTEST_MAIN assumes.
#define TAVIO_SCALED_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char *argv[])                                                                                  \
    {                                                                                                                 \
        WidgetApplication::prepare();                                                                                 \
        QApplication app(argc, argv);                                                                                 \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return PathGuard::exec(&tc, argc, argv);                                                                      \
    }

// For tests that show nothing: QCoreApplication needs no display or platform plugin, so there is
// no resolution to set either. Making a QWidget under it aborts the program, so a test that comes
// to need one has to change to TAVIO_TEST_MAIN. The path guard works the same here, as it needs no
// GUI.
#define TAVIO_TEST_GUILESS_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                                  \
    {                                                                                                                 \
        QCoreApplication app(argc, argv);                                                                             \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return PathGuard::exec(&tc, argc, argv);                                                                      \
    }
