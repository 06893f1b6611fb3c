// Helpers shared by the test suites.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace kelvaro::test {

// A cache directory shared by every test process of this build, so the
// tables are generated once and loaded everywhere else.
inline std::string shared_cache_dir() { return std::string(KELVARO_BINARY_DIR) + "/test-cache"; }

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes out of scope.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        do {
            path_ = base / ("kelvaro-test-" + std::to_string(::getpid()) + "-" +
                            std::to_string(rd()));
        } while (!std::filesystem::create_directory(path_));
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace kelvaro::test
