#include "host/script_player.hpp"

#include "platform/codepage.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::host {

namespace {

using platform::kPitPerTick;
using platform::Pc;
using platform::PitTime;

constexpr std::uint8_t kShift = 0x2A;
constexpr std::uint8_t kCtrl = 0x1D;
constexpr std::uint8_t kAlt = 0x38;

void pressModifiers(Pc& pc, const KeyStroke& k) {
  if (k.shift) pc.keyboard.press(kShift, false);
  if (k.ctrl) pc.keyboard.press(kCtrl, false);
  if (k.alt) pc.keyboard.press(kAlt, false);
}

void releaseModifiers(Pc& pc, const KeyStroke& k) {
  if (k.alt) pc.keyboard.release(kAlt, false);
  if (k.ctrl) pc.keyboard.release(kCtrl, false);
  if (k.shift) pc.keyboard.release(kShift, false);
}

}  // namespace

void pressStroke(Pc& pc, const KeyStroke& k) {
  pressModifiers(pc, k);
  pc.keyboard.press(k.scanCode, k.extended);
}

void releaseStroke(Pc& pc, const KeyStroke& k) {
  pc.keyboard.release(k.scanCode, k.extended);
  releaseModifiers(pc, k);
}

ScriptPlayer::ScriptPlayer(const std::vector<ScriptCommand>& commands, SnapHandler snap)
    : snap_(std::move(snap)) {
  PitTime cursor = 0;
  for (const ScriptCommand& cmd : commands) {
    add(cmd, cursor);
    if (cmd.op == ScriptOp::Quit) break;
  }
  if (actions_.empty() || !actions_.back().closes) {
    schedule(cursor, [](Pc&) {});
    actions_.back().closes = true;  // the end of the script closes the window
  }
}

void ScriptPlayer::schedule(PitTime at, std::function<void(Pc&)> run) {
  actions_.push_back({at, std::move(run)});
}

void ScriptPlayer::scheduleStroke(PitTime& cursor, const KeyStroke& key) {
  schedule(cursor, [key](Pc& pc) { pressStroke(pc, key); });
  cursor += kPitPerTick;
  schedule(cursor, [key](Pc& pc) { releaseStroke(pc, key); });
}

void ScriptPlayer::scheduleCharacter(PitTime& cursor, std::uint8_t cp437) {
  if (const auto key = platform::scanCodeForCharacter(cp437)) {
    scheduleStroke(cursor, KeyStroke{key->first, false, key->second});
    return;
  }
  // No key of the US layout types it: the character arrives as the host's text input would.
  schedule(cursor, [cp437](Pc& pc) { pc.keyboard.pressWithCharacter(0, false, cp437); });
  cursor += kPitPerTick;
  schedule(cursor, [](Pc& pc) { pc.keyboard.release(0, false); });
}

void ScriptPlayer::add(const ScriptCommand& cmd, PitTime& cursor) {
  const auto button = static_cast<int>(cmd.button);
  switch (cmd.op) {
    case ScriptOp::Wait:
      cursor += cmd.a * kPitPerTick;
      break;
    case ScriptOp::Key:
      scheduleStroke(cursor, cmd.key);
      break;
    case ScriptOp::Down:
      schedule(cursor, [k = cmd.key](Pc& pc) { pressStroke(pc, k); });
      break;
    case ScriptOp::Up:
      schedule(cursor, [k = cmd.key](Pc& pc) { releaseStroke(pc, k); });
      break;
    case ScriptOp::Type:
      for (const char c : platform::cp437FromUtf8(cmd.text)) {
        scheduleCharacter(cursor, static_cast<std::uint8_t>(c));
      }
      break;
    case ScriptOp::Mouse:
      schedule(cursor, [x = cmd.a, y = cmd.b](Pc& pc) {
        pc.mouse.moveTo(static_cast<int>(x), static_cast<int>(y));
      });
      break;
    case ScriptOp::Move:
      schedule(cursor, [dx = cmd.a, dy = cmd.b](Pc& pc) {
        pc.mouse.move(static_cast<int>(dx), static_cast<int>(dy));
      });
      break;
    case ScriptOp::Press:
      schedule(cursor, [button](Pc& pc) { pc.mouse.setButton(button, true); });
      break;
    case ScriptOp::Release:
      schedule(cursor, [button](Pc& pc) { pc.mouse.setButton(button, false); });
      break;
    case ScriptOp::Click:
      schedule(cursor, [button](Pc& pc) { pc.mouse.setButton(button, true); });
      cursor += kPitPerTick;
      schedule(cursor, [button](Pc& pc) { pc.mouse.setButton(button, false); });
      break;
    case ScriptOp::Snap:
      schedule(cursor, [this, name = cmd.text](Pc&) { snap_(name); });
      break;
    case ScriptOp::Quit:
      schedule(cursor, [](Pc&) {});
      actions_.back().closes = true;
      break;
  }
}

bool ScriptPlayer::runDue(PitTime now, Pc& pc) {
  while (next_ < actions_.size() && actions_[next_].at <= now) {
    const Action& action = actions_[next_++];
    action.run(pc);
    if (action.closes) return true;
  }
  return false;
}

PitTime ScriptPlayer::nextDeadline() const {
  return finished() ? platform::kPitNever : actions_[next_].at;
}

}  // namespace wtp1::host
