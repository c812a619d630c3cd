/*
 * Lays out the kit adapter's post-effect parameters as one flat struct of 32-bit fields, grouped
 * by effect. A field carries no type tag: the setter picks the integer or the float member, and a
 * reader has to use the same one. Nested kit names are flattened into member names, and the
 * binding table ties each dotted name to a field's address, so the setters find fields by name and
 * not by position. The size checks catch a changed field width or count at compile time, and
 * parameterBlock hands out the shared instance.
 */
#pragma once

#include <cstdint>

namespace Yebis {

// One 32-bit kit parameter: integer or float by the parameter.
union ParameterField {
    // Holds a converted number, not the bits of a float: setParameterInt truncates its argument
    // first, so 5.7f is stored here as 5.
    std::int32_t i;
    // Shares its four bytes with i. Nothing records which member was written last, so 0.5f stored
    // here would read as 1056964608 through i.
    float f;
};

// The size check after ParameterBlock counts in fields, which works as a layout rule only while a
// field is exactly four bytes.
static_assert(sizeof(ParameterField) == 4);

// The kit adapter's parameters, grouped by effect in the kit's order.
struct ParameterBlock {
    // Groups follow one another without gaps, since each member has the same size and alignment.
    // These 7 fields take bytes 0 to 27, so ssao starts at byte 28.
    struct {
        ParameterField enable;
        ParameterField enableOptical;
        ParameterField powerOfCosineLow;
        ParameterField diameter;
        ParameterField distanceScale;
        ParameterField distanceOffset;
        ParameterField overallScale;
    } vignette;
    struct {
        ParameterField enable;
        ParameterField occlusionSamples;
        ParameterField occlusionSampleRadius;
        ParameterField occlusionScale;
        ParameterField occlusionContrast;
        ParameterField bilateralSigmaDepth;
        ParameterField bilateralSigmaNormal;
        ParameterField bilateralSigmaPixel;
        ParameterField bilateralOneSideSamples;
    } ssao;
    struct {
        ParameterField enable;
        ParameterField fallSt;
        ParameterField fallEd;
        ParameterField fallAllParticles;
    } heatshimmer;
    struct {
        ParameterField enable;
        ParameterField samples;
        ParameterField magDispersionX;
        ParameterField magDispersionY;
        ParameterField uniformDispersionX;
        ParameterField uniformDispersionY;
    } chromaticAberration;
    // The autoExposure prefix stands for a nested kit name, which is why
    // Tonemap.autoExposure.autoExposureDelay lands in a member with the words doubled,
    // autoExposureAutoExposureDelay.
    struct {
        ParameterField enable;
        ParameterField type;
        ParameterField exposure;
        // Two binding rows lead here, Tonemap.autoExposure and Tonemap.autoExposure.enable, so
        // setting one name overwrites what the other stored.
        ParameterField autoExposureEnable;
        ParameterField autoExposureMiddleGray;
        ParameterField autoExposureAutoExposureDelay;
        ParameterField gamma;
        ParameterField mappingFactor;
        ParameterField filmicContrast;
        ParameterField autoExposureAdaptSensitivity;
        ParameterField autoExposureAdaptScale;
        ParameterField autoExposureAdaptSpeedLimit;
        ParameterField autoExposureDarkAdaptSensitivity;
        ParameterField autoExposureDarkAdaptScale;
        ParameterField autoExposureDarkAdaptSpeedLimit;
        ParameterField autoExposureLightDarkExposureBorder;
        ParameterField autoExposureAutoExposureWidth;
        ParameterField autoExposureAutoExposureHeight;
        ParameterField autoExposureAutoExposureOfsX;
        ParameterField autoExposureAutoExposureOfsY;
        ParameterField ditherOffsetScale;
    } tonemap;
    struct {
        ParameterField enable;
        ParameterField hue;
        ParameterField saturation;
        ParameterField brightness;
        ParameterField contrast;
        ParameterField sepiaTone;
        ParameterField colorTemperature;
        ParameterField whiteBalance;
    } colorgrading;
    struct {
        ParameterField enable;
        ParameterField weight;
        ParameterField rot;
        ParameterField scl;
        ParameterField hue;
        ParameterField saturation;
        ParameterField contrast;
        ParameterField brightness;
    } feedback;
    struct {
        ParameterField enable;
        ParameterField type;
        ParameterField blurTimeRatio;
        ParameterField maxBlurLength;
        ParameterField numBaseSamples;
        ParameterField maxRecurrences;
        ParameterField sampleInterleaved;
        ParameterField velocitySource;
    } motionblur;
    struct {
        ParameterField enable;
        ParameterField power;
        ParameterField borderAngle;
        ParameterField minFov;
        ParameterField maxFov;
        ParameterField pincushionAngle;
        ParameterField fovType;
        ParameterField baseScale;
        ParameterField eageRoundness;
        ParameterField eageSmoothness;
    } distortion;
    struct {
        ParameterField enable;
        ParameterField color;
        ParameterField sampleThreshold;
        ParameterField enableUnlimitedRadius;
        ParameterField optimizeForSingleWavelength;
    } gaussianBlur;
    // The largest group, with 28 fields. The airyDisc, anamorphic, autoFocus and aperture parts
    // are name prefixes and not nested structs, and a prefix need not be contiguous:
    // autoFocusEnable is separated from the other autoFocus fields by the aperture ones.
    struct {
        ParameterField enable;
        ParameterField enableFront;
        ParameterField manualFocus;
        ParameterField nearVal;
        ParameterField farVal;
        ParameterField airyDiscEnable;
        ParameterField airyDiscLineWavelength;
        ParameterField airyDiscDispersion;
        ParameterField anamorphicEnable;
        ParameterField anamorphicAstigmatism;
        ParameterField anamorphicLensFlare;
        ParameterField anamorphicFlareLuminance;
        ParameterField anamorphicFlareGhostLuminanceScale;
        ParameterField anamorphicFlareLength;
        ParameterField autoFocusEnable;
        ParameterField apertureShape;
        ParameterField apertureCircularityMode;
        ParameterField apertureParamType;
        ParameterField apertureDiameter;
        ParameterField apertureFnumber;
        ParameterField dofBackgroundMask;
        ParameterField enableBack;
        ParameterField autoFocusFocusX;
        ParameterField autoFocusFocusY;
        ParameterField autoFocusOverFocus;
        ParameterField autoFocusSensitivity;
        ParameterField autoFocusSpeedLimit;
        ParameterField autoFocusDelayFrame;
    } depthOfField;
    struct {
        ParameterField enable;
    } txaa;
    struct {
        ParameterField enable;
        ParameterField fallSt;
        ParameterField fallEd;
    } antialias;
    struct {
        ParameterField type;
        ParameterField luminance;
        ParameterField threshold;
        ParameterField blur;
        ParameterField thresholdSpace;
        ParameterField bloomNumLevels;
        ParameterField bloomLumicanceGamma;
        ParameterField bloomRadiusScale;
        ParameterField bloomFilterThreshold;
        // Comes last here, while the other groups begin with enable. Code that took a group's
        // first field as its switch would read type in this group.
        ParameterField enable;
    } glare;
    struct {
        ParameterField enable;
        ParameterField colorScaleR;
        ParameterField colorScaleG;
        ParameterField colorScaleB;
        ParameterField colorScaleA;
        ParameterField lightLen;
        ParameterField glareRatio;
        ParameterField depthThreshold;
        ParameterField angleAttenuation;
        ParameterField noiseMask;
        ParameterField noiseFrequency;
        ParameterField lightColorR;
        ParameterField lightColorG;
        ParameterField lightColorB;
        ParameterField lightColorA;
        ParameterField diffractionRing;
        ParameterField diffractionRingRadius;
        ParameterField diffractionRingAttenuation;
        ParameterField diffractionRingSpectrumOrder;
        ParameterField diffractionRingOuterColorR;
        ParameterField diffractionRingOuterColorG;
        ParameterField diffractionRingOuterColorB;
        ParameterField diffractionRingOuterColorA;
    } lightshaft;
};

// The groups add up in order as 7 + 9 + 4 + 6 + 21 + 8 + 8 + 8 + 10 + 5 + 28 + 1 + 3 + 10 + 23 =
// 151 fields, or 604 bytes. Adding or removing a field fails here until the number is updated;
// swapping two fields does not, so order has to be checked by hand.
static_assert(sizeof(ParameterBlock) == 151 * sizeof(ParameterField));

// The block the kit reads; the apply step writes it through the binding table.
// Threads: Update thread (the post-effect step and the apply step).
ParameterBlock& parameterBlock();

} // namespace Yebis
