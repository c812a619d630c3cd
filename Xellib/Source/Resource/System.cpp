/*
 * Resolves names to ids through the database and ids to typed objects through the arena.
 */
#include "Xellib/Source/Resource/System.h"

#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/Database.h"

namespace Xellib::Resource {

void* System::get(std::uint64_t id, TypeTag tag) const {
    if (arena == nullptr) {
        return nullptr;
    }
    const auto info = arena->lookup(id);
    return info && info->typeTag == tag ? info->object : nullptr;
}

Handle System::load(std::string_view name, TypeTag tag) {
    std::uint64_t id = database->find(name);
    if (id == 0) {
        // When insertByName fails, the name is inserted with the policy registered for tag, or an
        // empty one; the second find then fetches the id.
        if (!database->insertByName(name)) {
            const Policy* registered = database->policyByTag(tag);
            database->insert(name, registered != nullptr ? *registered : Policy{});
        }
        id = database->find(name);
    }
    const auto info = arena->lookup(id);
    const TypeTag found = info ? info->typeTag : &TypeTags::None;
    if (found == tag) {
        return Handle(id, this, &database);
    }
    // No handle takes over the id here, so its reference is given back.
    database->release(id);
    return Handle();
}

} // namespace Xellib::Resource
