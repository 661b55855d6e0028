// The small payload's runtime installer and product in a Windows build, where
// the shell scripts of other builds cannot run. Like them, when the
// environment names a file in TAVIO_STANDIN_LOG, each run appends one line
// to it and exits 0:
//   vc_redist.x86.exe            its own path as started, then each argument
//   bin/32bit/CorvaneLite32.exe  its working folder, then each argument
// every argument preceded by one space. Standard C++ only: it needs nothing
// of the installer.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool startedAsRuntimeInstaller(const std::string &program)
{
    const std::string name = std::filesystem::path(program).filename().string();
    return name.rfind("vc_redist", 0) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const char *logFile = std::getenv("TAVIO_STANDIN_LOG");
    if (!logFile || !*logFile || argc < 1)
        return 0;

    std::string line = startedAsRuntimeInstaller(argv[0]) ? std::string(argv[0])
                                                            : std::filesystem::current_path().string();
    for (int i = 1; i < argc; ++i)
        line += ' ' + std::string(argv[i]);
    // Binary: one "\n" per line, as the shell stand-ins write.
    std::ofstream(logFile, std::ios::app | std::ios::binary) << line << '\n';
    return 0;
}
