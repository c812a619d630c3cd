#pragma once

class CFileCatalog;

// The models a screen loads beyond its scene script's packs (kill-counter texts, common widgets).
// Least form: requests the named file through the catalogue by the global file list; what the
// screens then take from it comes with them. Update thread.
class UiModelRequest {
public:
    // False (with a debug-log line) without a catalogue or name, or when the file list does not hold
    // the name; a file already requested is not requested again.
    static bool Load(CFileCatalog* catalog, const char* name);
};
