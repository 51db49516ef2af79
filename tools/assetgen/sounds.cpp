// Sound effects, synthesised and encoded to MP3.
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art.h"

namespace assetgen {

namespace {

constexpr int kRate = 44100;

void normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    for (float& v : s) v *= peak / m;
}

void fadeOut(std::vector<float>& s, double seconds) {
    // The fade length is clamped to the buffer. At 0.08 s it spans 3528 samples, and the gain
    // falls linearly from 1 to 1/n on the last sample.
    size_t n = std::min(s.size(), static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i) s[s.size() - n + i] *= float(1.0 - double(i) / double(n));
}

// A bright rising arpeggio of four bell notes.
std::vector<float> success() {
    const double len = 0.85;
    std::vector<float> out(static_cast<size_t>(len * kRate), 0.f);
    const double notes[] = {783.99, 1046.50, 1318.51, 1567.98};
    const double partial[][2] = {{1.0, 1.0}, {2.0, 0.32}, {3.0, 0.12}, {4.16, 0.07}};
    for (int n = 0; n < 4; ++n) {
        // Notes start 75 ms apart, so the last one enters at 0.225 s and has the longer 0.32 s
        // decay.
        double start = n * 0.075;
        double decay = n == 3 ? 0.32 : 0.18;
        for (size_t i = static_cast<size_t>(start * kRate); i < out.size(); ++i) {
            double t = double(i) / kRate - start;
            // A 4 ms linear attack keeps each onset from clicking.
            double attack = std::min(1.0, t / 0.004);
            double v = 0;
            for (const auto& p : partial)
                v += p[1] * std::sin(2 * M_PI * notes[n] * p[0] * t) * std::exp(-t * p[0] / decay);
            out[i] += float(0.5 * attack * v);
        }
    }
    normalise(out, 0.7f);
    fadeOut(out, 0.08);
    return out;
}

// A short swish: noise through a band-pass sweeping upwards.
std::vector<float> slide() {
    const double len = 0.38;
    std::vector<float> out(static_cast<size_t>(len * kRate), 0.f);
    // A fixed seed makes the noise, and so the file, the same on every run.
    Rng rng(31337);
    // low and band are filter state that carries across samples, while q damps the resonance.
    double low = 0, band = 0;
    const double q = 0.45;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        double x = t / len;
        // The cutoff sweeps exponentially from 450 Hz toward 3000 Hz, reaching about 1162 Hz at
        // the midpoint.
        double fc = 450 * std::pow(3000.0 / 450.0, x);
        double f = 2 * std::sin(M_PI * fc / kRate);
        double in = rng.range(-1, 1);
        low += f * band;
        double high = in - low - q * band;
        band += f * high;
        // The envelope is a quarter-sine rise over 60 ms, multiplied by a (1-x)^1.6 decay that
        // reaches zero at the end.
        double env = std::sin(M_PI * std::min(1.0, t / 0.06) / 2) * std::pow(1 - x, 1.6);
        out[i] = float(band * env);
    }
    normalise(out, 0.6f);
    fadeOut(out, 0.03);
    return out;
}

// Constant bit rate, mono, no ID3 tags; the LAME info frame carries the
// encoder delay and padding so decoders give back exactly these samples.
std::vector<uint8_t> encodeMp3(const std::vector<float>& pcm) {
    std::vector<uint8_t> out;
    lame_global_flags* gf = lame_init();
    if (!gf) return out;
    lame_set_in_samplerate(gf, kRate);
    lame_set_out_samplerate(gf, kRate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, 128);
    lame_set_quality(gf, 2);
    lame_set_bWriteVbrTag(gf, 1);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return out;
    }
    std::vector<float> right(pcm.size(), 0.f);
    // One buffer serves both the encode call and the flush call.
    std::vector<uint8_t> buf(pcm.size() * 5 / 4 + 7200);
    int n = lame_encode_buffer_ieee_float(gf, pcm.data(), right.data(), static_cast<int>(pcm.size()), buf.data(),
                                          static_cast<int>(buf.size()));
    if (n < 0) {
        lame_close(gf);
        return {};
    }
    out.assign(buf.begin(), buf.begin() + n);
    n = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (n < 0) {
        lame_close(gf);
        return {};
    }
    out.insert(out.end(), buf.begin(), buf.begin() + n);
    uint8_t tag[2880];
    size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
    // The LAME info frame replaces the placeholder frame at the stream's start, but only when one
    // was produced and it fits.
    if (tagSize > 0 && tagSize <= out.size()) std::copy(tag, tag + tagSize, out.begin());
    lame_close(gf);
    return out;
}

}  // namespace

void addSounds(std::vector<SoundJob>& jobs) {
    // Each lambda defers synthesis and encoding until the job runs.
    jobs.push_back({"succes.mp3", [] { return encodeMp3(success()); }});
    jobs.push_back({"slidemove.mp3", [] { return encodeMp3(slide()); }});
}

}  // namespace assetgen
