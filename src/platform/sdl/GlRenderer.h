// Draws the engine's render and UI data with OpenGL 3.3 core (or GLES 3.0): the world
// from the main camera, then every screen-space canvas, then the immediate-mode GUI
// labels. Needs a current GL context for its whole life; exposes no GL type.
//
// How the data maps to the screen: the main camera looks along its +z with +x to the
// right; MeshRenderer::materials[0] colours the whole mesh (an unknown name is logged once
// and drawn magenta); the "road" mesh is a ribbon with kerbs along the object's
// SplineComputer, 6 world units wide times the object's x scale; a blob shadow lies on
// the highest surface below the object; world-space Text is laid out in its transform's
// XY plane (one canvas unit = Canvas::worldUnitsPerUnit), readable from the side its
// forward axis points away from, and always carries a dark rim; screen canvases draw in
// ascending sortingOrder, each depth-first in sibling order; Button images darken and
// sink while pressed; the joystick shows only while dragged; GUI labels come last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Engine;
class GuiPass;

struct RendererOptions {
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  bool gles = false;       ///< the context is OpenGL ES 3.0: shaders get the ES version line
  bool debugDraw = false;  ///< draw Debug::DrawLine lines
  /// Where the baked font atlas is kept between starts ("" bakes it every time).
  std::string glyphCacheFolder;
};

class GlRenderer {
 public:
  /// Compiles the shaders and bakes the font. Throws DataError for an unreadable font
  /// and std::runtime_error (with the driver's log) for a shader that does not compile.
  explicit GlRenderer(const RendererOptions& options);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Draws the loaded scenes into the current framebuffer of `width` x `height` pixels:
  /// background, meshes, shadows, outlines, lines, particles, world labels, canvases.
  void DrawWorld(int width, int height, float timeSeconds);
  /// Draws the GUI pass's labels on top of everything.
  void DrawGui(const GuiPass& gui, int width, int height);
  /// A dark card over the whole screen with `title` and `message` (wrapped): what a
  /// player or level maker sees instead of a half-loaded level when something failed.
  void DrawErrorPanel(const std::string& title, const std::string& message, int width, int height);
  /// The current framebuffer as RGBA rows from the top.
  std::vector<std::uint8_t> ReadPixels(int width, int height) const;

  /// The GLSL version line this renderer puts in front of every shader.
  static std::string ShaderPrologue(bool gles);
  /// Number of draw calls issued by the last DrawWorld + DrawGui.
  int LastDrawCalls() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};
