/*
 * Chooses where OpenAL output goes and opens, tracks and closes the devices for that choice. A
 * choice made in code wins over the LQ_AUDIO_OUTPUT variable, which is read again on every query
 * until such a choice is made. Process-wide sets, all guarded by one mutex, record which open
 * devices are loopback devices and which are suspended, plus a count of open devices. Context
 * creation, rendering and suspension look a device up in these sets, so a device must come from
 * lqAudioOpenDevice and be closed with lqAudioCloseDevice for them to answer correctly.
 */
#include "host/audio/lqAudioOutput.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "host/foundation/NSDate.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSThread.h"

namespace {

std::mutex gMutex;
std::optional<lqAudioOutputKind> gChosen;
std::unordered_set<ALCdevice*>* gLoopbacks = nullptr;  // guarded by gMutex
std::unordered_set<ALCdevice*>* gSuspended = nullptr;  // guarded by gMutex

int gOpenDevices = 0;             // guarded by gMutex
std::string* gRefused = nullptr;  // the unknown value last logged; guarded by gMutex

// Called only with gMutex held, from lqAudioOutput, which is what guards gRefused here.
lqAudioOutputKind fromEnvironment() {
    const char* v = std::getenv("LQ_AUDIO_OUTPUT");
    // Unset and empty both mean system.
    if (!v || !*v || std::strcmp(v, "system") == 0) return lqAudioOutputKind::System;
    if (std::strcmp(v, "loopback") == 0) return lqAudioOutputKind::Loopback;
    if (std::strcmp(v, "none") == 0) return lqAudioOutputKind::None;
    // A misspelt value would otherwise play out loud without a word; said
    // once, not at every device opened.
    if (!gRefused || *gRefused != v) {
        if (!gRefused) gRefused = new std::string();
        *gRefused = v;
        NSLog("LQ_AUDIO_OUTPUT=%s is not one of system, loopback, none; using system", v);
    }
    return lqAudioOutputKind::System;
}

}  // namespace

void lqAudioSetOutput(lqAudioOutputKind kind) {
    std::lock_guard<std::mutex> lock(gMutex);
    gChosen = kind;
}

void lqAudioResetOutput() {
    std::lock_guard<std::mutex> lock(gMutex);
    gChosen.reset();
}

lqAudioOutputKind lqAudioOutput() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gChosen ? *gChosen : fromEnvironment();
}

ALCdevice* lqAudioOpenDevice() {
    ALCdevice* d = nullptr;
    // lqAudioOutput takes and releases the lock itself, so the lock is taken again below to
    // register the device.
    switch (lqAudioOutput()) {
        case lqAudioOutputKind::None: return nullptr;
        case lqAudioOutputKind::System: d = alcOpenDevice(nullptr); break;
        case lqAudioOutputKind::Loopback:
            d = alcLoopbackOpenDeviceSOFT(nullptr);
            if (d) {
                std::lock_guard<std::mutex> lock(gMutex);
                if (!gLoopbacks) gLoopbacks = new std::unordered_set<ALCdevice*>();
                gLoopbacks->insert(d);
            }
            break;
    }
    if (d) {
        std::lock_guard<std::mutex> lock(gMutex);
        ++gOpenDevices;
    }
    return d;
}

void lqAudioCloseDevice(ALCdevice* device) {
    if (!device) return;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gLoopbacks) gLoopbacks->erase(device);
        // Erasing from both sets keeps a closed device's address from being taken for a loopback
        // or suspended device.
        if (gSuspended) gSuspended->erase(device);  // a later device may get the same address
        --gOpenDevices;
    }
    alcCloseDevice(device);
}

int lqAudioOpenDeviceCount() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gOpenDevices;
}

bool lqAudioIsLoopback(ALCdevice* device) {
    std::lock_guard<std::mutex> lock(gMutex);
    return device && gLoopbacks && gLoopbacks->count(device) != 0;
}

ALCcontext* lqAudioCreateContext(ALCdevice* device, int rate) {
    if (!device) return nullptr;
    // A system device keeps its own format and rate, so attributes are passed only for loopback.
    if (!lqAudioIsLoopback(device)) return alcCreateContext(device, nullptr);
    // Zero or a negative rate falls back to 44100 Hz; for example, rate 0 gives attributes stereo,
    // float, 44100.
    if (rate <= 0) rate = 44100;
    const ALCint attrs[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rate, 0};
    return alcCreateContext(device, attrs);
}

int lqAudioDeviceRate(ALCdevice* device) {
    if (!device) return 0;
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    return rate;
}

bool lqAudioRenderLoopback(ALCdevice* device, float* out, int frames) {
    // A device not opened as loopback, including null, is refused before any OpenAL call.
    if (!out || frames < 0 || !lqAudioIsLoopback(device)) return false;
    if (lqAudioOutputSuspended(device)) {
        // Stereo float means two floats per frame: 512 frames clear 1024 floats, 4096 bytes, and
        // the mixer does not advance.
        std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
        return true;
    }
    alcRenderSamplesSOFT(device, out, frames);
    return true;
}

void lqAudioSuspendOutput(ALCdevice* device) {
    if (!device) return;
    bool loopback;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gSuspended) gSuspended = new std::unordered_set<ALCdevice*>();
        // A device already in the set returns early, so a second suspend does not pause twice.
        if (!gSuspended->insert(device).second) return;
        loopback = gLoopbacks && gLoopbacks->count(device) != 0;
    }
    // A loopback device mixes only when rendered, and its renderer stands still instead.
    if (!loopback && alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) alcDevicePauseSOFT(device);
}

void lqAudioResumeOutput(ALCdevice* device) {
    if (!device) return;
    bool loopback;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // A device that was not suspended returns here, so resume is safe to repeat.
        if (!gSuspended || gSuspended->erase(device) == 0) return;
        loopback = gLoopbacks && gLoopbacks->count(device) != 0;
    }
    if (!loopback && alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) alcDeviceResumeSOFT(device);
}

bool lqAudioOutputSuspended(ALCdevice* device) {
    std::lock_guard<std::mutex> lock(gMutex);
    return device && gSuspended && gSuspended->count(device) != 0;
}

void lqAudioSleep(NSTimeInterval seconds) {
    if (seconds <= 0) return;
    // Under a virtual clock the wait moves that clock by the interval and returns at once.
    if (VirtualClock* clock = VirtualClock::current()) {
        clock->advance(seconds);
        return;
    }
    NSThread::sleepForTimeInterval(seconds);
}
