// The back-end of headless runs: every call is accepted and nothing is drawn. The renderer above it still
// culls, sorts, calls will_render hooks and builds the UI, so the draw-call figures match the GL back-end's.
#include "engine/render/render_device.h"

namespace ks {

namespace {
class NullDevice final : public RenderDevice {
 public:
  [[nodiscard]] bool draws() const override { return false; }
  void begin_frame(int, int, glm::vec3, glm::ivec2) override {}
  void begin_pass(const PassSetup&) override {}
  void draw_sky(const SkyDraw&) override {}
  void draw_mesh(const MeshDraw&) override {}
  void draw_particles(std::span<const ParticleVertex>, const ParticleDraw&) override {}
  void blit_to_frame(const RenderTexture&) override {}
  void draw_ui(std::span<const UiVertex>, std::span<const UiBatch>) override {}
  void present() override {}
  bool read_frame(Bitmap&) override { return false; }
  void finish() override {}
  void release(std::span<const std::uint64_t>, std::span<const std::uint64_t>) override {}
};
}  // namespace

std::unique_ptr<RenderDevice> make_null_device() { return std::make_unique<NullDevice>(); }

}  // namespace ks
