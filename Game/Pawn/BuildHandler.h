#pragma once

#include "Common/NameHashConstants.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnChild.h"
#include "Xellib/Source/System/Event.h"

#include <tuple>
#include <utility>

// Registers on target a "Build" handler that keeps the records: each build calls
// body(pawn, copies of the records...), so the handler's own records never change and serve every
// pawn built. Handlers of one target run in the order they were registered; they go with the target.
template <typename Body, typename... Records>
CEventHandle* RegisterBuild(CEvent* target, Body body, Records... records) {
    return target->Bind(
        NameHashConstants::Build, [body = std::move(body), ... records = std::move(records)](void* data) {
            std::tuple<Records...> copies{records...};
            std::apply([&](Records&... copy) { body(static_cast<TPawn*>(data), copy...); }, copies);
            return false;
        });
}
