#pragma once

#include <string_view>

namespace perid {

// A sink of the wrapper's three log levels.
class log_base {
public:
    virtual ~log_base() = default;
    virtual void message(std::string_view text) = 0;
    virtual void warning(std::string_view text) = 0;
    virtual void error(std::string_view text) = 0;
    virtual bool enabled(std::string_view text) = 0;
};

// Writes each line to standard output.
class log_console final : public log_base {
public:
    void message(std::string_view text) override;
    void warning(std::string_view text) override;
    void error(std::string_view text) override;
    bool enabled(std::string_view text) override { return true; }
};

// Log through the program's one console logger with the level's prefix. Any thread.
void message(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
// The same, each distinct text once a run: a missing file or cue that the game asks for again (every cue
// sheet reloads on a language change, a cue plays each time its moment comes) is said once.
void warningOnce(std::string_view text);
void errorOnce(std::string_view text);

} // namespace perid
