#include "Game/Camera/CameraOptions.h"

#include "Common/StartSettingsReader.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/CheckedIndex.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/Singleton.h"

#include <array>
#include <bit>
#include <stdexcept>

CameraOptions& CameraOptions::Global() {
    return Xellib::Singleton<CameraOptions>::instance();
}

void ApplyCameraOptions(CameraOptions& options) {
    const float yawSign = options.reverseLeftRight != 0 ? 1.0f : -1.0f;
    const float pitchSign = options.reverseUpDown != 0 ? -1.0f : 1.0f;
    options.yawSpeed = yawSign;
    options.pitchSpeed = pitchSign;
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const CStartSettingsReader::Group& camera = settings->GetGroup(CHashWrap("Camera"));
    static const std::array<CHashWrap, 5> kSpeedNames = {CHashWrap("CameraSpeed0"), CHashWrap("CameraSpeed1"),
                                                         CHashWrap("CameraSpeed2"), CHashWrap("CameraSpeed3"),
                                                         CHashWrap("CameraSpeed4")};
    std::array<float, 5> speeds{};
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        speeds[i] = std::bit_cast<float>(hashTableAt(camera.secondNumbers, kSpeedNames[i]));
    }
    const float speed = Xellib::checkedAt(speeds, static_cast<std::size_t>(options.speedLevel));
    options.yawSpeed = yawSign * speed;
    options.pitchSpeed = pitchSign * speed;
}

void ApplyCameraOptionSettings(std::uint8_t reverseLeftRight, std::uint8_t reverseUpDown,
                               std::int32_t speedLevel, std::uint8_t slowZoom) {
    CameraOptions& options = CameraOptions::Global();
    options.reverseLeftRight = reverseLeftRight;
    options.reverseUpDown = reverseUpDown;
    options.speedLevel = speedLevel;
    options.slowZoom = slowZoom;
    try {
        ApplyCameraOptions(options);
    } catch (const std::exception& error) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string((std::string("camera speeds refused: ") + error.what()).c_str()));
    }
}
