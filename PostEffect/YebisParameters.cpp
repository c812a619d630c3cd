/*
 * Holds the parameter block and two name tables, and writes values into the block by hashed kit
 * name. Literal rows are turned into parameterEntries (update event, kit name, padded label, type)
 * and parameterBindings (name hash, field address) at start-up. A caller hands setParameterInt or
 * setParameterFloat a name hash and a float; the setter scans the bindings and stores through the
 * field pointer into the same block that parameterBlock returns. The tables are constant once
 * built, so the block is the state that changes, and a test reset puts it back to zero.
 */
#include "PostEffect/YebisParameters.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace Yebis {

namespace {

// Starts with every field at zero, and no other default is set here. The binding rows keep
// addresses into this object, so it has to be overwritten in place and never swapped for another
// instance.
ParameterBlock g_block{};

// Plain-text form of a ParameterEntry. It holds just string literals and an integer, so the table
// can be constexpr; wrapping the names and padding the label are left to makeEntries and the
// ParameterEntry constructor.
struct EntryLiteral {
    // In the rows below this is the word Update followed by the kit name with its dots removed and
    // each part capitalised, so Tonemap.autoExposure.enable gives UpdateTonemapAutoExposureEnable.
    const char* updateEvent;
    // The binding table carries its own copy of these names. Keep both spellings identical, odd
    // ones such as bloomLumicanceGamma included, because the setters reach a field only through a
    // name found in the binding table.
    const char* kitName;
    // Cannot be derived from the kit name by one rule: DepthOfField.aperture.shape becomes
    // depthoffield_aperture_shape, but DepthOfField.enableFront becomes depthoffield_enable_front
    // with an extra underscore.
    const char* label;
    // Copied unchanged into ParameterEntry::type. The setters below do not consult it; whether a
    // value lands as integer or float depends on which setter the caller picks.
    std::int32_t type;
};

constexpr EntryLiteral kEntryLiterals[] = {
    {"UpdateGlareType", "Glare.type", "glare_type", 0},
    {"UpdateGlareLuminance", "Glare.luminance", "glare_luminance", 1},
    {"UpdateGlareThreshold", "Glare.threshold", "glare_threshold", 1},
    {"UpdateGlareBlur", "Glare.blur", "glare_blur", 1},
    {"UpdateGlareThresholdSpace", "Glare.thresholdSpace", "glare_thresholdspace", 0},
    {"UpdateGlareBloomNumLevels", "Glare.bloomNumLevels", "glare_bloomnumlevels", 0},
    {"UpdateGlareBloomLumicanceGamma", "Glare.bloomLumicanceGamma", "glare_bloomlumicancegamma", 1},
    {"UpdateGlareBloomRadiusScale", "Glare.bloomRadiusScale", "glare_bloomradiusscale", 1},
    {"UpdateGlareBloomFilterThreshold", "Glare.bloomFilterThreshold", "glare_bloomfilterthreshold", 1},
    {"UpdateDistortionEnable", "Distortion.enable", "distortion_enable", 0},
    {"UpdateDistortionPower", "Distortion.power", "distortion_power", 1},
    {"UpdateDistortionBorderAngle", "Distortion.borderAngle", "distortion_borderangle", 1},
    {"UpdateDistortionMinFov", "Distortion.minFov", "distortion_minfov", 1},
    {"UpdateDistortionMaxFov", "Distortion.maxFov", "distortion_maxfov", 1},
    {"UpdateDistortionPincushionAngle", "Distortion.pincushionAngle", "distortion_pincushionangle", 1},
    {"UpdateDistortionFovType", "Distortion.fovType", "distortion_fovtype", 0},
    {"UpdateDistortionBaseScale", "Distortion.baseScale", "distortion_basescale", 1},
    {"UpdateDistortionEageRoundness", "Distortion.eageRoundness", "distortion_eageroundness", 1},
    {"UpdateDistortionEageSmoothness", "Distortion.eageSmoothness", "distortion_eagesmoothness", 1},
    {"UpdateAntialiasEnable", "Antialias.enable", "antialias_enable", 0},
    {"UpdateAntialiasFallSt", "Antialias.fallSt", "antialias_fallst", 1},
    {"UpdateAntialiasFallEd", "Antialias.fallEd", "antialias_falled", 1},
    {"UpdateColorgradingEnable", "Colorgrading.enable", "colorgrading_enable", 0},
    {"UpdateColorgradingHue", "Colorgrading.hue", "colorgrading_hue", 1},
    {"UpdateColorgradingSaturation", "Colorgrading.saturation", "colorgrading_saturation", 1},
    {"UpdateColorgradingBrightness", "Colorgrading.brightness", "colorgrading_brightness", 1},
    {"UpdateColorgradingContrast", "Colorgrading.contrast", "colorgrading_contrast", 1},
    {"UpdateColorgradingSepiaTone", "Colorgrading.sepiaTone", "colorgrading_sepiatone", 1},
    {"UpdateColorgradingColorTemperature", "Colorgrading.colorTemperature", "colorgrading_colortemperature",
     1},
    {"UpdateColorgradingWhiteBalance", "Colorgrading.whiteBalance", "colorgrading_whitebalance", 1},
    {"UpdateFeedbackEnable", "Feedback.enable", "feedback_enable", 0},
    {"UpdateFeedbackWeight", "Feedback.weight", "feedback_weight", 1},
    {"UpdateFeedbackRot", "Feedback.rot", "feedback_rot", 1},
    {"UpdateFeedbackScl", "Feedback.scl", "feedback_scl", 1},
    {"UpdateFeedbackHue", "Feedback.hue", "feedback_hue", 1},
    {"UpdateFeedbackSaturation", "Feedback.saturation", "feedback_saturation", 1},
    {"UpdateFeedbackContrast", "Feedback.contrast", "feedback_contrast", 1},
    {"UpdateFeedbackBrightness", "Feedback.brightness", "feedback_brightness", 1},
    {"UpdateTonemapEnable", "Tonemap.enable", "tonemap_enable", 0},
    {"UpdateTonemapType", "Tonemap.type", "tonemap_type", 0},
    {"UpdateTonemapExposure", "Tonemap.exposure", "tonemap_exposure", 1},
    {"UpdateTonemapAutoExposureEnable", "Tonemap.autoExposure.enable", "tonemap_autoexposure_enable", 0},
    {"UpdateTonemapAutoExposureMiddleGray", "Tonemap.autoExposure.middleGray",
     "tonemap_autoexposure_middlegray", 1},
    {"UpdateTonemapAutoExposureAutoExposureDelay", "Tonemap.autoExposure.autoExposureDelay",
     "tonemap_autoexposure_autoexposuredelay", 1},
    {"UpdateTonemapGamma", "Tonemap.gamma", "tonemap_gamma", 1},
    {"UpdateTonemapMappingFactor", "Tonemap.mappingFactor", "tonemap_mappingfactor", 1},
    {"UpdateTonemapFilmicContrast", "Tonemap.filmicContrast", "tonemap_filmiccontrast", 1},
    {"UpdateDepthOfFieldEnable", "DepthOfField.enable", "depthoffield_enable", 0},
    {"UpdateDepthOfFieldEnableFront", "DepthOfField.enableFront", "depthoffield_enable_front", 0},
    {"UpdateDepthOfFieldManualFocus", "DepthOfField.manualFocus", "depthoffield_manualfocus", 1},
    {"UpdateDepthOfFieldNearVal", "DepthOfField.nearVal", "depthoffield_nearval", 1},
    {"UpdateDepthOfFieldFarVal", "DepthOfField.farVal", "depthoffield_farval", 1},
    {"UpdateDepthOfFieldAiryDiscEnable", "DepthOfField.airyDisc.enable", "depthoffield_airydisc_enable", 0},
    {"UpdateDepthOfFieldAiryDiscLineWavelength", "DepthOfField.airyDisc.lineWavelength",
     "depthoffield_airydisc_linewavelength", 1},
    {"UpdateDepthOfFieldAiryDiscDispersion", "DepthOfField.airyDisc.dispersion",
     "depthoffield_airydisc_dispersion", 0},
    {"UpdateDepthOfFieldAnamorphicEnable", "DepthOfField.anamorphic.enable", "depthoffield_anamorphic_enable",
     0},
    {"UpdateDepthOfFieldAnamorphicAstigmatism", "DepthOfField.anamorphic.astigmatism",
     "depthoffield_anamorphic_astigmatism", 1},
    {"UpdateDepthOfFieldAnamorphicLensFlare", "DepthOfField.anamorphic.lensFlare",
     "depthoffield_anamorphic_lensflare", 0},
    {"UpdateDepthOfFieldAnamorphicFlareLuminance", "DepthOfField.anamorphic.flareLuminance",
     "depthoffield_anamorphic_flareluminance", 1},
    {"UpdateDepthOfFieldAnamorphicFlareGhostLuminanceScale",
     "DepthOfField.anamorphic.flareGhostLuminanceScale", "depthoffield_anamorphic_flareghostluminancescale",
     1},
    {"UpdateDepthOfFieldAnamorphicFlareLength", "DepthOfField.anamorphic.flareLength",
     "depthoffield_anamorphic_flarelength", 1},
    {"UpdateDepthOfFieldAutoFocusEnable", "DepthOfField.autoFocus.enable", "depthoffield_autofocus_enable",
     0},
    {"UpdateDepthOfFieldApertureShape", "DepthOfField.aperture.shape", "depthoffield_aperture_shape", 0},
    {"UpdateDepthOfFieldApertureCircularityMode", "DepthOfField.aperture.circularityMode",
     "depthoffield_aperture_circularitymode", 0},
    {"UpdateDepthOfFieldApertureParamType", "DepthOfField.aperture.paramType",
     "depthoffield_aperture_paramtype", 0},
    {"UpdateDepthOfFieldApertureDiameter", "DepthOfField.aperture.diameter", "depthoffield_aperture_diameter",
     1},
    {"UpdateDepthOfFieldApertureFnumber", "DepthOfField.aperture.fnumber", "depthoffield_aperture_fnumber",
     1},
    {"UpdateMotionblurEnable", "Motionblur.enable", "motionblur_enable", 0},
    {"UpdateMotionblurType", "Motionblur.type", "motionblur_type", 0},
    {"UpdateMotionblurBlurTimeRatio", "Motionblur.blurTimeRatio", "motionblur_blurtimeratio", 1},
    {"UpdateMotionblurMaxBlurLength", "Motionblur.maxBlurLength", "motionblur_maxblurlength", 1},
    {"UpdateMotionblurNumBaseSamples", "Motionblur.numBaseSamples", "motionblur_numbasesamples", 0},
    {"UpdateMotionblurMaxRecurrences", "Motionblur.maxRecurrences", "motionblur_maxrecurrences", 0},
    {"UpdateMotionblurSampleInterleaved", "Motionblur.sampleInterleaved", "motionblur_sampleinterleaved", 1},
    {"UpdateMotionblurVelocitySource", "Motionblur.velocitySource", "motionblur_velocitysource", 0},
    {"UpdateMotionblurVelocityRate", "Motionblur.velocityRate", "motionblur_velocityrate", 1},
    {"UpdateSsaoEnable", "Ssao.enable", "ssao_enable", 0},
    {"UpdateSsaoOcclusionSamples", "Ssao.occlusionSamples", "ssao_occlusionsamples", 0},
    {"UpdateSsaoOcclusionSampleRadius", "Ssao.occlusionSampleRadius", "ssao_occlusionsampleradius", 1},
    {"UpdateSsaoOcclusionScale", "Ssao.occlusionScale", "ssao_occlusionscale", 1},
    {"UpdateSsaoOcclusionContrast", "Ssao.occlusionContrast", "ssao_occlusioncontrast", 1},
    {"UpdateChromaticAberrationEnable", "ChromaticAberration.enable", "chromaticaberration_enable", 0},
    {"UpdateChromaticAberrationSamples", "ChromaticAberration.samples", "chromaticaberration_samples", 0},
    {"UpdateChromaticAberrationMagDispersionX", "ChromaticAberration.magDispersionX",
     "chromaticaberration_magdispersionx", 1},
    {"UpdateChromaticAberrationMagDispersionY", "ChromaticAberration.magDispersionY",
     "chromaticaberration_magdispersiony", 1},
    {"UpdateChromaticAberrationUniformDispersionX", "ChromaticAberration.uniformDispersionX",
     "chromaticaberration_uniformdispersionx", 1},
    {"UpdateChromaticAberrationUniformDispersionY", "ChromaticAberration.uniformDispersionY",
     "chromaticaberration_uniformdispersiony", 1},
    {"UpdateVignetteEnable", "Vignette.enable", "vignette_enable", 0},
    {"UpdateVignetteEnableOptical", "Vignette.enableOptical", "vignette_enableoptical", 0},
    {"UpdateVignettePowerOfCosineLow", "Vignette.powerOfCosineLow", "vignette_powerofcosinelow", 1},
    {"UpdateVignetteDiameter", "Vignette.diameter", "vignette_diameter", 1},
    {"UpdateVignetteDistanceScale", "Vignette.distanceScale", "vignette_distancescale", 1},
    {"UpdateVignetteDistanceOffset", "Vignette.distanceOffset", "vignette_distanceoffset", 1},
    {"UpdateVignetteOverallScale", "Vignette.overallScale", "vignette_overallscale", 1},
    {"UpdateLightshaftEnable", "Lightshaft.enable", "lightshaft_enable", 0},
    {"UpdateLightshaftColorScaleR", "Lightshaft.colorScaleR", "lightshaft_colorscaler", 1},
    {"UpdateLightshaftColorScaleG", "Lightshaft.colorScaleG", "lightshaft_colorscaleg", 1},
    {"UpdateLightshaftColorScaleB", "Lightshaft.colorScaleB", "lightshaft_colorscaleb", 1},
    {"UpdateLightshaftColorScaleA", "Lightshaft.colorScaleA", "lightshaft_colorscalea", 1},
    {"UpdateLightshaftLightLen", "Lightshaft.lightLen", "lightshaft_lightlen", 1},
    {"UpdateLightshaftGlareRatio", "Lightshaft.glareRatio", "lightshaft_glareratio", 1},
    {"UpdateLightshaftDepthThreshold", "Lightshaft.depthThreshold", "lightshaft_depththreshold", 1},
    {"UpdateLightshaftAngleAttenuation", "Lightshaft.angleAttenuation", "lightshaft_angleattenuation", 1},
    {"UpdateLightshaftNoiseMask", "Lightshaft.noiseMask", "lightshaft_noisemask", 1},
    {"UpdateLightshaftNoiseFrequency", "Lightshaft.noiseFrequency", "lightshaft_noisefrequency", 1},
    {"UpdateLightshaftLightColorR", "Lightshaft.lightColorR", "lightshaft_lightcolorr", 1},
    {"UpdateLightshaftLightColorG", "Lightshaft.lightColorG", "lightshaft_lightcolorg", 1},
    {"UpdateLightshaftLightColorB", "Lightshaft.lightColorB", "lightshaft_lightcolorb", 1},
    {"UpdateLightshaftLightColorA", "Lightshaft.lightColorA", "lightshaft_lightcolora", 1},
    {"UpdateLightshaftDiffractionRing", "Lightshaft.diffraction.ring", "lightshaft_diffraction_ring", 1},
    {"UpdateLightshaftDiffractionRingRadius", "Lightshaft.diffraction.ringRadius",
     "lightshaft_diffraction_ringradius", 1},
    {"UpdateLightshaftDiffractionRingAttenuation", "Lightshaft.diffraction.ringAttenuation",
     "lightshaft_diffraction_ringattenuation", 1},
    {"UpdateLightshaftDiffractionRingSpectrumOrder", "Lightshaft.diffraction.ringSpectrumOrder",
     "lightshaft_diffraction_ringspectrumorder", 1},
    {"UpdateLightshaftDiffractionRingOuterColorR", "Lightshaft.diffraction.ringOuterColorR",
     "lightshaft_diffraction_ringoutercolorr", 1},
    {"UpdateLightshaftDiffractionRingOuterColorG", "Lightshaft.diffraction.ringOuterColorG",
     "lightshaft_diffraction_ringoutercolorg", 1},
    {"UpdateLightshaftDiffractionRingOuterColorB", "Lightshaft.diffraction.ringOuterColorB",
     "lightshaft_diffraction_ringoutercolorb", 1},
    {"UpdateLightshaftDiffractionRingOuterColorA", "Lightshaft.diffraction.ringOuterColorA",
     "lightshaft_diffraction_ringoutercolora", 1},
};

// The count, not the array, drives the index sequence in makeEntries. With a count too large the
// expansion would read past the last row, and with one too small the last rows would be dropped
// without notice.
static_assert(std::size(kEntryLiterals) == kParameterEntryCount);

std::array<ParameterEntry, kParameterEntryCount> makeEntries() {
    // The templated lambda is there to give the indices a name: the make_index_sequence argument
    // in the call at the end deduces I. Index 0 picks the Glare.type row, index 1 the
    // Glare.luminance row, and so on.
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        // A braced list is evaluated left to right, so the entries are constructed in table order.
        // The label goes in as raw text and gets its padding in the ParameterEntry constructor.
        return std::array<ParameterEntry, kParameterEntryCount>{
            ParameterEntry(CHashWrap(kEntryLiterals[I].updateEvent), CHashWrap(kEntryLiterals[I].kitName),
                           kEntryLiterals[I].label, kEntryLiterals[I].type)...};
    }
    (std::make_index_sequence<kParameterEntryCount>{});
}

// Pairs a dotted kit name with the field it sets. The name stays readable text here and is reduced
// to its hash by makeBindings.
struct BindingLiteral {
    // Hashed with Xellib::hashName, so a caller of the setters has to pass the hash which that
    // function gives for the same text.
    const char* kitName;
    // Points into g_block and owns nothing. It addresses the whole union, so a row does not say
    // whether its parameter is an integer or a float.
    ParameterField* field;
};

const BindingLiteral kBindingLiterals[] = {
    {"Tonemap.enable", &g_block.tonemap.enable},
    {"Tonemap.type", &g_block.tonemap.type},
    {"Tonemap.exposure", &g_block.tonemap.exposure},
    {"Tonemap.autoExposure.enable", &g_block.tonemap.autoExposureEnable},
    {"Tonemap.autoExposure.middleGray", &g_block.tonemap.autoExposureMiddleGray},
    {"Tonemap.autoExposure.autoExposureDelay", &g_block.tonemap.autoExposureAutoExposureDelay},
    {"Tonemap.gamma", &g_block.tonemap.gamma},
    {"Tonemap.mappingFactor", &g_block.tonemap.mappingFactor},
    {"Tonemap.filmicContrast", &g_block.tonemap.filmicContrast},
    {"Tonemap.autoExposure", &g_block.tonemap.autoExposureEnable},
    {"Tonemap.autoExposure.adaptSensitivity", &g_block.tonemap.autoExposureAdaptSensitivity},
    {"Tonemap.autoExposure.adaptScale", &g_block.tonemap.autoExposureAdaptScale},
    {"Tonemap.autoExposure.adaptSpeedLimit", &g_block.tonemap.autoExposureAdaptSpeedLimit},
    {"Tonemap.autoExposure.darkAdaptSensitivity", &g_block.tonemap.autoExposureDarkAdaptSensitivity},
    {"Tonemap.autoExposure.darkAdaptScale", &g_block.tonemap.autoExposureDarkAdaptScale},
    {"Tonemap.autoExposure.darkAdaptSpeedLimit", &g_block.tonemap.autoExposureDarkAdaptSpeedLimit},
    {"Tonemap.autoExposure.lightDarkExposureBorder", &g_block.tonemap.autoExposureLightDarkExposureBorder},
    {"Tonemap.autoExposure.autoExposureWidth", &g_block.tonemap.autoExposureAutoExposureWidth},
    {"Tonemap.autoExposure.autoExposureHeight", &g_block.tonemap.autoExposureAutoExposureHeight},
    {"Tonemap.autoExposure.autoExposureOfsX", &g_block.tonemap.autoExposureAutoExposureOfsX},
    {"Tonemap.autoExposure.autoExposureOfsY", &g_block.tonemap.autoExposureAutoExposureOfsY},
    {"Tonemap.ditherOffsetScale", &g_block.tonemap.ditherOffsetScale},
    {"Glare.type", &g_block.glare.type},
    {"Glare.luminance", &g_block.glare.luminance},
    {"Glare.threshold", &g_block.glare.threshold},
    {"Glare.blur", &g_block.glare.blur},
    {"Glare.thresholdSpace", &g_block.glare.thresholdSpace},
    {"Glare.bloomNumLevels", &g_block.glare.bloomNumLevels},
    {"Glare.bloomLumicanceGamma", &g_block.glare.bloomLumicanceGamma},
    {"Glare.bloomRadiusScale", &g_block.glare.bloomRadiusScale},
    {"Glare.bloomFilterThreshold", &g_block.glare.bloomFilterThreshold},
    {"Glare.enable", &g_block.glare.enable},
    {"Distortion.enable", &g_block.distortion.enable},
    {"Distortion.power", &g_block.distortion.power},
    {"Distortion.borderAngle", &g_block.distortion.borderAngle},
    {"Distortion.minFov", &g_block.distortion.minFov},
    {"Distortion.maxFov", &g_block.distortion.maxFov},
    {"Distortion.pincushionAngle", &g_block.distortion.pincushionAngle},
    {"Distortion.fovType", &g_block.distortion.fovType},
    {"Distortion.baseScale", &g_block.distortion.baseScale},
    {"Distortion.eageRoundness", &g_block.distortion.eageRoundness},
    {"Distortion.eageSmoothness", &g_block.distortion.eageSmoothness},
    {"Lightshaft.enable", &g_block.lightshaft.enable},
    {"Lightshaft.colorScaleR", &g_block.lightshaft.colorScaleR},
    {"Lightshaft.colorScaleG", &g_block.lightshaft.colorScaleG},
    {"Lightshaft.colorScaleB", &g_block.lightshaft.colorScaleB},
    {"Lightshaft.colorScaleA", &g_block.lightshaft.colorScaleA},
    {"Lightshaft.lightLen", &g_block.lightshaft.lightLen},
    {"Lightshaft.glareRatio", &g_block.lightshaft.glareRatio},
    {"Lightshaft.depthThreshold", &g_block.lightshaft.depthThreshold},
    {"Lightshaft.angleAttenuation", &g_block.lightshaft.angleAttenuation},
    {"Lightshaft.noiseMask", &g_block.lightshaft.noiseMask},
    {"Lightshaft.noiseFrequency", &g_block.lightshaft.noiseFrequency},
    {"Lightshaft.lightColorR", &g_block.lightshaft.lightColorR},
    {"Lightshaft.lightColorG", &g_block.lightshaft.lightColorG},
    {"Lightshaft.lightColorB", &g_block.lightshaft.lightColorB},
    {"Lightshaft.lightColorA", &g_block.lightshaft.lightColorA},
    {"Lightshaft.diffraction.ring", &g_block.lightshaft.diffractionRing},
    {"Lightshaft.diffraction.ringRadius", &g_block.lightshaft.diffractionRingRadius},
    {"Lightshaft.diffraction.ringAttenuation", &g_block.lightshaft.diffractionRingAttenuation},
    {"Lightshaft.diffraction.ringSpectrumOrder", &g_block.lightshaft.diffractionRingSpectrumOrder},
    {"Lightshaft.diffraction.ringOuterColorR", &g_block.lightshaft.diffractionRingOuterColorR},
    {"Lightshaft.diffraction.ringOuterColorG", &g_block.lightshaft.diffractionRingOuterColorG},
    {"Lightshaft.diffraction.ringOuterColorB", &g_block.lightshaft.diffractionRingOuterColorB},
    {"Lightshaft.diffraction.ringOuterColorA", &g_block.lightshaft.diffractionRingOuterColorA},
    {"Motionblur.enable", &g_block.motionblur.enable},
    {"Motionblur.type", &g_block.motionblur.type},
    {"Motionblur.blurTimeRatio", &g_block.motionblur.blurTimeRatio},
    {"Motionblur.maxBlurLength", &g_block.motionblur.maxBlurLength},
    {"Motionblur.numBaseSamples", &g_block.motionblur.numBaseSamples},
    {"Motionblur.maxRecurrences", &g_block.motionblur.maxRecurrences},
    {"Motionblur.sampleInterleaved", &g_block.motionblur.sampleInterleaved},
    {"Motionblur.velocitySource", &g_block.motionblur.velocitySource},
    {"Antialias.enable", &g_block.antialias.enable},
    {"Antialias.fallSt", &g_block.antialias.fallSt},
    {"Antialias.fallEd", &g_block.antialias.fallEd},
    {"Txaa.enable", &g_block.txaa.enable},
    {"Heatshimmer.enable", &g_block.heatshimmer.enable},
    {"Heatshimmer.fallSt", &g_block.heatshimmer.fallSt},
    {"Heatshimmer.fallEd", &g_block.heatshimmer.fallEd},
    {"Heatshimmer.fallAllParticles", &g_block.heatshimmer.fallAllParticles},
    {"ChromaticAberration.enable", &g_block.chromaticAberration.enable},
    {"ChromaticAberration.samples", &g_block.chromaticAberration.samples},
    {"ChromaticAberration.magDispersionX", &g_block.chromaticAberration.magDispersionX},
    {"ChromaticAberration.magDispersionY", &g_block.chromaticAberration.magDispersionY},
    {"ChromaticAberration.uniformDispersionX", &g_block.chromaticAberration.uniformDispersionX},
    {"ChromaticAberration.uniformDispersionY", &g_block.chromaticAberration.uniformDispersionY},
    {"Colorgrading.enable", &g_block.colorgrading.enable},
    {"Colorgrading.hue", &g_block.colorgrading.hue},
    {"Colorgrading.saturation", &g_block.colorgrading.saturation},
    {"Colorgrading.brightness", &g_block.colorgrading.brightness},
    {"Colorgrading.contrast", &g_block.colorgrading.contrast},
    {"Colorgrading.sepiaTone", &g_block.colorgrading.sepiaTone},
    {"Colorgrading.colorTemperature", &g_block.colorgrading.colorTemperature},
    {"Colorgrading.whiteBalance", &g_block.colorgrading.whiteBalance},
    {"Feedback.enable", &g_block.feedback.enable},
    {"Feedback.weight", &g_block.feedback.weight},
    {"Feedback.rot", &g_block.feedback.rot},
    {"Feedback.scl", &g_block.feedback.scl},
    {"Feedback.hue", &g_block.feedback.hue},
    {"Feedback.saturation", &g_block.feedback.saturation},
    {"Feedback.contrast", &g_block.feedback.contrast},
    {"Feedback.brightness", &g_block.feedback.brightness},
    {"DepthOfField.enable", &g_block.depthOfField.enable},
    {"DepthOfField.enableFront", &g_block.depthOfField.enableFront},
    {"DepthOfField.manualFocus", &g_block.depthOfField.manualFocus},
    {"DepthOfField.nearVal", &g_block.depthOfField.nearVal},
    {"DepthOfField.farVal", &g_block.depthOfField.farVal},
    {"DepthOfField.airyDisc.enable", &g_block.depthOfField.airyDiscEnable},
    {"DepthOfField.airyDisc.lineWavelength", &g_block.depthOfField.airyDiscLineWavelength},
    {"DepthOfField.airyDisc.dispersion", &g_block.depthOfField.airyDiscDispersion},
    {"DepthOfField.anamorphic.enable", &g_block.depthOfField.anamorphicEnable},
    {"DepthOfField.anamorphic.astigmatism", &g_block.depthOfField.anamorphicAstigmatism},
    {"DepthOfField.anamorphic.lensFlare", &g_block.depthOfField.anamorphicLensFlare},
    {"DepthOfField.anamorphic.flareLuminance", &g_block.depthOfField.anamorphicFlareLuminance},
    {"DepthOfField.anamorphic.flareGhostLuminanceScale",
     &g_block.depthOfField.anamorphicFlareGhostLuminanceScale},
    {"DepthOfField.anamorphic.flareLength", &g_block.depthOfField.anamorphicFlareLength},
    {"DepthOfField.autoFocus.enable", &g_block.depthOfField.autoFocusEnable},
    {"DepthOfField.aperture.shape", &g_block.depthOfField.apertureShape},
    {"DepthOfField.aperture.circularityMode", &g_block.depthOfField.apertureCircularityMode},
    {"DepthOfField.aperture.paramType", &g_block.depthOfField.apertureParamType},
    {"DepthOfField.aperture.diameter", &g_block.depthOfField.apertureDiameter},
    {"DepthOfField.aperture.fnumber", &g_block.depthOfField.apertureFnumber},
    {"DepthOfField.dofBackgroundMask", &g_block.depthOfField.dofBackgroundMask},
    {"DepthOfField.enableBack", &g_block.depthOfField.enableBack},
    {"DepthOfField.autoFocus.focusX", &g_block.depthOfField.autoFocusFocusX},
    {"DepthOfField.autoFocus.focusY", &g_block.depthOfField.autoFocusFocusY},
    {"DepthOfField.autoFocus.overFocus", &g_block.depthOfField.autoFocusOverFocus},
    {"DepthOfField.autoFocus.sensitivity", &g_block.depthOfField.autoFocusSensitivity},
    {"DepthOfField.autoFocus.speedLimit", &g_block.depthOfField.autoFocusSpeedLimit},
    {"DepthOfField.autoFocus.delayFrame", &g_block.depthOfField.autoFocusDelayFrame},
    {"Ssao.enable", &g_block.ssao.enable},
    {"Ssao.occlusionSamples", &g_block.ssao.occlusionSamples},
    {"Ssao.occlusionSampleRadius", &g_block.ssao.occlusionSampleRadius},
    {"Ssao.occlusionScale", &g_block.ssao.occlusionScale},
    {"Ssao.occlusionContrast", &g_block.ssao.occlusionContrast},
    {"Ssao.bilateralSigmaDepth", &g_block.ssao.bilateralSigmaDepth},
    {"Ssao.bilateralSigmaNormal", &g_block.ssao.bilateralSigmaNormal},
    {"Ssao.bilateralSigmaPixel", &g_block.ssao.bilateralSigmaPixel},
    {"Ssao.bilateralOneSideSamples", &g_block.ssao.bilateralOneSideSamples},
    {"Vignette.enable", &g_block.vignette.enable},
    {"Vignette.enableOptical", &g_block.vignette.enableOptical},
    {"Vignette.powerOfCosineLow", &g_block.vignette.powerOfCosineLow},
    {"Vignette.diameter", &g_block.vignette.diameter},
    {"Vignette.distanceScale", &g_block.vignette.distanceScale},
    {"Vignette.distanceOffset", &g_block.vignette.distanceOffset},
    {"Vignette.overallScale", &g_block.vignette.overallScale},
    {"GaussianBlur.enable", &g_block.gaussianBlur.enable},
    {"GaussianBlur.color", &g_block.gaussianBlur.color},
    {"GaussianBlur.sampleThreshold", &g_block.gaussianBlur.sampleThreshold},
    {"GaussianBlur.enableUnlimitedRadius", &g_block.gaussianBlur.enableUnlimitedRadius},
    {"GaussianBlur.optimizeForSingleWavelength", &g_block.gaussianBlur.optimizeForSingleWavelength},
};

// Keeps the loop in makeBindings inside the literal array and turns a forgotten count into a
// compile error. It cannot notice a name paired with the wrong field, so check that by eye when
// adding a row.
static_assert(std::size(kBindingLiterals) == kParameterBindingCount);

// Hashes each name once at start-up, so that a setter compares integers and not strings while it
// scans. Only the hash and the field pointer are carried over into the result.
std::array<ParameterBinding, kParameterBindingCount> makeBindings() {
    // The rows are created empty and assigned afterwards, so ParameterBinding has to stay
    // default-constructible and assignable for this to compile.
    std::array<ParameterBinding, kParameterBindingCount> rows{};
    for (std::size_t i = 0; i < kParameterBindingCount; ++i) {
        rows[i] = {Xellib::hashName(kBindingLiterals[i].kitName), kBindingLiterals[i].field};
    }
    return rows;
}

// Truncation toward zero; values outside the int range (and NaN) saturate instead of being undefined.
std::int32_t truncateToInt(float value) {
    // NaN compares false with both bounds below, so without this test it would fall through to the
    // cast, whose result is undefined for it. It is stored as 0.
    if (std::isnan(value)) {
        return 0;
    }
    // The limit is 2 to the power 31, which a float holds exactly; the largest int, 2147483647,
    // has no exact float and would round up to the same number. Hence the test is >=, and the next
    // float below, 2147483520, still converts. Positive infinity ends here as well.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    // The lowest int is itself an exact float and a valid result, so the test is a strict < and
    // -2147483648.0f goes on to the cast. Anything lower, negative infinity included, saturates.
    if (value < -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // In range by now, so the cast is well defined. It drops the fraction and does not round: 2.9f
    // gives 2 and -2.9f gives -2.
    return static_cast<std::int32_t>(value);
}

} // namespace

// Stores the wrapped names and the type as given, then pads the label on the right with spaces so
// that shorter labels all end up kLabelWidth long. A label already at or beyond that width is kept
// whole and not cut, so code that lines labels up cannot take the width as an upper limit.
ParameterEntry::ParameterEntry(CHashWrap eventName, CHashWrap kit, const char* text, std::int32_t kind)
    : updateEvent(eventName), kitName(kit), label(text), type(kind) {
    // The test also guards the subtraction, which would wrap to a huge count for a label longer
    // than the width. For glare_type, with its 10 characters, kLabelWidth - 10 spaces are
    // appended.
    if (label.size() < kLabelWidth) {
        label.append(kLabelWidth - label.size(), ' ');
    }
}

// Built during static initialisation from the constant literals above. The order of such
// initialisation between source files is not fixed, so a static initialiser elsewhere must not
// count on the entries being there.
const std::array<ParameterEntry, kParameterEntryCount> parameterEntries = makeEntries();
// Const covers the rows and not what they point at: the setters still change g_block through the
// field pointers. The start-up rule for parameterEntries holds here too, since a setter called
// before this table is filled would have no proper rows to search.
const std::array<ParameterBinding, kParameterBindingCount> parameterBindings = makeBindings();

// Returns the object the bindings point into, so a value set under Glare.blur is found in
// glare.blur with no copying step between. The reference stays valid for the whole run; a reset
// changes the contents and not the address.
ParameterBlock& parameterBlock() {
    return g_block;
}

// Scans the bindings for the hash and stores the truncated value in the integer member. There is
// no early exit, so each row with that hash is written, and a hash without a row changes nothing
// and is not reported. Use it for parameters read through i: 16.0f is stored as 16, whereas
// setParameterFloat would leave bits that read as 1098907648 through i.
void setParameterInt(std::uint32_t kitName, float value) {
    // Converted ahead of the scan because the result is the same for each matching row. NaN and
    // out-of-range input are already settled here, so the store below cannot fail.
    const std::int32_t converted = truncateToInt(value);
    for (const ParameterBinding& row : parameterBindings) {
        if (row.kitName == kitName) {
            // atomic_ref makes the store indivisible although the field is a plain integer. While
            // such a reference exists, the language requires other accesses to the same field to
            // go through atomic_ref as well. Relaxed order promises nothing about neighbouring
            // parameters: a reader on another thread may see this value before one that was set
            // earlier.
            std::atomic_ref<std::int32_t>(row.field->i).store(converted, std::memory_order_relaxed);
        }
    }
}

// Counterpart of setParameterInt for parameters read through f, with the same full scan and the
// same silent miss. The value is stored as it comes, without conversion or clamping, so a NaN or
// an infinity goes into the block; a caller that needs a range has to apply it first.
void setParameterFloat(std::uint32_t kitName, float value) {
    for (const ParameterBinding& row : parameterBindings) {
        if (row.kitName == kitName) {
            // Relaxed is enough for a single value that stands alone. Parameters that must change
            // together get no such promise from separate calls, so a concurrent reader could see a
            // mix of old and new.
            std::atomic_ref<float>(row.field->f).store(value, std::memory_order_relaxed);
        }
    }
}

} // namespace Yebis

namespace Yebis {
namespace {
// Assigns a zeroed block over the old one and does not create another object, so the pointers in
// parameterBindings and references obtained from parameterBlock stay valid. The assignment is a
// plain copy without atomic_ref, so no other thread may be using the block while it runs. The two
// tables are constant and need no reset.
void resetYebisParametersForTesting() {
    g_block = ParameterBlock{};
}
// Constructed during static initialisation, passing the address of the reset function to Xellib.
// Nothing in this file calls that function directly, so removing this object would leave the
// block's values in place from one test to the next.
const Xellib::SingletonResetRegistration g_resetYebisParameters(&resetYebisParametersForTesting);
} // namespace
} // namespace Yebis
