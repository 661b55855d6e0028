/*
 * Hands the process over to InstallerProgram::main() and returns its exit code.
 */
#include "app/InstallerProgram.h"

int main(int argc, char *argv[])
{
    return InstallerProgram::main(argc, argv);
}
