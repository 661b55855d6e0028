#pragma once

#include "PathGuard.h"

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

#define TAVIO_TEST_GUILESS_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                                  \
    {                                                                                                                 \
        QCoreApplication app(argc, argv);                                                                             \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return PathGuard::exec(&tc, argc, argv);                                                                      \
    }
