/*
 * Builds, once, the table of every parameter a host is expected to see, and gives the checks the
 * conversions they use on it. buildTable lays out identifiers 0 to 20, addStage adds four blocks
 * of 30 (21 to 140), and 141 to 149 follow, which gives 150 entries in identifier order. The list
 * and number helpers fill an ExpectedParameter for the two kinds. toNormalized, toPlain and
 * textFor then turn plain values into what the host should show, and expectedParameters hands out
 * a reference to the one static table.
 */
#include "ExpectedParameters.h"

#include <cmath>
#include <cstdio>

namespace
{
const std::vector<std::string> kOffOn { "Off", "On" };
// Nine entries, so lists built from it run from 0 to 8.
const std::vector<std::string> kOversampling { "Off", "2x", "4x", "8x", "16x", "32x", "64x", "128x", "256x" };

// Lists span plain values 0 to size − 1 in steps of 1, e.g. the five processing modes give 0 to 4;
// the default is an index into texts.
ExpectedParameter list (int id, std::string name, std::string group, std::vector<std::string> texts, int defaultIndex,
                        bool automatable)
{
    ExpectedParameter p;
    p.id = id;
    p.name = std::move (name);
    p.group = std::move (group);
    p.texts = std::move (texts);
    p.minimum = 0.0;
    p.maximum = static_cast<double> (p.texts.size() - 1);
    p.step = 1.0;
    p.defaultValue = defaultIndex;
    p.isAutomatable = automatable;
    return p;
}

ExpectedParameter number (int id, std::string name, std::string group, double minimum, double maximum, double step,
                          double defaultValue, std::string unit, bool isSigned, bool automatable)
{
    ExpectedParameter p;
    p.id = id;
    p.name = std::move (name);
    p.group = std::move (group);
    p.unit = std::move (unit);
    p.minimum = minimum;
    p.maximum = maximum;
    p.step = step;
    p.defaultValue = defaultValue;
    p.isSigned = isSigned;
    p.isAutomatable = automatable;
    return p;
}

void addStage (std::vector<ExpectedParameter>& all, int stage)
{
    const std::string group = "Clip" + std::to_string (stage);
    // Each stage owns 30 consecutive identifiers at offsets 0 to 29: stage 0 starts at 21 (21 to
    // 50) and stage 3 at 111 (111 to 140).
    const int base = 21 + 30 * stage;
    // A name is the group plus a suffix, e.g. "Clip2 mix"; textFor keys its Dry and Wet texts on
    // the " mix" ending.
    auto name = [&] (const char* suffix) { return group + " " + suffix; };
    auto sw = [&] (int offset, const char* suffix, int defaultIndex) {
        all.push_back (list (base + offset, name (suffix), group, kOffOn, defaultIndex, true));
    };
    // Level controls are signed, step 0.01 and default to 0, so textFor shows them with two
    // decimals and a sign.
    auto dB = [&] (int offset, const char* suffix, double minimum, double maximum, const char* unit) {
        all.push_back (number (base + offset, name (suffix), group, minimum, maximum, 0.01, 0.0, unit, true, true));
    };
    // Percent controls run from 0 to 100 in steps of 0.1 and are unsigned.
    auto pct = [&] (int offset, const char* suffix, double defaultValue) {
        all.push_back (number (base + offset, name (suffix), group, 0.0, 100.0, 0.1, defaultValue, "%", false, true));
    };

    sw (0, "active", 1);
    all.push_back (list (base + 1, name ("processing mode"), group, { "Stereo", "Left", "Right", "Mid", "Side" }, 0, true));
    dB (2, "input volume", -24.0, 24.0, "dB");
    dB (3, "output volume", -24.0, 24.0, "dB");
    all.push_back (list (base + 4, name ("mode"), group, { "Tanh", "Sin", "Exp", "Clip Pro", "Clip Adv" }, 0, true));
    sw (5, "dual mode", 0);
    sw (6, "link ceilPN mode", 0);
    sw (7, "link tonePN mode", 0);
    dB (8, "ceiling P", -48.0, 6.0, "dBFS");
    pct (9, "tone P", 0.0);
    sw (10, "power P", 1);
    pct (11, "adv PA", 50.0);
    pct (12, "adv PB", 100.0);
    pct (13, "adv PC", 50.0);
    pct (14, "adv PD", 100.0);
    dB (15, "ceiling N", -48.0, 6.0, "dBFS");
    pct (16, "tone N", 0.0);
    sw (17, "power N", 1);
    pct (18, "adv NA", 50.0);
    pct (19, "adv NB", 100.0);
    pct (20, "adv NC", 50.0);
    pct (21, "adv ND", 100.0);
    pct (22, "sat feedback", 0.0);
    pct (23, "sat drive", 0.0);
    sw (24, "sat power", 0);
    all.push_back (list (base + 25, name ("sat type"), group,
                         { "Tube clean", "Tube warm", "Tube dirty", "Tape clean", "Tape warm", "Tape dirty" }, 0, true));
    sw (26, "unity gain", 0);
    pct (27, "mix", 100.0);
    sw (28, "solo", 0);
    sw (29, "mute", 0);
}

std::vector<ExpectedParameter> buildTable()
{
    std::vector<ExpectedParameter> all;
    auto sw = [&] (int id, const char* name, const char* group, int defaultIndex, bool automatable) {
        all.push_back (list (id, name, group, kOffOn, defaultIndex, automatable));
    };

    // The GUI scale is the only number with an empty unit, and it is not automatable.
    all.push_back (number (0, "GUI scale", "GUI", 1.0, 3.0, 0.01, 1.0, "", false, false));
    sw (1, "Toggle tooltips", "GUI", 1, false);
    sw (2, "Auto update check", "GUI", 1, false);
    all.push_back (list (3, "Parameter AB", "Processing", { "A", "B" }, 0, false));
    all.push_back (list (4, "OS mode", "Processing", kOversampling, 0, false));
    // The offline oversampling list is "1:1" followed by the nine entries above: ten texts, plain
    // values 0 to 9.
    std::vector<std::string> offline { "1:1" };
    offline.insert (offline.end(), kOversampling.begin(), kOversampling.end());
    all.push_back (list (5, "OS offline mode", "Processing", offline, 0, false));
    sw (6, "Smart silence processing mode", "Processing", 0, false);
    sw (7, "Bypass mode", "Processing", 0, true);
    sw (8, "Finisher mode", "Processing", 0, true);
    sw (9, "DC Block mode", "Processing", 0, true);
    sw (10, "Delta clip mode", "Processing", 1, true);
    sw (11, "Delta mode", "Processing", 0, true);
    sw (12, "Monitor mode", "Processing", 0, false);
    sw (13, "DAW sync mode", "GUI", 1, false);
    sw (14, "Enable MB", "Processing", 0, false);
    all.push_back (number (15, "MB output volume", "Processing", -24.0, 24.0, 0.01, 0.0, "dB", true, true));
    for (int i = 0; i < 2; ++i)
    {
        auto p = number (16 + i, i == 0 ? "MB co freq 1" : "MB co freq 2", "Processing", 10.0, 20000.0, 1.0,
                         i == 0 ? 200.0 : 3000.0, "Hz", true, true);
        // Only these two crossover frequencies use the fourth-power curve; every other number maps
        // linearly.
        p.isPowerCurve = true;
        all.push_back (p);
    }
    all.push_back (list (18, "MB filter slope", "Processing", { "24 dB/Oct", "48 dB/Oct" }, 0, false));
    all.push_back (number (19, "MB ceil", "Processing", -48.0, 6.0, 0.01, 0.0, "dBFS", true, true));
    sw (20, "MB linearphase mode", "Processing", 0, false);

    // The stages go in after identifier 20 and before 141, which keeps the table in identifier
    // order.
    for (int stage = 0; stage < 4; ++stage)
        addStage (all, stage);

    // Default index 4 selects the fifth text of this list.
    all.push_back (list (141, "Peak display meter scale", "Peak display",
                         { "-12dB", "-18dB", "-24dB", "-36dB", "-48dB", "-72dB", "-96dB" }, 4, false));
    all.push_back (list (142, "Peak display speed", "Peak display", { "2ms", "5ms", "10ms", "20ms", "50ms", "100ms", "infinite" },
                         2, false));
    sw (143, "Peak display pause", "Peak display", 0, false);
    sw (144, "Disable display animations", "GUI", 0, false);
    sw (145, "Disable meter animations", "GUI", 0, false);
    sw (146, "Disable response animations", "GUI", 0, false);
    all.push_back (list (147, "Info view mode", "GUI", { "Loudness info", "Sat/Clip info" }, 0, false));
    all.push_back (list (148, "Active band", "GUI", { "Band 0", "Band 1", "Band 2" }, 0, false));
    all.push_back (list (149, "Big view mode", "GUI", { "Peak", "Spectrum", "Clip response" }, 0, false));
    return all;
}
} // namespace

double ExpectedParameter::toNormalized (double plain) const
{
    // The linear position in the range, bent by a fourth root for power-curve parameters, e.g. 200
    // Hz on 10 to 20000 gives 190 / 19990 ≈ 0.0095 and a normalised value of about 0.312.
    const double linear = (plain - minimum) / (maximum - minimum);
    return isPowerCurve ? std::pow (linear, 0.25) : linear;
}

double ExpectedParameter::toPlain (double normalized) const
{
    // The inverse of toNormalized: the fourth power undoes the fourth root, so 0.312 maps back to
    // about 200 Hz.
    const double shaped = isPowerCurve ? std::pow (normalized, 4.0) : normalized;
    return minimum + (maximum - minimum) * shaped;
}

std::string ExpectedParameter::textFor (double plain) const
{
    // Lists round the plain value to an index; at() throws std::out_of_range for an index past the
    // last text.
    if (isList())
        return texts.at (static_cast<size_t> (std::lround (plain)));
    // Only percent parameters whose name ends in " mix" get words at the two ends of the range;
    // every other value falls through to a number.
    if (unit == "%" && name.ends_with (" mix"))
    {
        if (plain == 0.0)
            return "Dry";
        if (plain == 100.0)
            return "Wet";
    }
    // Whole-number parameters show no sign even when signed.
    const int decimals = step < 0.05 ? 2 : step < 0.5 ? 1 : 0;
    // Zero never gets a sign, so a level at 0 reads "0.00", 3.5 reads "+3.50" and −3.5 reads
    // "-3.50", while a signed frequency of 200 reads "200".
    const bool showsSign = isSigned && decimals > 0 && plain != 0.0;
    char text[64];
    std::snprintf (text, sizeof text, showsSign ? "%+.*f" : "%.*f", decimals, plain);
    return text;
}

const std::vector<ExpectedParameter>& expectedParameters()
{
    // Built on the first call only; C++ initialises a function-local static once, even when
    // callers run concurrently.
    static const std::vector<ExpectedParameter> table = buildTable();
    return table;
}

int expectedUnitIdForGroup (const std::string& group)
{
    // Unit identifiers count from 1 in this order: GUI is 1, Processing 2, Clip0 3 and so on up to
    // Peak display at 7; any other group name gives -1.
    static const char* const order[] { "GUI", "Processing", "Clip0", "Clip1", "Clip2", "Clip3", "Peak display" };
    for (int i = 0; i < 7; ++i)
        if (group == order[i])
            return i + 1;
    return -1;
}
