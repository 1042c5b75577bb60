/*
 * Builds the scenery in one pass at Start. The look is found by name and the stage's bounds are
 * read before anything is created, so a bad name or missing bounds throws with nothing half built.
 * Each side then gets a shore strip and a row of props, all children of this object, with scatter
 * from a local generator.
 */
#include "level/StageDressing.h"

#include "level/StageBounds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Scene.h"
#include "platform/render/Render.h"

#include <algorithm>
#include <cstdint>
#include <string>

void StageDressing::Fields(FieldVisitor& v) {
  v("look", look);
  v("looks", looks);
  v("shoreWidth", shoreWidth);
  v("spacing", spacing);
  v("seed", seed);
  if (v.IsLoading() && spacing < 0.5f)
    throw DataError("StageDressing: field 'spacing' is " + std::to_string(spacing) + "; it must be at least 0.5");
}

const std::vector<StageDressing::Look>& StageDressing::DefaultLooks() {
  static const std::vector<Look> looks = [] {
    auto t = [](const char* name) { return Prefab::FromTemplate(name); };
    return std::vector<Look>{
        {"meadow", {t("DressTree"), t("DressBush"), t("DressTree"), t("DressRock")}, "Ground"},
        {"village", {t("DressHouse"), t("DressTree"), t("DressBush"), t("DressHouse")}, "Ground"},
        {"rocky", {t("DressRock"), t("DressBush"), t("DressRock"), t("DressRock")}, "StageEdge"},
    };
  }();
  return looks;
}

void StageDressing::Start() {
  // A level's own list replaces the built-in looks rather than adding to them.
  const std::vector<Look>& all = looks.empty() ? DefaultLooks() : looks;
  const auto it = std::find_if(all.begin(), all.end(), [&](const Look& l) { return l.name == look; });
  if (it == all.end()) {
    std::string known;
    for (const Look& l : all) known += (known.empty() ? "" : ", ") + l.name;
    throw DataError(Describe() + ": no look named \"" + look + "\" (known: " + known + ")");
  }
  const StageBounds* bounds = FindObjectOfType<StageBounds>();
  if (!bounds) throw MissingReferenceError(Describe() + ": the level has no StageBounds to dress around");
  const Vector2 min = bounds->Min(), max = bounds->Max();

  // Unsigned arithmetic wraps by definition, so any seed will do; seed 0 starts the state at 1.
  std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, which keeps the result below 1.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };

  // New objects go to the active scene; the scenery belongs to this level's scene, which
  // may not be the active one yet in its first frame.
  Scene& active = SceneManager::GetActiveScene();
  SceneManager::SetActiveScene(gameObject.GetScene());
  // The destructor puts the former active scene back on every way out, a throw included.
  struct Restore {
    Scene& scene;
    ~Restore() { SceneManager::SetActiveScene(scene); }
  } restore{active};

  const float fromZ = min.y - 6, toZ = max.y + 2;
  // Not reset between sides: if the left side ends after 9 props of a list of 4, the right one
  // begins with the second.
  std::size_t turn = 0;
  for (float side : {-1.0f, 1.0f}) {
    const float edge = side < 0 ? min.x : max.x;
    // The shore: a low strip beside the stage, just under its top.
    GameObject& shore = GameObject::Create("Shore");
    shore.transform.SetParent(&transform, false);
    shore.transform.SetPosition({edge + side * (shoreWidth / 2 + 0.6f), -0.35f, (fromZ + toZ) / 2});
    shore.transform.SetLocalScale({shoreWidth, 0.6f, toZ - fromZ + 4});
    shore.AddComponent<MeshFilter>().mesh = "box";
    shore.AddComponent<MeshRenderer>().materials = {it->shoreMaterial};
    // A look without props still gets its shore, and the modulo below never divides by zero.
    if (it->props.empty()) continue;
    for (float z = fromZ; z <= toZ; z += spacing) {
      const Prefab& prop = it->props[turn++ % it->props.size()];
      // At shore width 5 a prop stands 1.6 to 4.4 units outside the stage's edge.
      const float x = edge + side * (1.6f + next() * (shoreWidth - 2.2f));
      // The shift along z is at most a quarter of the spacing either way, so neighbours stay at
      // least half a spacing apart.
      GameObject& copy = Instantiate(prop, {x, -0.05f, z + (next() - 0.5f) * spacing * 0.5f},
                                     Math::Euler({0, next() * 360, 0}), &transform);
      const float s = 0.8f + next() * 0.45f;
      copy.transform.SetLocalScale({s, s, s});
      ++_placed;
    }
  }
}
