#pragma once

#include <QStringList>

class QObject;

// Catches a recorded path that reaches a file call without going through
// WindowsPath::local(). On Windows such a path works by chance; on the
// emulated computer it names nothing, or a file in the working folder.
//
// Two nets: every path that Qt's file classes are asked about passes a
// check for a drive letter, a backslash or a share ("//server/share", which
// this machine would take for its own root folder); and the tests run in an
// empty working folder that must still be empty at the end, which catches
// what mkpath() and the like create without asking first. Nothing is
// watched on Windows, where both forms are the same. With
// TAVIO_PATH_GUARD_ABORT set, the first path caught aborts the test program,
// so that a debugger shows where it came from.
namespace PathGuard {

// Runs the test object the way QTest::qExec does, inside both nets, and
// fails when either caught something.
int exec(QObject *testObject, int argc, char *argv[]);

} // namespace PathGuard
