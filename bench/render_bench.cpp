// Rendered frames of a busy scene under whatever GL the machine has (Mesa's software renderer on a
// machine without a GPU): 300 lit boxes on a ground with a sky, plus a full-screen UI, at 1280x720. Each
// frame waits for the GPU to finish, so the time is the whole frame's. The null back-end runs the same
// scene to show what the renderer's own CPU side costs. The GL world also runs with a per-pixel light
// budget of 0 (every light per vertex, the low-quality setting), with its one sun and with four lights,
// to show what that saves. The summary sets the frame times against the 16.7 ms a 60 Hz display gives a
// frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kWidth = 1280, kHeight = 720;

ks::SceneObject& rect(ks::Engine& e, ks::SceneObject& parent, const char* name, glm::vec2 top_left,
                      glm::vec2 size) {
  ks::SceneObject& o = e.create_object(name, &parent);
  o.add_component<ks::UiRect>().set({0, 0}, {0, 0}, {0, 0}, top_left, size);
  return o;
}

// The 3D part: a ground, 300 boxes in rows running away from the camera, a sun and `fills` more lights.
void build_world(ks::Engine& e, int fills = 0) {
  ks::SceneObject& cam = e.create_object("Main Camera");
  cam.set_tag("MainCamera");
  cam.transform().local_position = {0, 6, -12};
  cam.transform().set_euler_angles({15, 0, 0});
  cam.add_component<ks::Camera>().far_clip = 400.0f;
  ks::SceneObject& sun = e.create_object("Sun");
  sun.add_component<ks::Light>();
  sun.transform().set_euler_angles({50, -30, 0});
  for (int i = 0; i < fills; ++i) {
    ks::SceneObject& fill = e.create_object("Fill");
    fill.transform().set_euler_angles(
        {25.0f + 10.0f * static_cast<float>(i), 150.0f + 70.0f * static_cast<float>(i), 0});
    ks::Light& l = fill.add_component<ks::Light>();
    l.color = {0.55f, 0.65f, 0.9f};
    l.intensity = 0.4f;
  }
  auto ground = std::make_shared<ks::Material>("Ground");
  ground->color = {0.45f, 0.6f, 0.35f, 1.0f};
  e.create_object("Ground").add_component<ks::MeshRenderer>(ks::Mesh::plane({200, 200}), ground);
  auto box = ks::Mesh::box({1.5f, 1.5f, 1.5f});
  std::vector<std::shared_ptr<ks::Material>> paints;
  for (int i = 0; i < 6; ++i) {
    auto m = std::make_shared<ks::Material>("Paint");
    m->color = {0.3f + 0.12f * static_cast<float>(i), 0.8f - 0.1f * static_cast<float>(i), 0.4f, 1.0f};
    paints.push_back(m);
  }
  for (int i = 0; i < 300; ++i) {
    ks::SceneObject& o = e.create_object("Box");
    o.transform().local_position = {static_cast<float>(i % 20 - 10) * 2.2f, 0.75f + static_cast<float>(i % 3),
                                    static_cast<float>(i / 20) * 3.0f};
    o.transform().set_euler_angles({0, static_cast<float>(i * 17 % 90), 0});
    o.add_component<ks::MeshRenderer>(box, paints[static_cast<std::size_t>(i) % paints.size()]);
  }
}

// A HUD that covers the screen: a translucent backdrop, a top bar with texts, coin icons, a gauge, a
// slider and a grid of buttons with captions.
void build_ui(ks::Engine& e) {
  ks::SceneObject& ui = e.create_object("Canvas");
  ui.add_component<ks::Canvas>().scale_with_screen({1920, 1080}, 0.5f);
  rect(e, ui, "Backdrop", {0, 0}, {1920, 1080}).add_component<ks::Image>().color = {0.0f, 0.0f, 0.0f, 0.25f};
  ks::SceneObject& bar = rect(e, ui, "Bar", {0, 0}, {1920, 120});
  bar.add_component<ks::Image>().color = {0.05f, 0.06f, 0.1f, 0.85f};
  rect(e, bar, "Title", {40, 0}, {900, 120}).add_component<ks::Text>("LEVEL 12 — Kickstand").font_size = 56;
  rect(e, bar, "Coins", {1400, 0}, {480, 120}).add_component<ks::Text>("Coins: 12,480").font_size = 48;
  for (int i = 0; i < 20; ++i)
    rect(e, ui, "Coin", {60.0f + 90.0f * static_cast<float>(i), 150}, {70, 70})
        .add_component<ks::Image>()
        .color = {1, 0.78f, 0.16f, 1};
  auto& gauge = rect(e, ui, "Fuel", {1640, 780}, {220, 220}).add_component<ks::Image>();
  gauge.fill_method = ks::Image::FillMethod::Radial360;
  gauge.set_fill_amount(0.65f);
  rect(e, ui, "Volume", {80, 960}, {500, 60}).add_component<ks::Slider>().set_value(0.6f);
  for (int i = 0; i < 12; ++i) {
    ks::SceneObject& b =
        rect(e, ui, "Button",
             {300.0f + 330.0f * static_cast<float>(i % 4), 300.0f + 160.0f * static_cast<float>(i / 4)},
             {300, 130});
    b.add_component<ks::Image>().color = {0.95f, 0.45f, 0.1f, 1.0f};
    b.add_component<ks::Button>().interactable = i % 5 != 0;
    rect(e, b, "Label", {0, 0}, {300, 130})
        .add_component<ks::Text>("Level " + std::to_string(i + 1))
        .font_size = 48;
  }
}

struct Figures {
  double p50 = 0, p90 = 0, p99 = 0, mean = 0;
  int draw_calls = 0;
};
std::map<std::string, Figures>& figures() {
  static std::map<std::string, Figures> f;
  return f;
}

void render_frame(benchmark::State& state, const char* name, bool gl, bool ui,
                  int pixel_lights = ks::kMaxLights, int lights = 1) {
  bench::BenchDir dir{"render_bench"};
  ks::StoreError err{};
  auto engine = ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
  if (!engine) {
    state.SkipWithError("the engine did not start");
    return;
  }
  ks::RenderOptions options;
  options.headless = !gl;
  options.offscreen = true;
  options.width = kWidth;
  options.height = kHeight;
  ks::Renderer& r = ks::install_renderer(*engine, options);
  if (gl && r.backend() == ks::RenderBackend::Null) {
    state.SkipWithError("no off-screen OpenGL context on this machine");
    return;
  }
  r.set_pixel_light_count(pixel_lights);
  build_world(*engine, lights - 1);
  if (ui) build_ui(*engine);
  for (int i = 0; i < 5; ++i) engine->frame();  // uploads, glyphs, shader warm-up
  r.finish();

  std::vector<double> ms;
  ms.reserve(4096);
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    engine->frame();
    r.finish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
  }
  Figures f;
  f.p50 = bench::percentile(ms, 0.5);
  f.p90 = bench::percentile(ms, 0.9);
  f.p99 = bench::percentile(ms, 0.99);
  for (double v : ms) f.mean += v / static_cast<double>(ms.size());
  f.draw_calls = r.stats().draw_calls;
  figures()[name] = f;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(ms.size()), benchmark::Counter::kIsRate);
  state.counters["p50_ms"] = f.p50;
  state.counters["p99_ms"] = f.p99;
  state.counters["draw_calls"] = f.draw_calls;
  state.counters["triangles"] = static_cast<double>(r.stats().triangles);
  state.SetLabel(r.description());
}

void gl_world_and_ui(benchmark::State& s) { render_frame(s, "gl_world_and_ui", true, true); }
void gl_world_only(benchmark::State& s) { render_frame(s, "gl_world_only", true, false); }
void gl_world_vertex_lit(benchmark::State& s) { render_frame(s, "gl_world_vertex_lit", true, false, 0); }
void gl_world_4_lights(benchmark::State& s) { render_frame(s, "gl_world_4_lights", true, false, 4, 4); }
void gl_world_4_lights_vertex_lit(benchmark::State& s) {
  render_frame(s, "gl_world_4_lights_vertex_lit", true, false, 0, 4);
}
void null_world_and_ui(benchmark::State& s) { render_frame(s, "null_world_and_ui", false, true); }
BENCHMARK(gl_world_and_ui)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(gl_world_only)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(gl_world_vertex_lit)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(gl_world_4_lights)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(gl_world_4_lights_vertex_lit)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(null_world_and_ui)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The summary: the frame times against a 60 Hz frame.
void print_summary(const bench::Reporter& /*reporter*/) {
  std::printf("\nFrame times at %dx%d against a 60 Hz frame (%.1f ms), one run:\n", kWidth, kHeight,
              kFrameBudgetMs);
  std::printf("  %-28s %8s %8s %8s %9s %7s\n", "", "p50 ms", "p90 ms", "p99 ms", "p50/16.7", "draws");
  for (const auto& [name, f] : figures())
    std::printf("  %-28s %8.2f %8.2f %8.2f %9.3f %7d\n", name.c_str(), f.p50, f.p90, f.p99,
                f.p50 / kFrameBudgetMs, f.draw_calls);
  const auto ratio = [](const char* what, const char* pixel, const char* vertex) {
    const auto& all = figures();
    const auto p = all.find(pixel), v = all.find(vertex);
    if (p != all.end() && v != all.end() && p->second.p50 > 0)
      std::printf("  every light per vertex / per pixel, %s, p50: %.3f\n", what,
                  v->second.p50 / p->second.p50);
  };
  ratio("1 light", "gl_world_only", "gl_world_vertex_lit");
  ratio("4 lights", "gl_world_4_lights", "gl_world_4_lights_vertex_lit");
}

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv, print_summary); }
