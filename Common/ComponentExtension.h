#pragma once

// The base of the game's own components: an engine class plus eight switches the game sets.
template <typename EngineClass> class CComponentExtension : public EngineClass {
public:
    using EngineClass::EngineClass;

    bool extensionFlags[8] = {};
};
