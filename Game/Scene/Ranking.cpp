#include "Game/Scene/Ranking.h"

namespace {

constexpr std::uint64_t kCatalogArenaBytes = 0x4000000; // 64 MiB

} // namespace

TRanking::~TRanking() {
    _ranking.Release();
}

std::int32_t TRanking::first() {
    _catalog.Initialize(kCatalogArenaBytes);
    PostStep(1);
    return Idle;
}

std::int32_t TRanking::Step(std::int32_t number) {
    switch (number) {
    case 1:
        _ranking.Init();
        LoadScreen(_ranking, _catalog, "Ranking", 2);
        return Idle;
    case 2:
        BuildScreenOrRefuse(_ranking, _catalog, 3);
        return Idle;
    case 3:
    case 5:
        return Running;
    case 4:
        _ranking.Open();
        PostStep(5);
        return Idle;
    case 6:
        OpenInfoWindow(0);
        PostStep(7);
        return Idle;
    case 7:
        if (_ranking.IsBuilt()) {
            _ranking.HideAll();
        }
        return Report();
    default:
        return state();
    }
}

std::int32_t TRanking::update() {
    OpenWhenInfoWindowSettled();
    // Closed once the chapter list and the screen are (at once for a screen its data could not build).
    const std::int32_t closed = _ranking.chapterList.state == -1 && _ranking.state == -1 ? -1 : 0;
    WatchScreen(&_ranking, &closed, 6);
    return Running;
}
