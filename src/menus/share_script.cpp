/*
 * Passes the name and link to the app, then reports the outcome on the message line. ShowMessage
 * keeps that line up for kMessageSeconds, with fades when both the fader and the group are set.
 */
#include "src/menus/share_script.h"

#include "engine/app/app.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_group.h"
#include "src/ui/ui_fader.h"
#include "src/ui/utilities.h"

void ShareScript::shareText() {
  const bool shared = engine().app().share(gameName, gameLink);
  ks::Text* message = shareMessage.get();
  if (!message) return;
  message->set_text(shared ? "Link copied to the clipboard" : "Could not copy the link here");
  ks::Ref<ks::SceneObject> line(&message->object());
  line->set_active(true);
  // Ends the previous message's routine, which would otherwise hide the line partway through the
  // new message.
  stop_routine("ShareMessage");
  start_routine("ShareMessage", ShowMessage(line));
}

ks::Routine ShareScript::ShowMessage(ks::Ref<ks::SceneObject> line) {
  const bool fades = messageFader && messageGroup;
  if (!fades) {
    co_await Utilities::TurnOff_Obejct_After_A_While_Routine(line, kMessageSeconds);
    co_return;
  }
  messageFader->Fade_In_UI(messageGroup);
  // The two waits add up to kMessageSeconds, the fade-out included, and run in real time, so a
  // paused game does not hold them.
  co_await ks::wait_real(kMessageSeconds - UIFader::kFadeTime);
  if (messageFader && messageGroup) messageFader->Fade_Out_UI(messageGroup);
  co_await ks::wait_real(UIFader::kFadeTime);
  if (line) line->set_active(false);
}
