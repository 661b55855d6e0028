// The small payload's runtime installer and product in a Windows build, where
// the shell scripts of other builds cannot run. Like them, when the
// environment names a file in TAVIO_STANDIN_LOG, each run appends one line
// to it and exits 0:
//   vc_redist.x86.exe            its own path as started, then each argument
//   the product's program       its working folder, then each argument
// every argument preceded by one space, in UTF-8. With TAVIO_STANDIN_SLEEP
// set to a number of seconds it then waits that long and appends "finished".
// Standard C++ only, with Windows' wide entry point so that no name loses
// characters.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string utf8(const std::filesystem::path &path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool startedAsRuntimeInstaller(const std::filesystem::path &program)
{
    return utf8(program.filename()).rfind("vc_redist", 0) == 0;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    const wchar_t *logFile = _wgetenv(L"TAVIO_STANDIN_LOG");
    if (!logFile || !*logFile || argc < 1)
        return 0;

    const std::filesystem::path program(argv[0]);
    std::string line = utf8(startedAsRuntimeInstaller(program) ? program : std::filesystem::current_path());
    for (int i = 1; i < argc; ++i)
        line += ' ' + utf8(argv[i]);
    // Binary: one "\n" per line, as the shell stand-ins write.
    const std::filesystem::path log(logFile);
    std::ofstream(log, std::ios::app | std::ios::binary) << line << '\n';

    if (const wchar_t *seconds = _wgetenv(L"TAVIO_STANDIN_SLEEP")) {
        std::this_thread::sleep_for(std::chrono::seconds(std::wcstol(seconds, nullptr, 10)));
        std::ofstream(log, std::ios::app | std::ios::binary) << "finished\n";
    }
    return 0;
}
