#include "host/backends/lqHeadlessBackend.h"

#include <algorithm>
#include <cstdlib>

#include "host/audio/lqAudioOutput.h"
#include "host/foundation/NSDate.h"

lqHeadlessBackend::lqHeadlessBackend(const lqCommandLine& options) : lqBackend(options) {}

lqHeadlessBackend::~lqHeadlessBackend() = default;

void lqHeadlessBackend::beginRun() {
    if (frameLimit_ <= 0) {
        int64_t last = script_.lastFrame();
        if (!options_.captureFrames.empty()) last = std::max(last, options_.captureFrames.back());
        frameLimit_ = last > 0 ? last : kDefaultFrames;
    }
    clock_ = std::make_unique<VirtualClock>();
    // A headless run has no one listening: no device unless one is asked for
    // (LQ_AUDIO_OUTPUT), so runs stay silent and quick on any machine.
    if (!std::getenv("LQ_AUDIO_OUTPUT")) lqAudioSetOutput(lqAudioOutputKind::None);
}

void lqHeadlessBackend::endRun() { clock_.reset(); }

void lqHeadlessBackend::waitForRefresh(int64_t n) {
    // Made on first use when refreshes are run by hand, outside run().
    if (!clock_) clock_ = std::make_unique<VirtualClock>();
    clock_->advanceTo(VirtualClock::kStartHostTime + static_cast<double>(n) / 60.0);
}
