// The one-shot effect helper and its caster component.
#include "UtilFixture.h"

#include "platform/render/Render.h"
#include "util/VFX.h"
#include "util/VFXcaster.h"

namespace {
// Exercises an effect helper that spawns a copy of a particle template, colours and plays it and
// lets it vanish after its duration, and a component that owns such a helper. The tests wrap a
// scene object in a Prefab, hand that to VFX and call SummonEffect, which has to come before the
// colour and play calls. Ref handles watch the spawned objects and turn false once these are
// destroyed, while engine.Frame moves the time on.
Prefab EffectTemplate(float duration) {
  GameObject& effect = GameObject::Create("Sparks");
  ParticleSystem& ps = effect.AddComponent<ParticleSystem>();
  ps.duration = duration;
  effect.SetActive(false);  // a template in the scene, not an effect of its own
  Prefab prefab;
  prefab.object = Ref<GameObject>(effect);
  return prefab;
}
}  // namespace

TEST_F(UtilTest, SummonColourPlayAndDestroyLeavesNothingBehind) {
  const Prefab prefab = EffectTemplate(0.5f);
  VFX vfx(prefab);
  EXPECT_FALSE(vfx.Instantiated()) << "nothing is spawned by the constructor";

  const Color red{1, 0, 0, 1};
  const Color blue{0, 0, 1, 1};
  vfx.SummonEffect({3, 1, -2}).SetSartColor(red).SetMaterialColor(blue);
  // Held as a Ref because the object is destroyed later in the test; the handle can still be asked
  // then, while the raw ps pointer must not be used after that.
  Ref<GameObject> copy = vfx.Instantiated();
  ASSERT_TRUE(copy);
  copy->SetActive(true);
  EXPECT_TRUE(Math::ApproximatelyEqual(copy->transform.Position(), Vector3(3, 1, -2)));
  ParticleSystem* ps = copy->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->startColor, red);
  EXPECT_EQ(ps->materialColor, blue);
  // Colours go to the copy alone. If they reached the template, later summons would start out
  // tinted.
  EXPECT_EQ(prefab.object->GetComponent<ParticleSystem>()->startColor, Color(1, 1, 1, 1)) << "the template is untouched";

  vfx.PlayAndDestroy();
  EXPECT_TRUE(ps->IsPlaying());
  for (int i = 0; i < 20; ++i) engine.Frame(kStep);  // 0.4 s
  EXPECT_TRUE(copy) << "still running";
  // Ten more steps make 0.6 s, past the 0.5 s duration, so the two checks bracket the moment of
  // removal between 0.4 s and 0.6 s.
  for (int i = 0; i < 10; ++i) engine.Frame(kStep);
  EXPECT_FALSE(copy) << "gone once its duration has passed";
}

TEST_F(UtilTest, PlayAndDestroyRemovesTheWholeCopyWhenTheParticlesSitOnAChild) {
  GameObject& root = GameObject::Create("Burst");
  GameObject& child = GameObject::Create("Particles");
  child.transform.SetParent(&root.transform, false);
  // The root has no ParticleSystem of its own, so the helper has to find this one below it.
  child.AddComponent<ParticleSystem>().duration = 0.2f;
  root.SetActive(false);
  Prefab prefab;
  prefab.object = Ref<GameObject>(root);

  VFX vfx(prefab);
  vfx.SummonEffect({0, 0, 0});
  Ref<GameObject> copy = vfx.Instantiated();
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->transform.ChildCount(), 1);
  // A second handle on the child tells the two removals apart: destroying just the object that
  // holds the particles would clear this one and leave an empty root behind.
  Ref<GameObject> particles(copy->transform.GetChild(0).gameObject);
  vfx.PlayAndDestroy();
  for (int i = 0; i < 15; ++i) engine.Frame(kStep);  // 0.3 s
  EXPECT_FALSE(particles);
  EXPECT_FALSE(copy) << "the spawned root goes with its particles";
}

TEST_F(UtilTest, EachSummonSpawnsANewCopyAndForgetsTheOld) {
  VFX vfx(EffectTemplate(1));
  vfx.SummonEffect({0, 0, 0});
  // Keep the handle now, since after the next summon the helper hands out the newer copy.
  Ref<GameObject> first = vfx.Instantiated();
  vfx.SummonEffect({1, 0, 0}).SetSartColor({0, 1, 0, 1});
  EXPECT_NE(vfx.Instantiated().Get(), first.Get());
  // The green set after the second summon must not reach the first copy, which is still alive and
  // white.
  EXPECT_EQ(first->GetComponent<ParticleSystem>()->startColor, Color(1, 1, 1, 1));
}

TEST_F(UtilTest, EffectCallsBeforeSummonAndTemplatesWithoutParticlesAreRefused) {
  VFX early(EffectTemplate(1));
  EXPECT_THROW(early.SetSartColor({1, 0, 0, 1}), std::logic_error);
  EXPECT_THROW(early.SetMaterialColor({1, 0, 0, 1}), std::logic_error);
  EXPECT_THROW(early.PlayAndDestroy(), std::logic_error);

  GameObject& plain = GameObject::Create("Plain");
  Prefab prefab;
  prefab.object = Ref<GameObject>(plain);
  VFX noParticles(prefab);
  // The constructor accepts a template without particles; the refusal comes at the summon, as a
  // DataError rather than the logic_error used for calls out of order.
  EXPECT_THROW(noParticles.SummonEffect({0, 0, 0}), DataError);
}

namespace {
// Sets one Prefab field by name, as a scene file's loader would.
class PrefabSetter final : public FieldVisitor {
 public:
  // The name is kept as a string_view, so the text passed in must outlive the setter; a string
  // literal does.
  PrefabSetter(const char* field, Prefab value) : _field(field), _value(std::move(value)) {}
  bool found = false;
  void Visit(const char* name, Prefab& value) override {
    // The null check comes first because a string_view must not be built from a null pointer.
    if (name && std::string_view(name) == _field) {
      value = _value;
      found = true;
    }
  }
  // The remaining overloads leave their values alone, so a pass over the fields changes nothing
  // but the named Prefab.
  void Visit(const char*, bool&) override {}
  void Visit(const char*, int&) override {}
  void Visit(const char*, std::int64_t&) override {}
  void Visit(const char*, float&) override {}
  void Visit(const char*, std::string&) override {}
  void Visit(const char*, Vector2&) override {}
  void Visit(const char*, Vector3&) override {}
  void Visit(const char*, Vector4&) override {}
  void Visit(const char*, Quaternion&) override {}
  void Visit(const char*, Color&) override {}
  void Visit(const char*, ActionRef&) override {}
  void VisitEnum(const char*, int&, std::span<const char* const>) override {}
  void VisitRef(const char*, const RefSlot&) override {}
  std::optional<std::size_t> BeginList(const char*, std::size_t) override { return std::nullopt; }
  void EndList() override {}
  bool BeginRecord(const char*) override { return false; }
  void EndRecord() override {}
  bool IsLoading() const override { return true; }

 private:
  std::string_view _field;
  Prefab _value;
};
}  // namespace

TEST_F(UtilTest, CasterBuildsItsEffectFromItsTemplateBeforeTheFirstFrame) {
  const Prefab prefab = EffectTemplate(1);
  VFXcaster& caster = GameObject::Create("Caster").AddComponent<VFXcaster>();
  PrefabSetter setter("_VFXprefab", prefab);
  caster.Fields(setter);
  ASSERT_TRUE(setter.found) << "the template is a field scene files can set";

  EXPECT_EQ(caster.GetVFX(), nullptr) << "nothing before Start";
  // One frame is enough for Start to run, and that is where the helper gets built, after the field
  // has been set.
  engine.Frame(kStep);
  ASSERT_NE(caster.GetVFX(), nullptr);
  EXPECT_EQ(caster.GetVFX()->VfxPrefab(), prefab);
  caster.GetVFX()->SummonEffect({0, 2, 0}).PlayAndDestroy();
  // No frame has run since the play call, so the copy with its 1 s duration must still exist.
  EXPECT_TRUE(caster.GetVFX()->Instantiated());
}
