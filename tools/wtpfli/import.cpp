/*
 * Converts a video clip into an FLI animation. runImport parses the words into ImportOptions,
 * opens the pending output and calls importClip, which pulls frames from a VideoReader, gives each
 * a number of game ticks, fits it to the screen and passes the RGB picture to a ClipEncoder. The
 * encoder writes through the FliStream into the pending file. When all frames are in, the stream's
 * closing bytes go to the start of the file, and only then is it committed.
 */
#include "wtpfli/import.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/echoed_text.hpp"
#include "wtpfli/clip_encoder.hpp"
#include "wtpfli/import_timing.hpp"
#include "wtpfli/pending_file.hpp"
#include "wtpfli/progress.hpp"
#include "wtpfli/video_reader.hpp"

namespace wtp1::fli {

using platform::echoedPath;
namespace {

// Also reads the plain numbers of --dither and --keep. The whole word must be a number, so "5s"
// gives nothing. The range tests are written negated because from_chars accepts "nan", for which
// every comparison is false.
std::optional<double> parseSeconds(std::string_view text, double low, double high) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value >= low) ||
      !(value <= high)) {
    return std::nullopt;
  }
  return value;
}

std::string secondsText(double seconds) {
  std::ostringstream text;
  // Three significant digits, not three decimals: 12.345 becomes "12.3 s".
  text.precision(3);
  text << seconds << " s";
  return text.str();
}

}  // namespace

// Gives the options or a message without the program's name, and prints nothing itself. The first
// problem found ends the parsing.
std::variant<ImportOptions, std::string> parseImportOptions(
    std::span<const std::string_view> args) {
  ImportOptions options;
  std::vector<std::string_view> files;
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view word = args[i];
    // An option in last place has no value. Its branch below is then passed over, and it ends up
    // with the unknown options, where the message mentions the lacking value.
    const bool hasValue = i + 1 < args.size();
    const bool takesValue = word == "--fit" || word == "--start" || word == "--length" ||
                            word == "--dither" || word == "--keep";
    // Only options with a value are held to one use; repeating --force or --quiet changes nothing.
    if (takesValue && !given.insert(word).second) return std::string(word) + " is given twice";
    if (word == "--force") {
      options.force = true;
    } else if (word == "--quiet") {
      options.quiet = true;
    } else if (word == "--fit" && hasValue) {
      const std::string_view fit = args[++i];
      if (fit != "crop" && fit != "pad") return "--fit takes crop or pad";
      options.fit = fit == "crop" ? Fit::crop : Fit::pad;
    } else if (word == "--start" && hasValue) {
      const auto value = parseSeconds(args[++i], 0, 1e7);
      if (!value) return "--start takes SECONDS (0 or more)";
      options.start = *value;
    } else if (word == "--length" && hasValue) {
      // The low bound of a thousandth stands for "above 0", since parseSeconds includes its
      // bounds.
      const auto value = parseSeconds(args[++i], 1e-3, kLongestSeconds);
      if (!value) return "--length takes SECONDS (above 0, at most 3599)";
      options.length = *value;
    } else if (word == "--dither" && hasValue) {
      const auto value = parseSeconds(args[++i], 0, 1);
      if (!value) return "--dither takes a level from 0 to 1";
      options.remap.dither = static_cast<float>(*value);
    } else if (word == "--keep" && hasValue) {
      const auto value = parseSeconds(args[++i], 0, 255);
      // Whole numbers in any spelling pass: "1e2" is 100, while "12.5" is refused.
      if (!value || *value != std::floor(*value)) return "--keep takes a whole number 0..255";
      options.remap.keepDistance = static_cast<int>(*value);
    } else if (word.starts_with("--")) {
      return "import does not know " + std::string(word) +
             (hasValue ? "" : " (or it lacks its value)");
    } else {
      files.push_back(word);
    }
  }
  if (files.size() != 2) return "import takes INPUT OUT.FLI";
  options.input = files[0];
  options.output = files[1];
  std::string extension = options.output.extension().string();
  // Only this copy is put in upper case, so clip.fli is accepted and written under the name as
  // typed. The unsigned char matters: toupper is undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (extension != ".FLI") return "the output's name must end in .FLI, the files the game lists";
  return options;
}

namespace {

// Hands each decoded frame that is on screen at one tick or more to `show`, with the number of
// those ticks; a frame holds the screen until the next one's time, the last one for its own
// duration.
void showAtTicks(VideoReader& reader, TickSchedule& schedule,
                 const std::function<void(AVFrame&, int)>& show) {
  // The picture before the one just read. How long it stays on screen is known only when the next
  // arrives, so showing runs one picture behind. At the first arrival this is still blank, and the
  // pacer must answer 0.
  const av::Frame held = av::newFrame();
  TickPacer pacer(schedule);
  // Ends as soon as the schedule has its ticks, so the rest of a long clip is not read.
  while (!schedule.complete()) {
    const auto picture = reader.next();
    if (!picture) break;
    const int ticks = pacer.arrive(picture->time, picture->duration);
    if (ticks > 0) show(*held, ticks);
    // av_frame_move_ref overwrites its target without freeing it, so the old picture has to be let
    // go first or its buffers would leak.
    av_frame_unref(held.get());
    av_frame_move_ref(held.get(), picture->frame);
  }
  // No later picture will end the last one, so the pacer settles its ticks here.
  const int ticks = pacer.finish();
  if (ticks > 0) show(*held, ticks);
}

// What the user should know of the clip that is not in the file.
std::vector<std::string> notKept(const ImportOptions& options, const VideoReader& reader,
                                 const PictureFitter& fitter, int handedOut) {
  std::vector<std::string> lines;
  const double available = reader.duration() - options.start;
  // Only when the user set no length; half a second of excess is not worth a message.
  if (!options.length && available > kDefaultMaxSeconds + 0.5) {
    lines.push_back("kept the first " + secondsText(kDefaultMaxSeconds) + " of the " +
                    secondsText(available) + " from " + secondsText(options.start) +
                    " on; --length SECONDS keeps more (up to " +
                    std::to_string(static_cast<int>(kLongestSeconds)) + " s)");
  }
  // What could be expected: for a 100 s clip with --start 90 and --length 20 this is 10 s, not 20.
  const double wanted = std::min(available, options.length.value_or(kDefaultMaxSeconds));
  const double got = handedOut / kTicksPerSecond;
  // A shortfall of up to a second is let pass, unless the reader itself says it ended early.
  // Without a known duration, only the reader's word counts.
  if (reader.endedEarly() || (reader.duration() > 0 && got < wanted - 1.0)) {
    lines.push_back("only " + secondsText(got) + " of the " + secondsText(wanted) +
                    " could be read: the file is damaged or cut off");
  }
  if (reader.hasSound()) lines.emplace_back("the sound is not kept: an FLI file has none");
  // mostCut is a fraction: 0.25 is reported as 25 %, and a tenth or less is not mentioned.
  if (options.fit == Fit::crop && fitter.mostCut() > 0.1) {
    lines.push_back(std::to_string(static_cast<int>(std::lround(fitter.mostCut() * 100))) +
                    " % of the picture was cut off to fill the 4:3 screen; --fit pad keeps it "
                    "whole");
  }
  return lines;
}

}  // namespace

// Writes the frames to `out` but leaves out.finish() to the caller, who has to place the bytes it
// returns. `progress` may be empty.
ImportReport importClip(const ImportOptions& options, FliStream& out,
                        const ImportProgress& progress) {
  VideoReader reader(options.input);
  const int maxTicks = ticksIn(options.length.value_or(kDefaultMaxSeconds));
  const double available = reader.duration() - options.start;
  // The total for the progress display: the ticks allowed or those left in the clip, whichever is
  // fewer. 0 means that the clip gives no duration.
  const int expected = reader.duration() > 0 ? std::min(maxTicks, ticksIn(available)) : 0;
  reader.seek(options.start);
  TickSchedule schedule(options.start, maxTicks);
  // Lets the reader ask whether a span of time holds any tick. The schedule is captured by
  // reference, so it has to live for as long as frames are read.
  reader.onlyShown([&schedule](double from, double to) { return schedule.anyTickIn(from, to); });
  PictureFitter fitter(options.fit, reader.clockwise());
  // A bare name such as CLIP.FLI has an empty parent path, which stands for the current folder.
  const auto outputFolder =
      options.output.has_parent_path() ? options.output.parent_path() : std::filesystem::path(".");
  ClipEncoder encoder(options.remap, spillFolders(outputFolder), out);
  std::vector<std::uint8_t> rgb;
  showAtTicks(reader, schedule, [&](AVFrame& frame, int ticks) {
    // The picture is fitted once however many ticks it lasts; the encoder gets the count. `rgb` is
    // reused from picture to picture.
    fitter.fitInto(frame, rgb);
    encoder.add(rgb, ticks);
    if (progress) progress(schedule.handedOut(), expected);
  });
  encoder.finish();
  // A start past the end of the clip leads here. The exception keeps runImport from committing a
  // file without frames.
  if (out.frameCount() == 0) {
    throw std::runtime_error(echoedPath(options.input.string()) + ": no video frames from " +
                             secondsText(options.start) + " on");
  }
  return {encoder.scenes(), notKept(options, reader, fitter, schedule.handedOut())};
}

int runImport(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const auto parsed = parseImportOptions(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    err << "wtpfli: " << *problem << "\n";
    return 2;
  }
  const auto& options = std::get<ImportOptions>(parsed);
  PendingFile pending(options.output, options.force);
  // A bar is drawn only if `err` is the real error stream and that is a terminal; a test's own
  // stream or a redirected one gets none.
  const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO) != 0;
  ProgressBar bar(err, terminal && !options.quiet);
  FliStream stream([&pending](std::span<const std::uint8_t> bytes) { pending.write(bytes); });
  ImportReport report;
  try {
    report = importClip(options, stream, [&bar](int done, int total) { bar.update(done, total); });
  } catch (...) {
    // Ends the bar before the exception goes on to whoever reports it. Rethrowing also skips the
    // commit.
    bar.finish();
    throw;
  }
  bar.finish();
  // These bytes are ready only after the last frame, yet belong at offset 0, so they are written
  // back over the start before the commit.
  pending.writeAt(0, stream.finish());
  pending.commit();
  if (!options.quiet) {
    out << "wrote " << echoedPath(options.output.string()) << ": " << stream.frameCount()
        << " frames (" << report.scenes << (report.scenes == 1 ? " scene" : " scenes") << "), "
        << stream.byteCount() << " bytes\n";
  }
  // Also with --quiet: what is missing from the file is no matter of progress.
  for (const std::string& line : report.notKept) {
    err << "wtpfli: " << echoedPath(options.input.string()) << ": " << line << "\n";
  }
  return 0;
}

}  // namespace wtp1::fli
