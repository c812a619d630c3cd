#pragma once
// Cue sheets: an ACB file with an optional AWB file beside it, loaded once and shared by handles.
// Threads: handles may be copied and dropped on any thread; the count changes atomically.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace SoundKit {
struct CueSheet;
}

namespace perid {

class reference_counter {
public:
    virtual ~reference_counter() = default;
};

namespace audio {

class source {
public:
    class details : public reference_counter {
    public:
        // Loads the cue sheet when the ACB file opens; warns and stays empty otherwise.
        explicit details(std::string path);
        ~details() override;
        details(const details&) = delete;
        details& operator=(const details&) = delete;

        const std::string& path() const { return _path; }
        bool exists() const { return _exists; }
        bool loaded() const { return _loaded != nullptr; }
        SoundKit::CueSheet* native_handle() const { return _loaded ? _loaded->handle : nullptr; }
        std::int32_t references() const { return _references.load(); }

    private:
        friend class source;
        struct loaded_pair {
            SoundKit::CueSheet* handle = nullptr;
            std::string path;
        };
        void load();

        std::atomic<std::int32_t> _references{1};
        std::string _path;
        std::unique_ptr<loaded_pair> _loaded;
        bool _exists = false;
    };

    source() = default;
    // Adopts the one reference a new details starts with.
    explicit source(details* adopted) : _details(adopted) {}
    source(const source& other);
    source(source&& other) noexcept : _details(other._details) { other._details = nullptr; }
    source& operator=(source other) noexcept;
    ~source();

    details* get() const { return _details; }
    explicit operator bool() const { return _details != nullptr; }
    void reset();

private:
    details* _details = nullptr;
};

// The AWB path of an ACB path: everything from its last '.' replaced by ".awb"; empty without a '.'.
std::string awb_path_of(const std::string& acbPath);

} // namespace audio
} // namespace perid
