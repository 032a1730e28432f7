#pragma once
// Reads an FLI file's structure (header, frame and chunk headers, the packet layout of every
// chunk) without drawing a pixel, and judges whether the game's player would accept it.
// Any byte sequence is safe to pass: every read is bounds-checked.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace wtp1::fli {

struct FrameSummary {
  std::size_t offset = 0;  // of the frame header in the file
  std::uint32_t size = 0;  // as stored, header included
  std::uint16_t magic = 0;
  std::uint16_t chunkCount = 0;
  std::vector<std::uint16_t> chunkTypes;  // in file order, as far as they could be read
  std::string problem;                    // why the player would refuse this frame; empty if fine
};

struct FliInfo {
  std::size_t bytesInFile = 0;
  bool headerComplete = false;  // at least 128 bytes
  std::uint32_t headerFileSize = 0;
  std::uint16_t magic = 0;
  std::uint16_t frameCount = 0;  // frames the player decodes, without the ring frame
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t depth = 0;
  std::uint16_t flags = 0;
  std::uint16_t speed = 0;                           // 1/70 s
  std::vector<FrameSummary> frames;                  // every frame found from offset 128 on
  bool ringFrame = false;                            // a frame follows the counted ones
  std::map<std::uint16_t, std::size_t> chunkCounts;  // by type, over all frames found
  std::size_t largestFrame = 0;
  bool accepted = false;
  std::string reason;                 // the first reason for refusal; empty when accepted
  std::vector<std::string> warnings;  // oddities the player does not mind
};

FliInfo inspectFli(std::span<const std::uint8_t> file);

}  // namespace wtp1::fli
