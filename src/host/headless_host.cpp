#include "host/headless_host.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/program_end.hpp"

namespace wtp1::host {

namespace {
// How long the program may go on after the close before the host gives up on it.
constexpr platform::PitTime kCloseGrace = 120 * platform::kPitHz;
}  // namespace

HeadlessHost::HeadlessHost(platform::Pc& pc, const std::vector<ScriptCommand>& script,
                           platform::VirtualAudioOutput& audio,
                           std::optional<std::int64_t> maxTicks, SnapSink sink)
    : pc_(pc),
      audio_(audio),
      script_(script, [this](const std::string& name) { snap(name); }),
      sink_(std::move(sink)) {
  if (maxTicks) endTime_ = *maxTicks * platform::kPitPerTick;
}

void HeadlessHost::service(platform::PitTime now) {
  recordSound(now);
  if (closedAt_) {
    if (now - *closedAt_ > kCloseGrace) {
      std::fputs("wtp1: the program did not end after the window was closed\n", stderr);
      platform::endProgram(1);
    }
    return;
  }
  const bool scriptCloses = script_.runDue(now, pc_);
  if (scriptCloses || (endTime_ && now >= *endTime_)) requestClose(now);
}

platform::PitTime HeadlessHost::nextDeadline(platform::PitTime now) const {
  if (closedAt_) return now + platform::kPitHz;
  platform::PitTime next = script_.nextDeadline();
  if (endTime_) next = std::min(next, *endTime_);
  return std::max(next, now);
}

// A recording that cannot be written is the host's failure, not the game's: the game plays on
// as it would without one, and only the exit code tells.
void HeadlessHost::recordSound(platform::PitTime now) {
  try {
    audio_.advanceTo(now);
  } catch (const platform::AudioFileError& failure) {
    reportRecordingFailure(failure);
  }
}

int HeadlessHost::finishRecording(int programExit) {
  try {
    audio_.finish();
  } catch (const platform::AudioFileError& failure) {
    reportRecordingFailure(failure);
  }
  return recordingFailed_ && programExit == 0 ? kRecordingFailedExit : programExit;
}

void HeadlessHost::reportRecordingFailure(const platform::AudioFileError& failure) {
  if (recordingFailed_) return;
  recordingFailed_ = true;
  std::fprintf(stderr, "wtp1: the sound recording failed, the game plays on without it: %s\n",
               failure.what());
}

void HeadlessHost::requestClose(platform::PitTime now) {
  closedAt_ = now;
  throw platform::WindowClosed();
}

void HeadlessHost::snap(const std::string& name) {
  if (!sink_) return;
  pc_.vga.renderFrame(frame_);
  sink_(name, frame_);
}

}  // namespace wtp1::host
