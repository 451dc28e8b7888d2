// corvana-dialog on the emulated PC: the box the command line asks for,
// drawn by the boxes layer, and its answer written to the handle the script
// reads, as whiptail writes it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "boxes/boxes.h"
#include "console/console.h"
#include "pc/pc.h"
#include "screen/screen_setup.h"
#include "script_dialog/script_dialog.h"

namespace corvana::script_dialog {

namespace {

const Command* current = nullptr;

void write_handle(int handle, const std::string& bytes) {
  if (!bytes.empty())
    pc::dos_handle_write(handle, bytes.data(), static_cast<unsigned>(bytes.size()));
}

// A fault found before anything is drawn: said on standard error, and the
// run ends with whiptail's status for it.
[[noreturn]] void refuse(const std::string& message, int status = status_esc) {
  write_handle(2, "corvana-dialog: " + message + "\n");
  pc::dos_exit(status);
}

// A script's texts are UTF-8; the screen shows code page 437. A character
// the code page has is shown as it; one it lacks as '?'; a byte that is no
// UTF-8 as the code page's character of that byte.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}
std::string from_utf8(std::string_view s) {
  // Most of a script's texts are ASCII, the same in both.
  if (is_ascii(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    const std::optional<char32_t> u = b < 0x80 ? std::nullopt : pc::decode_utf8(s, i);
    if (!u) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const int c = pc::unicode_to_cp437(*u);
    out += c >= 0 ? static_cast<char>(c) : '?';
  }
  return out;
}
// An answer typed on the screen, for the script: UTF-8 again.
std::string to_utf8(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    out += b < 0x80 ? std::string(1, c) : std::string(pc::cp437_utf8(b));
  }
  return out;
}

// The bytes of a --textbox file, at most 16 MiB, read before the screen opens.
std::string read_text_file(const std::string& name) {
  std::FILE* f = pc::dos_fopen_given(name.c_str());
  if (!f) refuse(name + ": " + std::strerror(errno));
  pc::dos_read_limit(f, text_file_limit + 1);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const int n = pc::dos_read(f, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  std::fclose(f);
  if (bytes.size() > text_file_limit)
    refuse(name + ": larger than the " + std::to_string(text_file_limit) +
           " bytes the program reads");
  return bytes;
}

// The gauge's input: whole percentages one a line, and XXX blocks of a
// percentage and a new text, to the end of standard input.
class GaugeInput {
 public:
  bool next(gauge_step& step) {
    std::string line;
    while (read_line(line)) {
      if (line == "XXX") {
        std::string percent, text, l;
        if (!read_line(percent)) return false;
        while (read_line(l) && l != "XXX") text += (text.empty() ? "" : "\n") + l;
        if (const auto p = read_number(trimmed(percent), true)) step.percent = clamp(*p);
        step.new_text = true;
        step.text = from_utf8(text);
        return true;
      }
      if (const auto p = read_number(trimmed(line), true)) {
        step.percent = clamp(*p);
        step.new_text = false;
        return true;
      }
    }
    return false;
  }

 private:
  static int16_t clamp(double p) { return static_cast<int16_t>(std::clamp(p, 0.0, 100.0)); }
  static std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }
  // A line without its end; a line longer than any percentage or text a box
  // shows is kept to its first 4 KiB.
  bool read_line(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (at_ == have_) {
        const int n = pc::dos_handle_read(0, buffer_, sizeof buffer_);
        if (n <= 0) return any;
        have_ = static_cast<std::size_t>(n);
        at_ = 0;
      }
      any = true;
      const char c = buffer_[at_++];
      if (c == '\n') return true;
      if (line.size() < 4096) line += c;
    }
  }
  char buffer_[4096];
  std::size_t have_ = 0, at_ = 0;
};

box_options options_of(const Command& c) {
  box_options o;
  o.title = from_utf8(c.title);
  o.backtitle = from_utf8(c.backtitle);
  o.ok_label = from_utf8(c.ok_label);
  o.cancel_label = from_utf8(c.cancel_label);
  o.yes_label = from_utf8(c.yes_label);
  o.no_label = from_utf8(c.no_label);
  o.default_no = c.defaultno;
  o.no_cancel = c.nocancel;
  o.scroll_text = c.scrolltext;
  o.top_left = c.topleft;
  o.full_buttons = c.fullbuttons;
  o.no_item = c.noitem;
  o.no_tags = c.notags;
  if (c.default_item) o.default_item = from_utf8(*c.default_item);
  o.pop_effect = static_cast<int16_t>(c.pop_effect);
  o.frame = c.double_frame ? 2 : 1;
  o.shadow = c.shadow;
  if (!c.palette.empty()) o.palette = find_box_palette(c.palette.c_str());
  return o;
}

// What the box answered, as whiptail writes it for the script.
std::string answer_text(const Command& c, const box_result& r) {
  if (r.answer != answer_ok) return "";
  switch (c.box) {
    case Box::menu:
    case Box::radiolist:
      if (r.index < 0 || static_cast<std::size_t>(r.index) >= c.items.size()) return "";
      return c.items[static_cast<std::size_t>(r.index)].tag;
    case Box::checklist: {
      std::string out;
      for (const int32_t i : r.chosen) {
        if (i < 0 || static_cast<std::size_t>(i) >= c.items.size()) continue;
        const std::string& tag = c.items[static_cast<std::size_t>(i)].tag;
        if (c.separate_output)
          out += tag + "\n";
        else
          out += (out.empty() ? "\"" : " \"") + tag + "\"";
      }
      return out;
    }
    case Box::inputbox:
    case Box::passwordbox:
    case Box::integerbox:
    case Box::amountbox:
    case Box::datebox:
      return to_utf8(r.text);
    case Box::form: {
      std::string out;
      for (const std::string& f : r.fields) out += to_utf8(f) + "\n";
      return out;
    }
    case Box::menu_file:
      return std::to_string(r.index);
    default:
      return "";
  }
}

int16_t size(int n) { return static_cast<int16_t>(std::clamp(n, 0, 255)); }

}  // namespace

void set_command(const Command& c) { current = &c; }

void run_dialog() {
  const Command& c = *current;
  if (!pc::dos_handle_open(c.output_fd))
    refuse("file descriptor " + std::to_string(c.output_fd) + " is not open");
  std::string file_text;
  if (c.box == Box::textbox) file_text = from_utf8(read_text_file(c.text));
  if (!open_screen()) refuse("no memory for the screen");
  const box_options o = options_of(c);
  draw_backdrop(o);
  const std::string text = from_utf8(c.text);
  box_result r;
  switch (c.box) {
    case Box::msgbox:
      r = msg_box(o, text, size(c.height), size(c.width));
      break;
    case Box::yesno:
      r = yesno_box(o, text, size(c.height), size(c.width));
      break;
    case Box::infobox:
      r = info_box(o, text, size(c.height), size(c.width));
      break;
    case Box::textbox:
      r = text_box(o, file_text, size(c.height), size(c.width));
      break;
    case Box::menu:
    case Box::checklist:
    case Box::radiolist: {
      // The list as given where it is all ASCII, the same in the code page
      // (of several radio items marked, the box keeps the last, as whiptail);
      // else a copy in the code page. The answer is the tag as given.
      std::vector<list_item> converted;
      const bool ascii = std::all_of(c.items.begin(), c.items.end(), [](const list_item& i) {
        return is_ascii(i.tag) && is_ascii(i.item);
      });
      if (!ascii) {
        converted.reserve(c.items.size());
        for (const list_item& i : c.items)
          converted.push_back({from_utf8(i.tag), from_utf8(i.item), i.on});
      }
      const std::vector<list_item>& items = ascii ? c.items : converted;
      const list_kind kind = c.box == Box::menu        ? list_kind::menu
                             : c.box == Box::checklist ? list_kind::check
                                                       : list_kind::radio;
      r = list_box(o, kind, text, size(c.height), size(c.width), size(c.list_height), items);
      break;
    }
    case Box::inputbox:
    case Box::passwordbox:
      r = input_box(o, text, size(c.height), size(c.width), from_utf8(c.init.value_or("")),
                    c.box == Box::passwordbox);
      break;
    case Box::integerbox:
    case Box::amountbox:
    case Box::datebox: {
      number_request q;
      q.kind = c.box == Box::integerbox  ? field_kind::integer
               : c.box == Box::amountbox ? field_kind::amount
                                         : c.date_kind;
      q.text = text;
      q.height = size(c.height);
      q.width = size(c.width);
      q.init = c.init.value_or("");
      q.iso = c.iso;
      // The bounds were read as numbers or dates with the command line.
      const auto bound = [&](const std::optional<std::string>& given, double unset) {
        double value = unset;
        if (!given) return value;
        if (c.box == Box::datebox) return date_bound(q.kind, *given, &value) ? value : unset;
        return read_number(*given, false).value_or(unset);
      };
      q.min = bound(c.min, q.min);
      q.max = bound(c.max, q.max);
      r = number_box(o, q);
      break;
    }
    case Box::form: {
      std::vector<form_field> fields;
      for (const FormField& f : c.fields)
        fields.push_back(
            {from_utf8(f.label), f.kind, static_cast<int16_t>(f.width), from_utf8(f.init)});
      r = form_box(o, text, size(c.height), size(c.width), size(c.list_height), fields, c.iso);
      break;
    }
    case Box::gauge: {
      GaugeInput input;
      r = gauge_box(o, text, size(c.height), size(c.width), static_cast<int16_t>(c.percent),
                    [&](gauge_step& step) { return input.next(step); });
      break;
    }
    case Box::menu_file:
      r = menu_file_box(o, c.text);
      break;
    case Box::none:
      break;
  }
  if (r.answer == answer_failed) refuse(c.box_option + ": " + r.error);
  if (c.clear) vid_fill_rect(0, 0, 24, 79, 0x07);
  close_screen();
  write_handle(c.output_fd, answer_text(c, r));
  if (r.answer != answer_ok) pc::dos_exit(r.answer);
}

}  // namespace corvana::script_dialog
