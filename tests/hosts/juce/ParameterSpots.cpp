/*
 * Maps each parameter to the pixels where a VST3 editor draws it, as the plug-in answers through
 * IParameterFinder. findParameterSpots opens an editor view and embeds it in a bare desktop window
 * of the view's size. When the finder is offered, walkGrid probes every kGridPx pixels and gathers
 * the hits per parameter. Each failure returns early, with the flags showing how far it got.
 */
#include "ParameterSpots.h"

#include "Vst3Access.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstplugview.h>

#include <cstdlib>
#include <vector>

namespace
{
using namespace Steinberg;

// Fine enough to land on the smallest switch (about 17 points square) several times over.
constexpr int kGridPx = 2;

// A bare window on the desktop to embed the scratch view in.
class ScratchWindow final : public juce::Component
{
public:
    ScratchWindow (int width, int height)
    {
        setOpaque (true);
        setBounds (0, 0, width, height);
        addToDesktop (0);
        setVisible (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

struct ViewReleaser
{
    // IPlugView is reference counted, so the owning pointer drops its reference instead of
    // deleting the view.
    void operator() (IPlugView* view) const { view->release(); }
};

void walkGrid (Vst::IParameterFinder& finder, int width, int height, ParameterSpots& spots)
{
    std::map<int, std::vector<juce::Point<int>>> hits;
    for (int y = 0; y < height; y += kGridPx)
        for (int x = 0; x < width; x += kGridPx)
        {
            Vst::ParamID id = 0;
            if (finder.findParameter (x, y, id) == kResultOk)
                hits[static_cast<int> (id)].push_back ({ x, y });
        }
    for (const auto& [id, points] : hits)
    {
        ParameterSpot spot;
        // Starts as an empty rectangle at the first hit, so the first union yields exactly that
        // 1x1 pixel.
        spot.bounds = juce::Rectangle<int> (points.front(), points.front());
        for (const auto& p : points)
            spot.bounds = spot.bounds.getUnion (juce::Rectangle<int> (p.x, p.y, 1, 1));
        const auto middle = spot.bounds.getCentre();
        // Ties keep the earlier hit: hits (10,4), (12,4) and (10,6) give bounds (10,4,3,3) with
        // middle (11,5), all three are equally far, so (10,4) stays.
        spot.centre = points.front();
        for (const auto& p : points)
            if (p.getDistanceFrom (middle) < spot.centre.getDistanceFrom (middle))
                spot.centre = p;
        spots.byId[id] = spot;
    }
}
} // namespace

ParameterSpots findParameterSpots (juce::AudioPluginInstance& instance)
{
    ParameterSpots spots;
    auto controller = editControllerOf (instance);
    if (!controller)
        return spots;
    std::unique_ptr<IPlugView, ViewReleaser> view (controller->createView (Vst::ViewType::kEditor));
    ViewRect size;
    if (view == nullptr || view->getSize (&size) != kResultOk || size.getWidth() <= 0)
        return spots;
    ScratchWindow window (size.getWidth(), size.getHeight());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    if (view->attached (window.getWindowHandle(), kPlatformTypeX11EmbedWindowID) != kResultOk)
        return spots;
    spots.viewOpened = true;
    if (FUnknownPtr<Vst::IParameterFinder> finder (view.get()); finder)
    {
        spots.finderOffered = true;
        walkGrid (*finder, size.getWidth(), size.getHeight(), spots);
    }
    view->removed();
    return spots;
}
