// Memory of a whole game, and the cost of the rolling scene's pictures.
//
// Peak resident memory: the real program run headless as demo/play.sh runs
// it (the profile's touch script, its frame count: a whole game on each
// profile), and the same run
// staying at the menu for 200 frames (no touches), on every device profile.
// Each run is a child process; its peak is the kernel's count of it (wait4).
// The heap is marked for huge pages, so a run's peak moves by a few MB from
// run to run: the median of the runs is printed, with the lowest and highest.
//
// Rolling frames: the pictures the rolling scene shows, 1 to 91 and back to
// 1, one step a frame as the scene takes them (looked up by name, held while
// shown, the previous one let go), each frame composed into a screen as a
// window shows it. Two caches take turns in rounds so that load from
// elsewhere falls on both alike: the named-image cache as it is, and one
// keeping every picture (a budget no run reaches). For each frame the median
// over the rounds is taken; printed are the slowest of those, its ratio to
// the median frame, and the slowest frame's ratio between the two caches.
//
//   lq_memory_bench [--runs=N] [--rounds=R] [--profiles=phone,phone-retina,...]
//                   [--no-rss] [--no-rolling] [--binary=PATH]
//
// --binary measures another build of the program (say, one to compare with).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/backends/lqCompositor.h"
#include "host/backends/lqMallocTuning.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIWindow.h"
#include "host/uikit/lqResources.h"

extern char** environ;

namespace {

constexpr int kPictures = 91;
constexpr int kMenuFrames = 200;

struct Options {
    int runs = 3;
    int rounds = 5;
    std::vector<std::string> profiles = {"phone", "phone-retina", "phone-wide", "tablet"};
    bool rss = true;
    bool rolling = true;
    std::string binary = LQ_BINARY;
};

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* key) -> const char* {
            size_t n = std::strlen(key);
            return a.compare(0, n, key) == 0 ? a.c_str() + n : nullptr;
        };
        if (const char* v = value("--runs=")) o.runs = std::max(1, std::atoi(v));
        else if (const char* v = value("--rounds=")) o.rounds = std::max(1, std::atoi(v));
        else if (const char* v = value("--profiles=")) o.profiles = split(v);
        else if (const char* v = value("--binary=")) o.binary = v;
        else if (a == "--no-rss") o.rss = false;
        else if (a == "--no-rolling") o.rolling = false;
        else {
            std::fprintf(stderr,
                         "usage: %s [--runs=N] [--rounds=R] [--profiles=a,b,...] [--no-rss] [--no-rolling] "
                         "[--binary=PATH]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return o;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// --- Peak resident memory of the real program ---------------------------------------

// The script's own frame count ("#@ frames N"), as demo/play.sh reads it.
int scriptFrames(const std::string& script) {
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string mark, key;
        int n = 0;
        if (words >> mark >> key >> n && mark == "#@" && key == "frames") return n;
    }
    return 0;
}

// Peak resident memory in MB of one headless run, or a negative number when
// it did not finish cleanly. A settings folder of its own, as the demo has.
double peakOfRun(const std::string& binary, const std::string& profile, const std::string& script, int frames) {
    std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("lq-memory-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    std::vector<std::string> args = {binary, "--backend=headless", "--device=" + profile,
                                     "--frames=" + std::to_string(frames)};
    if (!script.empty()) args.push_back("--touch-script=" + script);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.string()};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    double mb = -1;
    if (spawned == 0) {
        int status = 0;
        struct rusage usage {};
        if (::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            mb = static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in KB
    }
    std::filesystem::remove_all(config);
    return mb;
}

struct Spread {
    double median = 0, low = 0, high = 0;
    bool ok = true;
};

Spread peaks(const Options& opt, const std::string& profile, const std::string& script, int frames) {
    std::vector<double> mb;
    Spread s;
    for (int i = 0; i < opt.runs; ++i) {
        double m = peakOfRun(opt.binary, profile, script, frames);
        if (m < 0) s.ok = false;
        else mb.push_back(m);
    }
    if (mb.empty()) return s;
    s.median = median(mb);
    s.low = *std::min_element(mb.begin(), mb.end());
    s.high = *std::max_element(mb.begin(), mb.end());
    return s;
}

std::string show(const Spread& s) {
    if (!s.ok) return "run failed";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4.0f (%3.0f-%3.0f)", s.median, s.low, s.high);
    return buf;
}

// The demo's touch script for a profile, as demo/play.sh picks it: the
// touches are placed for the profile's screen.
std::string demoScript(const std::string& profile) {
    const std::string dir = std::string(LQ_DEMO_DIR) + "/";
    return profile == "phone" || profile == "phone-retina" ? dir + "game.touch" : dir + "game-" + profile + ".touch";
}

void reportPeaks(const Options& opt) {
    std::printf("Peak resident memory of %s, MB: median of %d runs (lowest-highest)\n", opt.binary.c_str(), opt.runs);
    std::printf("  %-14s  %-22s  %-22s\n", "profile", "whole game", "menu only");
    std::printf("  %-14s  %-22s  %-22s\n", "", "its demo script",
                (std::to_string(kMenuFrames) + " frames, no touches").c_str());
    for (const std::string& p : opt.profiles) {
        const std::string script = demoScript(p);
        const int frames = scriptFrames(script);
        Spread game = frames > 0 ? peaks(opt, p, script, frames) : Spread{0, 0, 0, false};
        Spread menu = peaks(opt, p, "", kMenuFrames);
        std::printf("  %-14s  %-22s  %-22s\n", p.c_str(), show(game).c_str(), show(menu).c_str());
        std::fflush(stdout);
    }
}

// --- The rolling scene's pictures -------------------------------------------------

// The file the scene asks for: the wide art on a wide screen, the "@2x" file
// by name on a tablet (whose screen has scale 1), else the plain name.
std::string pictureName(int n) {
    const LQDeviceProfile& p = lqCurrentDeviceProfile();
    char base[32];
    std::snprintf(base, sizeof base, "1-0%02d", n);
    std::string name = base;
    if (std::max(p.portraitSize.width, p.portraitSize.height) > 480 && p.idiom == UIUserInterfaceIdiomPhone)
        name += "_wide";
    return name + (p.idiom == UIUserInterfaceIdiomPhone ? ".png" : "@2x.png");
}

// Milliseconds of each frame of one walk 1..91..1, the cache emptied first.
std::vector<double> walk(UIWindow* window, UIImageView* view, lqImageBuffer& screen, float scale) {
    UIImage::clearNamedImageCache();
    std::vector<int> order;
    for (int n = 1; n <= kPictures; ++n) order.push_back(n);
    for (int n = kPictures - 1; n >= 1; --n) order.push_back(n);
    Ref<UIImage> shown;
    std::vector<double> ms;
    ms.reserve(order.size());
    for (int n : order) {
        auto t0 = std::chrono::steady_clock::now();
        {
            NSAutoreleasePool pool;
            shown = UIImage::imageNamed(pictureName(n));
            view->setImage(shown);
            screen.fill(0, 0, 0, 255);
            lqComposeWindow(screen, window, scale);
        }
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    view->setImage(nullptr);
    return ms;
}

struct Rolling {
    double slowest = 0, typical = 0;
};

Rolling summarise(const std::vector<std::vector<double>>& rounds) {
    Rolling r;
    std::vector<double> perFrame;
    for (size_t f = 0; f < rounds.front().size(); ++f) {
        std::vector<double> across;
        for (const std::vector<double>& round : rounds) across.push_back(round[f]);
        perFrame.push_back(median(across));
    }
    r.slowest = *std::max_element(perFrame.begin(), perFrame.end());
    r.typical = median(perFrame);
    return r;
}

void reportRolling(const Options& opt) {
    const size_t budget = UIImage::namedImageCacheBudget();
    std::printf(
        "Rolling pictures 1..91..1, a step a frame (looked up, shown, composed); per-frame median of %d "
        "rounds\n",
        opt.rounds);
    std::printf("  %-14s  %-30s  %-30s  %s\n", "profile",
                ("budget " + std::to_string(budget) + ": slowest ms (x median)").c_str(),
                "keep all: slowest ms (x median)", "slowest, budget / keep all");
    lqSetResourceDirectory(LQ_RESOURCE_DIR);
    for (const std::string& p : opt.profiles) {
        if (!lqSelectDeviceProfile(p)) {
            std::printf("  %-14s  unknown profile\n", p.c_str());
            continue;
        }
        NSAutoreleasePool pool;
        CGRect portrait = UIScreen::mainScreen()->bounds();
        const float scale = UIScreen::mainScreen()->scale();
        CGSize land = CGSizeMake(std::max(portrait.size.width, portrait.size.height),
                                 std::min(portrait.size.width, portrait.size.height));
        Ref<UIWindow> window = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame({{0, 0}, land}));
        Ref<UIImageView> view = Ref<UIImageView>::adopt(UIImageView::alloc_initWithImage(nullptr));
        window->addSubview(view);
        lqImageBuffer screen(static_cast<int>(land.width * scale), static_cast<int>(land.height * scale));
        {
            NSAutoreleasePool first;
            UIImage* one = UIImage::imageNamed(pictureName(1));
            if (!one) {
                std::printf("  %-14s  no pictures in %s\n", p.c_str(), LQ_RESOURCE_DIR);
                continue;
            }
            view->setFrame({{0, (land.height - one->size().height) / 2}, one->size()});
        }
        std::vector<std::vector<double>> withBudget, keepAll;
        for (int r = 0; r < opt.rounds; ++r) {
            // Turn about, so neither always runs first.
            for (int turn = 0; turn < 2; ++turn) {
                bool budgeted = (turn == 0) == (r % 2 == 0);
                UIImage::setNamedImageCacheBudget(budgeted ? budget : std::numeric_limits<size_t>::max());
                (budgeted ? withBudget : keepAll).push_back(walk(window, view, screen, scale));
            }
        }
        UIImage::setNamedImageCacheBudget(budget);
        UIImage::clearNamedImageCache();
        Rolling b = summarise(withBudget), k = summarise(keepAll);
        std::printf("  %-14s  %8.2f (%5.2fx)%15s  %8.2f (%5.2fx)%15s  %5.2fx\n", p.c_str(), b.slowest,
                    b.slowest / b.typical, "", k.slowest, k.slowest / k.typical, "", b.slowest / k.slowest);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    lqTuneMallocForFrames();
    Options opt = parse(argc, argv);
    if (opt.rss) reportPeaks(opt);
    if (opt.rolling) reportRolling(opt);
    return 0;
}
