// Synthesized instruments. Every sample is made at 33452 Hz (four times 8363 Hz); its
// relative note of +24 makes note C-4 play it at that rate.
// Pitched samples have a fundamental period of 128 points (261.3 Hz at C-4, C4 two cents
// flat); their loops hold whole periods of every partial, so they loop without a click.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "programs/greytide-assets/random.h"
#include "programs/greytide-assets/song.h"

namespace {

constexpr double RATE = 33452.0;
constexpr int PERIOD = 128;

// One period of a band-limited wave from its harmonic amplitudes.
std::vector<double> wavetable(const std::vector<double>& harmonics) {
    std::vector<double> table(PERIOD, 0.0);
    for (size_t h = 0; h < harmonics.size(); ++h)
        for (int i = 0; i < PERIOD; ++i)
            table[i] += harmonics[h] * std::sin(2.0 * std::numbers::pi * (h + 1) * i / PERIOD);
    return table;
}

double table_at(const std::vector<double>& table, double phase) {  // phase in periods
    const double p = (phase - std::floor(phase)) * PERIOD;
    const int i = static_cast<int>(p);
    const double f = p - i;
    return table[i] * (1.0 - f) + table[(i + 1) % PERIOD] * f;
}

// Scales to `peak` of the 16-bit range and stores.
std::vector<int16_t> to_points(const std::vector<double>& signal, double peak) {
    double top = 1e-9;
    for (double v : signal) top = std::max(top, std::fabs(v));
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(signal[i] / top * peak * 32767.0));
    return out;
}

XmInstrument instrument(const char* name, std::vector<double> signal, uint8_t volume) {
    XmInstrument ins;
    ins.name = name;
    ins.sixteen_bit = true;
    ins.data = to_points(signal, 0.8);
    ins.volume = volume;
    ins.relative_note = 24;  // C-4 at 33452 Hz: 8363 Hz raised by two octaves
    return ins;
}

XmInstrument looped(XmInstrument ins, uint32_t loop_start) {
    ins.loop = XmLoop::forward;
    ins.loop_start = loop_start;
    ins.loop_length = static_cast<uint32_t>(ins.data.size()) - loop_start;
    return ins;
}

std::vector<double> kick() {
    std::vector<double> s(static_cast<size_t>(RATE * 0.4));
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        phase += (48.0 + 120.0 * std::exp(-t * 28.0)) / RATE;
        const double click = std::exp(-t * 400.0) * 0.5;
        s[i] =
            std::tanh(1.6 * std::sin(2.0 * std::numbers::pi * phase)) * std::exp(-t * 7.0) + click;
    }
    return s;
}

std::vector<double> snare(Random& random) {
    std::vector<double> s(static_cast<size_t>(RATE * 0.28));
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        const double noise = random.signed_unit();
        low += 0.35 * (noise - low);
        const double body = std::sin(2.0 * std::numbers::pi * 185.0 * t) * std::exp(-t * 30.0);
        s[i] = (noise - 0.6 * low) * std::exp(-t * 16.0) * 0.8 + body * 0.7;
    }
    return s;
}

std::vector<double> hat(Random& random, double seconds, double decay) {
    std::vector<double> s(static_cast<size_t>(RATE * seconds));
    double previous = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        const double noise = random.signed_unit();
        s[i] = (noise - previous) * std::exp(-t * decay);  // a first difference: high-passed
        previous = noise;
    }
    return s;
}

std::vector<double> crash(Random& random) {
    std::vector<double> s(static_cast<size_t>(RATE * 1.6));
    double previous = 0.0, low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        const double noise = random.signed_unit();
        low += 0.5 * ((noise - previous) - low);
        previous = noise;
        s[i] = low * std::exp(-t * 2.6) * (1.0 - std::exp(-t * 300.0));
    }
    return s;
}

// Bass: a saw whose upper partials fade over the first 24 periods; the last period loops.
std::vector<double> bass() {
    constexpr int PERIODS = 24;
    std::vector<double> s(static_cast<size_t>(PERIOD) * PERIODS);
    for (int p = 0; p < PERIODS; ++p) {
        const double bright = 0.25 + 0.75 * std::exp(-p / 5.0);
        std::vector<double> harmonics;
        for (int h = 1; h <= 24; ++h) harmonics.push_back(std::pow(bright, (h - 1) * 0.5) / h);
        const std::vector<double> table = wavetable(harmonics);
        for (int i = 0; i < PERIOD; ++i) s[static_cast<size_t>(p) * PERIOD + i] = table[i];
    }
    return s;
}

// A sustained tone of three detuned oscillators: over the loop of `loop` points they make
// `loop / PERIOD` periods, one more and one less, so the chorus repeats exactly. The first
// `attack` points fade in.
std::vector<double> chorus(const std::vector<double>& table, int attack, int loop,
                           double detune_mix) {
    const int cycles = loop / PERIOD;
    std::vector<double> s(static_cast<size_t>(attack + loop));
    for (size_t i = 0; i < s.size(); ++i) {
        const double x = static_cast<double>(i) / loop;
        double v = table_at(table, x * cycles);
        v += detune_mix * table_at(table, x * (cycles + 1));
        v += detune_mix * table_at(table, x * (cycles - 1) + 0.37);
        const double fade = i < static_cast<size_t>(attack) ? static_cast<double>(i) / attack : 1.0;
        s[i] = v * fade;
    }
    return s;
}

std::vector<double> pad() {
    std::vector<double> harmonics;
    for (int h = 1; h <= 16; ++h) harmonics.push_back(std::exp(-h * 0.22) / h);
    return chorus(wavetable(harmonics), 6000, PERIOD * 256, 0.8);
}

std::vector<double> lead() {
    std::vector<double> harmonics;  // a pulse of one quarter duty, softened
    for (int h = 1; h <= 20; ++h)
        harmonics.push_back(std::sin(std::numbers::pi * h * 0.25) / h * std::exp(-h * 0.08));
    return chorus(wavetable(harmonics), 300, PERIOD * 256, 0.35);
}

// A bell: a sine carrier with a modulator at 3.5 times its frequency, both fading.
std::vector<double> bell() {
    std::vector<double> s(static_cast<size_t>(RATE * 1.4));
    const double f = RATE / PERIOD;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        const double index = 2.2 * std::exp(-t * 5.0);
        s[i] = std::sin(2.0 * std::numbers::pi * f * t +
                        index * std::sin(2.0 * std::numbers::pi * 3.5 * f * t)) *
               std::exp(-t * 3.2) * (1.0 - std::exp(-t * 800.0));
    }
    return s;
}

}  // namespace

std::vector<XmInstrument> make_instruments() {
    Random random(125);
    std::vector<XmInstrument> out;
    out.push_back(instrument("kick", kick(), 64));
    out.push_back(instrument("snare", snare(random), 56));
    out.push_back(instrument("closed hat", hat(random, 0.06, 70.0), 30));
    out.push_back(instrument("open hat", hat(random, 0.35, 9.0), 26));
    const std::vector<double> b = bass();
    out.push_back(looped(instrument("bass", b, 52), static_cast<uint32_t>(b.size() - PERIOD)));
    out.push_back(looped(instrument("pad", pad(), 28), 6000));
    out.push_back(looped(instrument("lead", lead(), 40), 300));
    out.push_back(instrument("bell", bell(), 34));
    out.push_back(instrument("crash", crash(random), 40));
    return out;
}
