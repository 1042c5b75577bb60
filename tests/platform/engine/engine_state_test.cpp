// What belongs to the running engine goes with it: a later engine reads the template
// files and the materials afresh, starts with no audio clips and with haptics on, while a
// Material reference from an engine that ended stays valid.
#include "platform/files/FilesFixture.h"

#include "platform/core/GameObject.h"
#include "platform/render/MaterialTable.h"
#include "platform/render/Render.h"
#include "platform/services/Audio.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class EngineState : public FilesFixture {
 protected:
  void WriteFiles(const std::string& objectName, const std::string& colour) {
    Template("T", R"({"object": {"name": ")" + objectName + R"("}})");
    Write(root / "materials.json", R"({"materials": {"Paint": {"color": ")" + colour + R"("}}})");
  }
};

TEST_F(EngineState, EachEngineReadsTheTemplatesAndMaterialsAfresh) {
  WriteFiles("First", "#ff0000");
  Start();
  EXPECT_EQ(Instantiate(Prefab::FromTemplate("T")).name, "First(Clone)");
  const Material& first = Material::Find("Paint");
  EXPECT_EQ(first.color.r, 1.0f);

  // Kept for the engine's life: a file rewritten meanwhile is not seen by it ...
  WriteFiles("Second", "#0000ff");
  EXPECT_EQ(Instantiate(Prefab::FromTemplate("T")).name, "First(Clone)");
  EXPECT_EQ(&Material::Find("Paint"), &first);

  // ... but by the next one, without anything cleared by hand.
  engine.reset();
  Start();
  EXPECT_EQ(Instantiate(Prefab::FromTemplate("T")).name, "Second(Clone)");
  const Material& second = Material::Find("Paint");
  EXPECT_EQ(second.color.b, 1.0f);
  EXPECT_EQ(second.color.r, 0.0f);
  EXPECT_EQ(first.color.r, 1.0f) << "a reference from the engine that ended still reads its table";

  // The same folder and text give the same table to a third engine.
  engine.reset();
  Start();
  EXPECT_EQ(&Material::Find("Paint"), &second);
}

TEST_F(EngineState, AMissingMaterialsFileIsNamedAndReadOnceItIsThere) {
  Start();
  try {
    Material::Find("Paint");
    ADD_FAILURE() << "no DataError";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find((root / "materials.json").string()), std::string::npos) << e.what();
  }
  WriteFiles("T", "#00ff00");
  EXPECT_EQ(Material::Find("Paint").color.g, 1.0f);
}

TEST_F(EngineState, ClipsAndTheHapticsSwitchGoWithTheirEngine) {
  Start();
  auto clip = std::make_shared<AudioClip>();
  clip->name = "Blip";
  clip->samples.assign(100, 0.0f);
  AudioClip::Register(clip);
  EXPECT_EQ(AudioClip::Find("Blip"), clip);
  Haptics::SetEnabled(false);
  EXPECT_FALSE(Haptics::Enabled());

  engine.reset();
  EXPECT_EQ(AudioClip::Find("Blip"), nullptr) << "no engine, no clips";
  EXPECT_THROW(AudioClip::Register(clip), std::logic_error);
  Haptics::SetEnabled(false);  // nothing to switch without an engine
  EXPECT_TRUE(Haptics::Enabled());

  Start();
  auto counter = std::make_unique<CountingHapticsBackend>();
  CountingHapticsBackend* pulses = counter.get();
  engine->SetHapticsBackend(std::move(counter));
  EXPECT_EQ(AudioClip::Find("Blip"), nullptr);
  EXPECT_TRUE(Haptics::Enabled()) << "a new engine starts with haptics on";
  Haptics::Light();
  Haptics::SetEnabled(false);
  Haptics::Heavy();
  EXPECT_EQ(pulses->light, 1);
  EXPECT_EQ(pulses->heavy, 0) << "dropped while off";
}

}  // namespace
