/*
 * Turns the whole command list into timeline entries at construction; nothing reaches the PC until
 * runDue is called with a time at which entries are due.
 */
#include "host/script_player.hpp"

#include "platform/codepage.hpp"

namespace wtp1::host {

using platform::Pc;

ScriptPlayer::ScriptPlayer(const std::vector<ScriptCommand>& commands, SnapHandler snap)
    : snap_(std::move(snap)) {
  for (const ScriptCommand& cmd : commands) {
    add(cmd);
    // Commands after a quit are never queued, and returning here avoids queuing a second close.
    if (cmd.op == ScriptOp::Quit) return;
  }
  timeline_.closeWindow();  // the end of the script closes the window
}

void ScriptPlayer::add(const ScriptCommand& cmd) {
  const auto button = static_cast<int>(cmd.button);
  switch (cmd.op) {
    case ScriptOp::Wait:
      timeline_.wait(cmd.a);
      break;
    case ScriptOp::Key:
      timeline_.key(cmd.key);
      break;
    case ScriptOp::Down:
      // The stroke is copied into the closure, which runs later, when the caller's command list
      // may be gone.
      timeline_.call([k = cmd.key](Pc& pc) { pressStroke(pc, k); });
      break;
    case ScriptOp::Up:
      timeline_.call([k = cmd.key](Pc& pc) { releaseStroke(pc, k); });
      break;
    case ScriptOp::Type:
      for (const char c : platform::cp437FromUtf8(cmd.text)) {
        timeline_.character(static_cast<std::uint8_t>(c));
      }
      break;
    case ScriptOp::Mouse:
      timeline_.mouseTo(static_cast<int>(cmd.a), static_cast<int>(cmd.b));
      break;
    case ScriptOp::Move:
      timeline_.mouseBy(static_cast<int>(cmd.a), static_cast<int>(cmd.b));
      break;
    case ScriptOp::Press:
      timeline_.button(button, true);
      break;
    case ScriptOp::Release:
      timeline_.button(button, false);
      break;
    case ScriptOp::Click:
      timeline_.click(button);
      break;
    case ScriptOp::Snap:
      // The name is copied, but snap_ is reached through this, so the player must stay at its
      // address, neither moved nor copied, while captures are still queued.
      timeline_.call([this, name = cmd.text](Pc&) { snap_(name); });
      break;
    case ScriptOp::Quit:
      timeline_.closeWindow();
      break;
  }
}

}  // namespace wtp1::host
