#include "Xellib/Source/Resource/Handle.h"

#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/Database.h"
#include "Xellib/Source/Resource/System.h"

#include <stdexcept>
#include <thread>

namespace Xellib::Resource {

Handle::Handle(std::uint64_t id, System* system, Database* const* database) noexcept
    : _id(id), _system(system), _database(database) {}

Handle::Handle(const Handle& other) noexcept
    : _id(other._id), _system(other._system), _database(other._database) {
    if (_id != 0 && database() != nullptr) {
        database()->addReference(_id);
    }
}

Handle::Handle(Handle&& other) noexcept : _id(other._id), _system(other._system), _database(other._database) {
    other._id = 0;
    other._system = nullptr;
    other._database = nullptr;
}

Handle& Handle::operator=(const Handle& other) noexcept {
    // Releasing first would free a resource that both sides name when its count is 1.
    if (this == &other) {
        return *this;
    }
    if (_id != 0 && database() != nullptr) {
        database()->release(_id);
    }
    _id = other._id;
    _system = other._system;
    _database = other._database;
    if (database() != nullptr) {
        database()->addReference(_id);
    }
    return *this;
}

Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        release();
        _id = other._id;
        _system = other._system;
        _database = other._database;
        other._id = 0;
        other._system = nullptr;
        other._database = nullptr;
    }
    return *this;
}

void Handle::release() noexcept {
    if (_id != 0 && database() != nullptr) {
        database()->release(_id);
    }
    _id = 0;
    _system = nullptr;
    _database = nullptr;
}

bool Handle::isLoaded() const {
    if (_id == 0 || _system == nullptr || _system->arena == nullptr) {
        return false;
    }
    if (_system->arena->isReady(_id)) {
        return true;
    }
    std::this_thread::yield();
    return false;
}

bool Handle::hasFailed() const {
    return _id != 0 && _system != nullptr && _system->arena != nullptr && _system->arena->hasFailed(_id);
}

void* Handle::getObject(TypeTag tag) const {
    if (_id != 0 && _system != nullptr && _system->arena != nullptr && _system->arena->isReady(_id)) {
        if (void* object = _system->get(_id, tag)) {
            return object;
        }
    }
    throw std::domain_error("Null pointer access. I am unavailable.");
}

} // namespace Xellib::Resource
