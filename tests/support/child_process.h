// The real program as a child process the test can watch and kill while it
// runs: a shell command (run with exec, so the process is the command's own),
// its output gathered in a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running when the test ends is killed, never left behind.
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    bool start(const std::string& command, const std::string& outputFile) {
        outputFile_ = outputFile;
        pid_ = ::fork();
        if (pid_ == 0) {
            int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid_ > 0;
    }

    // Whether it is still running (reaps it when it ended).
    bool running() {
        if (pid_ <= 0) return false;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == 0) return true;
        status_ = st;
        pid_ = -1;
        return false;
    }
    void kill(int signal) {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    // Waits for the end; answers the raw wait status.
    int wait() {
        if (pid_ > 0) {
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return status_;
    }
    std::string output() const {
        std::ifstream in(outputFile_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string outputFile_;
};
