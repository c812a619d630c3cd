/*
 * Checks that the settings rows, the kit parameter bindings and the parameter block agree with
 * each other. Two hand-written name lists hold the expectations; helpers derive an event name and
 * a padded label from a kit name, and names are matched by hash. The tests cover the tables first,
 * then the setters that write into the block by hash, then the step that pushes a whole settings
 * object through the bindings. The block is shared between tests, so a test that writes it copies
 * it first and puts the copy back at the end. A last test looks at the two allocator arenas.
 */
#include "PostEffect/PostEffectSettings.h"

#include <gtest/gtest.h>

#include "Xellib/Source/System/Event.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The kit names of the settings rows, in slot order.
const char* const kRowNames[] = {"Glare.type",
                                 "Glare.luminance",
                                 "Glare.threshold",
                                 "Glare.blur",
                                 "Glare.thresholdSpace",
                                 "Glare.bloomNumLevels",
                                 "Glare.bloomLumicanceGamma",
                                 "Glare.bloomRadiusScale",
                                 "Glare.bloomFilterThreshold",
                                 "Distortion.enable",
                                 "Distortion.power",
                                 "Distortion.borderAngle",
                                 "Distortion.minFov",
                                 "Distortion.maxFov",
                                 "Distortion.pincushionAngle",
                                 "Distortion.fovType",
                                 "Distortion.baseScale",
                                 "Distortion.eageRoundness",
                                 "Distortion.eageSmoothness",
                                 "Antialias.enable",
                                 "Antialias.fallSt",
                                 "Antialias.fallEd",
                                 "Colorgrading.enable",
                                 "Colorgrading.hue",
                                 "Colorgrading.saturation",
                                 "Colorgrading.brightness",
                                 "Colorgrading.contrast",
                                 "Colorgrading.sepiaTone",
                                 "Colorgrading.colorTemperature",
                                 "Colorgrading.whiteBalance",
                                 "Feedback.enable",
                                 "Feedback.weight",
                                 "Feedback.rot",
                                 "Feedback.scl",
                                 "Feedback.hue",
                                 "Feedback.saturation",
                                 "Feedback.contrast",
                                 "Feedback.brightness",
                                 "Tonemap.enable",
                                 "Tonemap.type",
                                 "Tonemap.exposure",
                                 "Tonemap.autoExposure.enable",
                                 "Tonemap.autoExposure.middleGray",
                                 "Tonemap.autoExposure.autoExposureDelay",
                                 "Tonemap.gamma",
                                 "Tonemap.mappingFactor",
                                 "Tonemap.filmicContrast",
                                 "DepthOfField.enable",
                                 "DepthOfField.enableFront",
                                 "DepthOfField.manualFocus",
                                 "DepthOfField.nearVal",
                                 "DepthOfField.farVal",
                                 "DepthOfField.airyDisc.enable",
                                 "DepthOfField.airyDisc.lineWavelength",
                                 "DepthOfField.airyDisc.dispersion",
                                 "DepthOfField.anamorphic.enable",
                                 "DepthOfField.anamorphic.astigmatism",
                                 "DepthOfField.anamorphic.lensFlare",
                                 "DepthOfField.anamorphic.flareLuminance",
                                 "DepthOfField.anamorphic.flareGhostLuminanceScale",
                                 "DepthOfField.anamorphic.flareLength",
                                 "DepthOfField.autoFocus.enable",
                                 "DepthOfField.aperture.shape",
                                 "DepthOfField.aperture.circularityMode",
                                 "DepthOfField.aperture.paramType",
                                 "DepthOfField.aperture.diameter",
                                 "DepthOfField.aperture.fnumber",
                                 "Motionblur.enable",
                                 "Motionblur.type",
                                 "Motionblur.blurTimeRatio",
                                 "Motionblur.maxBlurLength",
                                 "Motionblur.numBaseSamples",
                                 "Motionblur.maxRecurrences",
                                 "Motionblur.sampleInterleaved",
                                 "Motionblur.velocitySource",
                                 "Motionblur.velocityRate",
                                 "Ssao.enable",
                                 "Ssao.occlusionSamples",
                                 "Ssao.occlusionSampleRadius",
                                 "Ssao.occlusionScale",
                                 "Ssao.occlusionContrast",
                                 "ChromaticAberration.enable",
                                 "ChromaticAberration.samples",
                                 "ChromaticAberration.magDispersionX",
                                 "ChromaticAberration.magDispersionY",
                                 "ChromaticAberration.uniformDispersionX",
                                 "ChromaticAberration.uniformDispersionY",
                                 "Vignette.enable",
                                 "Vignette.enableOptical",
                                 "Vignette.powerOfCosineLow",
                                 "Vignette.diameter",
                                 "Vignette.distanceScale",
                                 "Vignette.distanceOffset",
                                 "Vignette.overallScale",
                                 "Lightshaft.enable",
                                 "Lightshaft.colorScaleR",
                                 "Lightshaft.colorScaleG",
                                 "Lightshaft.colorScaleB",
                                 "Lightshaft.colorScaleA",
                                 "Lightshaft.lightLen",
                                 "Lightshaft.glareRatio",
                                 "Lightshaft.depthThreshold",
                                 "Lightshaft.angleAttenuation",
                                 "Lightshaft.noiseMask",
                                 "Lightshaft.noiseFrequency",
                                 "Lightshaft.lightColorR",
                                 "Lightshaft.lightColorG",
                                 "Lightshaft.lightColorB",
                                 "Lightshaft.lightColorA",
                                 "Lightshaft.diffraction.ring",
                                 "Lightshaft.diffraction.ringRadius",
                                 "Lightshaft.diffraction.ringAttenuation",
                                 "Lightshaft.diffraction.ringSpectrumOrder",
                                 "Lightshaft.diffraction.ringOuterColorR",
                                 "Lightshaft.diffraction.ringOuterColorG",
                                 "Lightshaft.diffraction.ringOuterColorB",
                                 "Lightshaft.diffraction.ringOuterColorA"};

// Positions in kRowNames whose value is an integer; a row not listed here is expected to be a
// float. For example 41 is Tonemap.autoExposure.enable and is listed, while 73,
// Motionblur.sampleInterleaved, is not. The numbers are kept by hand, so inserting or moving a
// name means shifting each later index here, as well as the literal indices used in the tests.
const std::set<int> kIntRows = {0,  4,  5,  9,  15, 19, 22, 30, 38, 39, 41, 47, 48, 52, 54, 55, 57,
                                61, 62, 63, 64, 67, 68, 71, 72, 74, 76, 77, 81, 82, 87, 88, 94};

// Parameters bound without a settings row.
const char* const kKitOnly[] = {"Tonemap.autoExposure",
                                "Tonemap.autoExposure.adaptSensitivity",
                                "Tonemap.autoExposure.adaptScale",
                                "Tonemap.autoExposure.adaptSpeedLimit",
                                "Tonemap.autoExposure.darkAdaptSensitivity",
                                "Tonemap.autoExposure.darkAdaptScale",
                                "Tonemap.autoExposure.darkAdaptSpeedLimit",
                                "Tonemap.autoExposure.lightDarkExposureBorder",
                                "Tonemap.autoExposure.autoExposureWidth",
                                "Tonemap.autoExposure.autoExposureHeight",
                                "Tonemap.autoExposure.autoExposureOfsX",
                                "Tonemap.autoExposure.autoExposureOfsY",
                                "Tonemap.ditherOffsetScale",
                                "Glare.enable",
                                "Txaa.enable",
                                "Heatshimmer.enable",
                                "Heatshimmer.fallSt",
                                "Heatshimmer.fallEd",
                                "Heatshimmer.fallAllParticles",
                                "DepthOfField.dofBackgroundMask",
                                "DepthOfField.enableBack",
                                "DepthOfField.autoFocus.focusX",
                                "DepthOfField.autoFocus.focusY",
                                "DepthOfField.autoFocus.overFocus",
                                "DepthOfField.autoFocus.sensitivity",
                                "DepthOfField.autoFocus.speedLimit",
                                "DepthOfField.autoFocus.delayFrame",
                                "Ssao.bilateralSigmaDepth",
                                "Ssao.bilateralSigmaNormal",
                                "Ssao.bilateralSigmaPixel",
                                "Ssao.bilateralOneSideSamples",
                                "GaussianBlur.enable",
                                "GaussianBlur.color",
                                "GaussianBlur.sampleThreshold",
                                "GaussianBlur.enableUnlimitedRadius",
                                "GaussianBlur.optimizeForSingleWavelength"};

// "Glare.bloomRadiusScale" -> "UpdateGlareBloomRadiusScale".
std::string updateEventOf(const std::string& kitName) {
    // Each dot is dropped and raises the flag for the next character, and the flag starts raised
    // so that the first letter is capitalised too. Capitals inside a part are kept:
    // "Tonemap.autoExposure.middleGray" becomes "UpdateTonemapAutoExposureMiddleGray".
    std::string out = "Update";
    bool upper = true;
    for (char c : kitName) {
        if (c == '.') {
            upper = true;
            continue;
        }
        // toupper is undefined for negative values other than EOF, and a plain char may be signed,
        // hence the detour through unsigned char.
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

// Builds the fixed-width label of a row: dots become underscores, letters become lower case, and
// spaces fill it up to 48 characters.
std::string labelOf(const std::string& kitName) {
    std::string out;
    for (char c : kitName) {
        out += c == '.' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The one label that breaks the rule. The loop would give "depthoffield_enablefront", but the
    // table has an underscore between the last two words.
    if (kitName == "DepthOfField.enableFront") {
        out = "depthoffield_enable_front";
    }
    // The subtraction is unsigned, so a name may have at most 48 characters; a longer one would
    // wrap to a huge count and make the string constructor throw.
    // DepthOfField.anamorphic.flareGhostLuminanceScale has exactly 48 and gets no padding.
    return out + std::string(48 - out.size(), ' ');
}

// Walks the name list and the settings table in step, so a row that is missing, added or out of
// order shows up as a mismatch at its index, with the kit name in the trace.
TEST(YebisParameters, SettingsRowsFollowTheirNamingRules) {
    // These are ASSERTs because the loop below indexes both tables up to 116; going on with a
    // shorter one would read past its end.
    ASSERT_EQ(std::size(kRowNames), 117u);
    ASSERT_EQ(Yebis::parameterEntries.size(), 117u);
    ASSERT_EQ(kIntRows.size(), 33u);
    for (std::size_t i = 0; i < 117; ++i) {
        SCOPED_TRACE(kRowNames[i]);
        const Yebis::ParameterEntry& row = Yebis::parameterEntries[i];
        EXPECT_EQ(row.kitName.GetHash(), Xellib::hashName(kRowNames[i]));
        EXPECT_EQ(row.updateEvent.GetHash(), Xellib::hashName(updateEventOf(kRowNames[i])));
        EXPECT_EQ(row.label, labelOf(kRowNames[i]));
        EXPECT_EQ(row.label.size(), 48u);
        // Type code 0 marks an integer row and 1 a float row.
        EXPECT_EQ(row.type, kIntRows.count(static_cast<int>(i)) ? 0 : 1);
    }
    // The loop takes its expectations from the helpers above, so a mistake in a helper could hide
    // one in the table. These rows are compared with literals written out in full instead.
    EXPECT_EQ(Yebis::parameterEntries[0].updateEvent.GetHash(), Xellib::hashName("UpdateGlareType"));
    EXPECT_EQ(Yebis::parameterEntries[42].updateEvent.GetHash(),
              Xellib::hashName("UpdateTonemapAutoExposureMiddleGray"));
    EXPECT_EQ(Yebis::parameterEntries[52].updateEvent.GetHash(),
              Xellib::hashName("UpdateDepthOfFieldAiryDiscEnable"));
    // This label has 38 characters of text and 10 spaces. Row 59 below fills the whole width
    // without padding.
    EXPECT_EQ(Yebis::parameterEntries[43].label, "tonemap_autoexposure_autoexposuredelay          ");
    EXPECT_EQ(Yebis::parameterEntries[59].label, "depthoffield_anamorphic_flareghostluminancescale");
    // Row 75 is the settings row without a binding. Pinning its position here backs the literal 75
    // that the apply test skips.
    EXPECT_EQ(Yebis::parameterEntries[75].kitName.GetHash(), Xellib::hashName("Motionblur.velocityRate"));
}

// Compares the bound names as a whole, regardless of their order: 116 of the 117 settings rows
// plus 36 kit-only names make the 152 bindings.
TEST(YebisParameters, BindingsCoverEveryRowButVelocityRateAndTheKitOnlyNames) {
    ASSERT_EQ(Yebis::parameterBindings.size(), 152u);
    // A multiset keeps repeats, so a name bound twice in place of a missing one would still make
    // the comparison fail.
    std::multiset<std::uint32_t> expected;
    for (const char* name : kRowNames) {
        if (std::strcmp(name, "Motionblur.velocityRate") != 0) {
            expected.insert(Xellib::hashName(name));
        }
    }
    for (const char* name : kKitOnly) {
        expected.insert(Xellib::hashName(name));
    }
    ASSERT_EQ(std::size(kKitOnly), 36u);
    std::multiset<std::uint32_t> actual;
    // Collects the distinct targets. Fewer entries than bindings means that some names share a
    // field.
    std::set<const Yebis::ParameterField*> fields;
    for (const Yebis::ParameterBinding& row : Yebis::parameterBindings) {
        actual.insert(row.kitName);
        fields.insert(row.field);
        // Compares byte addresses to show that the binding points into the live block, from its
        // first byte up to but not including its end.
        const auto* begin = reinterpret_cast<const char*>(&Yebis::parameterBlock());
        const auto* at = reinterpret_cast<const char*>(row.field);
        EXPECT_TRUE(at >= begin && at < begin + sizeof(Yebis::ParameterBlock));
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(fields.size(), 151u); // one field named twice
}

// Finds the field bound to a name by scanning the bindings for its hash; the first match wins. It
// returns null for an unbound name such as "Motionblur.velocityRate", and the tests dereference
// the result unchecked, so pass bound names. The pointer leads into the live block, so it shows
// what the setters have just written.
Yebis::ParameterField* fieldOf(const char* name) {
    for (const Yebis::ParameterBinding& row : Yebis::parameterBindings) {
        if (row.kitName == Xellib::hashName(name)) {
            return row.field;
        }
    }
    return nullptr;
}

TEST(YebisParameters, LookUpsConvertAndVisitEveryMatchingRow) {
    Yebis::ParameterBlock& block = Yebis::parameterBlock();
    // The whole block is copied so that the last line can undo each write below. The EXPECT checks
    // do not leave the function when they fail, so the restore still runs after a failed check.
    const Yebis::ParameterBlock saved = block;
    Yebis::setParameterInt(Xellib::hashName("Glare.type"), 2.9f);
    // The integer setter takes a float and cuts off the fraction: 2.9 gives 2 and, further down,
    // -1.5 gives -1, where rounding down would have given -2.
    EXPECT_EQ(fieldOf("Glare.type")->i, 2);
    Yebis::setParameterInt(Xellib::hashName("Glare.type"), -1.5f);
    EXPECT_EQ(fieldOf("Glare.type")->i, -1);
    Yebis::setParameterFloat(Xellib::hashName("Glare.luminance"), 0.25f);
    // 0.25 is exact in binary, so plain equality is enough here.
    EXPECT_EQ(fieldOf("Glare.luminance")->f, 0.25f);

    // Both names of the shared field reach it.
    Yebis::setParameterInt(Xellib::hashName("Tonemap.autoExposure.enable"), 1.0f);
    // Equal pointers prove that the two names share storage, rather than two fields that happen to
    // hold the same value.
    EXPECT_EQ(fieldOf("Tonemap.autoExposure"), fieldOf("Tonemap.autoExposure.enable"));
    EXPECT_EQ(block.tonemap.autoExposureEnable.i, 1);

    // Taken after the writes above, so the comparison isolates the next two calls. The first name
    // has a settings row but no binding and the second has neither; both must leave every byte of
    // the block alone.
    const Yebis::ParameterBlock before = block;
    Yebis::setParameterFloat(Xellib::hashName("Motionblur.velocityRate"), 9.0f);
    Yebis::setParameterFloat(Xellib::hashName("NoSuch.parameter"), 9.0f);
    EXPECT_EQ(std::memcmp(&before, &block, sizeof(block)), 0);
    block = saved;
}

// Pushes a full settings object through ApplyKitParameters and checks three things: bound rows
// arrive converted to their type, fields without a row keep their old content, and the colour
// grading name goes out as an event.
TEST(PostEffectSettings, ApplyWritesBoundRowsOnlyAndSendsTheColourGrading) {
    Yebis::ParameterBlock& block = Yebis::parameterBlock();
    const Yebis::ParameterBlock saved = block;
    // Fills the block with a pattern, so that an untouched field reads 0x7F7F7F7F as an integer
    // and can be told from one that was written.
    std::memset(&block, 0x7F, sizeof(block));

    PostEffectSettings settings;
    for (std::size_t i = 0; i < settings.kitParameters.size(); ++i) {
        // Each slot gets a different value, so a row wired to the wrong field is noticed. The half
        // also separates the two forms: slot 41 holds 41.5 and arrives as 41 through the integer
        // form, while a float row keeps its .5.
        settings.kitParameters[i] = static_cast<float>(i) + 0.5f;
    }
    settings.kitParameters[0] = 2.9f;  // Glare.type
    settings.kitParameters[4] = -1.5f; // Glare.thresholdSpace
    settings.colorGrading = "lut_dusk";

    CEvent hub;
    std::string sent;
    // The event data arrives as an untyped pointer to a std::string. The handler copies the text,
    // so the check after the call does not depend on how long the sender keeps it.
    hub.Bind("UpdateColorGrading", [&](void* data) {
        sent = *static_cast<std::string*>(data);
        return false;
    });
    hub.ApplyRequests();
    PostEffectSettings::ApplyKitParameters(settings, &hub);

    EXPECT_EQ(sent, "lut_dusk");
    // Slots 0 and 4 were given 2.9 and -1.5 to show that truncation goes toward zero on both
    // sides; slot 1 keeps its 1.5 as a float.
    EXPECT_EQ(block.glare.type.i, 2);
    EXPECT_EQ(block.glare.thresholdSpace.i, -1);
    EXPECT_EQ(block.glare.luminance.f, 1.5f);
    EXPECT_EQ(block.tonemap.autoExposureEnable.i, 41); // 41.5 through the integer form
    EXPECT_EQ(block.lightshaft.diffractionRingOuterColorA.f, 116.5f);
    for (const char* name : kKitOnly) {
        // This name has no row of its own but shares its field with Tonemap.autoExposure.enable,
        // which is row 41, so the pattern there has been overwritten.
        if (std::strcmp(name, "Tonemap.autoExposure") != 0) {
            SCOPED_TRACE(name);
            EXPECT_EQ(fieldOf(name)->i, 0x7F7F7F7F);
        }
    }
    for (std::size_t i = 0; i < 117; ++i) {
        // Motionblur.velocityRate has no binding; fieldOf would return null and the reads below
        // would dereference it.
        if (i == 75) {
            continue;
        }
        SCOPED_TRACE(kRowNames[i]);
        const Yebis::ParameterField* field = fieldOf(kRowNames[i]);
        // The same index list that gives the type codes decides which member to read, so the type
        // column and the conversion are held to one expectation.
        if (kIntRows.count(static_cast<int>(i))) {
            EXPECT_EQ(field->i, static_cast<std::int32_t>(settings.kitParameters[i]));
        } else {
            // The comparison can be exact because the values, small whole numbers plus a half,
            // have an exact float form.
            EXPECT_EQ(field->f, settings.kitParameters[i]);
        }
    }
    // Without this the pattern and the test values would stay in the shared block for whichever
    // test runs next.
    block = saved;
}

} // namespace

#include "PostEffect/YebisAllocators.h"

namespace {

// Comparing addresses shows that the two accessors give separate objects. The arenas are expected
// without memory: the first is asked for its capacity, the second for what is in use.
TEST(YebisAllocators, TwoEmptyArenas) {
    EXPECT_NE(&Yebis::firstArena(), &Yebis::secondArena());
    EXPECT_EQ(Yebis::firstArena().capacity(), 0u);
    EXPECT_EQ(Yebis::secondArena().used(), 0u);
}

} // namespace
