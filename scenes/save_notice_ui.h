#pragma once
// The saved game's notices (a damaged save kept aside, progress that could not be saved), built once per
// engine into the objects that survive scene loads, on a canvas above the scenes' own.
namespace ks {
class Engine;
}

void build_save_notice(ks::Engine& engine);
