#pragma once

#include "PostEffect/YebisParameters.h"

#include <array>
#include <string>

class IEvent;

// Least form: the value slots and the colour-grading text of one settings block, and the apply step
// that hands them to the kit; the document reader and the blending of handles come with post effects.
class PostEffectSettings {
public:
    std::array<float, Yebis::kParameterEntryCount> values{};
    std::string colorGrading;

    // Rows 0 to 116 in order through the binding look-ups, then "UpdateColorGrading" with the text
    // on the owner's hub (none when null). A row type above 1 throws "invalid array<T, N> subscript".
    // Threads: Update thread.
    static void applyKitParameters(const PostEffectSettings& settings, IEvent* ownerHub);
};
