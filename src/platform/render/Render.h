// What the renderer draws, as plain data components: cameras, meshes by name, materials by
// name, the light, line renderers, particle effects, outlines and animators. The window
// backend (platform/sdl) reads them every frame; headless runs simply do not draw.
// Layer render/: the render data components and the material table. May include base/,
// core/, motion/ and ui/ (particles on a canvas).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

/// A perspective camera. The main camera is the enabled camera on an object tagged
/// "MainCamera", else the first enabled camera.
class Camera : public Component {
 public:
  float fieldOfView = 60;  ///< vertical, degrees
  float nearClip = 0.3f;
  float farClip = 500;
  Color backgroundColor{0.55f, 0.8f, 0.95f, 1};
  /// Screen pixels at the top that something else (a HUD band) holds: the whole view is
  /// framed into the screen below them, a little smaller, and the strip above shows only
  /// the far distance. 0 frames into the whole screen.
  float reservedTop = 0;
  /// The world is drawn in the reserved strip too, the framing unchanged: while nothing
  /// holds the strip (the HUD hidden behind a panel). Off, the strip shows no world.
  bool drawReservedTop = false;
  static Camera* Main();
  void Fields(FieldVisitor& v) override;
};

/// A mesh's name, numbered as it is set: the renderer looks a mesh up by that number every
/// frame, not by its text. Reads, compares and prints as the string it holds.
class MeshName {
 public:
  MeshName();  // "box"
  MeshName(const char* name) : MeshName(std::string_view(name)) {}
  MeshName(std::string_view name) : _name(name), _id(IdOf(_name)) {}
  MeshName(std::string name) : _name(std::move(name)), _id(IdOf(_name)) {}
  MeshName& operator=(const char* name) { return *this = std::string_view(name); }
  MeshName& operator=(std::string_view name) { return *this = std::string(name); }
  MeshName& operator=(std::string name) {
    _name = std::move(name);
    _id = IdOf(_name);
    return *this;
  }

  const std::string& str() const { return _name; }
  operator const std::string&() const { return _name; }
  /// The name's number, the same for equal names for the life of the process.
  int Id() const { return _id; }
  /// The number of a name (given one the first time it is asked for).
  static int IdOf(std::string_view name);

  friend bool operator==(const MeshName& a, const MeshName& b) { return a._id == b._id; }
  friend bool operator==(const MeshName& a, const char* b) { return a._name == b; }
  friend bool operator==(const MeshName& a, const std::string& b) { return a._name == b; }
  friend bool operator==(const MeshName& a, std::string_view b) { return a._name == b; }
  friend std::ostream& operator<<(std::ostream& out, const MeshName& name);

 private:
  std::string _name;
  int _id;
};
/// Scene files write a mesh name as plain text.
void VisitField(FieldVisitor& v, const char* name, MeshName& value);

/// The mesh of the object, by name: "box", "wallet", "cylinder", "sphere", "capsule",
/// "plane", "diamond", "key", "door", "hand", "arrow", "crown", "water", "road" (a ribbon along the
/// SplineComputer of the same object).
class MeshFilter : public Component {
 public:
  MeshName mesh;  ///< "box" by default
  void Fields(FieldVisitor& v) override;
};

struct Material;

/// A renderer's material names, read like a list of strings. Which material the first
/// one names is looked up on the first draw after it is set, then kept, so a frame does
/// not search the table by text for every renderer.
class MaterialList {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;

  MaterialList() = default;
  MaterialList(std::initializer_list<std::string> names) : _names(names) {}
  MaterialList(std::vector<std::string> names) : _names(std::move(names)) {}
  MaterialList(const MaterialList& other) : _names(other._names) {}
  MaterialList& operator=(const MaterialList& other) { return *this = other._names; }
  MaterialList& operator=(std::initializer_list<std::string> names) { return *this = std::vector<std::string>(names); }
  MaterialList& operator=(std::vector<std::string> names) {
    _names = std::move(names);
    _looked = false;
    return *this;
  }
  void clear() { *this = std::vector<std::string>{}; }
  /// Sets the name at `index`, growing the list with "Default" names when it is shorter.
  void Set(std::size_t index, std::string name);

  const std::vector<std::string>& Names() const { return _names; }
  operator const std::vector<std::string>&() const { return _names; }
  std::size_t size() const { return _names.size(); }
  bool empty() const { return _names.empty(); }
  const_iterator begin() const { return _names.begin(); }
  const_iterator end() const { return _names.end(); }
  const std::string& operator[](std::size_t i) const { return _names[i]; }
  const std::string& at(std::size_t i) const { return _names.at(i); }
  const std::string& front() const { return _names.front(); }

  /// The name that colours the mesh: the first, or "Default" for an empty list.
  const std::string& FirstName() const;
  /// The material FirstName() names, looked up once after each change; null when the
  /// table has no such material (Material::Find then says why).
  const Material* First() const;

  friend bool operator==(const MaterialList& a, const MaterialList& b) { return a._names == b._names; }
  friend bool operator==(const MaterialList& a, const std::vector<std::string>& b) { return a._names == b; }

 private:
  std::vector<std::string> _names{"Default"};
  mutable const Material* _first = nullptr;
  mutable bool _looked = false;
};
/// Scene files write the list as a list of strings.
void VisitField(FieldVisitor& v, const char* name, MaterialList& value);

/// Draws the MeshFilter's mesh with the named materials (the first is used for the whole
/// mesh). `blobShadow` puts a soft round shadow on the ground under the object.
class MeshRenderer : public Component {
 public:
  MaterialList materials;  ///< {"Default"} by default
  bool blobShadow = false;
  /// Replaces the first material (MaterialSetter and friends).
  void SetMaterial(std::string_view name);
  void Fields(FieldVisitor& v) override;
};

/// A named material of assets/materials.json: colour, lit or unlit, transparent.
struct Material {
  std::string name;
  Color color{1, 1, 1, 1};
  bool lit = true;
  bool transparent = false;
  void Fields(FieldVisitor& v);
  /// The material of that name; an unknown name throws DataError naming it.
  static const Material& Find(std::string_view name);
  static bool Exists(std::string_view name);
};

/// The scene's directional light (the first enabled one is used).
class Light : public Component {
 public:
  Color color{1, 0.97f, 0.92f, 1};
  float intensity = 1;
  Color ambient{0.55f, 0.6f, 0.7f, 1};
  void Fields(FieldVisitor& v) override;
};

class LineRenderer : public Component {
 public:
  std::vector<Vector3> positions;  ///< world space
  float width = 0.2f;
  Color color{1, 1, 1, 0.9f};
  void SetPosition(int index, Vector3 position);  ///< grows the list when needed
  int PositionCount() const { return static_cast<int>(positions.size()); }
  void Fields(FieldVisitor& v) override;
};

/// A burst particle effect of billboards. Play() emits `burstCount` particles at the
/// object's position with random directions; the effect runs `duration` seconds.
class ParticleSystem : public Component {
 public:
  float duration = 1;
  bool loop = false;
  bool playOnAwake = false;
  Color startColor{1, 1, 1, 1};
  Color materialColor{1, 1, 1, 1};
  float startLifetime = 0.8f;
  float startSpeed = 4;
  float startSize = 0.25f;
  float gravityModifier = 1;
  int burstCount = 24;
  /// Confetti on a screen canvas: particles then live in screen pixels (y down, like
  /// Rect), start at the pivot of the object's RectTransform, move in the screen plane
  /// and fall down the screen. Speed and size are still given in canvas units (converted
  /// by the canvas scale at emission), gravity is 100 canvas units/s^2 per g.
  bool screenSpace = false;

  /// Plays this effect from the start (a fresh burst) and, with `withChildren`, those of
  /// its active children (an inactive object's effect would sit frozen mid-air).
  void Play(bool withChildren = true);
  /// Ends emission; particles in flight live out their lifetime but no longer count.
  void Stop(bool withChildren = true);
  /// Stop, and the particles in flight are gone at once (a screen that moves on).
  void Clear(bool withChildren = true);
  /// From Play until its duration has passed and its particles have died (a looping
  /// effect until Stop); false once stopped.
  bool IsPlaying() const;

  struct Particle {
    Vector3 position, velocity;
    Color color;
    float age = 0, lifetime = 1, size = 0.2f;
  };
  const std::vector<Particle>& Particles() const { return _particles; }

  void Awake() override;
  void Update() override;  ///< simulates the particles (scaled time)
  void Fields(FieldVisitor& v) override;

 private:
  void Emit();
  std::vector<Particle> _particles;
  float _playTime = -1;  // seconds into the current run, -1 when not emitting
  bool _stopped = true;  // Stop called (or never played)
  float _pixelsPerUnit = 1;  // screen space: the canvas scale at the last emission
};

/// Mesh outline: an inverted hull in `color`, drawn while the component is enabled.
class Outline : public Component {
 public:
  Color color{0.95f, 0.15f, 0.2f, 1};
  float width = 0.06f;  ///< world units
  void Fields(FieldVisitor& v) override;
};

/// Plays named states on its base layer as procedural clips on a jointed model: the
/// joints are the descendants named "Body" (the whole figure, pivot at the feet), "Hips",
/// "Head", "ArmL", "ArmR", "LegL" and "LegR", each optional, found when the animator first
/// runs. States: "Walk" (legs and arms swing, the body bobs), "Dance" (arms up and waving,
/// hips swaying, a hop), "Punch" (the right arm jabs), "Idle" (breathing). An unknown state
/// holds the rest pose. Poses are offsets from the joints' rest placement, applied in
/// Update on scaled time. Destroying the component stops it where it stands.
class Animator : public Component {
 public:
  std::string state = "Idle";
  float stateTime = 0;  ///< seconds in the current state
  void Play(std::string_view stateName);
  /// Found at least one named joint (the renderer then leaves the figure's shape to it).
  bool HasJoints();
  void Update() override;
  void Fields(FieldVisitor& v) override;

  enum Joint { kBody, kHips, kHead, kArmL, kArmR, kLegL, kLegR, kJointCount };

 private:
  struct JointRest {
    Ref<Transform> transform;
    Vector3 position{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
  };
  void Bind();
  void Pose();
  JointRest _joints[kJointCount];
  bool _bound = false;
};

/// A jointed figure that goes limp when it loses its animator: while the Animator on the
/// same object lives it does nothing; once that animator is gone it drops the figure
/// ("Body" joint) over backwards in `duration` seconds of scaled time, arms and legs
/// slack, and then leaves it lying.
class LimpFall : public Component {
 public:
  float duration = 0.45f;  ///< seconds
  bool Fallen() const { return _done; }
  void Awake() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  struct JointFall {
    Ref<Transform> transform;
    Vector3 restPosition{0, 0, 0}, fromPosition{0, 0, 0}, toPosition{0, 0, 0};
    Quaternion restRotation{1, 0, 0, 0}, fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
  };
  JointFall _joints[Animator::kJointCount];
  Ref<Animator> _animator;
  bool _hadAnimator = false;  // a figure that never had one has nothing to lose
  float _time = -1;  // seconds into the fall; -1 before it
  bool _done = false;
};
