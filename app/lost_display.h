// Ending the window program when its X display goes away.
#pragma once

namespace kelvaro {

// When the window library talks to an X server (SDL2 and GLFW both load
// Xlib at run time), makes a broken connection to it end the process at once
// with a message on standard error and exit status 1. Xlib's own handler
// calls exit(), whose clean-up then talks to the dead connection again and
// never returns; ours skips all clean-up. Call after the window is open, so
// that no handler the library installs replaces it. Without Xlib in the
// process it does nothing.
void exit_on_lost_display();

}  // namespace kelvaro
