#pragma once

// Web data that the product's embedded browser left in the user's folders,
// removed at every start of the installer (with or without its window) and
// by the uninstaller: the newly installed version would otherwise pick it up.
class StartupCleanup
{
public:
    // Removes the local browser data folder, the browser plug-in's settings
    // and the guidance marker below the user's application-data folder.
    // Nothing is shown; what cannot be removed stays.
    static void delWebCookie();
};
