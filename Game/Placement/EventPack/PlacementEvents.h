#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>

class CEventBase;
class IEventListener;

// The position the areas test; the flow command set installs the player's. Update thread.
using EventPositionProvider = Xellib::Vector4 (*)();
// Installs provider (null: the origin) and returns the one it replaces.
EventPositionProvider SwapEventPositionProvider(EventPositionProvider provider);
// The provider's position, (0, 0, 0, 1) while none is installed.
Xellib::Vector4 GetEventTestPosition();

class CEventBase {
public:
    virtual ~CEventBase() { _active = false; }

    bool IsActive() const { return _active; }
    // A listener consumed the event; the per-frame test and the look-ups skip it.
    void Deactivate() { _active = false; }
    std::int32_t GetIdentifier() const { return _identifier; }
    std::int32_t GetValue() const { return _value; }
    // Set by the loader once the event is built: the entry's index within its area and its value at 0x34.
    void SetIdentity(std::int32_t identifier, std::int32_t value) {
        _identifier = identifier;
        _value = value;
    }

protected:
    bool _active = false;
    std::int32_t _identifier = -1;
    std::int32_t _value = 0;
};

// The data an entry gives every point and area: transform and the copied event bytes.
class CPointEvent : public CEventBase {
public:
    // entry: a 128-byte placement entry.
    explicit CPointEvent(const std::uint8_t* entry);

    virtual bool IsKind(std::int32_t kind) const = 0;

    const Xellib::Vector4& GetPosition() const { return _position; }
    const Xellib::Vector4& GetRotation() const { return _rotation; }
    const Xellib::Vector4& GetScale() const { return _scale; }
    // Entry bytes 0x30..0x3F (event type first), 0x40..0x4F (parameters), 0x50..0x57.
    const std::array<std::uint8_t, 16>& GetEventBytes() const { return _eventBytes; }
    const std::array<std::uint8_t, 16>& GetParameters() const { return _parameters; }
    const std::array<std::uint8_t, 8>& GetMoreParameters() const { return _moreParameters; }

private:
    Xellib::Vector4 _position;
    Xellib::Vector4 _rotation;
    Xellib::Vector4 _scale;
    std::array<std::uint8_t, 16> _eventBytes{};
    std::array<std::uint8_t, 16> _parameters{};
    std::array<std::uint8_t, 8> _moreParameters{};
};

class CStartPointEvent : public CPointEvent {
public:
    using CPointEvent::CPointEvent;
    bool IsKind(std::int32_t kind) const override { return kind == 0; }
};

class CGeneralPoint : public CPointEvent {
public:
    using CPointEvent::CPointEvent;
    bool IsKind(std::int32_t kind) const override { return kind == 1; }
};

// An entry of event type 4 or more: it takes an area slot and answers no look-up.
class CEventAssert : public CEventBase {};

class IEventListener {
public:
    virtual ~IEventListener() = default;
    // True consumes the event.
    virtual bool OnEvent(CEventBase* event, std::int32_t value);
};

// A trigger area: a box of the entry's width, height and depth turned by its yaw.
class CAreaEvent : public CPointEvent {
public:
    using ListenerCall = bool (IEventListener::*)(CEventBase*, std::int32_t);

    explicit CAreaEvent(const std::uint8_t* entry);

    virtual ListenerCall GetListenerCall() const = 0;
    virtual Xellib::Vector4 GetTestPosition() const = 0;
    virtual bool IsTestable() const = 0;

    // Inside when 0.5 below to the height above the position and within the four edges (edges count).
    bool Contains(const Xellib::Vector4& position) const;
    const std::array<Xellib::Vector4, 4>& GetCorners() const { return _corners; }

private:
    std::array<Xellib::Vector4, 4> _corners;
};

class CAppAreaEvent : public CAreaEvent {
public:
    using CAreaEvent::CAreaEvent;
    ListenerCall GetListenerCall() const override { return &IEventListener::OnEvent; }
    Xellib::Vector4 GetTestPosition() const override { return GetEventTestPosition(); }
    bool IsTestable() const override { return true; }
};

class CGeneralArea : public CAppAreaEvent {
public:
    using CAppAreaEvent::CAppAreaEvent;
    bool IsKind(std::int32_t kind) const override { return kind == 2; }
};

class CCoolFinishArea : public CAppAreaEvent {
public:
    using CAppAreaEvent::CAppAreaEvent;
    bool IsKind(std::int32_t kind) const override { return kind == 3; }
    // The 16-bit play and role codes at the start of the parameters.
    std::int16_t GetPlayCode() const;
    std::int16_t GetRoleCode() const;
};
