/*
 * Drives a recorder that turns emulated timer counts into 8-bit mono WAV samples, then checks the
 * bytes it leaves in a file or in memory. A counting source feeds it, so a lost or repeated sample
 * shifts the byte values after it. The recording tests attach the source, move time forward to
 * absolute positions and let the recording finish before they read it back. The last two tests
 * cover paths that cannot be opened and writes that fail later.
 */
#include "platform/wav_recorder.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/echoed_text.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::platform {
namespace {

namespace fs = std::filesystem;

class RampSource final : public AudioSource {
 public:
  void render(std::span<std::uint8_t> out) override {
    // The cast keeps the low byte, so the ramp starts again at 0 after 255: sample 256, at file
    // byte 300, is 0.
    for (std::uint8_t& s : out) s = static_cast<std::uint8_t>(rendered++);
  }
  std::int64_t rendered = 0;
};

std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  // Least significant byte first: 0x28, 0x2B gives 0x2B28, which is 11,048. The size may be at
  // most 4, since a shift by 32 or more is undefined.
  for (std::size_t i = 0; i < size; ++i) v |= std::uint32_t{b[at + i]} << (8 * i);
  return v;
}

std::string tag(std::span<const std::uint8_t> b, std::size_t at) {
  return {reinterpret_cast<const char*>(b.data() + at), 4};
}

std::vector<std::uint8_t> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The header of a finished recording of `samples` samples, field by field.
void expectHeader(std::span<const std::uint8_t> wav, std::uint32_t samples) {
  // Stops on a short file before the reads below run past its end. The size is exact even for an
  // odd count such as 11,057, so no pad byte may follow the data.
  ASSERT_EQ(wav.size(), 44u + samples);
  EXPECT_EQ(tag(wav, 0), "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 - 8 = 36.
  EXPECT_EQ(le(wav, 4, 4), 36u + samples);
  EXPECT_EQ(tag(wav, 8), "WAVE");
  EXPECT_EQ(tag(wav, 12), "fmt ");
  struct Field {
    std::size_t offset;
    std::size_t size;
    std::uint32_t value;
    const char* name;
  };
  for (const Field f : {Field{16, 4, 16, "format chunk size"}, Field{20, 2, 1, "PCM"},
                        Field{22, 2, 1, "channels"}, Field{24, 4, 11'048, "sample rate"},
                        Field{28, 4, 11'048, "bytes per second"}, Field{32, 2, 1, "block align"},
                        Field{34, 2, 8, "bits per sample"}, Field{40, 4, samples, "data size"}}) {
    EXPECT_EQ(le(wav, f.offset, f.size), f.value) << f.name;
  }
  EXPECT_EQ(tag(wav, 36), "data");
}

class WavRecorderTest : public ::testing::Test {
 protected:
  test::TempFolder folder_{"wtp1-wav", test::TempFolder::Start::Empty};
  // Initialised from folder_, so it must stay declared after it.
  const fs::path dir_ = folder_.root();
};

TEST_F(WavRecorderTest, AFinishedFileHasTheCanonicalHeaderAndTheSamples) {
  enum class End { Finish, Destructor, FinishThenMore };
  // The rounds share one path, so each must also replace the file of the round before.
  for (const End end : {End::Finish, End::Destructor, End::FinishThenMore}) {
    const fs::path wav = dir_ / "rec.wav";
    RampSource source;
    {
      WavRecorder recorder(wav);
      recorder.setSource(&source);
      recorder.advanceTo(kPitHz / 2);
      if (end == End::FinishThenMore) recorder.finish();
      // After an early finish() the recording goes on, and the header must then count both parts.
      recorder.advanceTo(kPitHz + 1000);
      if (end != End::Destructor) recorder.finish();
    }
    // Read only once the recorder's scope has closed, because in the Destructor round nothing else
    // completes the file.
    const auto bytes = readFile(wav);
    SCOPED_TRACE(static_cast<int>(end));
    // kPitHz counts make 11,048 samples; the 1,000 counts more make 9.26, of which only the 9
    // whole ones are written.
    expectHeader(bytes, 11'057);
    for (std::size_t i = 44; i < bytes.size(); ++i) {
      ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i - 44)) << "sample " << i - 44;
    }
  }
}

TEST_F(WavRecorderTest, RecordingIntoMemoryGivesTheSameBytesAsTheFile) {
  const fs::path wav = dir_ / "rec.wav";
  RampSource a;
  RampSource b;
  WavRecorder inMemory;
  {
    WavRecorder toFile(wav);
    for (auto [recorder, source] : {std::pair{&inMemory, &a}, std::pair{&toFile, &b}}) {
      recorder->advanceTo(kPitPerTick);  // no source yet: silence
      recorder->setSource(source);
      recorder->advanceTo(3 * kPitPerTick);
      recorder->finish();
    }
  }
  const auto bytes = readFile(wav);
  EXPECT_EQ(std::vector(inMemory.bytes().begin(), inMemory.bytes().end()), bytes);
  ASSERT_GT(bytes.size(), 44u + 606);
  // The first tick holds 606 whole samples, numbered 0 to 605, so the ramp's first value lands on
  // 606.
  EXPECT_EQ(bytes[44 + 605], kSilence);
  EXPECT_EQ(bytes[44 + 606], 0) << "the source starts where it was attached";
}

TEST_F(WavRecorderTest, UnevenStepsOverTenMinutesAddUpExactly) {
  WavRecorder recorder;
  RampSource source;
  recorder.setSource(&source);
  constexpr PitTime kEnd = 10 * 60 * kPitHz;
  // A sample lasts about 108 counts, so a step of 1 or 107 often completes none. Rounding each
  // step by itself would lose these fractions and drift.
  const std::array<PitTime, 6> steps = {1, 597, 5966, kPitPerTick, 123'457, 107};
  PitTime t = 0;
  for (std::size_t i = 0; t < kEnd; ++i) {
    t = std::min(kEnd, t + steps[i % steps.size()]);
    recorder.advanceTo(t);
  }
  recorder.finish();
  EXPECT_EQ(recorder.samplesDone(), 10 * 60 * 11'048);
  EXPECT_EQ(source.rendered, 10 * 60 * 11'048);
  EXPECT_EQ(le(recorder.bytes(), 40, 4), 10u * 60 * 11'048);
}

TEST_F(WavRecorderTest, AFileThatCannotBeCreatedGivesAClearError) {
  fs::create_directories(dir_ / "a-folder");
  for (const fs::path& bad :
       {dir_ / "no/such/folder/x.wav", dir_ / "a-folder", fs::path("/proc/no/such.wav")}) {
    try {
      WavRecorder recorder(bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const AudioFileError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(echoedPath(bad.string())), std::string::npos) << message;
      EXPECT_NE(message.find(": "), std::string::npos) << "and why: " << message;
    }
  }
}

TEST_F(WavRecorderTest, AFullDiskIsReportedByFinishButNotByTheDestructor) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  RampSource source;
  // /dev/full opens normally and refuses only the writes, so the constructor has to succeed.
  WavRecorder recorder("/dev/full");
  recorder.setSource(&source);
  try {
    recorder.advanceTo(10 * kPitHz);
    recorder.finish();
    ADD_FAILURE() << "the failed writes went unnoticed";
  } catch (const AudioFileError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
  }
  EXPECT_THROW(recorder.finish(), AudioFileError) << "a recording that failed stays failed";
  // Must not throw, although the error still stands. The same holds for the destructor at the end
  // of the test, where an escaping exception would end the whole program.
  recorder.advanceTo(20 * kPitHz);
  EXPECT_EQ(source.rendered, samplesAt(20 * kPitHz)) << "the source still moves on";
}

}  // namespace
}  // namespace wtp1::platform
