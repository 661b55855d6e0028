#pragma once

#include <QString>

// The test hook of an installation's steps: with TAVIO_END_AT_STEP in the
// environment, the program ends at once, as if killed, at the step boundary
// it names (a number, counting from 1, or the boundary's name, the first
// time it is reached), with EndedCode and without writing or closing
// anything more. With TAVIO_HOLD_AT_STEP instead, and TAVIO_HOLD_FILE
// naming a file, the program waits at the boundary: it makes the file
// "<file>.held" and goes on once somebody has made the file itself. Each
// boundary reached writes a debug line with its number and name. Without the
// variables nothing ends or waits.
class StepHook
{
public:
    static constexpr int EndedCode = 86;

    static void reached(const char *step);

private:
    static void hold(const QString &file);
};
