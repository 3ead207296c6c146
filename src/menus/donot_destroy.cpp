/*
 * Passes the request to the owning object when the component starts.
 */
#include "src/menus/donot_destroy.h"

#include "engine/core/scene_object.h"

void DonotDestroy::on_start() { object().survive_loads(); }
