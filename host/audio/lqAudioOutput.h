// Where OpenAL output goes: the sound engine's effects and the long-sound
// players both open their devices here.
//
// A machine without a sound card is normal: opening the system device then
// fails, the effect engine runs disabled and the game runs silent.
//
// The output is a host setting, chosen before the engine starts:
//   - from code: lqAudioSetOutput(lqAudioOutputKind::Loopback) (tests do this);
//   - else from the environment: LQ_AUDIO_OUTPUT=system | loopback | none;
//   - else system.
// system    OpenAL's default device. OpenAL Soft's own settings apply, so
//           ALSOFT_DRIVERS=null (with ALSOFT_CONF naming a config file) gives a
//           device that plays to nowhere in real time.
// loopback  A device that mixes only when asked (lqAudioRenderLoopback), into
//           memory, as interleaved stereo float at the mixer rate: tests render
//           and check the samples.
// none      No device at all: the engine runs disabled.
#pragma once

#include <AL/alc.h>

#include "host/foundation/NSFoundationTypes.h"

enum class lqAudioOutputKind { System, Loopback, None };

void lqAudioSetOutput(lqAudioOutputKind kind);
// Forgets a choice made in code; the environment decides again.
void lqAudioResetOutput();
lqAudioOutputKind lqAudioOutput();

// A device of the chosen kind, or null when none can be had. Close it with
// lqAudioCloseDevice.
ALCdevice* lqAudioOpenDevice();
void lqAudioCloseDevice(ALCdevice* device);
// Devices opened by lqAudioOpenDevice and not closed yet: what the process
// holds of the output (tests check an ended sound system holds none).
int lqAudioOpenDeviceCount();
// A context on a device from lqAudioOpenDevice. Loopback devices mix at `rate`
// hertz; other devices take their own rate. Null on failure.
ALCcontext* lqAudioCreateContext(ALCdevice* device, int rate);
bool lqAudioIsLoopback(ALCdevice* device);
// The device's mixing rate in hertz (0 for null).
int lqAudioDeviceRate(ALCdevice* device);
// Mixes `frames` stereo frames (L, R floats) from a loopback device into out.
// False for null or a device that is not a loopback device.
// While suspended it renders silence and the mixer stands still.
bool lqAudioRenderLoopback(ALCdevice* device, float* out, int frames);

// Stops the device's output without touching its sources, or lets it go on:
// what its sources do meanwhile is heard when it resumes. A real device uses
// OpenAL's pause-device extension (without it these do nothing). Both may be
// called twice; null is ignored.
void lqAudioSuspendOutput(ALCdevice* device);
void lqAudioResumeOutput(ALCdevice* device);
bool lqAudioOutputSuspended(ALCdevice* device);

// Sleeps on the calling thread. Under a VirtualClock (host/foundation/NSDate.h)
// no real time passes: that clock is moved forward by the interval instead, so
// waits that the platform spells out in seconds are testable.
void lqAudioSleep(NSTimeInterval seconds);
