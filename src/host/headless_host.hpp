#pragma once
// The headless front end: no window, input from a script, each snap handed to a sink.
#include <functional>
#include <optional>
#include <string>

#include "host/script_player.hpp"
#include "platform/audio.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"

namespace wtp1::host {

// The exit code of a run whose sound recording could not be written.
inline constexpr int kRecordingFailedExit = 3;

class HeadlessHost final : public platform::HostHooks {
 public:
  // Receives what the screen shows at a snap; empty: snaps are ignored.
  using SnapSink = std::function<void(const std::string& name, const platform::VideoFrame&)>;

  HeadlessHost(platform::Pc& pc, const std::vector<ScriptCommand>& script,
               platform::VirtualAudioOutput& audio, std::optional<std::int64_t> maxTicks,
               SnapSink sink);

  void service(platform::PitTime now) override;
  platform::PitTime nextDeadline(platform::PitTime now) const override;
  // Completes the recording; the program's exit code, or kRecordingFailedExit in place of a
  // normal end when the recording failed.
  int finishRecording(int programExit);

 private:
  void recordSound(platform::PitTime now);
  void reportRecordingFailure(const platform::AudioFileError& failure);
  void snap(const std::string& name);
  void requestClose(platform::PitTime now);

  platform::Pc& pc_;
  platform::VirtualAudioOutput& audio_;
  ScriptPlayer script_;
  std::optional<platform::PitTime> endTime_;
  SnapSink sink_;
  std::optional<platform::PitTime> closedAt_;
  bool recordingFailed_ = false;
  platform::VideoFrame frame_;
};

}  // namespace wtp1::host
