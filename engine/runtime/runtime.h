#pragma once
// The whole engine: the object model of engine/core with the saved game (engine/store), input
// (engine/input), app services (engine/app) and the audio listener (engine/audio) plugged in. Game code
// includes this to reach all of them through Engine; engine modules include only what they use.
#include <memory>

#include "engine/app/app.h"
#include "engine/audio/listener.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/store/store.h"

namespace ks {

/// Makes the engine and opens the saved game in `config.data_dir`. Returns null and fills `error` when
/// the store cannot be opened (unwritable directory, another running copy).
std::unique_ptr<Engine> create_engine(const EngineConfig& config, StoreError* error);

}  // namespace ks
