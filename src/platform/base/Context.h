// The one current-context pointer. Everything a run owns (its log, generator, pools, world,
// services, modules and the game's static classes) belongs to one engine, and every
// facade reaches it through the context of the engine that is current right now: two
// engines in one process share nothing, and with none current a facade says so instead of
// answering from what an earlier engine left behind.
//
// The bottom layer only names the pieces; each layer above fills in its own field when the
// engine builds it. Game code keeps state of its own in typed slots (Slot<T>), which the
// engine makes on first use and destroys with itself, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Engine;
struct LogState;
struct RandomState;
struct World;
struct ClockState;
struct ServiceState;
class PhysicsWorld;
class TweenSystem;
class MaterialLibrary;
class UiSystem;
class GuiPass;
namespace SceneFiles {
class TemplateCache;
}
namespace typed_registry {
struct Lists;
}
namespace engine_detail {
struct Pools;
}

/// State of the layers the engine does not know, one object per type, made on first use.
class ContextSlots {
 public:
  ContextSlots() = default;
  ContextSlots(const ContextSlots&) = delete;
  ContextSlots& operator=(const ContextSlots&) = delete;
  /// Destroys every slot, the last made first (a later one may use an earlier one as it goes).
  ~ContextSlots() { Clear(); }

  template <class T> T& Get() {
    const std::size_t id = IdOf<T>();
    if (id < _byId.size() && _byId[id]) return *static_cast<T*>(_byId[id]);
    auto made = std::make_unique<T>();  // may use other slots; they are made before this one
    T* raw = made.get();
    if (id >= _byId.size()) _byId.resize(id + 1, nullptr);
    _order.push_back({id, raw, [](void* p) { delete static_cast<T*>(p); }});
    made.release();
    _byId[id] = raw;
    return *raw;
  }
  template <class T> T* Find() const {
    const std::size_t id = IdOf<T>();
    return id < _byId.size() ? static_cast<T*>(_byId[id]) : nullptr;
  }
  void Clear();
  std::size_t Count() const { return _order.size(); }

 private:
  static std::size_t NextId();
  template <class T> static std::size_t IdOf() {
    // Type numbers are the process's; a slot's contents are the engine's.
    static const std::size_t id = NextId();
    return id;
  }
  struct Made {
    std::size_t id;
    void* object;
    void (*destroy)(void*);
  };
  std::vector<void*> _byId;
  std::vector<Made> _order;
};

namespace context_detail {
/// A number no other engine of this process has had (never 0).
std::uint32_t NewEngineSerial();
}  // namespace context_detail

/// One engine's pieces. The engine fills the fields in as it builds them, bottom layer
/// first, and empties them in reverse as it takes them down.
struct EngineContext {
  /// Stamped on every object the engine makes, so that a handle can tell whose it is.
  const std::uint32_t serial = context_detail::NewEngineSerial();
  Engine* engine = nullptr;
  LogState* log = nullptr;
  RandomState* random = nullptr;
  engine_detail::Pools* pools = nullptr;
  World* world = nullptr;
  ClockState* clock = nullptr;
  typed_registry::Lists* typed = nullptr;
  SceneFiles::TemplateCache* templates = nullptr;
  ServiceState* services = nullptr;
  PhysicsWorld* physics = nullptr;
  TweenSystem* tweens = nullptr;
  MaterialLibrary* materials = nullptr;
  UiSystem* ui = nullptr;
  GuiPass* gui = nullptr;
  ContextSlots slots;
};

namespace context_detail {
extern EngineContext* g_current;
extern std::uint32_t g_currentSerial;  // g_current's serial, 0 with none: one load to compare
[[noreturn]] void ThrowNoEngine(const char* what);
}  // namespace context_detail

/// The current engine's context, or null when no engine is current.
inline EngineContext* CurrentContext() { return context_detail::g_current; }
/// The current engine's context; throws std::logic_error naming `what` when there is none.
inline EngineContext& RequireContext(const char* what = "the engine") {
  if (EngineContext* c = context_detail::g_current) return *c;
  context_detail::ThrowNoEngine(what);
}
/// The current engine's serial, 0 when no engine is current.
inline std::uint32_t CurrentEngineSerial() { return context_detail::g_currentSerial; }
/// Makes `context` current (null: none) and returns the one that was.
EngineContext* SwapCurrentContext(EngineContext* context);

/// A per-engine slot of the current engine (the game's static classes keep their state
/// here); throws std::logic_error when no engine is current.
template <class T> T& ContextSlot() { return RequireContext("per-engine state").slots.template Get<T>(); }
