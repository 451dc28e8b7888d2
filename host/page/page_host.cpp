// The page host: the browser as the host of a program of the emulated PC,
// host_main for the page. The machine options come from the page's address,
// drive C is a folder kept in the browser's storage, the screen is drawn by
// the page's script, keys come from its keyboard events, and waiting yields
// to the browser.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "pc/headless_front_end.h"
#include "pc/key_notation.h"
#include "pc/key_words.h"
#include "pc/machine.h"

// The page's script (page.html): these call into it.
EM_JS(void, page_draw,
      (const uint8_t* cells, int mode, int row, int col, int start, int end, int hidden), {
        Module.corvana.draw(HEAPU8.subarray(cells, cells + 4000), mode, row, col, start, end,
                            hidden);
      });
EM_JS(void, page_speaker, (double hz), { Module.corvana.speaker(hz); });
EM_JS(int, page_take_key, (), { return Module.corvana.takeKey(); });
EM_JS(double, page_now_ms, (), { return performance.now(); });
EM_JS(void, page_finished, (int status, const char* message),
      { Module.corvana.finished(status, UTF8ToString(message)); });
EM_JS(void, page_refused, (const char* message),
      { Module.corvana.refused(UTF8ToString(message)); });
// The program's name, whether drive C is the kept one, code page 437's 256
// characters as the page shows them, and the words of the keys by their names
// in the key notation (a JSON object), which the page's keys are given as.
// The kept drive C is loaded from the browser's storage before it returns.
EM_ASYNC_JS(void, page_start,
            (const char* name, int keeps_drive, const char* glyphs, const char* key_words), {
              await Module.corvana.start(UTF8ToString(name), keeps_drive, UTF8ToString(glyphs),
                                         JSON.parse(UTF8ToString(key_words)));
            });
// The machine options of the address, one "--name=value" per line.
EM_JS(char*, page_options, (), { return allocateUTF8(Module.corvana.options()); });
// Waiting: nothing runs until the promise settles.
EM_ASYNC_JS(int, page_next_key, (), { return await Module.corvana.nextKey(); });
EM_ASYNC_JS(void, page_sleep, (double ms), { await Module.corvana.sleep(ms); });
EM_ASYNC_JS(void, page_save_drive, (), { await Module.corvana.saveDrive(); });

namespace corvana::host {

using namespace pc;
namespace {

namespace fs = std::filesystem;

// The folder the page keeps in the browser's storage (mounted by the page).
constexpr const char* drive_folder = "/corvana/drive_c";
constexpr const char* scratch_folder = "/tmp/scratch_c";

// The browser's timers are no finer than this: shorter waits are owed and
// slept together.
constexpr uint64_t least_sleep_us = 4000;

// The page's key events: a BIOS word, or (with the flag) a typed character's
// code point, which is the word of that character on a US keyboard.
constexpr int typed_char = 1 << 24;

std::optional<uint16_t> word_of(int event) {
  if (!(event & typed_char)) return static_cast<uint16_t>(event);
  const int c = unicode_to_cp437(static_cast<char32_t>(event & 0x1FFFFF));
  if (c < 0x20) return std::nullopt;  // no character of the PC's
  return key_word_for_char(static_cast<uint8_t>(c));
}

// The words of the keys by their names in a key script, as a JSON object: the
// keys the page gives are those the notation names.
std::string key_words_json() {
  std::string json = "{";
  char entry[32];
  // One entry as snprintf wrote it into `entry`.
  const auto add = [&](int n) {
    json.append(entry, static_cast<std::size_t>(std::clamp(n, 0, int{sizeof entry} - 1)));
  };
  const auto length = [](std::string_view s) { return static_cast<int>(s.size()); };
  for (const bios::NamedKey& k : bios::NamedKeys)
    add(std::snprintf(entry, sizeof entry, "\"%.*s\":%u,", length(k.name), k.name.data(),
                      unsigned{k.word}));
  for (const bios::FunctionBank& bank : bios::FunctionBanks) {
    for (unsigned n = 1; n <= 10; ++n)
      add(std::snprintf(entry, sizeof entry, "\"%.*s%u\":%u,", length(bank.prefix),
                        bank.prefix.data(), n, unsigned{bank.word(n)}));
  }
  for (char c : bios::AltKeys)
    add(std::snprintf(entry, sizeof entry, "\"%.*s%c\":%u,", length(bios::AltPrefix),
                      bios::AltPrefix.data(), c, unsigned{bios::Alt(c)}));
  json.back() = '}';
  return json;
}

class PageFrontEnd : public FrontEnd {
 public:
  uint16_t wait_key(Machine& m) override {
    draw(m);
    // A rest for the program: drive C as it is now is kept.
    page_save_drive();
    for (;;) {
      if (std::optional<uint16_t> w = word_of(page_next_key())) {
        deliver(m);
        return *w;
      }
    }
  }

  void poll_keys(Machine& m) override {
    draw(m);
    deliver(m);
  }

  uint64_t now_us() override { return static_cast<uint64_t>((page_now_ms() - start_ms_) * 1000); }

  void pass_time(uint64_t us) override {
    if (machine_) draw(*machine_);
    owed_us_ += static_cast<int64_t>(us);
    if (owed_us_ < static_cast<int64_t>(least_sleep_us)) return;
    const uint64_t before = now_us();
    page_sleep(static_cast<double>(owed_us_) / 1000);
    // A timer that fired late is made up for by the next waits, up to a frame.
    owed_us_ = std::max(owed_us_ - static_cast<int64_t>(now_us() - before),
                        -static_cast<int64_t>(ShownScreen::frame_us));
  }

  // As the terminal: the paced video writes of one frame are drawn together.
  void pass_video_time(uint64_t us) override {
    if (shown_.owe_video_time(us)) pass_time(shown_.take_owed_time());
  }

  void speaker(double hz) override { page_speaker(hz); }

  void video_changed(Machine& m) override {
    machine_ = &m;
    shown_.changed();
  }

  void draw(Machine& m) {
    machine_ = &m;
    if (!shown_.picture_due(m)) return;
    const Snapshot s = take_snapshot(m);
    page_draw(s.cells.data(), m.mode, s.row, s.col, s.start, s.end, s.hidden);
  }

 private:
  // Keys typed while the program was busy are type-ahead, as on the PC.
  void deliver(Machine& m) {
    while (m.keys.size() < 15) {
      const int event = page_take_key();
      if (event < 0) return;
      if (std::optional<uint16_t> w = word_of(event)) m.push_key(*w);
    }
  }

  Machine* machine_ = nullptr;
  ShownScreen shown_;
  int64_t owed_us_ = 0;  // time to sleep yet; below 0 when a sleep ran over
  double start_ms_ = page_now_ms();
};

// The page offers the options that describe the machine (the table's
// on_page); its drive and its keys are the browser's. Named as in the
// address: "adapter, dos ... and cwd".
std::string page_option_list() {
  std::span<const HostOption> options = host_options();
  auto left = std::count_if(options.begin(), options.end(), [](auto& o) { return o.on_page; });
  std::string list;
  for (const HostOption& o : options) {
    if (o.on_page) list.append(o.name.substr(2)).append(--left > 1 ? ", " : left ? " and " : "");
  }
  return list;
}

std::optional<std::vector<std::string>> page_arguments(const ProgramInfo& info,
                                                       std::string* error) {
  std::vector<std::string> args{info.name};
  char* given = page_options();
  std::string lines = given;
  std::free(given);
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    const std::string arg = lines.substr(at, end - at);
    at = end + 1;
    const std::string name = arg.substr(0, arg.find('='));
    const HostOption* option = find_host_option(name);
    if (!option || !option->on_page) {
      *error = "unknown option \"" + name.substr(2) + "\" in the address: the page takes " +
               page_option_list();
      return std::nullopt;
    }
    args.push_back(arg);
  }
  if (!info.scratch_drive) args.push_back(std::string("--drive=C=") + drive_folder);
  return args;
}

}  // namespace

std::optional<fs::path> make_scratch_drive() {
  std::error_code ec;
  fs::remove_all(scratch_folder, ec);
  if (!fs::create_directories(scratch_folder, ec)) return std::nullopt;
  return fs::path(scratch_folder);
}

void remove_scratch_drive() {
  std::error_code ec;
  fs::remove_all(scratch_folder, ec);
}

int host_main(int, char**, const ProgramInfo& info) {
  std::string glyphs;
  for (int c = 0; c < 256; ++c) {
    const char* g = cp437_utf8(static_cast<uint8_t>(c));
    glyphs += g && *g ? g : " ";  // character 0 shows as a blank
  }
  page_start(info.name, !info.scratch_drive, glyphs.c_str(), key_words_json().c_str());
  std::string error;
  std::optional<std::vector<std::string>> args = page_arguments(info, &error);
  std::optional<HostOptions> options;
  if (args) {
    std::vector<char*> argv;
    for (std::string& a : *args) argv.push_back(a.data());
    options = parse_machine_options(static_cast<int>(argv.size()), argv.data(), &error,
                                    info.scratch_drive ? make_scratch_drive : nullptr);
  }
  if (!options) {
    page_refused((std::string(info.name) + ": " + error).c_str());
    return status_refused;
  }

  PageFrontEnd page;
  Machine machine(options->machine, page);
  const int status = run_program(machine, info);
  page.video_changed(machine);
  page.draw(machine);
  remove_scratch_drive();
  page_save_drive();
  std::string message;
  for (const std::string& line : machine.error_lines) message += line + "\n";
  page_finished(status, message.c_str());
  return status;
}

}  // namespace corvana::host
