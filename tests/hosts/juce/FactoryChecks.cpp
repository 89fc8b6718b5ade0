/*
 * Checks the plug-in's VST3 factory directly through its shared library, alongside JUCE's scanned
 * description of the bundle. checkDescription compares the single PluginDescription from a scan
 * against fixed values. checkFactory opens the module with dlopen, fetches the factory, checks its
 * info and the two classes it must list, and for the second class creates the compatibility object
 * and reads its JSON through TextStream. Class identifiers are compared as 32 upper-case hex
 * digits built by hexOf. The factory is released before the module handle is closed.
 */
#include "FactoryChecks.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

// VST3 interfaces are COM-style: objects are destroyed through release(), never through a base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The interface headers we build against predate this interface; its identifier is Steinberg's.
// Not in an anonymous namespace: the compiler would conclude that nothing implements it and
// turn calls into calls of the pure function.
namespace hostcheck
{
// Only getCompatibilityJSON is used here; objects of this interface come from the factory's
// createInstance and are freed with release().
class IPluginCompatibility : public Steinberg::FUnknown
{
public:
    virtual Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
DEF_CLASS_IID (IPluginCompatibility)
} // namespace hostcheck

namespace
{
using hostcheck::IPluginCompatibility;

// Expected class identifiers in the upper-case hex form that hexOf produces, compared as whole
// strings.
constexpr const char* kAudioModuleId = "F2AEE70D00DE4F4E4F72766C46726C74";
constexpr const char* kCompatibilityId = "F2AEE70F00DE4F4F4F72766C46726C74";
// "VST", the plug-in code 'Frlt', then "ferrolith" as bytes.
constexpr const char* kLegacyId = "5653544672 6C74666572726F6C697468";

// Joins the two halves of kLegacyId by removing its space.
std::string legacyId()
{
    std::string id = kLegacyId;
    id.erase (id.find (' '), 1);
    return id;
}

// Each of the 16 bytes becomes two upper-case digits, high half first, e.g. byte 0x4A gives "4A":
// 32 characters in all.
std::string hexOf (const Steinberg::TUID cid)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        const auto byte = static_cast<unsigned char> (cid[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Case matters: the expected strings must use upper-case digits to match.
bool sameId (const Steinberg::TUID cid, const std::string& hex)
{
    return hexOf (cid) == hex;
}

// A growing in-memory stream: all getCompatibilityJSON needs is write.
class TextStream final : public Steinberg::IBStream
{
public:
    // Answers only for IBStream and FUnknown; any other interface gets a null object and
    // kNoInterface.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::IBStream::iid)
            || Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::FUnknown::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    // The stream lives on the caller's stack, so no reference count is kept and release() never
    // frees it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    // Reading always fails and reports zero bytes read.
    Steinberg::tresult PLUGIN_API read (void*, Steinberg::int32, Steinberg::int32* numBytesRead) override
    {
        if (numBytesRead != nullptr)
            *numBytesRead = 0;
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        // A negative count, or bytes with no buffer, is refused; a zero-byte write with a null
        // buffer still succeeds and counts as a call.
        if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
            return Steinberg::kInvalidArgument;
        text.append (static_cast<const char*> (buffer), static_cast<size_t> (numBytes));
        // Counted so the check can require the whole JSON in a single write.
        ++writeCalls;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }
    // Seeking is refused, so the text only ever grows at its end.
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override
    {
        // The position is the number of bytes written so far.
        if (position != nullptr)
            *position = static_cast<Steinberg::int64> (text.size());
        return Steinberg::kResultOk;
    }

    std::string text;
    int writeCalls = 0;
};
#pragma GCC diagnostic pop

// Compares the extended class info of one class with fixed values; label puts the class's role in
// front of each message.
void checkClassInfo2 (CheckReport& report, const Steinberg::PClassInfo2& info, const std::string& label)
{
    report.check (info.classFlags == 2, label + " class flags are 2", "got " + std::to_string (info.classFlags));
    report.check (std::string (info.subCategories) == "Fx|Dynamics", label + " sub-categories are \"Fx|Dynamics\"",
                  std::string ("got \"") + info.subCategories + "\"");
    report.check (std::string (info.vendor).empty(), label + " names no vendor of its own",
                  std::string ("got \"") + info.vendor + "\"");
    report.check (std::string (info.version) == "1.1.1", label + " version is \"1.1.1\"",
                  std::string ("got \"") + info.version + "\"");
    report.check (std::string (info.sdkVersion) == "VST 3.7.11", label + " SDK version is \"VST 3.7.11\"",
                  std::string ("got \"") + info.sdkVersion + "\"");
}

void checkCompatibilityJson (CheckReport& report, Steinberg::IPluginFactory& factory, const Steinberg::TUID cid)
{
    void* object = nullptr;
    // Stops if the object cannot be made; in that case nothing has been created that would need a
    // release.
    if (!report.check (factory.createInstance (cid, IPluginCompatibility::iid, &object) == Steinberg::kResultOk
                           && object != nullptr,
                       "the compatibility class creates an IPluginCompatibility object"))
        return;
    auto* compatibility = static_cast<IPluginCompatibility*> (object);
    TextStream stream;
    report.check (compatibility->getCompatibilityJSON (&stream) == Steinberg::kResultOk, "getCompatibilityJSON succeeds");
    // Compared byte for byte, so every space and trailing comma in this text must match what the
    // plug-in writes.
    const std::string expected = std::string ("[{\"New\": \"") + kAudioModuleId + "\", \"Old\" : [\"" + legacyId() + "\", ] , }]";
    report.check (stream.text == expected, "the compatibility JSON names the new and the old identifier",
                  "got '" + stream.text + "', expected '" + expected + "'");
    report.check (stream.writeCalls == 1, "the compatibility JSON is written in one call",
                  std::to_string (stream.writeCalls) + " calls");
    // Drops the reference that createInstance handed out.
    compatibility->release();
}
} // namespace

void checkDescription (CheckReport& report, const juce::OwnedArray<juce::PluginDescription>& types)
{
    report.section ("JUCE's description of the bundle");
    // Any other count stops the section, since the checks below read only types[0].
    if (!report.check (types.size() == 1, "the scan finds exactly one plug-in", std::to_string (types.size()) + " found"))
        return;
    const auto& d = *types[0];
    report.note ("found: " + d.createIdentifierString().toStdString());
    report.check (d.name == "Ferrolith", "name is \"Ferrolith\"", "got \"" + d.name.toStdString() + "\"");
    report.check (d.manufacturerName == "Orvelon", "vendor is \"Orvelon\"", "got \"" + d.manufacturerName.toStdString() + "\"");
    report.check (d.category == "Fx|Dynamics", "category is \"Fx|Dynamics\"", "got \"" + d.category.toStdString() + "\"");
    report.check (d.version == "1.1.1", "version is \"1.1.1\"", "got \"" + d.version.toStdString() + "\"");
    report.check (d.pluginFormatName == "VST3", "format is VST3");
    report.check (!d.isInstrument, "not an instrument");
    report.check (d.numInputChannels == 2 && d.numOutputChannels == 2, "2 inputs and 2 outputs",
                  std::to_string (d.numInputChannels) + " in, " + std::to_string (d.numOutputChannels) + " out");
}

void checkFactory (CheckReport& report, const juce::File& bundle)
{
    report.section ("the plug-in factory");
    // The Linux x86-64 layout of a VST3 bundle: Contents/x86_64-linux/<bundle name>.so.
    const auto library =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // JUCE has loaded and entered the module already; this only takes another reference.
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    // dlerror is read at once, before any other dl call can replace its message.
    const char* loadError = handle == nullptr ? dlerror() : nullptr;
    if (!report.check (handle != nullptr, "the module loads", loadError != nullptr ? loadError : ""))
        return;
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    // A missing GetPluginFactory symbol leaves factory null, which the check below reports.
    Steinberg::IPluginFactory* factory = getFactory ? getFactory() : nullptr;
    if (report.check (factory != nullptr, "GetPluginFactory returns a factory"))
    {
        // The second call must return the same object; the release right after it balances that
        // call, which leaves the first call's reference for the release at the end.
        report.check (getFactory() == factory, "GetPluginFactory returns the same factory again");
        factory->release();

        Steinberg::PFactoryInfo info {};
        report.check (factory->getFactoryInfo (&info) == Steinberg::kResultOk, "getFactoryInfo succeeds");
        report.check (std::string (info.vendor) == "Orvelon", "factory vendor is \"Orvelon\"",
                      std::string ("got \"") + info.vendor + "\"");
        report.check (info.flags == Steinberg::PFactoryInfo::kUnicode, "factory flags are 16 (Unicode)",
                      "got " + std::to_string (info.flags));

        const auto count = factory->countClasses();
        report.check (count == 2, "the factory lists two classes", "got " + std::to_string (count));

        // Queries IPluginFactory2 from the same factory; when it is missing, only the basic class
        // info is checked.
        Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);
        report.check (factory2, "the factory offers IPluginFactory2");
        const struct
        {
            const char* category;
            const char* id;
            const char* label;
        } expected[] {
            { "Audio Module Class", kAudioModuleId, "audio module" },
            { "Plugin Compatibility Class", kCompatibilityId, "compatibility class" },
        };
        // At most two classes are walked, so expected[] is never indexed past its end even when
        // count is larger, and with fewer classes the later entries are skipped.
        for (Steinberg::int32 i = 0; i < std::min<Steinberg::int32> (count, 2); ++i)
        {
            const std::string label = expected[i].label;
            Steinberg::PClassInfo classInfo {};
            factory->getClassInfo (i, &classInfo);
            report.check (std::string (classInfo.category) == expected[i].category,
                          label + " category is \"" + expected[i].category + "\"",
                          std::string ("got \"") + classInfo.category + "\"");
            report.check (std::string (classInfo.name) == "Ferrolith", label + " name is \"Ferrolith\"",
                          std::string ("got \"") + classInfo.name + "\"");
            report.check (sameId (classInfo.cid, expected[i].id), label + " identifier is " + expected[i].id,
                          "got " + hexOf (classInfo.cid));
            report.check (classInfo.cardinality == Steinberg::PClassInfo::kManyInstances,
                          label + " cardinality is many instances", "got " + std::to_string (classInfo.cardinality));
            if (factory2)
            {
                Steinberg::PClassInfo2 info2 {};
                if (report.check (factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk, label + " getClassInfo2 succeeds"))
                    checkClassInfo2 (report, info2, label);
            }
            // Only the second class, the compatibility one, is instantiated, using the identifier
            // the factory itself reported.
            if (i == 1)
                checkCompatibilityJson (report, *factory, classInfo.cid);
        }
        // Drops the reference taken by the first GetPluginFactory call.
        factory->release();
    }
    // Balances this dlopen only; the module stays loaded while JUCE still holds its own reference.
    dlclose (handle);
}
