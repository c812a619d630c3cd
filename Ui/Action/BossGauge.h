#pragma once

#include <array>
#include <cstdint>

class CActUiBase;
class CFileCatalog;
class CGameCom;

// A single boss gauge driving its frame, icon, bar and six stock segments. Least form: keeps its
// elements and its shown flag; the gauge's own behaviour comes with the boss gauges. Update thread.
class CBossGaugeWin {
public:
    virtual ~CBossGaugeWin() = default;
    // Forgets the elements and the shown flag.
    virtual void Reset();
    virtual void Setup(CGameCom* game, CFileCatalog* catalog, CActUiBase* frame, CActUiBase* icon,
                       CActUiBase* bar, const std::array<CActUiBase*, 6>& segments);
    virtual void Update(float step);

    CActUiBase* GetFrame() const { return _frame; }
    CActUiBase* GetIcon() const { return _icon; }
    CActUiBase* GetBar() const { return _bar; }
    CActUiBase* GetSegment(std::int32_t i) const { return _segments.at(std::size_t(i)); }

protected:
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    std::uint8_t _shown = 0;
    CActUiBase* _frame = nullptr;
    CActUiBase* _icon = nullptr;
    CActUiBase* _bar = nullptr;
    std::array<CActUiBase*, 6> _segments{};
};

// One of the three short boss gauges sharing one frame. Least form: as CBossGaugeWin.
class CBossGaugeWin3 : public CBossGaugeWin {};

// The three short gauges and their shared frame. Least form: keeps them and the shown flag.
struct CBossGauge3Group {
    std::uint8_t shown = 0;
    CActUiBase* frame = nullptr;
    std::array<CBossGaugeWin3*, 3> gauges{};

    void Reset() { *this = CBossGauge3Group{}; }
    void Update(float) {}
};
