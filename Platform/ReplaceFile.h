#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace Platform {

// Writes a file whole and puts it in the old one's place in one step: the writer fills a file beside
// the target, which reaches the disk before it is renamed over the target, and the folder follows. A
// kill at any moment leaves the old file or the new one, never a part of either. False when the
// writer gives up or a write, sync or rename fails; the old file is then as it was. Any thread.
bool replaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write);

// Tests only: what puts a file or a folder on the disk (nullptr: fsync, FlushFileBuffers on Windows).
using FileSync = int (*)(int descriptor);
void setFileSyncForTesting(FileSync sync) noexcept;

} // namespace Platform
