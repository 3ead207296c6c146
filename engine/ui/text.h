#pragma once
// A line (or lines) of text drawn in its rect.
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace ks {

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text final : public Component {
 public:
  KS_COMPONENT(Text)

  Text() = default;
  explicit Text(std::string text) : text_(std::move(text)) {}

  [[nodiscard]] const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  /// Replaces the text in place, in the storage it already has: no allocation once it has held a text as
  /// long. For texts a running frame rewrites (a counter on a HUD).
  void assign_text(std::string_view text) { text_.assign(text); }

  /// In canvas units.
  float font_size = 40.0f;
  glm::vec4 color{1.0f};
  TextAlign alignment = TextAlign::Center;
  /// Labels let the pointer through by default, so a button's caption never steals its click.
  bool raycast_target = false;

  void describe(nlohmann::json& out) const override;

 private:
  std::string text_;
};

}  // namespace ks
