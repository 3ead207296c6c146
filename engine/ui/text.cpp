/*
 * Reports the current string of a text widget when it is described.
 */
#include "engine/ui/text.h"

#include <nlohmann/json.hpp>

namespace ks {

void Text::describe(nlohmann::json& out) const { out["text"] = text_; }

}  // namespace ks
