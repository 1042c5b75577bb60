#include "flow/ThemeSynthesizer.h"

#include <algorithm>
#include <array>
#include <cmath>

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

  const float dt = 1.0f / static_cast<float>(sampleRate);
  for (std::size_t i = 0; i < clip->samples.size(); ++i) {
    const Section& section = sections[std::min<std::size_t>(i / perSection, kSections - 1)];
    const float t = static_cast<float>(i % perSection) * dt;
    const auto beat = static_cast<std::size_t>(t / kBeatSeconds);
    float s = 0;
    if (beat < section.melody.size() && section.melody[beat] != kRest) {
      const float local = t - static_cast<float>(beat) * kBeatSeconds;
      const float f = Frequency(section.melody[beat]);
      // A soft square-ish tone: fundamental plus odd harmonics.
      const float ph = 2 * kPi * f * local;
      s += 0.30f * Envelope(local, kBeatSeconds) * (std::sin(ph) + 0.3f * std::sin(3 * ph) + 0.12f * std::sin(5 * ph));
    }
    const auto half = std::min<std::size_t>(beat / 4, section.bass.size() - 1);
    const float bassLen = 4 * kBeatSeconds;
    const float bassLocal = t - static_cast<float>(half) * bassLen;
    const float bf = Frequency(section.bass[half]);
    s += 0.28f * Envelope(bassLocal * 0.5f, bassLen * 0.5f) * std::sin(2 * kPi * bf * bassLocal);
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
