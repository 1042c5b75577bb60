// The game's static toolbox: chasing tweens, nearest-object searches, mesh and layer
// helpers, random draws (through the engine's shared generator), enumeration helpers and
// debug drawing. Keeps no state of its own.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/base/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/services/Services.h"
#include "platform/core/Transform.h"
#include "platform/motion/Tween.h"
#include "util/ChancedPair.h"
#include "util/REnum.h"

#include <array>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class Utils {
 public:
  enum class Layers { Table = 0 };
  enum class Tags { VFXcollector = 0 };
  enum class Scenes { StartMenuScene = 0, Game = 1 };

  // --- chasing and searching ----------------------------------------------------------

  /// Moves `source` onto `toTransform` over `duration` seconds of scaled time, tracking
  /// the target while it moves: every update sets the source's world position to
  /// P0 + (target − P0) × p, p the eased progress 0..1 and P0 the source's position now.
  /// The tween's target is `source`, so it is killed when the source goes; if the target
  /// goes first the source stays where it is.
  static Tween MoveToDynamic(Transform& source, Transform& toTransform, float duration);

  /// The live entry of `objects` nearest to `point` (squared distance; the first of
  /// equally near entries wins), or nullptr for an empty list or no live entry. Entries
  /// whose object has been destroyed are removed from `objects` on the way.
  static GameObject* GetNearestObjectToPoint(Vector3 point, std::vector<Ref<GameObject>>& objects);
  /// The same; a null `objects` (no list at all) yields nullptr.
  static GameObject* GetNearestObjectToPoint(Vector3 point, std::vector<Ref<GameObject>>* objects);

  /// No list (nullopt) when `objects` is empty; otherwise a new list of the live objects
  /// whose position is strictly inside the sphere (squared distance < radius²), in order.
  static std::optional<std::vector<Ref<GameObject>>> GetObjectsInRadius(Vector3 center,
                                                                        const std::vector<Ref<GameObject>>& objects,
                                                                        float radius);
  /// The nearest object strictly inside the sphere, or nullptr.
  static GameObject* GetNearestObjectInRadius(Vector3 center, const std::vector<Ref<GameObject>>& objects,
                                              float radius);
  /// Centre of the axis-aligned box around the positions of the objects that are active
  /// themselves (the first object's position always counts); (0,0,0) for none, the
  /// position for one. A destroyed entry throws MissingReferenceError.
  static Vector3 GetGeometicCenterOfObjects(const std::vector<Ref<GameObject>>& objects);

  /// The direct children of `parent`, in sibling order.
  static std::vector<Ref<Transform>> GetAllChildren(Transform& parent);

  // --- meshes (nothing happens when the target has no MeshFilter) ----------------------

  /// Gives `objToSetMesh`'s MeshFilter the mesh named `mesh`.
  static void SetMeshObjMesh(GameObject& objToSetMesh, std::string_view mesh);
  /// The same as SetMeshObjMesh.
  static void Ex(GameObject& objToSetMesh, std::string_view mesh);
  /// Gives `objToSetMesh`'s MeshFilter the mesh of `objDonor`'s MeshFilter. A donor
  /// without a MeshFilter throws MissingReferenceError naming it.
  static void SetMeshObjObj(GameObject& objToSetMesh, const GameObject& objDonor);

  // --- layers ----------------------------------------------------------------------------

  /// Sets the layer of that object only (not its children); an undefined layer name
  /// throws DataError naming it.
  static void SetLayer(Transform& trfrmLayerSetTo, std::string_view layer);
  /// Index of the named layer of assets/project.json, −1 when there is none.
  static int GetLayerInt(std::string_view layer);

  // --- timing ----------------------------------------------------------------------------

  /// `co_await Utils::FrameDelay();` in a Routine: resumes after the current scaled frame
  /// time in whole milliseconds (fraction cut off), measured in real time, like a timer.
  static WaitForSecondsRealtime FrameDelay();
  /// The length FrameDelay waits, in whole milliseconds.
  static int FrameDelayMilliseconds();

  // --- randomness (the engine's shared generator) -------------------------------------------

  /// `a` or `b` with equal chance (one integer draw from {0, 1}).
  static float GetRandomOfTwoFloats(float a, float b);
  /// x from [minStart, minEnd], then y from [maxStart, maxEnd], then x or y with equal chance.
  static float GetRandomNumberFromBoardes(float minStart, float minEnd, float maxStart, float maxEnd);

  /// One declared value of T, each with equal chance. T needs an EnumInfo table; a
  /// non-enumeration is refused at compile time ("T must be System.Enum"), and so is an
  /// enumeration without values.
  template <class T>
  static T GetRandomEnumValue() {
    const auto values = GetEnumValues<T>();
    return values[static_cast<std::size_t>(Random::Range(0, static_cast<int>(values.size())))];
  }

  /// One value of `list`, drawn with probability proportional to its weight: one float
  /// draw r in [0, total]; the first pair with r <= running sum + weight wins. An empty
  /// list (or a walk that ends without a choice) yields T's default.
  template <class T>
  static T GetRandomObject(const std::vector<ChancedPair<T>>& list) {
    float total = 0;
    for (const auto& pair : list) total += pair.Weight();
    const float r = Random::Range(0.0f, total);
    float sum = 0;
    for (const auto& pair : list) {
      if (r <= sum + pair.Weight()) return pair.Value();
      sum += pair.Weight();
    }
    return T{};
  }

  /// Cuts `number` into pieces drawn from `chances` (GetRandomObject); the last piece is
  /// cut down to what remains, so the pieces add up to `number`. A `number` below 1 gives
  /// an empty list. Throws std::invalid_argument for a list that could never finish: one
  /// with a negative weight, a value below 0 that can be drawn, or no drawable value of
  /// at least 1.
  static std::vector<int> DivideIntNumberToPieces(int number, const std::vector<ChancedPair<int>>& chances);

  // --- debugging -------------------------------------------------------------------------------

  /// Debug lines (Debug::DrawLine) from p1 to p2, `width` rounded up to n lines spread
  /// evenly across `width`, across the line of sight of the main camera, centred on the
  /// line. n = 1 draws one line; n <= 0 nothing; n > 1 without a main camera nothing.
  static void DrawLine(Vector3 p1, Vector3 p2, float width);

  /// Writes the elements, joined by `separator`, to the log as one line.
  template <class T>
  static void PrintList(const std::vector<T>& list, std::string_view separator) {
    std::ostringstream out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out << separator;
      out << list[i];
    }
    Debug::Log(out.str());
  }
  /// Copies the elements into a list and hands it to PrintList.
  template <class T>
  static void PrintArray(std::span<const T> array, std::string_view separator) {
    PrintList(std::vector<T>(array.begin(), array.end()), separator);
  }
  template <class T, std::size_t N>
  static void PrintArray(const std::array<T, N>& array, std::string_view separator) {
    PrintArray(std::span<const T>(array), separator);
  }

 private:
  template <class T>
  static auto GetEnumValues() {
    static_assert(std::is_enum_v<T>, "T must be System.Enum");
    static_assert(EnumInfo<T>::values.size() > 0, "the enumeration has no values to choose from");
    std::array<T, EnumInfo<T>::values.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumInfo<T>::values[i].second;
    return out;
  }
};

template <>
struct EnumInfo<Utils::Layers> {
  static constexpr std::string_view typeName = "Utils::Layers";
  static constexpr std::array values{std::pair{std::string_view("Table"), Utils::Layers::Table}};
};
template <>
struct EnumInfo<Utils::Tags> {
  static constexpr std::string_view typeName = "Utils::Tags";
  static constexpr std::array values{std::pair{std::string_view("VFXcollector"), Utils::Tags::VFXcollector}};
};
template <>
struct EnumInfo<Utils::Scenes> {
  static constexpr std::string_view typeName = "Utils::Scenes";
  static constexpr std::array values{std::pair{std::string_view("StartMenuScene"), Utils::Scenes::StartMenuScene},
                                     std::pair{std::string_view("Game"), Utils::Scenes::Game}};
};
