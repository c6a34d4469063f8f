#include "platform/batch/batch_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/linux/linux_host.h"
#include "platform/linux/printer_wait.h"
#include "platform/linux/sigpipe_held_back.h"
#include "platform/pc/program_end.h"

namespace picpress {
namespace {

constexpr Milliseconds kProgressPace{200};

void EndOnSignal(const BatchSignals* signals) {
  if (signals != nullptr && signals->EndSignal() != 0) EndBySignal(signals->EndSignal());
}

// A read that a signal cut short ends the run with the signal's code, not as a refused read.
class SignalEndedInput : public InputFile {
 public:
  SignalEndedInput(std::unique_ptr<InputFile> inner, const BatchSignals& signals)
      : inner_(std::move(inner)), signals_(signals) {}
  int64_t Read(uint8_t* buffer, size_t n, OsError& error) override {
    const int64_t got = inner_->Read(buffer, n, error);
    if (got < 0) EndOnSignal(&signals_);
    return got;
  }

 private:
  std::unique_ptr<InputFile> inner_;
  const BatchSignals& signals_;
};

}  // namespace

std::unique_ptr<InputFile> EndingOnSignal(std::unique_ptr<InputFile> file, const BatchSignals& signals) {
  return std::make_unique<SignalEndedInput>(std::move(file), signals);
}

void MessageStream::Write(std::string_view text) {
  if (text.empty()) return;
  open = text.back() != '\n';
  // Standard error may be a pipe whose reader has gone.
  SigpipeHeldBack held;
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to tell it: the bytes for the printer are what counts
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void MessageStream::WriteLine(std::string_view line) {
  if (open) Write("\n");
  Write(std::string(line) + "\n");
}

namespace {

// Counts the bytes of a chart as they go and shows the count, at most every kProgressPace.
class ProgressDevice : public OutputDevice {
 public:
  ProgressDevice(std::unique_ptr<OutputDevice> inner, std::string target, MessageStream& line,
                 const Clock& clock, bool keepLine)
      : inner_(std::move(inner)),
        target_(std::move(target)),
        line_(line),
        clock_(clock),
        keepLine_(keepLine) {}
  int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) override {
    const int64_t taken = inner_->Offer(bytes, n, error);
    if (taken > 0) sent_ += static_cast<uint64_t>(taken);
    const Milliseconds now = clock_.Now();
    if (!shown_ || now - lastShown_ >= kProgressPace) Show(now);
    return taken;
  }
  PrinterReadiness Readiness() const override { return inner_->Readiness(); }
  bool Close(OsError& error) override {
    if (shown_) {
      if (keepLine_) {
        Show(clock_.Now());
      } else {
        line_.Write("\r" + std::string(width_, ' ') + "\r");
      }
    }
    return inner_->Close(error);
  }
  StreamEnd EndStream(OsError& error) override { return inner_->EndStream(error); }

 private:
  void Show(Milliseconds now) {
    std::string text = "Printing: " + std::to_string(sent_) + " bytes sent to " + target_;
    width_ = std::max(width_, text.size());
    line_.Write("\r" + text);
    shown_ = true;
    lastShown_ = now;
  }

  std::unique_ptr<OutputDevice> inner_;
  std::string target_;
  MessageStream& line_;
  const Clock& clock_;
  bool keepLine_;
  uint64_t sent_ = 0;
  bool shown_ = false;
  Milliseconds lastShown_{0};
  size_t width_ = 0;
};

class BatchHost : public LinuxHost {
 public:
  BatchHost(Destination& destination, MessageStream& messages, const BatchSignals* signals,
            BatchHostSettings settings)
      : LinuxHost(LinuxPrinterPorts::FromEnvironment()),
        destination_(destination),
        line_(messages),
        signals_(signals),
        settings_(settings) {}
  ~BatchHost() override {
    if (line_.open && settings_.echoConsole) line_.Write("\n");
  }

  void PowerOn(Machine& machine) override {
    VideoState& v = machine.video;
    v.adapter = Adapter::Ega;
    v.mode = 3;
    v.page = 0;
    BlankPage(v);
    v.cursorRow = 0;
    v.cursorColumn = 0;
    machine.SetBiosWord(kBiosCrtPortLow, 0x3D4);
    ports_.FillPortTable(machine);
  }
  void Present(const Machine&) override {}
  void EchoConsoleText(std::string_view text) override {
    if (!settings_.echoConsole) return;
    std::string shown;
    for (char c : text)
      if (c == '\n' || static_cast<unsigned char>(c) >= 32) shown += c;
    line_.Write(shown);
  }

  PcKey WaitKey(const Machine&) override {
    TakeSignal();
    FatalError(kIllegalFunctionCall, "the command line has no keyboard to wait for");
  }
  std::optional<PcKey> PollKey(const Machine&) override {
    TakeSignal();
    return std::nullopt;
  }
  bool HasKeyboard() const override { return false; }
  void Beep() override {}
  // A poll on the device and on the news of an ending signal: a signal ends a wait without a
  // deadline at once, and the next key look ends the run. A wait with a deadline (the grace of
  // a closing channel) is not cut short by it.
  PrinterWait WaitForPrinter(const Machine&, OutputDevice& device,
                             std::optional<Milliseconds> deadline) override {
    PrinterWaitWatch watch;
    watch.descriptors = {{signals_ != nullptr && !deadline ? signals_->WakeDescriptor() : -1, POLLIN, 0}};
    watch.news = [this] { return signals_ != nullptr && signals_->EndSignal() != 0; };
    return WaitForPrinterDevice(clock_, device.Readiness(), deadline, watch);
  }

  // A chart's open waits for a FIFO's writer, as cat's does; that wait and the reads of a
  // silent pipe end on a signal.
  std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OsError& error) override {
    std::unique_ptr<InputFile> file = LinuxOpenChartInput(
        path, [this] { return WakeDescriptor(); }, error);
    TakeSignal();
    if (!file || signals_ == nullptr) return file;
    return EndingOnSignal(std::move(file), *signals_);
  }

  std::unique_ptr<OutputDevice> OpenPrinter(const std::string&, OsError& error) override {
    std::unique_ptr<OutputDevice> device = destination_.OpenForChart(error);
    // A signal during the port check ends the run, whatever the check found.
    TakeSignal();
    if (!device || !settings_.showProgress || !destination_.Slow()) return device;
    return std::make_unique<ProgressDevice>(std::move(device), destination_.Name(), line_, clock_,
                                            settings_.echoConsole);
  }

 private:
  void TakeSignal() { EndOnSignal(signals_); }
  int WakeDescriptor() const { return signals_ != nullptr ? signals_->WakeDescriptor() : -1; }

  Destination& destination_;
  MessageStream& line_;
  const BatchSignals* signals_;
  BatchHostSettings settings_;
};

}  // namespace

std::unique_ptr<Host> MakeBatchHost(Destination& destination, MessageStream& messages,
                                    const BatchSignals* signals, BatchHostSettings settings) {
  return std::make_unique<BatchHost>(destination, messages, signals, settings);
}

}  // namespace picpress
