// The window stack's speed, in-process on a headless emulated PC: how many
// times a second a window opens and closes with each pop effect, and what a
// full-screen explode costs in the terminal, where every paced BIOS video
// write takes the default pace.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "host/host.h"
#include "pc/headless_front_end.h"
#include "pc/machine.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {
namespace {

// Counts the paced video writes: in a headless run only the video pace lets
// time pass while a window draws.
class PaceCounter : public pc::HeadlessFrontEnd {
 public:
  void pass_time(uint64_t us) override {
    ++calls;
    HeadlessFrontEnd::pass_time(us);
  }
  uint64_t calls = 0;
};

// One emulated PC with drive C on a fresh folder and the library started on
// it, a letter in every cell so that each window covers something.
class Bench {
 public:
  explicit Bench(uint32_t video_pace_us) {
    std::string templ = (std::filesystem::temp_directory_path() / "corvana-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = templ;
    pc::MachineDescription desc;
    desc.drives = {pc::Drive{'C', folder_, std::nullopt}};
    desc.video_pace_us = video_pace_us;
    machine_ = std::make_unique<pc::Machine>(desc, front);
    scope_ = std::make_unique<pc::MachineScope>(*machine_);
    reset_library_state();
    if (open_screen() != 1) throw std::runtime_error("open_screen failed");
    for (int16_t r = 0; r < 25; ++r) vid_write_run(r, 0, 80, static_cast<uint8_t>('A' + r), 0x17);
  }
  ~Bench() {
    close_screen();
    save_buffer = nullptr;
    scope_.reset();
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  PaceCounter front;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::MachineScope> scope_;
};

void open_and_close(benchmark::State& state) {
  const auto effect = static_cast<int16_t>(state.range(0));
  Bench bench(0);
  for (auto _ : state) {
    if (open_window(5, 20, 14, 59, effect, 0x1E, 1, 2) != 1 || close_window(effect) != 1) {
      state.SkipWithError("the window did not open and close");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(open_and_close)->DenseRange(0, 7);

// The emulated time is exact: the paced calls times the pace.
void full_screen_explode(benchmark::State& state) {
  Bench bench(host::default_video_pace_us);
  uint64_t calls = 0, emulated_us = 0;
  for (auto _ : state) {
    const uint64_t calls_before = bench.front.calls, us_before = bench.front.now_us();
    explode_window(0, 0, 24, 79, 0x1E, 2);
    calls = bench.front.calls - calls_before;
    emulated_us = bench.front.now_us() - us_before;
  }
  state.counters["paced_calls"] = static_cast<double>(calls);
  state.counters["emulated_ms"] = static_cast<double>(emulated_us) / 1000.0;
  state.counters["pace_us"] = host::default_video_pace_us;
}
BENCHMARK(full_screen_explode);

}  // namespace
}  // namespace corvana

BENCHMARK_MAIN();
