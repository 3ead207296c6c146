/*
 * Owns one engine at a time and moves it by hand. The constructors settle the directory and
 * options, then start() creates the engine and installs the game; no scene is loaded until boot()
 * or load(). Time passes only in the frame-running methods, which also stop once the engine has
 * finished.
 */
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "scenes/game.h"

namespace ks::test {

Harness::Harness() : temp_(std::make_unique<TempDir>()), data_dir_(temp_->path()) { start(); }

Harness::Harness(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) { start(); }

Harness::Harness(const GameOptions& options)
    : options_(options), temp_(std::make_unique<TempDir>()), data_dir_(temp_->path()) {
  start();
}

Harness::Harness(const AdsProfile& ads) : temp_(std::make_unique<TempDir>()), data_dir_(temp_->path()) {
  options_.ads = ads;
  start();
}

Harness::~Harness() { engine_.reset(); }

void Harness::start() {
  StoreError err{};
  engine_ = create_engine(EngineConfig{.data_dir = data_dir_, .log_to_stderr = false}, &err);
  if (!engine_) {
    ADD_FAILURE() << "the game did not start: " << err.message;
    // A constructor has no result to return, and the other methods use the engine without checking
    // it.
    std::abort();
  }
  engine_->log().set_capture(true);
  // Claims success for each address, so no browser opens during a test.
  engine_->app().set_url_opener([](const std::string&) { return true; });
  install_game(*engine_, options_);
}

void Harness::boot() { engine_->scenes().load_now(0); }
void Harness::load(int build_index) { engine_->scenes().load_now(build_index); }

void Harness::restart() {
  // The old engine goes first, so that two never hold the same data directory.
  engine_.reset();
  start();
}

void Harness::step(double seconds, double dt) {
  // The small margin absorbs rounding, so that 0.1 s at 60 frames a second runs six frames and not
  // seven.
  const double end = engine_->time().real_time() + seconds - 1e-9;
  while (engine_->time().real_time() < end && !engine_->finished()) engine_->frame(dt);
}

void Harness::frames(int n) {
  for (int i = 0; i < n && !engine_->finished(); ++i) engine_->frame();
}

bool Harness::step_until(const std::function<bool()>& done, double timeout) {
  const double end = engine_->time().real_time() + timeout;
  // Asked before the first frame, so a condition that already holds costs no time.
  while (!done()) {
    if (engine_->time().real_time() >= end || engine_->finished()) return false;
    engine_->frame();
  }
  return true;
}

bool Harness::click(std::string_view path) {
  SceneObject* o = object(path);
  if (!o) return false;
  auto* b = o->get_component<Button>();
  return b && b->click();
}

void Harness::press(Key key) {
  engine_->input().feed_key(key, true);
  engine_->input().feed_key(key, false);
  engine_->frame();
}

bool Harness::active(std::string_view path) const {
  SceneObject* o = object(path);
  return o && o->active_in_hierarchy();
}

std::string Harness::text(std::string_view path) const {
  SceneObject* o = object(path);
  auto* t = o ? o->get_component<Text>() : nullptr;
  return t ? std::string(t->text()) : std::string();
}

}  // namespace ks::test
