// Every effect is short, starts at once (a 3 ms attack, so a tap feels answered) and
// decays to silence, and sits in its own register: pickups high and bright, the gate and
// the road low, death and fail falling. Noise comes from a fixed-seed generator so that a
// clip is the same on every run.
#include "flow/SfxSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {
constexpr float kPi = 3.14159265358979f;

float Semitone(float semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

struct Voice {
  float start = 0;        // seconds into the clip
  float length = 0.1f;    // seconds
  float fromHz = 440;     // pitch at the start ...
  float toHz = 440;       // ... gliding exponentially to this at the end
  float gain = 0.5f;
  float decay = 8;        // exponential decay per second
  float bright = 0.3f;    // weight of the odd harmonics (0: a pure sine)
  float noise = 0;        // weight of white noise mixed in
};

class Clip {
 public:
  Clip(std::string_view name, float seconds, int rate) : _rate(rate) {
    _clip = std::make_shared<AudioClip>();
    _clip->name = std::string(name);
    _clip->sampleRate = rate;
    _clip->samples.assign(static_cast<std::size_t>(seconds * static_cast<float>(rate)), 0.0f);
  }
  void Add(const Voice& v) {
    const float dt = 1.0f / static_cast<float>(_rate);
    const auto first = static_cast<std::size_t>(v.start * static_cast<float>(_rate));
    const auto count = static_cast<std::size_t>(v.length * static_cast<float>(_rate));
    // Every clip is rendered at start-up: the phase is kept within one turn (std::sin of a
    // large argument is slow) and the odd harmonics follow from the fundamental's sine.
    const float glide = std::log(v.toHz / v.fromHz);
    float phase = 0;
    for (std::size_t i = 0; i < count && first + i < _clip->samples.size(); ++i) {
      const float t = static_cast<float>(i) * dt;
      const float u = t / v.length;
      const float hz = v.fromHz * std::exp(glide * u);
      phase += 2 * kPi * hz * dt;
      if (phase >= 2 * kPi) phase -= 2 * kPi * std::floor(phase / (2 * kPi));
      const float attack = std::min(1.0f, t / 0.003f);
      const float tail = std::min(1.0f, (v.length - t) / 0.01f);  // no click at the cut
      const float env = attack * tail * std::exp(-v.decay * t);
      const float s1 = std::sin(phase), q = s1 * s1;
      float s = s1 + v.bright * (s1 * (3 - 4 * q) / 3 + s1 * (5 - 20 * q + 16 * q * q) / 5);
      s = s * (1 - v.noise) + Noise() * v.noise;
      _clip->samples[first + i] += v.gain * env * s;
    }
  }
  std::shared_ptr<const AudioClip> Done() {
    for (float& s : _clip->samples) s = std::clamp(s, -1.0f, 1.0f);
    return _clip;
  }

 private:
  float Noise() {
    _seed = _seed * 1664525u + 1013904223u;
    return static_cast<float>(_seed >> 8) / static_cast<float>(1u << 24) * 2 - 1;
  }
  int _rate;
  std::uint32_t _seed = 12345;
  std::shared_ptr<AudioClip> _clip;
};

// Notes of a major arpeggio from a root, in semitones.
void Arpeggio(Clip& c, float root, std::initializer_list<float> steps, float gap, float length, float gain) {
  float start = 0;
  for (float step : steps) {
    const float hz = Semitone(root + step);
    c.Add({start, length, hz, hz, gain, 6, 0.35f, 0});
    start += gap;
  }
}
}  // namespace

const std::vector<std::string_view>& SfxSynthesizer::ClipNames() {
  static const std::vector<std::string_view> names = {"SfxEat",  "SfxMerge",     "SfxKey",        "SfxGate",
                                                      "SfxRoadEnter", "SfxShot", "SfxRobberHit", "SfxRobberDown",
                                                      "SfxDeath", "SfxWin",      "SfxFail",       "SfxDiamond",
                                                      "SfxButton", "SfxFinish", "SfxLevelStart", "SfxTailTaken"};
  return names;
}

std::shared_ptr<const AudioClip> SfxSynthesizer::Render(std::string_view name, int rate) {
  if (name == "SfxEat") {
    // A quick upward pop: a coin dropping into the wallet.
    Clip c(name, 0.12f, rate);
    c.Add({0, 0.11f, Semitone(12), Semitone(19), 0.45f, 22, 0.2f, 0});
    return c.Done();
  }
  if (name == "SfxMerge") {
    // Two bright notes a fifth apart; the player's pitch rises along a cascade.
    Clip c(name, 0.26f, rate);
    c.Add({0, 0.14f, Semitone(15), Semitone(15), 0.4f, 14, 0.4f, 0});
    c.Add({0.06f, 0.2f, Semitone(22), Semitone(22), 0.4f, 12, 0.4f, 0});
    return c.Done();
  }
  if (name == "SfxKey") {
    Clip c(name, 0.45f, rate);
    Arpeggio(c, 19, {0, 4, 7, 12}, 0.06f, 0.25f, 0.3f);
    return c.Done();
  }
  if (name == "SfxGate") {
    // A heavy door: a low falling tone under a breath of noise.
    Clip c(name, 0.6f, rate);
    c.Add({0, 0.58f, Semitone(-24), Semitone(-31), 0.5f, 4, 0.6f, 0});
    c.Add({0, 0.4f, 300, 200, 0.25f, 7, 0, 0.8f});
    return c.Done();
  }
  if (name == "SfxRoadEnter") {
    // A rising whoosh: the snake picks up speed.
    Clip c(name, 0.5f, rate);
    c.Add({0, 0.48f, Semitone(-12), Semitone(7), 0.35f, 3, 0.2f, 0.35f});
    return c.Done();
  }
  if (name == "SfxShot") {
    Clip c(name, 0.15f, rate);
    c.Add({0, 0.14f, 900, 120, 0.55f, 28, 0.5f, 0.55f});
    return c.Done();
  }
  if (name == "SfxRobberHit") {
    Clip c(name, 0.14f, rate);
    c.Add({0, 0.13f, 220, 110, 0.55f, 25, 0.3f, 0.3f});
    return c.Done();
  }
  if (name == "SfxRobberDown") {
    Clip c(name, 0.45f, rate);
    c.Add({0, 0.42f, Semitone(3), Semitone(-14), 0.45f, 5, 0.5f, 0});
    c.Add({0.3f, 0.14f, 160, 80, 0.4f, 20, 0.2f, 0.5f});
    return c.Done();
  }
  if (name == "SfxDeath") {
    Clip c(name, 0.75f, rate);
    c.Add({0, 0.7f, Semitone(0), Semitone(-24), 0.5f, 3, 0.8f, 0.1f});
    return c.Done();
  }
  if (name == "SfxWin") {
    // A short fanfare: a climbing arpeggio that lands on a held octave.
    Clip c(name, 1.1f, rate);
    Arpeggio(c, 3, {0, 4, 7}, 0.11f, 0.22f, 0.35f);
    c.Add({0.33f, 0.75f, Semitone(15), Semitone(15), 0.35f, 2.5f, 0.4f, 0});
    c.Add({0.33f, 0.75f, Semitone(10), Semitone(10), 0.2f, 2.5f, 0.2f, 0});
    return c.Done();
  }
  if (name == "SfxFail") {
    Clip c(name, 0.9f, rate);
    c.Add({0, 0.3f, Semitone(3), Semitone(3), 0.35f, 4, 0.4f, 0});
    c.Add({0.3f, 0.58f, Semitone(-2), Semitone(-4), 0.35f, 3, 0.4f, 0});
    return c.Done();
  }
  if (name == "SfxDiamond") {
    // A glassy two-note ting, higher than the eat: a small treasure.
    Clip c(name, 0.22f, rate);
    c.Add({0, 0.1f, Semitone(27), Semitone(27), 0.3f, 18, 0.15f, 0});
    c.Add({0.05f, 0.16f, Semitone(34), Semitone(34), 0.3f, 16, 0.15f, 0});
    return c.Done();
  }
  if (name == "SfxButton") {
    // A soft, short click: the press is answered, nothing more.
    Clip c(name, 0.06f, rate);
    c.Add({0, 0.05f, Semitone(7), Semitone(2), 0.3f, 60, 0.3f, 0.15f});
    return c.Done();
  }
  if (name == "SfxFinish") {
    // A braking swoosh that lands on a low chord: the ride is over, the stand-off begins.
    Clip c(name, 0.7f, rate);
    c.Add({0, 0.3f, Semitone(7), Semitone(-10), 0.3f, 6, 0.2f, 0.4f});
    c.Add({0.25f, 0.44f, Semitone(-9), Semitone(-9), 0.3f, 4, 0.5f, 0});
    c.Add({0.25f, 0.44f, Semitone(-2), Semitone(-2), 0.2f, 4, 0.3f, 0});
    return c.Done();
  }
  if (name == "SfxLevelStart") {
    // Three quick rising notes: ready, set, go.
    Clip c(name, 0.5f, rate);
    Arpeggio(c, 7, {0, 5, 12}, 0.09f, 0.2f, 0.28f);
    return c.Done();
  }
  if (name == "SfxTailTaken") {
    // A falling shimmer of noise and bells: the body goes to the road's safe.
    Clip c(name, 0.5f, rate);
    c.Add({0, 0.45f, Semitone(24), Semitone(12), 0.25f, 6, 0.3f, 0.2f});
    c.Add({0.08f, 0.35f, Semitone(31), Semitone(19), 0.2f, 8, 0.2f, 0});
    return c.Done();
  }
  throw std::invalid_argument("SfxSynthesizer: no effect named \"" + std::string(name) + "\"");
}

void SfxSynthesizer::EnsureRegistered() {
  // Rendered once per process (the effects never change) and handed to each engine.
  static const std::vector<std::shared_ptr<const AudioClip>> rendered = [] {
    std::vector<std::shared_ptr<const AudioClip>> clips;
    for (std::string_view name : ClipNames()) clips.push_back(Render(name));
    return clips;
  }();
  for (const auto& clip : rendered)
    if (!AudioClip::Find(clip->name)) AudioClip::Register(clip);
}
