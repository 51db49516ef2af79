// Runs a shell command, gathering what it prints (stdout and stderr) and its exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandOutcome {
    int status = -1;  // exit status; -1 when it could not run or was killed
    std::string output;
};

inline CommandOutcome runCommand(const std::string& cmd) {
    CommandOutcome r;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
