#pragma once

// The installer's screens follow the display scaling of Windows' settings
// (125 %, 150 %, 200 % ...): the window, its images and its texts grow
// together, by exactly the factor the system reports.
//
// Without this, Qt leaves the widgets at their pixel sizes but draws the
// texts in points at the screen's resolution, so that at 125 % and more
// the texts outgrow the fixed boxes of the forms and are cut off.
namespace DisplayScaling {

// Call before the application object is created; Qt reads these settings
// when it creates it.
void enable();

} // namespace DisplayScaling
