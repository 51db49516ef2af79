// Scheduler cost against the number of timers and per-frame updates.
// The per_timer / per_update counters give the time one entry adds to a tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/CCScheduler.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

class Target : public NSObject {
public:
    float sum = 0;
    void update(ccTime dt) { sum += dt; }
    void fire(ccTime dt) { sum += dt; }
    void other(ccTime dt) { sum -= dt; }
};

struct Targets {
    std::vector<Target*> v;
    explicit Targets(int n) {
        v.reserve(n);
        for (int i = 0; i < n; ++i) v.push_back(new Target());
    }
    ~Targets() {
        for (Target* t : v) t->release();
    }
};

CCScheduler* makeScheduler() {
    return lqAllocInit<CCScheduler>([](CCScheduler* s) { return s->init(); });
}

// One interval timer per target; half fire every tick, half every 4th tick.
void BM_TickTimers(benchmark::State& state) {
    NSAutoreleasePool pool;
    const int n = static_cast<int>(state.range(0));
    Targets targets(n);
    CCScheduler* s = makeScheduler();
    for (int i = 0; i < n; ++i)
        s->scheduleSelector(lq_selector(Target, fire), targets.v[i], (i & 1) ? 0.0f : 4.0f / 60.0f, false);
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.counters["per_timer"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    s->release();
}
BENCHMARK(BM_TickTimers)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

// Several timers per target (as a node with a few scheduled selectors).
void BM_TickTimersThreePerTarget(benchmark::State& state) {
    NSAutoreleasePool pool;
    const int n = static_cast<int>(state.range(0));
    Targets targets(n / 3);
    CCScheduler* s = makeScheduler();
    for (Target* t : targets.v) {
        s->scheduleSelector(lq_selector(Target, fire), t, 0, false);
        s->scheduleSelector(lq_selector(Target, other), t, 0.5f, false);
        s->scheduleSelector(lq_selector(Target, update), t, 0, false);
    }
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.counters["per_timer"] =
        benchmark::Counter(static_cast<double>(targets.v.size() * 3),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    s->release();
}
BENCHMARK(BM_TickTimersThreePerTarget)->RangeMultiplier(10)->Range(300, 30000)->Unit(benchmark::kMicrosecond);

// Per-frame updates spread over the three priority lists.
void BM_TickUpdates(benchmark::State& state) {
    NSAutoreleasePool pool;
    const int n = static_cast<int>(state.range(0));
    Targets targets(n);
    CCScheduler* s = makeScheduler();
    for (int i = 0; i < n; ++i) s->scheduleUpdateForTarget(targets.v[i], (i % 10 == 0) ? (i % 7) - 3 : 0, false);
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.counters["per_update"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    s->release();
}
BENCHMARK(BM_TickUpdates)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

// Scheduling and unscheduling churn (nodes entering and leaving): one timer
// and one update per target, then all removed.
void BM_ScheduleUnschedule(benchmark::State& state) {
    NSAutoreleasePool pool;
    const int n = static_cast<int>(state.range(0));
    Targets targets(n);
    CCScheduler* s = makeScheduler();
    for (auto _ : state) {
        for (Target* t : targets.v) {
            s->scheduleSelector(lq_selector(Target, fire), t, 0, false);
            s->scheduleUpdateForTarget(t, 0, false);
        }
        for (Target* t : targets.v) s->unscheduleAllSelectorsForTarget(t);
    }
    state.counters["per_target"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    s->release();
}
BENCHMARK(BM_ScheduleUnschedule)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond);

}  // namespace
