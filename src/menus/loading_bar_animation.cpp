/*
 * Fills a slider by frame time once a delayed call sets startFilling; disabling cancels that call,
 * so a bar shown again gets its full wait.
 */
#include "src/menus/loading_bar_animation.h"

#include "engine/runtime/runtime.h"
#include "engine/ui/slider.h"

void Loading_Bar_Animation::on_enable() {
  startFilling = false;
  if (_bar) _bar->set_value(0.0f);
  invoke("ChangeBool", 2.0f, [this] { ChangeBool(); });
}

void Loading_Bar_Animation::on_disable() { cancel_invoke("ChangeBool"); }

void Loading_Bar_Animation::on_update() {
  if (!startFilling || !_bar) return;
  if (_bar->value() < 1.0f)
    _bar->set_value(_bar->value() + Fill_Speed * engine().time().delta_time());
  else
    startFilling = false;
}
