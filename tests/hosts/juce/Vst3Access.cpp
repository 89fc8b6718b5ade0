/*
 * Reaches the VST3 interfaces behind a JUCE-hosted instance: a visitor takes the component pointer
 * from JUCE's extensions, the edit controller is queried from that component, and String128 texts
 * are converted to UTF-8 text.
 */
#include "Vst3Access.h"

namespace
{
struct ComponentFinder final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    Steinberg::Vst::IComponent* component = nullptr;
};
} // namespace

Steinberg::IPtr<Steinberg::Vst::IComponent> componentOf (const juce::AudioPluginInstance& instance)
{
    ComponentFinder finder;
    instance.getExtensions (finder);
    return Steinberg::IPtr<Steinberg::Vst::IComponent> (finder.component);
}

Steinberg::IPtr<Steinberg::Vst::IEditController> editControllerOf (const juce::AudioPluginInstance& instance)
{
    auto component = componentOf (instance);
    if (!component)
        return {};
    // FUnknownPtr asks the component for the controller interface through queryInterface, so the
    // result is empty when the component does not also implement IEditController.
    return Steinberg::FUnknownPtr<Steinberg::Vst::IEditController> (component.get());
}

std::string toUtf8 (const Steinberg::Vst::String128& text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))
        .toStdString();
}
