// Times the installer where a person notices it, on a virtual display of
// its own:
//   start-up   from starting the process to the first content drawn into its
//              window (X DAMAGE), beside the same installer with the tests'
//              small payload (what the 99 MB archive costs), a bare Qt
//              dialog program built the same way, and that dialog with one
//              line of the installer's Chinese text in its font (what any
//              window with such text pays: finding the font, shaping), and
//              that dialog once more drawn by the raster engine only, never
//              made ready for OpenGL, like the installer's (the yardstick
//              without what the installer no longer pays), and once more
//              besides as a frameless, translucent window like the
//              installer's, which an X server may take longer to map (the
//              yardstick of the same kind of window: like for like);
//   install    from the click on the install button to the completion pane,
//              split into the installation's steps by the time stamps that
//              "%{time boot}" puts on the installer's debug output (the log
//              file's one line of a run has whole seconds only).
// The installer embeds the full payload; each installation goes to a new
// emulated computer.

#include "VirtualDisplay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QPoint>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

// Places in the installer's 770 x 510 window, from the forms.
const QPoint InstallButton(385, 403);
const QPoint ProgressBar(600, 396); // the groove, right half
const QPoint RunButton(330, 436);   // lower left part, below where the install button was

bool isRed(QRgb colour)
{
    return qRed(colour) > 200 && qGreen(colour) < 100 && qBlue(colour) < 120;
}

bool isWhite(QRgb colour)
{
    return colour == qRgb(255, 255, 255);
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QProcessEnvironment environment(const VirtualDisplay &display, const QString &systemRoot)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "APPDATA", "CommonProgramFiles", "HOMEDRIVE", "HOMEPATH", "QT_QPA_PLATFORM" })
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("TAVIO_SYSTEM_ROOT"), systemRoot);
    return env;
}

// -- start-up ----------------------------------------------------------------

struct StartUp
{
    double mapped = -1;
    double painted = -1;
};

StartUp startOnce(VirtualDisplay &display, const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &env)
{
    display.forgetWindows();
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const double started = VirtualDisplay::now();
    process.start(program, arguments);
    const VirtualDisplay::FirstPaint paint = display.waitForFirstPaint(30000);
    process.kill();
    process.waitForFinished();
    if (!paint.window)
        return {};
    return { paint.mapped - started, paint.painted - started };
}

struct Program
{
    QString name;
    QString path;
    QStringList arguments;
    QVector<double> mapped;
    QVector<double> painted;
};

void printStartUp(const Program &program)
{
    const auto [least, most] = std::minmax_element(program.painted.begin(), program.painted.end());
    std::printf("  %-28s first paint %7.1f ms (min %6.1f, max %6.1f), mapped %7.1f ms\n", qPrintable(program.name),
                median(program.painted), *least, *most, median(program.mapped));
}

double ratio(const Program &a, const Program &b)
{
    return median(a.painted) / median(b.painted);
}

// The programs start one after the other, round after round, so that a
// change in the machine's load falls on all of them alike.
bool benchStartUp(VirtualDisplay &display, QVector<Program> &programs, int rounds)
{
    QTemporaryDir systemRoot;
    const QProcessEnvironment env = environment(display, systemRoot.path());
    // Not counted: lays out the emulated computer and warms the file cache.
    for (const Program &program : programs)
        startOnce(display, program.path, program.arguments, env);

    for (int i = 0; i < rounds; ++i) {
        for (Program &program : programs) {
            const StartUp startUp = startOnce(display, program.path, program.arguments, env);
            if (startUp.painted < 0) {
                std::fprintf(stderr, "startup_bench: %s drew no window within 30 s\n", qPrintable(program.path));
                return false;
            }
            program.mapped << startUp.mapped;
            program.painted << startUp.painted;
        }
    }
    std::printf("Start-up to the first painted window, median of %d rounds, the programs in turns:\n", rounds);
    for (const Program &program : programs)
        printStartUp(program);
    std::printf("  ratio installer / bare dialog with text %.2f (goal: at most 1.15)\n", ratio(programs[0], programs[3]));
    std::printf("  ratio installer / raster with text      %.2f\n", ratio(programs[0], programs[4]));
    std::printf("  ratio installer / raster frameless      %.2f (like for like)\n", ratio(programs[0], programs[5]));
    std::printf("  ratio installer / bare dialog           %.2f\n", ratio(programs[0], programs[2]));
    std::printf("  ratio full / small payload              %.2f\n\n", ratio(programs[0], programs[1]));
    return true;
}

// -- installation --------------------------------------------------------------

// The moments of a run, in order; each step lasts from the previous moment.
const char *const Steps[] = {
    "click to worker start",
    "extraction",
    "runtime installer",
    "fonts",
    "registration",
    "bar to completion pane",
};
constexpr int StepCount = int(sizeof Steps / sizeof *Steps);

// When the installer's debug output shows each step ending: the function
// and, where it writes several lines, the start of the line's values.
QVector<double> stepEnds(const QString &debugOutput)
{
    const struct
    {
        const char *function;
        const char *values;
    } ends[] = {
        { "startLoad", "work thread started" },
        { "doWork", "file total file num" },
        { "installFonts", "" },
        { "doWork", "true" },
        { "installFinished", "" },
    };
    // "  9312.123 <source file> doWork (): 81 file total file num: ..."
    static const QRegularExpression line(QStringLiteral("^\\s*(\\d+\\.\\d+) .*? (\\w+) \\(\\): \\d+ (.*)$"),
                                         QRegularExpression::MultilineOption);
    QVector<double> times;
    auto match = line.globalMatch(debugOutput);
    for (const auto &end : ends) {
        double at = -1;
        while (at < 0 && match.hasNext()) {
            const QRegularExpressionMatch m = match.next();
            if (m.captured(2) == QLatin1String(end.function) && m.captured(3).startsWith(QLatin1String(end.values)))
                at = m.captured(1).toDouble() * 1000;
        }
        times << at;
    }
    return times;
}

// Presses install and waits for the completion pane; the two moments, or
// an empty list when the installer does not get there.
QVector<double> driveInstallation(VirtualDisplay &display)
{
    const unsigned long window = display.waitForFirstPaint(30000).window;
    auto shows = [&](const QPoint &place, bool (*colour)(QRgb)) {
        return [&display, window, place, colour] { return colour(display.pixel(window, place.x(), place.y())); };
    };
    if (!window || display.waitUntil(window, shows(InstallButton, isRed), 30000) < 0) {
        std::fprintf(stderr, "startup_bench: no install button on the screen\n");
        return {};
    }

    const double pressed = VirtualDisplay::now();
    display.click(window, InstallButton.x(), InstallButton.y());
    const auto completionPane = [bar = shows(ProgressBar, isWhite), run = shows(RunButton, isRed)] {
        return bar() && run();
    };
    const double completed = display.waitUntil(window, completionPane, 300000);
    if (completed < 0) {
        std::fprintf(stderr, "startup_bench: no completion pane on the screen\n");
        return {};
    }
    display.click(window, RunButton.x(), RunButton.y());
    return { pressed, completed };
}

// One installation into the default folder of a new emulated computer; the
// length of each step in ms, empty when the run did not get to the end.
QVector<double> installOnce(VirtualDisplay &display, const QString &installer)
{
    QTemporaryDir systemRoot;
    QProcessEnvironment env = environment(display, systemRoot.path());
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{message}"));
    const QString debugFile = systemRoot.filePath(QStringLiteral("debug.log"));

    display.forgetWindows();
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(debugFile);
    process.start(installer, QStringList());
    const QVector<double> ends = driveInstallation(display);
    // The run button closes the installer.
    if (ends.isEmpty() || !process.waitForFinished(30000)) {
        std::fprintf(stderr, "startup_bench: the installer did not close after the run button\n");
        process.kill();
        process.waitForFinished();
        return {};
    }

    QFile debug(debugFile);
    debug.open(QIODevice::ReadOnly);
    const QVector<double> moments =
        QVector<double>{ ends.first() } + stepEnds(QString::fromUtf8(debug.readAll())) + QVector<double>{ ends.last() };
    QVector<double> lengths;
    for (int i = 1; i < moments.size(); ++i) {
        if (moments[i] < 0) {
            std::fprintf(stderr, "startup_bench: the debug output does not show the end of \"%s\"\n", Steps[i - 1]);
            return {};
        }
        lengths << moments[i] - moments[i - 1];
    }
    return lengths;
}

bool benchInstall(VirtualDisplay &display, const QString &installer, int runs)
{
    QVector<QVector<double>> lengths(StepCount);
    QVector<double> wholes;
    for (int i = 0; i < runs; ++i) {
        const QVector<double> run = installOnce(display, installer);
        if (run.size() != StepCount) {
            std::fprintf(stderr, "startup_bench: installation %d did not reach the completion pane\n", i + 1);
            return false;
        }
        double whole = 0;
        for (int step = 0; step < StepCount; ++step) {
            lengths[step] << run[step];
            whole += run[step];
        }
        wholes << whole;
    }
    std::printf("Installation from the install button to the completion pane, median of %d runs:\n", runs);
    for (int step = 0; step < StepCount; ++step)
        std::printf("  %-24s %8.1f ms\n", Steps[step], median(lengths[step]));
    std::printf("  %-24s %8.1f ms\n", "whole", median(wholes));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up and installation times of the installer"));
    parser.addHelpOption();
    const QCommandLineOption installer(QStringLiteral("installer"), QStringLiteral("The installer."), QStringLiteral("path"));
    const QCommandLineOption small(QStringLiteral("small"), QStringLiteral("The installer with the small payload."),
                                   QStringLiteral("path"));
    const QCommandLineOption bare(QStringLiteral("bare"), QStringLiteral("The bare dialog program."), QStringLiteral("path"));
    const QCommandLineOption bareText(QStringLiteral("bare-text"), QStringLiteral("The bare dialog with a line of Chinese text."),
                                      QStringLiteral("path"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Start-ups of each program (15)."),
                                    QStringLiteral("n"), QStringLiteral("15"));
    const QCommandLineOption installs(QStringLiteral("installs"), QStringLiteral("Installations (3)."),
                                      QStringLiteral("n"), QStringLiteral("3"));
    parser.addOptions({ installer, small, bare, bareText, rounds, installs });
    parser.process(app);
    if (!parser.isSet(installer) || !parser.isSet(small) || !parser.isSet(bare) || !parser.isSet(bareText))
        parser.showHelp(2);
    QVector<Program> programs = {
        { QStringLiteral("TavioInstall"), parser.value(installer), {}, {}, {} },
        { QStringLiteral("TavioInstall, small payload"), parser.value(small), {}, {}, {} },
        { QStringLiteral("bare dialog"), parser.value(bare), {}, {}, {} },
        { QStringLiteral("bare dialog with text"), parser.value(bareText), {}, {}, {} },
        { QStringLiteral("raster dialog with text"), parser.value(bareText), { QStringLiteral("--raster") }, {}, {} },
        { QStringLiteral("raster frameless with text"), parser.value(bareText),
          { QStringLiteral("--raster"), QStringLiteral("--frameless") }, {}, {} },
    };

    VirtualDisplay display;
    QString error;
    if (!display.start(&error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 1;
    }
    const bool ok = benchStartUp(display, programs, parser.value(rounds).toInt())
                    && benchInstall(display, parser.value(installer), parser.value(installs).toInt());
    return ok ? 0 : 1;
}
