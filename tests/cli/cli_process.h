// Runs the real kelvaro-cli binary as a child process for the process-level
// tests: feeds its standard input, collects both output streams, and reports
// how it ended. A child that outlives its time limit is killed and reported
// as timed out, so a hang fails a test instead of stalling it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "test_support.h"

extern char** environ;

namespace kelvaro::test {

struct ProcessResult {
    int exit_code = -1;  // the exit status, or -1 when a signal ended the process
    int signal = 0;      // the signal that ended it, or 0
    bool timed_out = false;
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::string input;          // written to standard input
    std::filesystem::path cwd;  // empty: the test's own
    // Added or replaced. KELVARO_CACHE is the tests' shared cache unless it
    // is named here, so that no child writes to the user's own cache.
    std::vector<std::pair<std::string, std::string>> env;
    std::chrono::seconds timeout{600};  // a guard against hangs only
};

// Options with only the standard input given.
inline ProcessOptions with_input(std::string input) {
    ProcessOptions options;
    options.input = std::move(input);
    return options;
}

class ChildProcess {
  public:
    // Starts `args` (args[0] is the program path) at once.
    ChildProcess(const std::vector<std::string>& args, ProcessOptions options)
        : options_(std::move(options)) {
        // A child that stops reading must not take the test down with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        if (!options_.cwd.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options_.cwd.c_str());

        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        if (std::none_of(options_.env.begin(), options_.env.end(),
                         [](const auto& e) { return e.first == "KELVARO_CACHE"; }))
            options_.env.emplace_back("KELVARO_CACHE", shared_cache_dir());
        std::vector<std::string> env_text;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            bool replaced = false;
            for (const auto& [name, value] : options_.env)
                if (entry.starts_with(name + "=")) replaced = true;
            if (!replaced) env_text.push_back(entry);
        }
        for (const auto& [name, value] : options_.env) env_text.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);

        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        if (rc != 0) {
            ::close(in[1]);
            ::close(out[0]);
            ::close(err[0]);
            throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
        }
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        fcntl(in_, F_SETFL, O_NONBLOCK);
        if (options_.input.empty()) close_fd(in_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        close_fd(in_);
        close_fd(out_);
        close_fd(err_);
    }

    [[nodiscard]] pid_t pid() const { return pid_; }

    // Feeds the input, collects the output until the child ends (killing it
    // after the time limit), and reports how it ended.
    ProcessResult wait() {
        ProcessResult result;
        const auto deadline = std::chrono::steady_clock::now() + options_.timeout;
        std::size_t written = 0;
        while (out_ >= 0 || err_ >= 0) {
            std::vector<pollfd> fds;
            if (in_ >= 0) fds.push_back({in_, POLLOUT, 0});
            if (out_ >= 0) fds.push_back({out_, POLLIN, 0});
            if (err_ >= 0) fds.push_back({err_, POLLIN, 0});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result.timed_out = true;
                ::kill(pid_, SIGKILL);
                break;
            }
            if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 &&
                errno != EINTR)
                break;
            for (const pollfd& p : fds) {
                if (p.revents == 0) continue;
                if (p.fd == in_) {
                    const ssize_t n = ::write(in_, options_.input.data() + written,
                                              options_.input.size() - written);
                    if (n > 0) written += static_cast<std::size_t>(n);
                    if (n < 0 && errno != EAGAIN) close_fd(in_);  // the child closed its end
                    if (written == options_.input.size()) close_fd(in_);
                } else {
                    std::string& sink = p.fd == out_ ? result.out : result.err;
                    int& fd = p.fd == out_ ? out_ : err_;
                    char buffer[65536];
                    const ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n > 0)
                        sink.append(buffer, static_cast<std::size_t>(n));
                    else if (n == 0 || errno != EINTR)
                        close_fd(fd);
                }
            }
        }
        close_fd(in_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        return result;
    }

    void kill(int sig) const { ::kill(pid_, sig); }

    // Whether the child has not ended yet (it is not reaped here).
    [[nodiscard]] bool running() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

  private:
    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    ProcessOptions options_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    bool reaped_ = false;
};

// Makes sure the cache shared by the tests of this build holds every table,
// so that no cache message mixes with the output under test.
inline void fill_shared_cache() {
    kelvaro::PrepareOptions options;
    options.cache_dir = shared_cache_dir();
    (void)kelvaro::prepare(options);
}

// kelvaro-cli with `args`, run to its end.
inline ProcessResult run_cli(const std::vector<std::string>& args, ProcessOptions options = {}) {
    std::vector<std::string> argv{KELVARO_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, std::move(options));
    return child.wait();
}

// kelvaro-cli with `args` as a user whom file permissions bind: this
// process's own user when it is not the superuser, else "nobody" (through
// setpriv). Nothing when the superuser cannot run it so (no such user, or a
// build that user cannot reach): the caller then skips its check.
inline std::optional<ProcessResult> run_cli_unprivileged(const std::vector<std::string>& args,
                                                         ProcessOptions options = {}) {
    if (::geteuid() != 0) return run_cli(args, std::move(options));
    const std::vector<std::string> prefix{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                          "--clear-groups", KELVARO_CLI_PATH};
    static const bool possible = [&] {
        if (::access(prefix[0].c_str(), X_OK) != 0) return false;
        std::vector<std::string> argv = prefix;
        argv.emplace_back("--version");
        ChildProcess probe(argv, {});
        return probe.wait().exit_code == 0;
    }();
    if (!possible) return std::nullopt;
    std::vector<std::string> argv = prefix;
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, std::move(options));
    return child.wait();
}

}  // namespace kelvaro::test
