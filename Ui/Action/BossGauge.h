#pragma once

#include "Ui/CommonWindow.h"

#include <array>
#include <cstdint>

class CActUiBase;
class CFileCatalog;
class CGameCom;
class CUiBase;

// A single boss gauge: a long HP bar whose boss may hold up to five extra bars (six stock segments), a
// boss icon and its own frame, following "DispBossID%d", "BossHpRate%d", "BossCurHp%d" and "BossMaxHp%d"
// of its gauge number (the frame's element index) that the boss writes every frame. The bar end falls at
// once with a hit and rises a hundredth per frame. The controller holds two; it is no widget itself but
// drives the widgets it is given, the bar and icon through their post-update hooks.
// Hidden -> "in" -> (scripted "loop") -> "out" -> hidden. Threads: Update thread.
class CBossGaugeWin {
public:
    static constexpr std::int32_t kSegmentCount = 6;
    static constexpr std::int32_t kMaxStock = 5;
    static constexpr std::int32_t kTripleId = 30;

    CBossGaugeWin();
    virtual ~CBossGaugeWin() = default;
    CBossGaugeWin(const CBossGaugeWin&) = delete;
    CBossGaugeWin& operator=(const CBossGaugeWin&) = delete;

    // Forgets owner, catalogue and elements; counts, rates and flags cleared, the damage gauge full.
    virtual void Init();
    virtual void Update(float step);
    // Display id 30 belongs to the triple gauges, any other to the single ones.
    virtual bool IsForThisBoss() const { return displayId != kTripleId; }

    // Stores the elements (segments may be null), hooks the bar and the icon and shows the segments
    // unlit.
    void Setup(CGameCom* game, CFileCatalog* catalog, CActUiBase* frame, CActUiBase* icon, CActUiBase* bar,
               const std::array<CActUiBase*, kSegmentCount>& segments);
    // The post-update hooks of the bar and the icon.
    void UpdateBar(CUiBase& bar);
    void UpdateIcon(CUiBase& icon);
    // The damage gauge full again (a boss appears).
    void RefillDamage();

    CActUiBase* GetFrame() const { return frame; }
    CActUiBase* GetIcon() const { return icon; }
    CActUiBase* GetBar() const { return bar; }
    CActUiBase* GetSegment(std::int32_t i) const { return segments.at(std::size_t(i)); }
    const CDamageGauge& GetDamageGauge() const { return damage; }

    CGameCom* game = nullptr;
    CFileCatalog* catalog = nullptr;
    std::uint8_t shown = 0;
    CActUiBase* frame = nullptr;
    CActUiBase* icon = nullptr;
    CActUiBase* bar = nullptr;
    std::array<CActUiBase*, kSegmentCount> segments{};
    CDamageGauge damage;
    std::int32_t stockCount = 0;
    std::int32_t barIndex = 0;
    std::int32_t previousBarIndex = 0;
    // The rate the bar end follows.
    float displayedRate = 0.0f;
    // The displayed rate fell in this update.
    std::uint8_t hit = 0;
    std::int32_t displayId = 0;
    // Layout units of the whole bar.
    float barLength = 729.0f;
    std::uint8_t triple = 0;

protected:
    // The displayed rate towards v: down at once (a hit), up by a hundredth per frame.
    void FollowRate(float v, float step);
    void UpdateSegment(std::int32_t i);
    bool Flag(const char* name) const;
};

// One of the three short gauges of the boss with display id 30, sharing one frame: its gauge number is
// its icon's element index and it shows "BossHpRate%d" directly, without stock bars. Threads: Update
// thread.
class CBossGaugeWin3 : public CBossGaugeWin {
public:
    CBossGaugeWin3();
    void Init() override;
    void Update(float step) override;
    bool IsForThisBoss() const override { return displayId == kTripleId; }
};

// The three short gauges and their shared frame: the frame comes in when one of them has its boss and
// goes out when none has. Threads: Update thread.
struct CBossGaugeWin3Group {
    std::uint8_t shown = 0;
    CActUiBase* frame = nullptr;
    std::array<CBossGaugeWin3*, 3> gauges{};

    void Reset() { *this = CBossGaugeWin3Group{}; }
    void Update();
};
