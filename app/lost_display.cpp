#include "lost_display.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace kelvaro {

namespace {

// Xlib's types, kept opaque: the program is not built against Xlib's headers.
struct XDisplay;
using IoErrorHandler = int (*)(XDisplay*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using DisplayString = const char* (*)(XDisplay*);

DisplayString display_string = nullptr;

void write_all(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Xlib calls this when the connection breaks and ends the process itself if
// it returns, so it never does.
int end_process(XDisplay* display) {
    const char* name = display_string != nullptr ? display_string(display) : nullptr;
    write_all("kelvaro: lost the connection to the display");
    if (name != nullptr && *name != '\0') {
        write_all(" ");
        write_all(name);
    }
    write_all("\n");
    ::_exit(1);
}

}  // namespace

void exit_on_lost_display() {
    // Only an Xlib the window library has loaded already; the handle keeps
    // it loaded for as long as the handler stands.
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    const auto set_handler =
        reinterpret_cast<SetIoErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler == nullptr) {
        ::dlclose(xlib);
        return;
    }
    display_string = reinterpret_cast<DisplayString>(::dlsym(xlib, "XDisplayString"));
    set_handler(end_process);
}

}  // namespace kelvaro
