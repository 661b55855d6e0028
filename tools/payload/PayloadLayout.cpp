/*
 * Reads the table that lists a payload archive's tree into PayloadEntry values and accepts it only
 * when the whole is consistent. load() hands each meaningful line to parseLine(), which knows
 * nothing of the other lines, then lets check() judge order, duplicates and the filler across the
 * finished list. The table's order is kept, and PayloadBuilder follows it.
 */
#include "PayloadLayout.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

bool PayloadLayout::load(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(fileName);
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    // Entries parsed before a failure stay in the list, so entries() is meaningful only after
    // load() has returned true.
    m_entries.clear();
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        PayloadEntry entry;
        if (!parseLine(line, &entry, error)) {
            *error = QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNumber).arg(*error);
            return false;
        }
        m_entries.append(entry);
    }
    return check(error);
}

bool PayloadLayout::parseLine(const QString &line, PayloadEntry *entry, QString *error) const
{
    // The split at white space means that no path can contain a space: "my file.txt 10 text" gives
    // four fields and is refused.
    const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
    entry->path = fields.first();
    if (entry->path.endsWith(QLatin1Char('/'))) {
        if (fields.size() != 1) {
            *error = QStringLiteral("a folder takes no size or kind");
            return false;
        }
        entry->kind = PayloadEntry::Kind::Folder;
        return true;
    }
    if (fields.size() != 3) {
        *error = QStringLiteral("expected: path size kind");
        return false;
    }
    const QString &size = fields.at(1);
    const QString &kind = fields.at(2);
    if (kind == QLatin1String("font")) {
        // The second column names the font file here; the size stays 0, because PayloadBuilder
        // takes the length from the file itself.
        entry->kind = PayloadEntry::Kind::Font;
        entry->fontFile = size;
        return true;
    }
    if (kind == QLatin1String("program"))
        entry->kind = PayloadEntry::Kind::Program;
    else if (kind == QLatin1String("text"))
        entry->kind = PayloadEntry::Kind::Text;
    else if (kind == QLatin1String("packed"))
        entry->kind = PayloadEntry::Kind::Packed;
    else {
        *error = QStringLiteral("unknown kind \"%1\"").arg(kind);
        return false;
    }
    if (size == QLatin1String("*")) {
        entry->size = PayloadEntry::RemainderSize;
        return true;
    }
    bool ok = false;
    entry->size = size.toLongLong(&ok);
    // A typed -1 would equal RemainderSize and pass for the filler, so negative sizes are refused;
    // 0 is allowed.
    if (!ok || entry->size < 0) {
        *error = QStringLiteral("bad size \"%1\"").arg(size);
        return false;
    }
    return true;
}

// Extraction creates an entry's folder from the folder's own entry, so a
// folder must come first; the filler file must be unique for the totals to
// come out exactly.
bool PayloadLayout::check(QString *error) const
{
    QSet<QString> seen;
    int remainders = 0;
    for (const PayloadEntry &entry : m_entries) {
        // Without its closing slash removed, a folder would be looked up as its own parent: "a/b/"
        // becomes "a/b", whose parent "a/" must already be in `seen`.
        const QString name = entry.isFolder() ? entry.path.chopped(1) : entry.path;
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0 && !seen.contains(name.left(slash + 1))) {
            *error = QStringLiteral("%1 comes before its folder").arg(entry.path);
            return false;
        }
        if (seen.contains(entry.path)) {
            *error = QStringLiteral("%1 is listed twice").arg(entry.path);
            return false;
        }
        seen.insert(entry.path);
        if (entry.size == PayloadEntry::RemainderSize)
            ++remainders;
    }
    // PayloadBuilder::writeFull() starts with the filler's index at -1 and relies on this check
    // for a real one.
    if (remainders != 1) {
        *error = QStringLiteral("exactly one file must take the remaining size");
        return false;
    }
    return true;
}
