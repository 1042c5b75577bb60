// Draws a frame's RenderList (platform/render/RenderList.h) with OpenGL 3.3 core (or GLES
// 3.0): the world from the list's view, then the screen canvases, then the immediate-mode
// GUI labels. The list has decided what is drawn and in which colour; this keeps only the
// GPU's copies (meshes, roads' ribbons, the font atlas, text layouts) and the pixel-side
// work (the sky band, hidden water patches, which overlapping world labels give way).
// Needs a current GL context for its whole life; exposes no GL type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UI.h"

struct RenderList;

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

  /// Draws `list` into the current framebuffer of `width` x `height` pixels: background,
  /// meshes, shadows, outlines, lines, particles, world labels, canvases.
  void DrawWorld(const RenderList& list, int width, int height);
  /// Draws the GUI pass's labels on top of everything.
  void DrawGui(const std::vector<GuiPass::LabelCommand>& labels, int width, int height);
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
