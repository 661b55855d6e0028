#pragma once

#include <QString>

// What Windows needs to know of a font file to record it among the installed
// fonts: its full name, read from the font's own 'name' table.
class FontFile
{
public:
    // The full font name (name ID 4), from the US-English Windows record when
    // there is one, else from any other Windows, Unicode or Macintosh Roman
    // record. Empty when the file is not a single TrueType or OpenType font
    // (font collections included) or has no name a registry value could carry.
    static QString fullName(const QString &path);
};
