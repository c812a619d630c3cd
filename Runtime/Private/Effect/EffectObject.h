#pragma once

#include "Runtime/Private/Obj/GameObject.h"

#include <cstdint>
#include <memory>
#include <string>

#include "Xellib/Source/System/VectorMath.h"

namespace XelEngine {

class EffectPlay;

// What an effect object plays and how it draws.
struct EffectPlayParam {
    std::string name;
    // For a direct play; the effect object plays at its own world matrix.
    Xellib::Matrix44 matrix = Xellib::Matrix44::identity();
    std::uint8_t mirror = 0;    // mirrors the effect in X on its start frame
    std::uint8_t pass = 0;      // draw pass 0 or 1
    std::int32_t order = 0;     // draw order, ascending
    std::uint8_t depthSort = 1; // back to front with the other sorted effects
    std::uint8_t loop = 0;      // starts again when it has ended
    std::uint8_t layer4 = 0;    // draws on layer 4 instead of 2
    std::uint8_t deleteWhenEnded = 1;
    // The player asked for the landing variant of the effect (its name was rewritten for water).
    std::uint8_t landingVariant = 0;
};

// How the program plays effects: a root game object that plays one effect at its own world transform,
// advances it in the sync phase (or at draw time) and queues it for the effect draw pass. By default it
// deactivates and deletes itself once the effect has ended.
// Threads: play, stop and update on the Update thread; sync on a sync worker; draw on the main thread.
class EffectObject : public GameObject {
public:
    // A pending stop, carried out at the next advance.
    struct StopRequest {
        std::uint8_t requested = 0;
        std::uint8_t mode = 0; // not 0: immediate
        std::uint8_t deleteWhenEnded = 0;
    };

    EffectObject();
    ~EffectObject() override;

    void update(float step) override;
    void sync() override;
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void registerClassNames() override;
    const char* getClassName() const override;
    void onStart() override;

    // Builds, starts and names the object after its effect; deleted with its parent as given.
    static EffectObject* create(const EffectPlayParam& param, std::uint8_t deleteWithParent);
    // The effect starts at the next update.
    virtual void play(const EffectPlayParam& param);
    // Mode 0 lets the effect run out, else it ends at once; the object is then deleted as asked.
    virtual void stop(std::uint8_t mode, std::uint8_t deleteWhenEnded);
    virtual void advance(float dt);

    const EffectPlayParam& request() const { return _param; }
    const StopRequest& stopRequest() const { return _stop; }
    const EffectPlay* handle() const { return _handle.get(); }
    bool isStartPending() const { return _startPending != 0; }

private:
    void apply(const Xellib::Matrix44& world);
    void showOnLayer();

    EffectPlayParam _param;
    EffectPlayParam _current; // loop and deleteWhenEnded as a stop left them
    std::uint8_t _startPending = 0;
    // _startPending as the last sync left it, for the draw side.
    std::uint8_t _drawStartPending = 1;
    StopRequest _stop;
    float _accumulated = 0.0f;
    std::unique_ptr<EffectPlay> _handle;
};

} // namespace XelEngine
