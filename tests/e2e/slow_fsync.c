/* A disk that is slow to flush, preloaded into the real program by the tests.
 * An fsync of a file whose path holds LQ_SLOW_FSYNC_MATCH is slowed:
 *   - it creates the file LQ_SLOW_FSYNC_MARK (when set): the slow disk was met;
 *   - the LQ_SLOW_FSYNC_SIGNAL-th slowed one (counted from 1; when set) first
 *     sends the process SIGTERM, so the program is told to stop while that
 *     write is under way;
 *   - it then takes LQ_SLOW_FSYNC_SECONDS (default 1.5) before it flushes;
 *   - or, with LQ_SLOW_FSYNC_UNTIL set, it waits until that file exists (at
 *     most those seconds) and adds "released" or "timed out" to the mark:
 *     the disk holds the write until the test has seen what it waits for.
 * Every other fsync is left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int slowed(int fd) {
    const char* match = getenv("LQ_SLOW_FSYNC_MATCH");
    if (!match || !*match) return 0;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = '\0';
    return strstr(target, match) != NULL;
}

int fsync(int fd) {
    static int (*found)(int);
    static int count;
    /* The program's threads may flush at once: each finds the same function. */
    int (*real)(int) = __atomic_load_n(&found, __ATOMIC_ACQUIRE);
    if (!real) {
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
        __atomic_store_n(&found, real, __ATOMIC_RELEASE);
    }
    if (slowed(fd)) {
        int nth = __atomic_add_fetch(&count, 1, __ATOMIC_SEQ_CST);
        const char* mark = getenv("LQ_SLOW_FSYNC_MARK");
        if (mark && *mark) {
            int m = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (m >= 0) close(m);
        }
        const char* signalAt = getenv("LQ_SLOW_FSYNC_SIGNAL");
        if (signalAt && atoi(signalAt) == nth) kill(getpid(), SIGTERM);
        const char* s = getenv("LQ_SLOW_FSYNC_SECONDS");
        double seconds = s && *s ? atof(s) : 1.5;
        const char* until = getenv("LQ_SLOW_FSYNC_UNTIL");
        if (until && *until) {
            int released = 0;
            for (double waited = 0; waited < seconds && !released; waited += 0.01) {
                released = access(until, F_OK) == 0;
                struct timespec tick = {0, 10 * 1000 * 1000};
                if (!released) nanosleep(&tick, NULL);
            }
            if (mark && *mark) {
                int m = open(mark, O_WRONLY | O_APPEND | O_CLOEXEC);
                const char* word = released ? "released\n" : "timed out\n";
                if (m >= 0) {
                    ssize_t ignored = write(m, word, strlen(word));
                    (void)ignored;
                    close(m);
                }
            }
        } else {
            struct timespec wait = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
            while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
        }
    }
    return real(fd);
}
