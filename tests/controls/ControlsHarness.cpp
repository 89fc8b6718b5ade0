/*
 * Builds the shared fixture for the editor control tests. Each test gets its own scratch resource
 * folder holding three one-colour square pictures and a copy of resize_on.svg. The plug-in is
 * connected to the recording host, and then an editor graphics is opened with fonts, text entry,
 * popup menu, mouse-over, a headless renderer and a picture cache. Open can be called again to
 * rebuild the editor at another drawing scale. SetPlain changes a parameter and pushes it to the
 * controls without telling the host.
 */
#include "ControlsHarness.h"

#include <filesystem>
#include <fstream>

#include "ParamIds.h"
#include "ParamTable.h"

using namespace ferrolith;

namespace controlstest {

// Joins the kind letter of each recorded edit in order, so a whole gesture compares as one string.
// With no edits the result is empty.
std::string RecordingHost::Kinds() const {
  std::string s;
  for (const HostEdit& e : edits) s += e.kind;
  return s;
}

namespace {
iplug::Config MakeConfig() {
  iplug::Config config;
  config.nParams = kParamCount;
  config.pluginName = "FerrolithControlsTest";
  config.productName = "FerrolithControlsTest";
  config.plugHasUI = true;
  return config;
}
} // namespace

ControlsPlug::ControlsPlug() : iplug::IPlugVST3(iplug::InstanceInfo{}, MakeConfig()) {
  // Static, so one settings object lives for the whole test program and is shared by every
  // ControlsPlug constructed.
  static GlobalSettings settings;
  DeclareAllParams(*this, settings);
}

std::string WritePicture(const std::string& dir, const std::string& name, const char* color) {
  const std::string path = dir + "/" + name + ".svg";
  // The temporary stream writes and closes the file within this statement, so the file is complete
  // before the path is returned.
  std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
                      << "<rect width=\"20\" height=\"20\" fill=\"" << color << "\"/></svg>";
  return path;
}

void ControlsFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterised suite and test names contain '/', which would nest directories. Replacing it
  // keeps one flat folder per test.
  for (char& c : name)
    if (c == '/') c = '_';
  resources = (std::filesystem::temp_directory_path() / ("ferrolith-controls-" + name)).string();
  // Clearing first removes files left by an earlier run of the same test, such as a broken
  // picture.
  std::filesystem::remove_all(resources);
  std::filesystem::create_directories(resources);
  WritePicture(resources, "red", "#ff0000");
  WritePicture(resources, "green", "#00ff00");
  WritePicture(resources, "blue", "#0000ff");
  std::filesystem::copy_file(FERROLITH_SOURCE_RESOURCES "/resize_on.svg", resources + "/resize_on.svg");
  plug.SetHostConnection(&host);
  Open();
}

void ControlsFixture::Open(float scale) {
  // The renderer and cache are built from *g, so they are released before g is replaced.
  pictures.reset();
  view.reset();
  g = std::make_unique<IGraphics>(plug, kWidth, kHeight, 60, scale);
  g->SetResourcePath(resources);
  g->LoadFont("Roboto-Regular", FERROLITH_TEST_FONT);
  g->LoadFont("Verdana Bold", FERROLITH_TEST_FONT);
  g->LoadFont("Verdana Normal", FERROLITH_TEST_FONT);
  g->AttachTextEntryControl();
  g->AttachPopupMenuControl(IText{}, IRECT());
  g->EnableMouseOver(true);
  view = std::make_unique<HeadlessRenderer>(*g);
  pictures = std::make_unique<PictureCache>(*g);
}

void ControlsFixture::SetPlain(int paramIdx, double v) {
  iplug::IParam* p = plug.GetParam(paramIdx);
  p->Set(v);
  // Only the controls hear the new normalised value; the host is not informed, so no edits are
  // added to the recording.
  g->SendParameterValueToControls(paramIdx, p->GetNormalized());
}

} // namespace controlstest
