#include "engine/runtime/runtime.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ks {

namespace {

const char* type_text(StoreType t) {
  switch (t) {
    case StoreType::Int:
      return "int";
    case StoreType::Float:
      return "float";
    case StoreType::String:
      return "string";
  }
  return "int";
}

// Input is read first in every frame: the keys, touches and axes of this frame are seen by its hooks.
class InputStage : public FrameStage {
 public:
  explicit InputStage(Input& input) : input_(input) {}
  void run(float dt) override { input_.begin_frame(dt); }

 private:
  Input& input_;
};

}  // namespace

std::unique_ptr<Engine> create_engine(const EngineConfig& config, StoreError* error) {
  auto engine = Engine::create_core(config);
  auto opened = Store::open(config.data_dir, engine->log(), error);
  if (!opened) return nullptr;
  // Added first, so they are destroyed last: every later service may still use them while it goes.
  Engine::Platform p;
  p.store = &engine->add_service(std::move(opened));
  p.input = &engine->add_service(std::make_unique<Input>());
  p.app = &engine->add_service(std::make_unique<App>(engine->log()));
  p.listener = &engine->add_service(std::make_unique<AudioListener>());
  p.input_stage = &engine->add_service(std::make_unique<InputStage>(*p.input));
  engine->attach_platform(p);

  Engine* e = engine.get();
  Trace& trace = e->trace();
  p.store->set_write_listener([&trace](std::string_view key, StoreType type, std::string_view value) {
    if (!trace.enabled()) return;
    nlohmann::json v;
    if (type == StoreType::String)
      v = std::string(value);
    else
      v = nlohmann::json::parse(value, nullptr, false);
    if (v.is_discarded()) v = std::string(value);  // nan and inf are not JSON numbers
    trace.emit("store", {{"key", std::string(key)}, {"type", type_text(type)}, {"value", v}});
  });
  p.app->set_quit_handler([e] { e->quit(); });
  p.app->set_url_listener([&trace](const std::string& url) { trace.emit("open_url", {{"url", url}}); });
  p.app->set_share_listener([&trace](const std::string& subject, const std::string& text) {
    trace.emit("share", {{"subject", subject}, {"text", text}});
  });
  return engine;
}

}  // namespace ks
