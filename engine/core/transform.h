#pragma once
// Position, rotation and scale of a scene object relative to its parent. World space is Y-up with +Z
// forward and +X right. World values are derived from the parent chain on demand.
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

 private:
  SceneObject& owner_;
};

}  // namespace ks
