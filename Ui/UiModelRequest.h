#pragma once

class CFileCatalog;

// The models and packs a screen loads beyond its scene script's (per-language titles, kill-counter
// texts): each is requested through the screen's catalogue by the global file list, so it loads with
// the screen, and the screen takes what it needs from the catalogue once loaded. Update thread.
class UiModelRequest {
public:
    // False (with a debug-log line) without a catalogue or name, or when the file list does not hold
    // the name; a file already requested is not requested again.
    static bool Load(CFileCatalog* catalog, const char* name);
};
