// The page's importer module, which its worker (wtp1_video.worker.js) loads when a video is
// first picked: one import a handle, driven from JavaScript picture by picture.
#include <emscripten/emscripten.h>

#include <exception>
#include <memory>
#include <string>

#include "wtpfli_web/web_import.hpp"

namespace {

using wtp1::fli::WebImport;

// The import and what JavaScript reads of it: the last failure, the buffer it fills.
struct Handle {
  std::unique_ptr<WebImport> import;
  std::vector<std::uint8_t> picture;
  std::string failure;
};

int failed(Handle& handle, const std::exception& e) {
  handle.failure = e.what();
  return -1;
}

}  // namespace

extern "C" {

// A handle even when the import could not start: wtp1_import_error says why.
EMSCRIPTEN_KEEPALIVE Handle* wtp1_import_begin(int width, int height, int pad, double seconds) {
  auto handle = std::make_unique<Handle>();
  try {
    const wtp1::fli::Fit fit = pad != 0 ? wtp1::fli::Fit::pad : wtp1::fli::Fit::crop;
    handle->import =
        std::make_unique<WebImport>(wtp1::fli::WebImportSettings{width, height, fit, seconds});
    const auto& plan = handle->import->plan();
    handle->picture.resize(static_cast<std::size_t>(plan.scaledWidth) * plan.scaledHeight * 4);
  } catch (const std::exception& e) {
    handle->failure = e.what();
  }
  return handle.release();
}

EMSCRIPTEN_KEEPALIVE void wtp1_import_end(Handle* handle) {
  const std::unique_ptr<Handle> owned(handle);
}

EMSCRIPTEN_KEEPALIVE const char* wtp1_import_error(const Handle* handle) {
  return handle->failure.c_str();
}

// index 0..3 the crop (left, top, width, height), 4..5 the scaled size; -1 without an import.
EMSCRIPTEN_KEEPALIVE int wtp1_import_plan(const Handle* handle, int index) {
  if (!handle->import) return -1;
  const auto& plan = handle->import->plan();
  const int values[] = {plan.cropLeft,   plan.cropTop,     plan.cropWidth,
                        plan.cropHeight, plan.scaledWidth, plan.scaledHeight};
  return index >= 0 && index < 6 ? values[index] : -1;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* wtp1_import_picture(Handle* handle) {
  return handle->picture.data();
}

// The picture in wtp1_import_picture at its time: 1 more wanted, 0 the clip is complete,
// -1 failed.
EMSCRIPTEN_KEEPALIVE int wtp1_import_add(Handle* handle, double time, double duration) {
  try {
    return handle->import->add(handle->picture, time, duration) ? 1 : 0;
  } catch (const std::exception& e) {
    return failed(*handle, e);
  }
}

EMSCRIPTEN_KEEPALIVE int wtp1_import_ticks_done(const Handle* handle) {
  return handle->import->ticksDone();
}

// The file's size, its bytes at wtp1_import_file; -1 failed.
EMSCRIPTEN_KEEPALIVE int wtp1_import_finish(Handle* handle) {
  try {
    return static_cast<int>(handle->import->finish().size());
  } catch (const std::exception& e) {
    return failed(*handle, e);
  }
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* wtp1_import_file(Handle* handle) {
  return handle->import->finish().data();
}

}  // extern "C"
