#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "picture/picture_writers.h"
#include "picture/pixel_band.h"
#include "picture/png_file.h"
#include "picture/raster_picture.h"

namespace picpress {
namespace {

// Rows drawn at a time: the band's buffers stay a few hundred kilobytes (fresh memory costs a
// page fault a page), and each piece is drawn in the few bands it reaches.
constexpr int kBandRows = 32;
// Threads drawing and deflating bands, while the one that started them joins them into the
// file: at most eight, and one for each eighth of a megapixel or so (a thumbnail is not worth
// starting one); and bands deflated ahead of the join, for each of them.
constexpr int kMostThreads = 8;
constexpr long kPixelsAThread = 128 * 1024;
constexpr int kBandsAheadAThread = 4;
// Labels a thread lays out at a time, before the bands.
constexpr size_t kLabelsAtATime = 8;

// What a thread draws and deflates bands in.
struct BandWorker {
  BandWorker(int width, bool mono)
      : band(width, kBandRows, mono),
        scratch(RasterPicture::NewScratch(width, kBandRows, mono)),
        run(width, mono) {}

  // Band `index` of the picture, its rows deflated into `out`; false when they could not be.
  bool Make(const RasterPicture& raster, int index, DeflatedRows& out) {
    const int top = index * kBandRows;
    band.Place(top, std::min(kBandRows, raster.height() - top));
    raster.DrawBand(band, scratch);
    for (int y = top; y < top + band.rows(); ++y) run.Row(band.Row(y));
    return run.Deflate(out);
  }

  PixelBand band;
  RasterPicture::Scratch scratch;
  PngRowRun run;
};

int BandsOf(int height) {
  return (height + kBandRows - 1) / kBandRows;
}

// Bands made and joined one after another, on this thread.
bool MakeBandsInTurn(const RasterPicture& raster, bool mono, PngRowWriter& png) {
  BandWorker worker(raster.width(), mono);
  DeflatedRows rows;
  for (int index = 0; index < BandsOf(raster.height()); ++index) {
    if (!worker.Make(raster, index, rows)) return false;
    png.Add(rows);
  }
  return true;
}

// The picture made by `threads` threads: they set up while this one records the picture's
// pieces, then lay out its labels with this one, then make its bands a few ahead of the join
// each, which joins them in order as each is done. The bytes are those of making the bands one
// after another.
bool MakeBandsAtOnce(const ChartPicture& picture, const Layout& layout, bool mono, const StrokeFont& font,
                     int threads, PngRowWriter& png) {
  const auto width = static_cast<int>(layout.width);
  const int bands = BandsOf(static_cast<int>(layout.height));
  const int slots = kBandsAheadAThread * threads;
  struct Slot {
    DeflatedRows rows;
    int band = -1;  // the band it holds, once made
    bool ok = false;
  };
  std::vector<Slot> ring(static_cast<size_t>(slots));
  std::optional<RasterPicture> raster;
  enum class Stage { Pieces, Labels, Bands } stage = Stage::Pieces;
  std::mutex lock;
  std::condition_variable changed;
  size_t nextLabel = 0;  // the first label not yet taken
  size_t labelsDone = 0;
  int next = 0;     // the band to make next
  int written = 0;  // bands joined; a slot is free again once its band is
  auto layOutLabels = [&](std::unique_lock<std::mutex>& held) {
    while (nextLabel < raster->labels()) {
      const size_t first = nextLabel;
      const size_t last = std::min(first + kLabelsAtATime, raster->labels());
      nextLabel = last;
      held.unlock();
      raster->LayOutLabels(first, last);
      held.lock();
      labelsDone += last - first;
      if (labelsDone == raster->labels()) changed.notify_all();
    }
  };
  auto work = [&] {
    BandWorker worker(width, mono);
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] { return stage != Stage::Pieces; });
    layOutLabels(held);
    changed.wait(held, [&] { return stage == Stage::Bands; });
    for (;;) {
      changed.wait(held, [&] { return next >= bands || next - written < slots; });
      if (next >= bands) return;
      const int index = next++;
      Slot& slot = ring[static_cast<size_t>(index % slots)];
      held.unlock();
      const bool ok = worker.Make(*raster, index, slot.rows);
      held.lock();
      slot.ok = ok;
      slot.band = index;
      changed.notify_all();
    }
  };
  // A system that will not start as many threads (a process limit) has the work shared by
  // those it did start, or done here.
  std::vector<std::thread> workers;
  for (int k = 0; k < threads; ++k) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (workers.empty()) return MakeBandsInTurn(RasterPicture(picture, layout, mono, font), mono, png);
  raster.emplace(picture, layout, mono, font, RasterPicture::LabelsLater{});
  {
    std::unique_lock<std::mutex> held(lock);
    stage = Stage::Labels;
    changed.notify_all();
    layOutLabels(held);
    changed.wait(held, [&] { return labelsDone == raster->labels(); });
  }
  raster->AddLabelPieces();
  {
    std::lock_guard<std::mutex> held(lock);
    stage = Stage::Bands;
    changed.notify_all();
  }
  bool ok = true;
  for (int index = 0; index < bands; ++index) {
    Slot& slot = ring[static_cast<size_t>(index % slots)];
    {
      std::unique_lock<std::mutex> held(lock);
      changed.wait(held, [&] { return slot.band == index; });
    }
    ok = ok && slot.ok;
    png.Add(slot.rows);
    std::lock_guard<std::mutex> held(lock);
    written = index + 1;
    changed.notify_all();
  }
  for (std::thread& t : workers) t.join();
  return ok;
}

}  // namespace

PictureResult WritePngPicture(const ChartPicture& picture, const Layout& layout,
                              const PictureRequest& request, PictureWorkshop& workshop) {
  PictureResult result;
  const auto width = static_cast<int>(layout.width);
  const auto height = static_cast<int>(layout.height);
  PngRowWriter png(width, height, request.mono, layout.width / kPictureWidthInches);
  const long pixels = static_cast<long>(width) * height;
  const int threads = static_cast<int>(
      std::min<long>({request.processors, kMostThreads, BandsOf(height), pixels / kPixelsAThread}));
  const bool ok =
      threads >= 2
          ? MakeBandsAtOnce(picture, layout, request.mono, workshop.font(), threads, png)
          : MakeBandsInTurn(RasterPicture(picture, layout, request.mono, workshop.font()), request.mono, png);
  if (ok) result.bytes = png.Finish();
  if (result.bytes.empty()) {
    result.error = "libpng cannot write the picture";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace picpress
