// Shared constants, codes and protocols of the sound engine.
#pragma once

#include <AL/al.h>

#include <cmath>

// Play results besides an OpenAL source name.
inline constexpr ALuint CDSoundNoSource = 0xFEEDFAC;  // no source could be had, or OpenAL failed
inline constexpr ALuint CDSoundMuted = 0xFEEDBAB;     // refused: disabled, not loaded, group blocked

inline constexpr int CDSourceLimit = 32;
inline constexpr int CDBuffersStart = 64;
inline constexpr int CDBuffersIncrement = 16;
// The buffer table never grows past this many entries (sound ids 0..65535):
// far beyond any game's sounds, and a stray id cannot claim gigabytes.
inline constexpr int CDBuffersLimit = 1 << 16;
inline constexpr float CDMixerRateDefault = 44100.0f;

// Notices, posted with no object.
inline const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
inline const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
inline const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

// The one rule for a gain or volume given from outside, applied where it
// enters: a negative one counts as 0, and NaN or an infinity is refused, the
// value in force kept (OpenAL would refuse them silently and go on at the old
// level). False for a refused one; otherwise `gain` is what to store.
inline bool CDGainAccepted(float& gain) {
    if (!std::isfinite(gain)) return false;
    if (gain < 0.0f) gain = 0.0f;
    return true;
}

// Pitch and pan given from outside follow one rule where they enter: a pitch
// must be finite and not negative, a pan finite (the ranges OpenAL takes,
// infinities refused as for gains). Anything else is refused: a play given
// one does not play, a setter keeps the value in force (OpenAL would refuse
// most of them silently, and a play would go on at the source's old values).
inline bool CDPitchAccepted(float pitch) { return std::isfinite(pitch) && pitch >= 0.0f; }
inline bool CDPanAccepted(float pan) { return std::isfinite(pan); }

enum CDBufferState : int {
    CDBufferStateEmpty = 0,
    CDBufferStateLoaded = 1,
    CDBufferStateFailed = 2,
};

enum CDInterpolationType : int {
    CDInterpolationLinear = 0,
    CDInterpolationSCurve = 1,
    CDInterpolationExponential = 2,
};

// Mute and enable, shared by everything that makes sound. A setter given the
// value in force does nothing; disabling stops what the object plays.
class CDAudioInterruptProtocol {
public:
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

protected:
    virtual ~CDAudioInterruptProtocol() = default;
};

// Transport of a held sound; each answers whether OpenAL took it.
class CDAudioTransportProtocol {
public:
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;

protected:
    virtual ~CDAudioTransportProtocol() = default;
};
