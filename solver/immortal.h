// Objects of the process that are never destroyed.
#pragma once

#include <new>

namespace kelvaro {

// The process's one T, constructed on first use (thread-safe) and never
// destroyed: threads still at work while the process exits never find it
// gone.
template <typename T>
T& immortal() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* const object = ::new (storage) T;
    return *object;
}

}  // namespace kelvaro
