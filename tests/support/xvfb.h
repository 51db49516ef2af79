// A virtual X server for tests that need a real window: one Xvfb on a display
// number nobody uses; it reports itself ready by writing the number to a pipe
// (-displayfd). Tests fail, not skip, when it cannot start.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace lqtest {

inline bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// One Xvfb for the test, on a display number nobody uses; it reports itself
// ready by writing the number to a pipe (-displayfd).
class Xvfb {
public:
    bool start(std::string* why) {
        std::string log =
            (std::filesystem::temp_directory_path() / ("lq-xvfb-" + std::to_string(::getpid()) + ".log")).string();
        for (int n = 90 + (::getpid() % 200); n < 600; ++n) {
            if (exists("/tmp/.X" + std::to_string(n) + "-lock") || exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            int fds[2];
            if (::pipe(fds) != 0) {
                *why = "pipe failed";
                return false;
            }
            pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (out >= 0) {
                    ::dup2(out, 1);
                    ::dup2(out, 2);
                }
                std::string display = ":" + std::to_string(n), fd = std::to_string(fds[1]);
                ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                         "-displayfd", fd.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(fds[1]);
            if (pid < 0) {
                ::close(fds[0]);
                *why = "fork failed";
                return false;
            }
            std::string got;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
                pollfd p{fds[0], POLLIN, 0};
                if (::poll(&p, 1, 100) > 0) {
                    char buf[32];
                    ssize_t r = ::read(fds[0], buf, sizeof buf);
                    if (r <= 0) break;  // Xvfb went away
                    got.append(buf, static_cast<size_t>(r));
                }
            }
            ::close(fds[0]);
            if (got.find('\n') != std::string::npos) {
                pid_ = pid;
                display_ = ":" + std::to_string(n);
                std::remove(log.c_str());
                return true;
            }
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
            std::string text;
            if (FILE* f = std::fopen(log.c_str(), "r")) {
                char buf[512];
                size_t got = std::fread(buf, 1, sizeof buf, f);
                text.assign(buf, got);
                std::fclose(f);
            }
            *why = "Xvfb :" + std::to_string(n) + " did not start (exit status " +
                   std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "): " + text;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;  // not installed
            // Probably lost a race for this number: try the next.
            if (++tries_ > 8) return false;
        }
        return false;
    }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    const std::string& display() const { return display_; }
    ~Xvfb() { stop(); }

private:
    pid_t pid_ = -1;
    int tries_ = 0;
    std::string display_;
};

}  // namespace lqtest
