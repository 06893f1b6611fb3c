// The few C++20 library pieces the solver uses that not every standard
// library it is built with offers (the libc++ of the WebAssembly tool chain
// lacks std::atomic_ref and std::make_unique_for_overwrite): each is the
// standard one where it exists, and otherwise the same operation written
// with what every library has.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <version>

namespace kelvaro {

// Whether this build can start threads at all: WebAssembly built without
// them has none to give (and could not catch the constructor's exception).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool THREADS_AVAILABLE = false;
#else
inline constexpr bool THREADS_AVAILABLE = true;
#endif

// A thread running `job`, or nothing when the system has none to give.
template <class Job>
[[nodiscard]] std::optional<std::thread> start_thread(Job&& job) {
    if constexpr (!THREADS_AVAILABLE) {
        return std::nullopt;
    } else {
        try {
            return std::thread(std::forward<Job>(job));
        } catch (const std::system_error&) {
            return std::nullopt;
        }
    }
}

// std::make_unique_for_overwrite: the object (or the array's elements)
// default-initialised, so that plain data is left unwritten.
template <class T>
requires(!std::is_array_v<T>) [[nodiscard]] std::unique_ptr<T> make_unique_for_overwrite() {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<T>();
#else
    return std::unique_ptr<T>(new T);
#endif
}

template <class T>
requires std::is_unbounded_array_v<T>
[[nodiscard]] std::unique_ptr<T> make_unique_for_overwrite(std::size_t count) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<T>(count);
#else
    return std::unique_ptr<T>(new std::remove_extent_t<T>[count]);
#endif
}

// Relaxed atomic operations on a plain 64-bit word that other threads
// reach through these operations too (std::atomic_ref's load, store and
// fetch_or, with memory_order_relaxed).
[[nodiscard]] inline uint64_t relaxed_load(uint64_t& word) {
#if defined(__cpp_lib_atomic_ref)
    return std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed);
#else
    return __atomic_load_n(&word, __ATOMIC_RELAXED);
#endif
}

inline void relaxed_store(uint64_t& word, uint64_t value) {
#if defined(__cpp_lib_atomic_ref)
    std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
#else
    __atomic_store_n(&word, value, __ATOMIC_RELAXED);
#endif
}

inline void relaxed_fetch_or(uint64_t& word, uint64_t bits) {
#if defined(__cpp_lib_atomic_ref)
    std::atomic_ref<uint64_t>(word).fetch_or(bits, std::memory_order_relaxed);
#else
    __atomic_fetch_or(&word, bits, __ATOMIC_RELAXED);
#endif
}

// The same for single bytes: a load, and an AND that returns the byte before.
[[nodiscard]] inline uint8_t relaxed_load(uint8_t& byte) {
#if defined(__cpp_lib_atomic_ref)
    return std::atomic_ref<uint8_t>(byte).load(std::memory_order_relaxed);
#else
    return __atomic_load_n(&byte, __ATOMIC_RELAXED);
#endif
}

inline uint8_t relaxed_fetch_and(uint8_t& byte, uint8_t bits) {
#if defined(__cpp_lib_atomic_ref)
    return std::atomic_ref<uint8_t>(byte).fetch_and(bits, std::memory_order_relaxed);
#else
    return __atomic_fetch_and(&byte, bits, __ATOMIC_RELAXED);
#endif
}

}  // namespace kelvaro
