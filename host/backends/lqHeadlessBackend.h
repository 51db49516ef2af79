// The backend without a display: a virtual 60 Hz clock (a VirtualClock is
// installed for the run, so every run sees the same times and runs as fast
// as the machine allows), touches from the touch script, and the screen
// saved as PNG on the refreshes asked for.
//
// Frame limit: --frames=N when given; otherwise the later of the last
// scripted refresh and the last captured one; with neither, 600 (ten
// seconds of virtual time).
#pragma once

#include <memory>

#include "host/backends/lqBackend.h"

class VirtualClock;

class lqHeadlessBackend : public lqBackend {
public:
    static constexpr int64_t kDefaultFrames = 600;

    explicit lqHeadlessBackend(const lqCommandLine& options);
    ~lqHeadlessBackend() override;
    const char* name() const override { return "headless"; }

protected:
    void beginRun() override;
    void endRun() override;
    void waitForRefresh(int64_t n) override;

private:
    std::unique_ptr<VirtualClock> clock_;
};
