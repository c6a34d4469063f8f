/*
 * Sleeps in poll until the device is ready, the deadline passes or the host has news, working out
 * the timeout afresh on each round.
 */
#include "platform/linux/printer_wait.h"

namespace picpress {

PrinterWait WaitForPrinterDevice(const Clock& clock, const PrinterReadiness& readiness,
                                 std::optional<Milliseconds> deadline, const PrinterWaitWatch& watch) {
  const PrinterWaitTimes times(readiness, clock.Now(), deadline);
  std::vector<pollfd> fds = watch.descriptors;
  // The device goes last, so fds.back() finds it and the span covers just the host's own entries.
  fds.push_back({readiness.descriptor, readiness.events, 0});
  const std::span<const pollfd> own(fds.data(), watch.descriptors.size());
  for (;;) {
    const bool news = watch.news && watch.news();
    if (!deadline && news) return PrinterWait::Key;
    const Milliseconds now = clock.Now();
    if (std::optional<PrinterWait> over = times.Over(now)) return *over;
    const std::optional<Milliseconds> within = !deadline && watch.within ? watch.within() : std::nullopt;
    const int ready = ::poll(fds.data(), fds.size(), times.PollTimeout(now, within));
    // A timeout or an interrupted poll (EINTR) decides nothing here: the next round asks for news
    // and checks the clock again.
    if (ready <= 0) continue;
    if (watch.woke) watch.woke(own);
    if (fds.back().revents != 0) return PrinterWait::Ready;
  }
}

}  // namespace picpress
