/*
 * Runs the uninstaller and returns its result as the process's exit code.
 */
#include "uninstall/Uninstaller.h"

int main(int argc, char *argv[])
{
    return Uninstaller::main(argc, argv);
}
