// Loads the Ferrolith bundle through JUCE's VST3 hosting and checks what a JUCE-based host sees:
// factory and description, the 151 parameters with their texts, processing, state, the editor in
// a window on the X display, and edits made with the pointer in that editor.
#include "CheckReport.h"
#include "EditGestureChecks.h"
#include "EditorChecks.h"
#include "FactoryChecks.h"
#include "MultibandEditChecks.h"
#include "ParameterChecks.h"
#include "ProcessingChecks.h"
#include "ScreenGrab.h"
#include "StateChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    // --edits-only: only the edits made in the editor, for a second run under a window manager.
    const bool editsOnly = argc == 3 && std::string (argv[2]) == "--edits-only";
    if (argc != 2 && !editsOnly)
    {
        std::fprintf (stderr, "usage: %s PATH/Ferrolith.vst3 [--edits-only]\n", argv[0]);
        return 2;
    }
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (!bundle.isDirectory())
    {
        std::fprintf (stderr, "no bundle at %s\n", bundle.getFullPathName().toRawUTF8());
        return 2;
    }

    tolerateXErrors();
    // JUCE's hosting runs its calls on the message thread: this one.
    juce::ScopedJuceInitialiser_GUI juceRunning;
    CheckReport report;
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());
        checkDescription (report, types);
        if (types.isEmpty())
        {
            report.printSummary();
            return 1;
        }
        const auto description = *types[0];
        const InstanceMaker makeInstance = [&]() -> std::unique_ptr<juce::AudioPluginInstance> {
            juce::String error;
            auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
            if (instance == nullptr)
                std::printf ("cannot create an instance: %s\n", error.toRawUTF8());
            return instance;
        };

        auto instance = makeInstance();
        report.section ("instance");
        if (report.check (instance != nullptr, "JUCE creates an instance") && editsOnly)
        {
            instance.reset();
            if (auto editingInstance = makeInstance())
                checkEditsFromTheEditor (report, *editingInstance);
            if (auto multibandInstance = makeInstance())
                checkMultibandEdits (report, *multibandInstance);
        }
        else if (instance != nullptr)
        {
            checkFactory (report, bundle);
            checkParameters (report, *instance);
            checkProcessing (report, *instance);
            checkState (report, makeInstance);
            instance.reset();
            if (auto editorInstance = makeInstance())
            {
                const char* shotDir = std::getenv ("FERROLITH_EDITOR_SHOTS");
                checkEditor (report, *editorInstance, shotDir != nullptr ? shotDir : "");
            }
            if (auto editingInstance = makeInstance())
                checkEditsFromTheEditor (report, *editingInstance);
            if (auto multibandInstance = makeInstance())
                checkMultibandEdits (report, *multibandInstance);
        }
    }
    report.printSummary();
    return report.failedCount() == 0 ? 0 : 1;
}
