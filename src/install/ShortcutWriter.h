#pragma once

#include <QString>

// The shortcuts of an installation: the product and its uninstaller in the
// Start menu of all users, the product on the user's desktop. Written by the
// installation as it is registered, with or without a window.
class ShortcutWriter
{
public:
    // Writes the three shortcuts for the installation in installPath (either
    // separator), each afresh. A shortcut that cannot be written is logged
    // and passed over; the others are written all the same.
    static void createShortcuts(const QString &installPath);
};
