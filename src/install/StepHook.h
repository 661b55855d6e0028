#pragma once

// The test hook of an installation's steps: with TAVIO_END_AT_STEP in the
// environment, the program ends at once, as if killed, at the step boundary
// it names (a number, counting from 1, or the boundary's name, the first
// time it is reached), with EndedCode and without writing or closing
// anything more. Each boundary reached writes a debug line with its number
// and name. Without the variable nothing ends.
class StepHook
{
public:
    static constexpr int EndedCode = 86;

    static void reached(const char *step);
};
