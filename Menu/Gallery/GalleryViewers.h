#pragma once
// The two viewers the gallery opens from its lists: a profile or tip as a title over a scrolling body
// ("profile"), and an illustration full screen ("illustViewer") with a key guide that fades once no
// button is held ("illust_viewer_keyGuide"). The gallery drives both from its update. Update thread.

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CScriptUi;
class CUiCtrlBase;
namespace Xellib {
class DataTexture;
}

class CGalleryTextViewer {
public:
    static constexpr std::int32_t kVisibleLines = 17;
    static constexpr std::size_t kTitleSize = 64;
    static constexpr std::size_t kBodySize = 2048;

    // Finds "profile" (a missing one raises "invalid unordered_map<K, T> key") and installs its hook.
    void Setup(CGameCom* game, CUiCtrlBase& screen, CFileCatalog* catalog);
    // Profile 0..20 and tip 0..60; a number outside is taken to the nearest.
    void OpenProfile(std::int32_t number);
    void OpenTips(std::int32_t number);
    void SetTexts(std::int32_t number);
    void Update();
    void HandleInput();
    void Scroll();
    void Close();
    // The element's per-frame hook: the body's clip band, its scroll offset and the scroll bar.
    void OnElementUpdate(CScriptUi& element);

    CScriptUi* GetElement() const { return _element; }

    // -1 closed, 0 opening, 1 reading, 3 closing.
    std::int32_t state = -1;
    // 0 profile, 1 tip.
    std::int32_t mode = 0;
    std::int32_t index = 0;
    std::array<char, kTitleSize> title{};
    std::array<char, kBodySize> body{};
    // 0 for an empty body, else one more than its line breaks.
    std::int32_t lineCount = 0;
    std::int32_t scrollLine = 0;
    float scrollBase = 0.0f;
    float scrollTarget = 0.0f;
    float scrollPos = 0.0f;

private:
    void open(std::int32_t kind, std::int32_t number, std::int32_t last);
    void showPicture();

    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    CScriptUi* _element = nullptr;
};

class CIllustViewer {
public:
    static constexpr std::size_t kNameSize = 64;
    static constexpr std::size_t kKeyGuideSize = 128;
    static constexpr float kKeyGuideTime = 100.0f;

    // Finds "illustViewer" and "illust_viewer_keyGuide" (a missing one raises
    // "invalid unordered_map<K, T> key") and sets the key guide's text.
    void Setup(CGameCom* game, CUiCtrlBase& screen, CFileCatalog* catalog);
    // A picture that "gallery_illust" does not hold raises "invalid unordered_map<K, T> key" before
    // anything changes.
    void Open(const char* picture);
    // The picture is looked up when the change animation ends; one the pack lacks is refused there
    // (logged) and the shown picture stays.
    void Change(const char* picture);
    void Close();
    void Update(float step);
    void WakeKeyGuide();
    void UpdateKeyGuide(float step);

    CScriptUi* GetViewer() const { return _viewer; }
    CScriptUi* GetKeyGuide() const { return _keyGuide; }

    // -1 closed, 0 opened, 1 showing, 2 changing picture, 3 closing.
    std::int32_t state = -1;
    std::array<char, kNameSize> currentName{};
    std::array<char, kNameSize> nextName{};
    std::array<char, kKeyGuideSize> keyGuideText{};
    float keyGuideTimer = 0.0f;

private:
    Xellib::DataTexture* findPicture(const char* picture) const;
    void refreshKeyGuideText();

    CFileCatalog* _catalog = nullptr;
    CScriptUi* _viewer = nullptr;
    CScriptUi* _keyGuide = nullptr;
};
