#pragma once
// Position, rotation and scale of a scene object relative to its parent. World space is Y-up with +Z
// forward and +X right. World values are derived from the parent chain on demand and kept until a local
// value of this transform or of one above it changes (the local values stay plain fields: a change is
// seen by comparing them with the ones the kept world values were made from).
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ks {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  glm::vec3 local_position{0.0f};
  glm::quat local_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 local_scale{1.0f};

  [[nodiscard]] glm::mat4 local_matrix() const;
  [[nodiscard]] glm::mat4 world_matrix() const;
  /// A number that changes whenever the world matrix does (a local value here or above changed), and
  /// only then: what is derived from the world matrix can be kept while it stays the same.
  [[nodiscard]] std::uint64_t world_stamp() const;
  [[nodiscard]] glm::mat4 parent_matrix() const;

  [[nodiscard]] glm::vec3 position() const;
  void set_position(const glm::vec3& world);
  [[nodiscard]] glm::quat rotation() const;
  void set_rotation(const glm::quat& world);
  /// Euler angles in degrees (x pitch, y yaw, z roll), applied in Z, X, Y order.
  [[nodiscard]] glm::vec3 euler_angles() const;
  void set_euler_angles(const glm::vec3& degrees);
  [[nodiscard]] glm::vec3 local_euler_angles() const;
  void set_local_euler_angles(const glm::vec3& degrees);

  [[nodiscard]] glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  [[nodiscard]] glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  [[nodiscard]] glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  [[nodiscard]] glm::vec3 transform_point(const glm::vec3& local) const;
  [[nodiscard]] glm::vec3 inverse_transform_point(const glm::vec3& world) const;
  [[nodiscard]] glm::vec3 transform_direction(const glm::vec3& local) const { return rotation() * local; }

  void translate(const glm::vec3& world_delta) { set_position(position() + world_delta); }
  /// Rotates by `degrees` about the local axes (Z, X, Y order).
  void rotate_local(const glm::vec3& degrees);
  /// Turns +Z toward `target` with `up` kept as close to up as possible.
  void look_at(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});

  [[nodiscard]] static glm::quat euler_to_quat(const glm::vec3& degrees);
  [[nodiscard]] static glm::vec3 quat_to_euler(const glm::quat& q);

  /// While one lives, a transform whose world values were checked once is taken as unchanged: for a loop
  /// that reads many transforms sharing parents and runs nothing that moves one (a physics step taking
  /// the scene's poses, a camera culling its renderers). The setters of this class end its effect for
  /// what was checked before them; writing a local field directly inside one is a mistake. Scopes nest.
  class ReadScope {
   public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
  };

 private:
  /// Brings the kept world values up to date with the locals and the parent chain.
  void refresh() const;

  SceneObject& owner_;
  // The world matrix and rotation, the locals and parent they were made from, and the stamp of this
  // making (unique across transforms, so a child can tell its parent's values changed).
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat world_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 made_position_{0.0f};
  mutable glm::quat made_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 made_scale_{1.0f};
  mutable const Transform* made_parent_ = nullptr;
  mutable std::uint64_t made_parent_stamp_ = 0;
  mutable std::uint64_t stamp_ = 0;       // 0: nothing kept yet
  mutable std::uint64_t checked_in_ = 0;  // the ReadScope it was last checked in
};

}  // namespace ks
