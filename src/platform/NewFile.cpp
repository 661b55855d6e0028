#include "platform/NewFile.h"

#include <QRandomGenerator>
#include <QRegularExpression>

// Short whatever the name: a long name and a suffix could pass the limit of
// a name.
QString NewFile::temporaryName()
{
    return QStringLiteral(".tavio-%1.new").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

bool NewFile::isLeftover(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.tavio-[0-9a-f]{8}\\.new$"));
    return pattern.match(name).hasMatch();
}

// What opening is the same for on every system: a folder that is open, and
// the test's moment between the folder's opening and the act.
bool NewFile::mayOpen()
{
    if (!m_folder.isOpen()) {
        m_errorText = m_folder.errorText();
        m_error = QFileDevice::OpenError;
        return false;
    }
    m_folder.interlude(OpenFolder::Act::Write, m_name);
    return true;
}
