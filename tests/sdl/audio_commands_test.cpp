// The window's side of the engine's sound: each frame's commands played on a device whose
// voices have numbers of their own.
#include "platform/sdl/SdlDevices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// A device that numbers its voices from 100 and writes down what it is told.
class DeviceLog : public AudioBackend {
 public:
  // Holds one line per call in call order; IsPlaying adds none, so a query about a voice can't
  // upset an expected list.
  std::vector<std::string> log;
  // Entry i belongs to voice 100 + i. Entries are only switched to false, not removed, so a number
  // is not handed out twice.
  std::vector<bool> playing;
  int Start(std::shared_ptr<const AudioClip> clip, bool loop, float volume, float pitch) override {
    // std::to_string gives six decimals, and four characters keep two of them: 0.5 becomes
    // "0.500000", then "0.50".
    log.push_back("start " + clip->name + (loop ? " loop" : "") + " v" + std::to_string(volume).substr(0, 4) + " p" +
                  std::to_string(pitch).substr(0, 4));
    playing.push_back(true);
    // The entry is already pushed, so the first voice gets 99 + 1 = 100.
    return 99 + static_cast<int>(playing.size());
  }
  void Stop(int voice) override {
    log.push_back("stop " + std::to_string(voice));
    // An engine number passed on untranslated, such as 0, wraps to a huge index here, and at()
    // throws.
    playing.at(static_cast<std::size_t>(voice - 100)) = false;
  }
  bool IsPlaying(int voice) const override { return playing.at(static_cast<std::size_t>(voice - 100)); }
  void SetParams(int voice, float volume, float pitch, bool loop) override {
    log.push_back("set " + std::to_string(voice) + (loop ? " loop" : "") + " v" + std::to_string(volume).substr(0, 4) +
                  " p" + std::to_string(pitch).substr(0, 4));
  }
  void SetSuspended(bool suspended) override {
    AudioBackend::SetSuspended(suspended);
    log.push_back(suspended ? "suspend" : "resume");
  }
};

// Only the name is set, as DeviceLog reads nothing else of a clip.
std::shared_ptr<const AudioClip> Clip(const char* name) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  return clip;
}

using Kind = AudioCommand::Kind;

}  // namespace

TEST(AudioCommands, PlayOnTheDeviceUnderItsOwnVoiceNumbers) {
  DeviceLog device;
  std::unordered_map<int, int> voices;
  // Engine voices 0 and 1 become device voices 100 and 101, and the map must carry that into the
  // next call.
  PlayAudioCommands(device, voices,
                    {{Kind::Start, 0, Clip("coin"), false, 0.5f, 1.5f}, {Kind::Start, 1, Clip("hum"), true, 1, 1}});
  PlayAudioCommands(device, voices,
                    {{Kind::Params, 1, nullptr, false, 0.25f, 2}, {Kind::Stop, 0, nullptr, false, 0, 0},
                     {Kind::Stop, 7, nullptr, false, 0, 0},  // never started here: nothing to stop
                     {Kind::Suspend, -1, nullptr, false, 0, 0}, {Kind::Resume, -1, nullptr, false, 0, 0}});
  EXPECT_EQ(device.log, (std::vector<std::string>{"start coin v0.50 p1.50", "start hum loop v1.00 p1.00",
                                                   "set 101 v0.25 p2.00", "stop 100", "suspend", "resume"}));
  // The stopped voice 0 has left the map, and the unknown voice 7 was not added.
  EXPECT_EQ(voices, (std::unordered_map<int, int>{{1, 101}}));
}

TEST(AudioCommands, VoicesThatRanOutOnTheDeviceAreForgotten) {
  DeviceLog device;
  std::unordered_map<int, int> voices;
  std::vector<AudioCommand> starts;
  for (int v = 0; v < 256; ++v) starts.push_back({Kind::Start, v, Clip("tick"), false, 1, 1});
  PlayAudioCommands(device, voices, starts);
  EXPECT_EQ(voices.size(), 256u) << "a few hundred are kept without asking the device";
  // Entries 0 to 254 end, leaving device voice 355, which is engine voice 255.
  for (std::size_t i = 0; i + 1 < device.playing.size(); ++i) device.playing[i] = false;  // all but the last ran out
  // The 257th start gets device voice 356, and the finished voices are dropped from the map during
  // this call.
  PlayAudioCommands(device, voices, {{Kind::Start, 256, Clip("tick"), false, 1, 1}});
  EXPECT_EQ(voices, (std::unordered_map<int, int>{{255, 355}, {256, 356}}));
}
