#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CFileCatalog;
class CGameCom;
class CScriptUi;
class CUiCtrlBase;

// One player position's level-up, built by the result scene.
struct ResultPlayerStatus {
    // The character id; -1 = no player.
    std::int32_t character = -1;
    // 3 per level gained.
    std::int32_t statusPoints = 0;
    std::int32_t levelIndex = 0;
    // Capped at the level table's last threshold.
    std::int32_t experience = 0;
    // 0, 1 or 2.
    std::int32_t excLevel = 0;
    std::uint8_t levelledUp = 0;
};

// The result screen's level-up part: the level-up messages one by one, then the allocation of a
// player's status points with a confirmation, written into her progress record. Update thread.
class CLevelUpPanel {
public:
    enum State : std::int32_t {
        kClosed = -1,
        kMessages = 0,
        kReady = 1,
        kAllocating = 2,
        kOpening = 3,
        kSpent = 4,
        kQuestion = 5,
        kClosing = 6,
    };
    static constexpr std::int32_t kStatuses = 3;
    static constexpr std::int32_t kMaxValue = 98;
    static constexpr std::int32_t kMaxExperience = 9999999;
    static constexpr std::size_t kTextSize = 64;
    static constexpr std::int32_t kFirstArea = 239;

    CLevelUpPanel() = default;
    CLevelUpPanel(const CLevelUpPanel&) = delete;
    CLevelUpPanel& operator=(const CLevelUpPanel&) = delete;

    // Finds the panel's elements of the screen (a missing one raises "invalid unordered_map<K, T> key"),
    // installs their hooks and icons; the panel starts closed.
    void Setup(CGameCom* game, CUiCtrlBase* screen, CFileCatalog* catalog);
    // The messages, shown from the last to the first.
    void SetMessages(const std::vector<std::string>& messages);
    // Shows the messages; without any the panel is ready at once.
    void OpenMessages();
    // Opens the allocation of the entry's player; nothing without a player.
    void Open(const ResultPlayerStatus& entry);
    void Update();

    // One point on status i when the value may grow and a point is left; "sys_ng_1" otherwise.
    void AddPoint(std::int32_t status);
    // Points and values back to their opening values.
    void ResetAllocation();
    // Writes level, experience, statuses and exc level into the player's record, each limited.
    void Apply();

    std::int32_t GetState() const { return _state; }
    std::int32_t GetCursor() const { return _cursor; }
    std::int32_t GetPoints() const { return _points; }
    std::int32_t GetValue(std::int32_t status) const { return _values.at(static_cast<std::size_t>(status)); }
    std::int32_t GetMessageCursor() const { return _messageCursor; }
    const char* GetPointsText() const { return _pointsText.data(); }
    const char* GetGaugeText(std::int32_t status) const {
        return _gaugeTexts.at(static_cast<std::size_t>(status)).data();
    }

private:
    using Text = std::array<char, kTextSize>;

    void HandleMessageInput();
    void HandleAllocInput();
    void HandleConfirmInput();
    void RefreshTexts();
    // Pad left and right, else the mouse over the status areas; true when a click selected one.
    bool MoveCursor(bool mouseClickSelects);
    bool AllAtMaximum() const;
    void ShowMessage();
    void OnLayoutFrame(CScriptUi& layout);
    void OnMessageFrame(CScriptUi& layout);
    void OnIconFrame(CScriptUi& icon);
    void OnGaugeFrame(CScriptUi& gauge);

    CGameCom* _game = nullptr;
    CUiCtrlBase* _screen = nullptr;
    CFileCatalog* _catalog = nullptr;
    CScriptUi* _base = nullptr;
    CScriptUi* _layout = nullptr;
    CScriptUi* _messageLayout = nullptr;
    std::array<CScriptUi*, kStatuses> _icons{};
    std::array<CScriptUi*, kStatuses> _gauges{};

    std::int32_t _state = kClosed;
    std::int32_t _cursor = 0;
    std::vector<std::string> _messages;
    std::int32_t _messageCursor = 0;

    std::int32_t _playerId = -1;
    std::int32_t _points = 0;
    std::int32_t _newLevel = 0;
    std::int32_t _experience = 0;
    std::int32_t _excLevel = 0;
    std::array<std::int32_t, kStatuses> _values{};
    std::array<std::int32_t, kStatuses> _openValues{};
    std::int32_t _openPoints = 0;

    Text _title{};
    Text _subtitle{};
    Text _pointsText{};
    std::array<Text, kStatuses> _gaugeTexts{};
};
