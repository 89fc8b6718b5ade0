/*
 * Renders the generated demo signal through a RenderSession, writes it as a float WAV file and
 * measures input and output levels. The whole input is made up front. It is cut into blocks of
 * options.blockSize frames for session->Process, and each output block is copied back at its own
 * offset. Levels are set only after the WAV is written, so a write failure leaves the result's
 * level and latency fields unset. The output is measured from the plug-in's latency on and the
 * input up to frames minus that latency, so both cover the same audio.
 */
#include "DemoRender.h"

#include <sndfile.h>

#include <algorithm>

#include "DemoSignal.h"
#include "RenderSession.h"

namespace ferrolith::render {

namespace {

bool WriteWav(const std::string& path, const std::vector<std::vector<double>>& signal, double sampleRate,
              std::string& error) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(sampleRate);
  info.channels = static_cast<int>(signal.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // With no channels there are no frames, so an empty file is written.
  const size_t frames = signal.empty() ? 0 : signal[0].size();
  std::vector<double> interleaved(frames * signal.size());
  for (size_t i = 0; i < frames; ++i)
    for (size_t c = 0; c < signal.size(); ++c) interleaved[i * signal.size() + c] = signal[c][i];
  const auto written = sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
  if (written != static_cast<sf_count_t>(frames)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

} // namespace

bool RenderDemo(const RenderOptions& options, const std::string& bundle, DemoResult& result, std::string& error) {
  const auto input = MakeDemoSignal(kDemoSampleRate, kDemoSeconds);
  auto session = RenderSession::Open(options, bundle, kDemoSampleRate, static_cast<int>(input.size()), error);
  if (!session) return false;

  // input[0] exists because MakeDemoSignal always returns two channels.
  const size_t frames = input[0].size();
  const auto block = static_cast<size_t>(options.blockSize);
  std::vector<std::vector<double>> output(input.size(), std::vector<double>(frames));
  std::vector<std::vector<double>> inBlock(input.size()), outBlock;
  for (size_t start = 0; start < frames; start += block) {
    // The last block may be shorter: 192000 frames in blocks of 700 leave 200 frames for the final
    // call.
    const size_t n = std::min(block, frames - start);
    for (size_t c = 0; c < input.size(); ++c)
      inBlock[c].assign(input[c].begin() + static_cast<std::ptrdiff_t>(start),
                        input[c].begin() + static_cast<std::ptrdiff_t>(start + n));
    if (!session->Process(inBlock, outBlock, static_cast<int>(n))) {
      error = "the plug-in failed to process a block";
      return false;
    }
    for (size_t c = 0; c < input.size(); ++c)
      std::copy(outBlock[c].begin(), outBlock[c].end(), output[c].begin() + static_cast<std::ptrdiff_t>(start));
  }
  if (!WriteWav(options.output, output, kDemoSampleRate, error)) return false;

  result.sampleRate = kDemoSampleRate;
  result.seconds = kDemoSeconds;
  result.latencySamples = session->LatencySamples();
  // The output's first latency samples are the plug-in's delay, not the demo.
  const auto delay = std::min(static_cast<size_t>(std::max(result.latencySamples, 0)), frames);
  std::vector<std::vector<double>> heard = input;
  // With a delay of 64, the input is measured over frames 0 to 191935 and the output over frames
  // 64 to 191999.
  for (auto& channel : heard) channel.resize(frames - delay);
  result.input = MeasureLevels(heard);
  result.output = MeasureLevels(output, delay);
  return true;
}

} // namespace ferrolith::render
