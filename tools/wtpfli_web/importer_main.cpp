// The page's importer module, which its worker (wtp1_video.worker.js) loads when a video is
// first picked: one import a handle, driven from JavaScript picture by picture.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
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
// `clockwise`: the turn the file asks for, which the browser has not applied.
EMSCRIPTEN_KEEPALIVE Handle* wtp1_import_begin(int width, int height, int clockwise, int pad,
                                               double seconds) {
  auto handle = std::make_unique<Handle>();
  try {
    const wtp1::fli::Fit fit = pad != 0 ? wtp1::fli::Fit::pad : wtp1::fli::Fit::crop;
    handle->import = std::make_unique<WebImport>(
        wtp1::fli::WebImportSettings{width, height, fit, seconds, clockwise});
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

// Room for the next picture's `bytes`.
EMSCRIPTEN_KEEPALIVE std::uint8_t* wtp1_import_picture(Handle* handle, int bytes) {
  handle->picture.resize(static_cast<std::size_t>(std::max(0, bytes)));
  return handle->picture.data();
}

// The picture in wtp1_import_picture at its time, `width` x `height` RGBA pixels of the part the
// plan keeps: 1 more wanted, 0 the clip is complete, -1 failed.
EMSCRIPTEN_KEEPALIVE int wtp1_import_add_rgba(Handle* handle, int width, int height, double time,
                                              double duration) {
  try {
    return handle->import->addRgba(handle->picture, width, height, time, duration) ? 1 : 0;
  } catch (const std::exception& e) {
    return failed(*handle, e);
  }
}

// The same as planes: `width` x `height` brightness samples, then the colour at half the width
// and height, in two planes (I420) or interleaved (NV12, `interleaved` 1); `hd` BT.709.
EMSCRIPTEN_KEEPALIVE int wtp1_import_add_yuv(Handle* handle, int width, int height, int interleaved,
                                             int hd, double time, double duration) {
  try {
    using wtp1::fli::PlaneView;
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
    const std::size_t chromaBytes = static_cast<std::size_t>(chromaWidth) * chromaHeight;
    if (width <= 0 || height <= 0 || handle->picture.size() != lumaBytes + 2 * chromaBytes) {
      throw std::invalid_argument("a picture of another size");
    }
    const std::uint8_t* base = handle->picture.data();
    const std::uint8_t* colour = base + lumaBytes;
    WebImport::YuvPicture picture;
    picture.luma = PlaneView{base, width, height, width, 1};
    if (interleaved != 0) {
      picture.blue = PlaneView{colour, chromaWidth, chromaHeight, chromaWidth * 2, 2};
      picture.red = PlaneView{colour + 1, chromaWidth, chromaHeight, chromaWidth * 2, 2};
    } else {
      picture.blue = PlaneView{colour, chromaWidth, chromaHeight, chromaWidth, 1};
      picture.red = PlaneView{colour + chromaBytes, chromaWidth, chromaHeight, chromaWidth, 1};
    }
    picture.matrix = hd != 0 ? wtp1::fli::YuvMatrix::bt709 : wtp1::fli::YuvMatrix::bt601;
    return handle->import->addYuv(picture, time, duration) ? 1 : 0;
  } catch (const std::exception& e) {
    return failed(*handle, e);
  }
}

EMSCRIPTEN_KEEPALIVE double wtp1_import_picture_bytes(const Handle* handle) {
  return static_cast<double>(handle->import->mostPictureBytes());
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
