#pragma once
// Settings for Qt's window-system plugin, made before the application object exists.

namespace pixelune {

// On X11 the window's pixels go to the server without shared memory. The window is small,
// and the shared-memory path waits for the server's completion event after every repaint:
// with the preview redrawn at 10 Hz that tripled the program's wake-ups. A value the user
// set in QT_XCB_NO_MITSHM is kept.
void PrepareWindowSystem();

}  // namespace pixelune
