#pragma once
// Movie tasks: play one movie named in the start settings, let the player skip it, and report the end
// to the parent task about 3 seconds later. Map: first (idle) -> event 0 -> running; the first draw
// starts playback -> End on skip or end -> wait task -> its testament posts 2 -> 3 s timer -> 3 ->
// result posted, finished.
//
// Threads: first, update and the events on the Update thread; draw on the main thread.

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/HashWrap.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CGameCom;

// The record "<movie name>MoviePlayInfo" of the start settings.
struct MoviePlayInfo {
    std::string path; // "GameData/Movie_localize/" + FileName + ".usm"
    std::int32_t width = 0;
    std::int32_t height = 0;
    float volume = 1.0f;
    std::int32_t systemFreq = 0;

    // A missing record or key throws "invalid unordered_map<K, T> key".
    static MoviePlayInfo Read(const char* movieName);
};

class TPlayMovie : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    // Decides whether the player may skip.
    class Behavior {
    public:
        virtual ~Behavior() = default;
        virtual bool CanSkip() const = 0;
    };

    TPlayMovie(const char* movieName, CGameCom* game, std::int32_t result, Behavior* behavior = nullptr);

    std::int32_t first() override;
    std::int32_t update() override;
    void sync() override {}
    void draw() override;
    std::int32_t event(std::int32_t argument) override;

    const MoviePlayInfo& Info() const { return _info; }
    bool IsStarted() const { return _started.load(); }
    bool IsEnding() const { return _ending.load(); }

protected:
    void End();

    MoviePlayInfo _info;
    CGameCom* _game;
    std::int32_t _result;
    Behavior* _behavior;
    std::mutex _mutex;
    double _startTime = 0;
    std::atomic<bool> _started{false};
    std::atomic<bool> _ending{false};
};

// The staff roll: skippable only once the final chapter has been cleared.
class TStaffRoll : public TPlayMovie {
public:
    TStaffRoll(const char* movieName, CGameCom* game, std::int32_t result);

private:
    class FinalChapterBehavior : public Behavior {
    public:
        explicit FinalChapterBehavior(CGameCom* game) : _game(game) {}
        bool CanSkip() const override;

    private:
        CGameCom* _game;
    };
    FinalChapterBehavior _staffRollBehavior;
};

// Waits while a movie plays, then posts its value to its owner and finishes.
class TWaitTask : public CTask {
public:
    TWaitTask(Xellib::Task* owner, std::int32_t value) : _owner(owner), _value(value) {}
    std::int32_t first() override { return Running; }
    std::int32_t update() override;
    std::int32_t event(std::int32_t) override { return state(); }

private:
    Xellib::Task* _owner;
    std::int32_t _value;
};

// Stays in its first state; runs its callable when it is destroyed with its parent.
class TTestamentTask : public CTask {
public:
    TTestamentTask(Xellib::Task* target, std::function<void(Xellib::Task*)> callable)
        : _target(target), _callable(std::move(callable)) {}
    ~TTestamentTask() override;
    std::int32_t first() override { return FirstPending; }
    std::int32_t update() override { return state(); }
    std::int32_t event(std::int32_t) override { return state(); }

private:
    Xellib::Task* _target;
    std::function<void(Xellib::Task*)> _callable;
    bool _armed = true;
};

// The sound volume the start settings' record "MovieSoundVolume" gives a movie by its name hash; a movie
// without an entry throws std::out_of_range("invalid unordered_map<K, T> key").
float GetMovieSoundVolume(const CHashWrap& movieName);

// Installs what the movie player reads of the game: the volume variables and the movies' volumes.
void InstallMovieGameHooks();
