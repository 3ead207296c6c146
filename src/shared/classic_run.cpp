/*
 * Defines the shared flag and registers its reset to false.
 */
#include "src/shared/classic_run.h"

#include "engine/core/statics.h"

namespace classic_run {
bool requested = false;
}  // namespace classic_run

KS_STATIC_RESET({ classic_run::requested = false; });
