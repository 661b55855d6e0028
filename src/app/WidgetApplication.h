#pragma once

// The settings the installer's and the uninstaller's windows need from Qt,
// which Qt reads when it creates the application object: call prepare()
// just before creating it.
namespace WidgetApplication {

// Display scaling: the screens follow the display scaling of Windows'
// settings (125 %, 150 %, 200 % ...); the window, its images and its texts
// grow together, by exactly the factor the system reports. Without it, Qt
// leaves the widgets at their pixel sizes but draws the texts in points at
// the screen's resolution, so that at 125 % and more the texts outgrow the
// fixed boxes of the forms and are cut off.
//
// Raster windows: the windows are drawn by Qt's raster engine only, never
// with OpenGL.
void prepare();

} // namespace WidgetApplication
