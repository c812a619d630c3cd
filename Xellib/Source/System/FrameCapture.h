#pragma once
// Pictures of chosen frames. SABRELUNE_CAPTURE=<frames> (numbers and ranges: "120", "1,5,100-110") saves
// the picture each of those frames presents as "capture-<frame>.png" (six digits) in the game folder,
// the current folder. Frames count the presents from 1. The Windows program reads the back buffer back
// from its device just before it is presented (the swap chain discards it once shown); the stand-in
// device of the Linux program holds no pixels, so there the program says it cannot capture and plays on.

#include "Platform/D3D11/DXGI.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Xellib {

struct FrameRange {
    int first = 0;
    int last = 0;
};

// The ranges of a frame list; throws std::invalid_argument naming the part it cannot read.
std::vector<FrameRange> parseFrameList(const std::string& text);
bool frameListed(const std::vector<FrameRange>& ranges, int frame);

// Rows of a mapped image (rowPitch bytes apart, four bytes a texel) as tight RGBA; B and R swapped for
// a BGRA source. The alpha is made opaque: a picture of the screen, not of its alpha channel.
std::vector<std::uint8_t> tightOpaqueRgba(const std::uint8_t* data, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t rowPitch, bool bgra);
// Writes a PNG picture; false when the file cannot be written.
bool writePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, std::uint32_t width,
              std::uint32_t height);
std::filesystem::path capturePath(int frame);

// Called by the swap chain just before each Present, drawing thread: counts the frame and saves it when
// SABRELUNE_CAPTURE lists it. The first call reads the list (and says what it cannot do).
void captureBeforePresent(IDXGISwapChain* swapChain);

} // namespace Xellib
