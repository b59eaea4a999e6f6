/*
 * Puts each frame on a window or an offscreen image and saves PNG files on request. The
 * constructor picks the surface, reports its size to the device and builds the renderer on it.
 * DrawFrame then serves the running loop, and Finish follows once the loop has ended.
 */
#include "app/frame_output.h"

#include <cstdio>
#include <filesystem>

#include "engine/device.h"
#include "engine/log.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/png_writer.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/window_surface.h"

namespace app {

// Only a reference to the options is kept, so the caller's object must outlive this one.
FrameOutput::FrameOutput(const PlayerOptions& options) : options_(options) {
  if (options.window)
    surface_ =
        engine::WindowSurface::Create("hallshell", options.window_width, options.window_height);
  else
    surface_ = engine::OffscreenSurface::Create(options.window_width, options.window_height);
  engine::Device::Get().set_screen_size(surface_->width(), surface_->height());
  renderer_ = std::make_unique<engine::SceneRenderer>(*surface_);
  if (!options.screenshots_dir.empty())
    std::filesystem::create_directories(options.screenshots_dir);
}

// Defined here because the header only forward-declares the surface and renderer, and unique_ptr
// needs complete types to delete them.
FrameOutput::~FrameOutput() = default;

bool FrameOutput::DrawFrame(long frame_number) {
  if (!surface_->PumpEvents()) return false;
  // A window may have been resized: the screen is what the surface is now.
  engine::Device::Get().set_screen_size(surface_->width(), surface_->height());
  renderer_->RenderFrame();
  // With an interval of 10, frame 20 is written and frame 25 is not; ParseOptions refuses 0, which
  // would divide by zero.
  if (!options_.screenshots_dir.empty() && frame_number % options_.screenshot_every == 0) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", frame_number);
    const std::string path = (std::filesystem::path(options_.screenshots_dir) / name).string();
    try {
      engine::WritePng(path, surface_->ReadScreen());
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
    }
  }
  surface_->Present();
  return true;
}

bool FrameOutput::Finish() {
  if (options_.screenshot_file.empty()) return true;
  renderer_->RenderFrame();
  try {
    engine::WritePng(options_.screenshot_file, surface_->ReadScreen());
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return false;
  }
  engine::Log::Info("screenshot written to " + options_.screenshot_file);
  return true;
}

}  // namespace app
