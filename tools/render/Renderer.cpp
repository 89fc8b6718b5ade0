/*
 * Streams a mono or stereo file through a RenderSession. Blocks of options.blockSize frames are
 * read interleaved, split into per-channel buffers and processed. The output is then interleaved
 * into the same buffer and written, while the highest absolute output sample is tracked. The
 * session is opened before the output file, so a failing bundle, preset or setting creates no
 * output file. Both files are closed by SndFilePtr on every return. The latency is reported but
 * not removed, so the output keeps the plug-in's delay.
 */
#include "Renderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "RenderSession.h"

namespace ferrolith::render {

namespace {

struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// The output keeps the input's container with 32-bit float samples, so that levels above full
// scale survive; formats without float samples keep the input's own encoding.
int OutputFormat(const SF_INFO& in) {
  SF_INFO probe = in;
  // This keeps the container bits and swaps the subtype for float; a 16-bit PCM WAV becomes a
  // float WAV. If sf_format_check rejects the pair, the input's own format is used.
  probe.format = (in.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_FLOAT;
  return sf_format_check(&probe) ? probe.format : in.format;
}

} // namespace

bool Render(const RenderOptions& options, const std::string& bundle, RenderResult& result, std::string& error) {
  SF_INFO inInfo{};
  SndFilePtr in(sf_open(options.input.c_str(), SFM_READ, &inInfo));
  if (!in) {
    error = "cannot read " + options.input + ": " + sf_strerror(nullptr);
    return false;
  }
  if (inInfo.channels != 1 && inInfo.channels != 2) {
    error = "only mono and stereo files can be rendered";
    return false;
  }
  const int channels = inInfo.channels;

  auto session = RenderSession::Open(options, bundle, inInfo.samplerate, channels, error);
  if (!session) return false;

  SF_INFO outInfo{};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = channels;
  outInfo.format = OutputFormat(inInfo);
  SndFilePtr out(sf_open(options.output.c_str(), SFM_WRITE, &outInfo));
  if (!out) {
    error = "cannot write " + options.output + ": " + sf_strerror(nullptr);
    return false;
  }

  const auto block = static_cast<size_t>(options.blockSize);
  // One interleaved buffer holds each block's input frames and is then overwritten with its output
  // frames before writing.
  std::vector<double> interleaved(block * static_cast<size_t>(channels));
  std::vector<std::vector<double>> inBufs(static_cast<size_t>(channels), std::vector<double>(block));
  std::vector<std::vector<double>> outBufs;
  double peak = 0.0;
  for (;;) {
    const sf_count_t got = sf_readf_double(in.get(), interleaved.data(), static_cast<sf_count_t>(block));
    // sf_readf_double returns 0 at the end of the file, and the loop also stops on a negative
    // count.
    if (got <= 0) break;
    const auto n = static_cast<size_t>(got);
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < inBufs.size(); ++c) inBufs[c][i] = interleaved[i * inBufs.size() + c];
    if (!session->Process(inBufs, outBufs, static_cast<int>(n))) {
      error = "the plug-in failed to process a block";
      return false;
    }
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < outBufs.size(); ++c) {
        const double v = outBufs[c][i];
        interleaved[i * outBufs.size() + c] = v;
        peak = std::max(peak, std::fabs(v));
      }
    if (sf_writef_double(out.get(), interleaved.data(), got) != got) {
      error = "cannot write " + options.output;
      return false;
    }
    result.frames += got;
  }
  result.processingSeconds = session->ProcessSeconds();
  result.latencySamples = session->LatencySamples();
  // A peak of 0.5 gives about -6.02 dBFS, and a peak above 1 gives a positive value.
  result.peakDbfs = peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
  return true;
}

} // namespace ferrolith::render
