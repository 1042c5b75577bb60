#include "flow/ThemeSynthesizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBeatSeconds = 0.25f;  // eighth notes at 120 beats per minute

// Semitones above A4 (440 Hz); -100 is a rest.
constexpr int kRest = -100;
// Four bars of eighths: a light arpeggio in C major that climbs and comes home.
constexpr std::array<int, 32> kMelody = {
    3, 7, 10, 15, 14, 10, 7, 10,     // C E G C' B G E G
    5, 8, 12, 17, 15, 12, 8, kRest,  // D F A D' C' A F -
    2, 5, 10, 14, 12, 10, 5, 7,      // B D G B A G D E
    3, 7, 10, 12, 10, 7, 3, kRest};  // C E G A G E C -
// One bass note per half bar (four eighths).
constexpr std::array<int, 8> kBass = {-21, -14, -19, -16, -26, -14, -21, -21};
// The second section answers the first: it starts on the subdominant, steps down and
// turns back towards C, so the loop does not sound like one phrase on repeat.
constexpr std::array<int, 32> kMelodyB = {
    8, 12, 15, 12, 17, 15, 12, 8,       // F A C' A D' C' A F
    7, 10, 15, 10, 14, 12, 10, kRest,   // E G C' G B A G -
    5, 8, 12, 8, 10, 8, 5, 2,           // D F A F G F D B
    -2, 2, 5, 10, 7, 5, 2, kRest};      // G B D G E D B -
constexpr std::array<int, 8> kBassB = {-16, -21, -17, -21, -19, -14, -26, -19};

struct Section {
  const std::array<int, 32>& melody;
  const std::array<int, 8>& bass;
};
constexpr int kSections = 2;

float Frequency(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// A short attack and an exponential decay keep notes plucky and end each one near silence.
float Envelope(float t, float length) {
  const float attack = 0.01f;
  if (t < attack) return t / attack;
  const float release = std::max(0.0f, (t - (length - 0.02f)) / 0.02f);
  return std::exp(-3.5f * (t - attack)) * (1.0f - std::min(1.0f, release));
}
}  // namespace

std::shared_ptr<const AudioClip> ThemeSynthesizer::Render(int sampleRate) {
  const Section sections[kSections] = {{kMelody, kBass}, {kMelodyB, kBassB}};
  auto clip = std::make_shared<AudioClip>();
  clip->name = kClipName;
  clip->sampleRate = sampleRate;
  const float sectionLength = kBeatSeconds * static_cast<float>(kMelody.size());
  const auto perSection = static_cast<std::size_t>(sectionLength * static_cast<float>(sampleRate));
  clip->samples.assign(perSection * kSections, 0.0f);

  // Rendered once per run, before the first scene's first frame: the note frequencies are
  // looked up per note, not per sample, the phase is kept within one cycle (std::sin of a
  // large argument is slow) and the odd harmonics follow from the fundamental's sine.
  auto frequencies = [](const std::array<int, 32>& notes) {
    std::array<float, 32> f{};
    for (std::size_t n = 0; n < notes.size(); ++n) f[n] = notes[n] == kRest ? 0.0f : Frequency(notes[n]);
    return f;
  };
  auto bassFrequencies = [](const std::array<int, 8>& notes) {
    std::array<float, 8> f{};
    for (std::size_t n = 0; n < notes.size(); ++n) f[n] = Frequency(notes[n]);
    return f;
  };
  const std::array<float, 32> melodyHz[kSections] = {frequencies(kMelody), frequencies(kMelodyB)};
  const std::array<float, 8> bassHz[kSections] = {bassFrequencies(kBass), bassFrequencies(kBassB)};
  auto sinCycles = [](float cycles) { return std::sin(2 * kPi * (cycles - std::floor(cycles))); };
  // Every note of a voice has the same length, so its envelope is one table by sample.
  const float rate = static_cast<float>(sampleRate);
  const float bassLen = 4 * kBeatSeconds;
  auto envelopeTable = [&](float length, float stretch) {
    std::vector<float> table(static_cast<std::size_t>(length * rate) + 2);
    for (std::size_t j = 0; j < table.size(); ++j) table[j] = Envelope(static_cast<float>(j) / rate * stretch, length * stretch);
    return table;
  };
  const std::vector<float> melodyEnvelope = envelopeTable(kBeatSeconds, 1.0f);
  const std::vector<float> bassEnvelope = envelopeTable(bassLen, 0.5f);
  auto at = [&](const std::vector<float>& table, float local) {
    return table[std::min(table.size() - 1, static_cast<std::size_t>(std::max(0.0f, local * rate + 0.5f)))];
  };

  const float dt = 1.0f / static_cast<float>(sampleRate);
  for (std::size_t i = 0; i < clip->samples.size(); ++i) {
    const std::size_t index = std::min<std::size_t>(i / perSection, kSections - 1);
    const Section& section = sections[index];
    const float t = static_cast<float>(i % perSection) * dt;
    const auto beat = static_cast<std::size_t>(t / kBeatSeconds);
    float s = 0;
    if (beat < section.melody.size() && section.melody[beat] != kRest) {
      const float local = t - static_cast<float>(beat) * kBeatSeconds;
      // A soft square-ish tone: fundamental plus odd harmonics (sin 3x and sin 5x from sin x).
      const float s1 = sinCycles(melodyHz[index][beat] * local), q = s1 * s1;
      const float s3 = s1 * (3 - 4 * q), s5 = s1 * (5 - 20 * q + 16 * q * q);
      s += 0.30f * at(melodyEnvelope, local) * (s1 + 0.3f * s3 + 0.12f * s5);
    }
    const auto half = std::min<std::size_t>(beat / 4, section.bass.size() - 1);
    const float bassLocal = t - static_cast<float>(half) * bassLen;
    s += 0.28f * at(bassEnvelope, bassLocal) * sinCycles(bassHz[index][half] * bassLocal);
    clip->samples[i] = std::clamp(s, -1.0f, 1.0f);
  }
  return clip;
}

void ThemeSynthesizer::EnsureRegistered() {
  if (AudioClip::Find(kClipName)) return;
  // The tune is the same every time and a clip never changes, so it is rendered once per
  // process and handed to each engine that asks (tests start many).
  static const std::shared_ptr<const AudioClip> rendered = Render();
  AudioClip::Register(rendered);
}
