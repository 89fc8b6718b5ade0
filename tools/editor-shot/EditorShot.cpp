/*
 * Turns a plug-in bundle into a picture of its editor. The module is loaded, and its audio class
 * is created as a HostedPlugin under a HostApplication and started. It is given the requested
 * parameter values, and its editor view is asked through IPlugViewSnapshot to render itself to a
 * PNG, whose size cairo then reads back. Every failure returns false with `error` set for the
 * caller to print.
 */
#include "EditorShot.h"

#include <cairo.h>

#include <vector>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "PlugViewSnapshot.h"
#include "Vst3Module.h"

namespace ferrolith::editorshot {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The plug-in itself reads each title and value text. The result is set on the controller and
// queued at sample offset 0 for the processor. The first unreadable pair stops the loop, leaving
// earlier pairs already applied.
bool ResolveSettings(const host::HostedPlugin& plugin, const ShotOptions& options, host::ParameterChangeList& changes,
                     std::string& error) {
  for (const auto& [title, valueText] : options.settings) {
    ParameterInfo info{};
    ParamValue normalized = 0.0;
    if (!plugin.ReadValue(title, valueText, info, normalized, error)) return false;
    plugin.Controller()->setParamNormalized(info.id, normalized);
    changes.Add(info.id, 0, normalized);
  }
  return true;
}

// cairo hands back an error surface rather than null on a failed read, so the status check and the
// destroy hold for both outcomes.
bool PictureSize(const std::string& path, ShotResult& result) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  const bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    result.width = cairo_image_surface_get_width(png);
    result.height = cairo_image_surface_get_height(png);
  }
  cairo_surface_destroy(png);
  return ok;
}

} // namespace

bool RenderEditorShot(const ShotOptions& options, const std::string& bundle, ShotResult& result, std::string& error) {
  auto module = host::Vst3Module::Load(bundle, error);
  if (!module) return false;
  PClassInfo2 classInfo{};
  if (!module->FindAudioModule(classInfo)) {
    error = bundle + " has no audio module class";
    return false;
  }
  host::HostApplication hostApp("ferrolith-editor-shot");
  auto plugin = host::HostedPlugin::Create(module->Factory(), classInfo.cid, &hostApp, error);
  if (!plugin) return false;
  if (!plugin->Start(48000.0, 512, 2, false, false)) {
    error = "the plug-in refused to start processing";
    return false;
  }
  host::ParameterChangeList changes;
  if (!ResolveSettings(*plugin, options, changes, error)) return false;
  // A flush hands the values to the processor side, as a host does before playing.
  std::vector<std::vector<float>> in(2), out;
  plugin->Process(in, out, 0, &changes);

  // The editor is made only after the values are set, so the controller already holds them when
  // the view is built.
  IPlugView* view = plugin->Controller()->createView(ViewType::kEditor);
  if (!view) {
    error = "the plug-in has no editor";
    return false;
  }
  iplug::vst3::IPlugViewSnapshot* snapshot = nullptr;
  bool ok = view->queryInterface(iplug::vst3::IPlugViewSnapshot::iid, reinterpret_cast<void**>(&snapshot)) == kResultOk;
  if (!ok) error = "the editor view cannot render headless";
  if (ok) {
    ok = snapshot->renderToPNG(options.output.c_str(), options.scale) == kResultOk &&
         PictureSize(options.output, result);
    if (!ok) error = "the editor could not be written to " + options.output;
    snapshot->release();
  }
  view->release();
  plugin->Stop();
  return ok;
}

} // namespace ferrolith::editorshot
