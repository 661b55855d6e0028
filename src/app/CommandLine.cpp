#include "app/CommandLine.h"

#include "app/ExitCode.h"
#include "platform/RunningProgram.h"

#include <QTextStream>

namespace {

const QString FolderOption = QStringLiteral("/D=");
const QString AfterOption = QStringLiteral("/AFTER=");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString unquoted(const QString &text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

CommandLine CommandLine::parse(const QString &text, Options allowed)
{
    CommandLine line;
    int at = 0;
    while (at < text.size() && line.isUnderstood()) {
        if (isBlank(text.at(at))) {
            ++at;
            continue;
        }
        line.m_empty = false;
        // The folder goes to the end of the line, whatever it holds.
        if (text.midRef(at).startsWith(FolderOption, Qt::CaseInsensitive) && allowed.testFlag(Folder)) {
            line.takeFolder(unquoted(text.mid(at + FolderOption.size()).trimmed()));
            break;
        }
        int end = at;
        if (text.at(at) == QLatin1Char('"')) {
            end = text.indexOf(QLatin1Char('"'), at + 1);
            end = end < 0 ? text.size() : end + 1;
        } else {
            while (end < text.size() && !isBlank(text.at(end)))
                ++end;
        }
        const QString option = unquoted(text.mid(at, end - at));
        at = end;
        // A quoted folder is one word and must be the last one.
        if (option.startsWith(FolderOption, Qt::CaseInsensitive) && allowed.testFlag(Folder)) {
            line.takeFolder(option.mid(FolderOption.size()));
            if (!text.midRef(at).trimmed().isEmpty())
                line.m_problem = QStringLiteral("/D= must come last: %1").arg(text.mid(at).trimmed());
            break;
        }
        line.take(option, allowed);
    }
    if (line.isUnderstood() && !line.m_folder.isEmpty() && !line.m_silent && !line.m_usage)
        line.m_problem = QStringLiteral("/D= is for an unattended installation, with /S");
    return line;
}

void CommandLine::take(const QString &option, Options allowed)
{
    if (option.compare(QLatin1String("/S"), Qt::CaseInsensitive) == 0) {
        m_silent = true;
    } else if (option == QLatin1String("/?")) {
        m_usage = true;
    } else if (option.startsWith(AfterOption, Qt::CaseInsensitive) && allowed.testFlag(After)) {
        bool number = false;
        m_afterProcess = option.mid(AfterOption.size()).toLongLong(&number);
        if (!number || m_afterProcess <= 0)
            m_problem = QStringLiteral("not a process id: %1").arg(option);
    } else {
        m_problem = QStringLiteral("not understood: %1").arg(option);
    }
}

void CommandLine::takeFolder(const QString &value)
{
    m_folder = value;
    if (value.isEmpty())
        m_problem = QStringLiteral("/D= names no folder");
}

int CommandLine::printUsage(const QString &usage) const
{
    Platform::attachParentConsole();
    QTextStream out(stdout);
    if (!isUnderstood())
        out << m_problem << "\n\n";
    out << usage;
    out.flush();
    return isUnderstood() && m_usage ? int(ExitCode::Success) : int(ExitCode::CommandLineNotUnderstood);
}
