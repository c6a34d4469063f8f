#include <algorithm>
#include <condition_variable>
#include <mutex>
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

// What a thread draws and deflates bands in.
struct BandWorker {
  BandWorker(const RasterPicture& raster, bool mono)
      : band(raster.width(), kBandRows, mono), scratch(raster.NewScratch()), run(raster.width(), mono) {}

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

int BandsOf(const RasterPicture& raster) {
  return (raster.height() + kBandRows - 1) / kBandRows;
}

// Bands made and joined one after another, on this thread.
bool MakeBandsInTurn(const RasterPicture& raster, bool mono, PngRowWriter& png) {
  BandWorker worker(raster, mono);
  DeflatedRows rows;
  for (int index = 0; index < BandsOf(raster); ++index) {
    if (!worker.Make(raster, index, rows)) return false;
    png.Add(rows);
  }
  return true;
}

// Bands made by `threads` threads, a few ahead of the join each, and joined in order as each
// is done: the bytes are those of making them one after another.
bool MakeBandsAtOnce(const RasterPicture& raster, bool mono, int threads, PngRowWriter& png) {
  const int bands = BandsOf(raster);
  const int slots = kBandsAheadAThread * threads;
  struct Slot {
    DeflatedRows rows;
    int band = -1;  // the band it holds, once made
    bool ok = false;
  };
  std::vector<Slot> ring(static_cast<size_t>(slots));
  std::mutex lock;
  std::condition_variable changed;
  int next = 0;     // the band to make next
  int written = 0;  // bands joined; a slot is free again once its band is
  auto work = [&] {
    BandWorker worker(raster, mono);
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      changed.wait(held, [&] { return next >= bands || next - written < slots; });
      if (next >= bands) return;
      const int index = next++;
      Slot& slot = ring[static_cast<size_t>(index % slots)];
      held.unlock();
      const bool ok = worker.Make(raster, index, slot.rows);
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
  if (workers.empty()) return MakeBandsInTurn(raster, mono, png);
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
  RasterPicture raster(picture, layout, request.mono, workshop.font(), kBandRows);
  PngRowWriter png(raster.width(), raster.height(), request.mono, layout.width / kPictureWidthInches);
  const int bands = BandsOf(raster);
  const long pixels = static_cast<long>(raster.width()) * raster.height();
  const int threads =
      static_cast<int>(std::min<long>({request.processors, kMostThreads, bands, pixels / kPixelsAThread}));
  const bool ok = threads >= 2 ? MakeBandsAtOnce(raster, request.mono, threads, png)
                               : MakeBandsInTurn(raster, request.mono, png);
  if (ok) result.bytes = png.Finish();
  if (result.bytes.empty()) {
    result.error = "libpng cannot write the picture";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace picpress
