// Owns the game's named sounds: the first audio manager created survives every scene
// change, gives each sound an audio source of its own and starts the theme once per run.
// Later copies (a scene loaded again) remove themselves.
#pragma once

#include "flow/Sound.h"
#include "platform/core/Component.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Fields.h"

#include <string_view>
#include <vector>

class AudioManager : public Component, public SceneSingleton<AudioManager> {
 public:
  /// The sound names the code knows; a value's name is the `name` of its table entry.
  enum class Sounds { Theme = 0, Success = 1, Win = 2, Jump = 3, SuperJump = 4, Fail = 5 };
  static constexpr const char* kSoundsNames[] = {"Theme", "Success", "Win", "Jump", "SuperJump", "Fail"};
  static const char* NameOf(Sounds s) { return kSoundsNames[static_cast<int>(s)]; }

  std::vector<Sound> sounds;

  /// The surviving audio manager; throws MissingReferenceError when there is none.

  /// Plays, from the start, the first sound of that exact name; an unknown name does nothing.
  void Play(std::string_view name);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  bool _isDuplicate = false;
};
