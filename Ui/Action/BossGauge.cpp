#include "Ui/Action/BossGauge.h"

void CBossGaugeWin::Reset() {
    _shown = 0;
    _frame = nullptr;
    _icon = nullptr;
    _bar = nullptr;
    _segments.fill(nullptr);
}

void CBossGaugeWin::Setup(CGameCom* game, CFileCatalog* catalog, CActUiBase* frame, CActUiBase* icon,
                          CActUiBase* bar, const std::array<CActUiBase*, 6>& segments) {
    _game = game;
    _catalog = catalog;
    _frame = frame;
    _icon = icon;
    _bar = bar;
    _segments = segments;
}

void CBossGaugeWin::Update(float) {}
