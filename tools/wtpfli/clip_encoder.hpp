#pragma once
// The half of an import after the pictures are fitted to the screen, shared by wtpfli import
// and the page's importer: 320x200 RGB pictures, each shown for some ticks, cut into scenes,
// every scene quantised to a palette of its own and remapped into FLI frames.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "fli/fli_writer.hpp"
#include "wtpfli/import_palette.hpp"
#include "wtpfli/import_remap.hpp"
#include "wtpfli/picture_store.hpp"
#include "wtpfli/scene_palette.hpp"
#include "wtpfli/spill_file.hpp"

namespace wtp1::fli {

class ClipEncoder {
 public:
  // A scene's pictures wait in a temporary file in the first of `spillFolders` that takes one.
  ClipEncoder(const RemapSettings& remap, const std::vector<std::filesystem::path>& spillFolders,
              FliStream& out);
  // They wait in `pictures`, of 320x200 RGB records.
  ClipEncoder(const RemapSettings& remap, std::unique_ptr<PictureStore> pictures, FliStream& out);

  // One 320x200 RGB picture shown for `ticks` ticks (1 or more).
  void add(std::span<const std::uint8_t> rgb, int ticks);
  // Writes the scene still open; `out` then holds the whole clip.
  void finish();

  int scenes() const { return scenes_; }

 private:
  void flushScene();

  RemapSettings remap_;
  FliStream& out_;
  SceneCuts cuts_;
  ScenePalette palette_;
  CoarseHistogram mean_;
  std::unique_ptr<PictureStore> pictures_;
  std::vector<int> ticks_;
  int scenes_ = 0;
};

}  // namespace wtp1::fli
