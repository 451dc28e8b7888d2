// The command line of corvana-dialog, read as whiptail reads its own: the
// options anywhere among the box's arguments, "--" making every argument
// after it one of the box's, an option's value taken as it is even where it
// begins with "-", and the box's arguments in the order given.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>

#include "boxes/boxes.h"
#include "script_dialog/script_dialog.h"

namespace corvana::script_dialog {
namespace {

struct Refusal {
  int status;
  std::string message;
};

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A whole number as whiptail reads its sizes: blanks before it, a sign, the
// digits and nothing after; an empty text is 0.
std::optional<long> read_whole(std::string_view text) {
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || n < std::numeric_limits<int>::min() ||
      n > std::numeric_limits<int>::max())
    return std::nullopt;
  return n;
}

// The box's text: the two characters \ and n are a line break, as in whiptail.
std::string with_line_breaks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct BoxSpec {
  std::string_view option;
  Box box;
  std::string_view arguments;  // for the messages and the usage
};

constexpr BoxSpec boxes[] = {
    {"--msgbox", Box::msgbox, "<text> <height> <width>"},
    {"--yesno", Box::yesno, "<text> <height> <width>"},
    {"--infobox", Box::infobox, "<text> <height> <width>"},
    {"--inputbox", Box::inputbox, "<text> <height> <width> [init]"},
    {"--passwordbox", Box::passwordbox, "<text> <height> <width> [init]"},
    {"--textbox", Box::textbox, "<file> <height> <width>"},
    {"--menu", Box::menu, "<text> <height> <width> <listheight> [tag item] ..."},
    {"--checklist", Box::checklist, "<text> <height> <width> <listheight> [tag item status]..."},
    {"--radiolist", Box::radiolist, "<text> <height> <width> <listheight> [tag item status]..."},
    {"--gauge", Box::gauge, "<text> <height> <width> <percent>"},
    {"--integerbox", Box::integerbox, "<text> <height> <width> [init]"},
    {"--amountbox", Box::amountbox, "<text> <height> <width> [init]"},
    {"--datebox", Box::datebox, "<text> <height> <width> [date]"},
    {"--form", Box::form, "<text> <height> <width> <formheight> [label type width init]..."},
    {"--menu-file", Box::menu_file, "<file>"},
};

// The options that take no value, each with the field it sets.
struct FlagSpec {
  std::string_view option;
  bool Command::*field;
};
constexpr FlagSpec flags[] = {
    {"--clear", &Command::clear},
    {"--defaultno", &Command::defaultno},
    {"--nocancel", &Command::nocancel},
    {"--no-cancel", &Command::nocancel},
    {"--noitem", &Command::noitem},
    {"--no-items", &Command::noitem},
    {"--notags", &Command::notags},
    {"--no-tags", &Command::notags},
    {"--separate-output", &Command::separate_output},
    {"--scrolltext", &Command::scrolltext},
    {"--topleft", &Command::topleft},
    {"--fullbuttons", &Command::fullbuttons},
    {"--fb", &Command::fullbuttons},
    {"--iso", &Command::iso},
};

// The options that take a value; each sets its field or refuses the value.
using ValueSetter = std::optional<Refusal> (*)(Command&, std::string_view name,
                                               std::string_view value);
std::optional<Refusal> cannot_take(std::string_view name, std::string_view value,
                                   std::string_view wants) {
  return Refusal{status_cancel,
                 std::string(name) + " " + quoted(value) + ": " + std::string(wants)};
}

template <std::string Command::*field>
std::optional<Refusal> set_text(Command& c, std::string_view, std::string_view value) {
  c.*field = value;
  return std::nullopt;
}

struct ValueSpec {
  std::string_view option;
  ValueSetter set;
};
const ValueSpec values[] = {
    {"--title", set_text<&Command::title>},
    {"--backtitle", set_text<&Command::backtitle>},
    {"--yes-button", set_text<&Command::yes_label>},
    {"--yes-label", set_text<&Command::yes_label>},
    {"--no-button", set_text<&Command::no_label>},
    {"--no-label", set_text<&Command::no_label>},
    {"--ok-button", set_text<&Command::ok_label>},
    {"--ok-label", set_text<&Command::ok_label>},
    {"--cancel-button", set_text<&Command::cancel_label>},
    {"--cancel-label", set_text<&Command::cancel_label>},
    {"--default-item",
     [](Command& c, std::string_view, std::string_view v) -> std::optional<Refusal> {
       c.default_item = std::string(v);
       return std::nullopt;
     }},
    {"--output-fd",
     [](Command& c, std::string_view name, std::string_view v) -> std::optional<Refusal> {
       // Whether it is open the host says, before anything is drawn.
       const std::optional<long> fd = read_whole(v);
       if (!fd || v.empty()) return cannot_take(name, v, "not a file descriptor's number");
       c.output_fd = static_cast<int>(*fd);
       return std::nullopt;
     }},
    {"--date-format",
     [](Command& c, std::string_view name, std::string_view v) -> std::optional<Refusal> {
       // The date kinds only, by the names a form's fields take too.
       field_kind kind = field_kind::text;
       if (field_kind_named(std::string(v), &kind) && kind >= field_kind::date_mdyy) {
         c.date_kind = kind;
         return std::nullopt;
       }
       return cannot_take(name, v, "the formats are m/d/yy, m/yy, m/d/yyyy and m/yyyy");
     }},
    {"--min",
     [](Command& c, std::string_view, std::string_view v) -> std::optional<Refusal> {
       c.min = std::string(v);
       return std::nullopt;
     }},
    {"--max",
     [](Command& c, std::string_view, std::string_view v) -> std::optional<Refusal> {
       c.max = std::string(v);
       return std::nullopt;
     }},
    {"--pop-effect",
     [](Command& c, std::string_view name, std::string_view v) -> std::optional<Refusal> {
       const std::optional<long> n = read_whole(v);
       if (!n || v.empty() || *n < 0 || *n > 7) return cannot_take(name, v, "an effect is 0 to 7");
       c.pop_effect = static_cast<int>(*n);
       return std::nullopt;
     }},
    {"--frame",
     [](Command& c, std::string_view name, std::string_view v) -> std::optional<Refusal> {
       if (v != "single" && v != "double") return cannot_take(name, v, "single or double");
       c.double_frame = v == "double";
       return std::nullopt;
     }},
    {"--palette",
     [](Command& c, std::string_view name, std::string_view v) -> std::optional<Refusal> {
       for (std::string_view p : {"colour", "color", "mono", "shade"}) {
         if (v == p) {
           c.palette = v == "color" ? "colour" : std::string(v);
           return std::nullopt;
         }
       }
       return cannot_take(name, v, "the palettes are colour, mono and shade");
     }},
};

// The box's arguments, read from what the command line left over.
class BoxArguments {
 public:
  BoxArguments(const Command& c, const std::vector<std::string_view>& args) : c_(c), args_(args) {}

  bool more() const { return next_ < args_.size(); }
  // What is left, all taken.
  std::span<const std::string_view> rest() {
    const std::span<const std::string_view> r(args_.data() + next_, args_.size() - next_);
    next_ = args_.size();
    return r;
  }
  std::size_t left() const { return args_.size() - next_; }
  std::optional<std::string_view> text(std::string_view what) {
    if (!more()) {
      fail("needs " + std::string(what) + " (" + std::string(c_.box_option) + " " +
           std::string(spec().arguments) + ")");
      return std::nullopt;
    }
    return args_[next_++];
  }
  // A size or count: a whole number not below 0.
  std::optional<int> size(std::string_view what) {
    const std::optional<std::string_view> t = text(what);
    if (!t) return std::nullopt;
    const std::optional<long> n = read_whole(*t);
    if (!n || *n < 0) {
      fail("the " + std::string(what) + " " + quoted(*t) + " is not a number");
      return std::nullopt;
    }
    return static_cast<int>(std::min<long>(*n, 32767));
  }
  void fail(std::string message) {
    if (!refusal_) refusal_ = Refusal{status_esc, std::string(c_.box_option) + ": " + message};
  }
  const std::optional<Refusal>& refusal() const { return refusal_; }

 private:
  const BoxSpec& spec() const {
    for (const BoxSpec& b : boxes) {
      if (b.box == c_.box) return b;
    }
    return boxes[0];
  }
  const Command& c_;
  const std::vector<std::string_view>& args_;
  std::size_t next_ = 0;
  std::optional<Refusal> refusal_;
};

// Reads the box's arguments into c; the refusal where they do not do.
std::optional<Refusal> read_box_arguments(Command& c, const std::vector<std::string_view>& args) {
  BoxArguments a(c, args);
  const bool is_file = c.box == Box::textbox || c.box == Box::menu_file;
  if (const auto t = a.text(is_file ? "a file" : "a text"))
    c.text = is_file ? std::string(*t) : with_line_breaks(*t);
  if (c.box == Box::menu_file) return a.refusal();
  if (const auto h = a.size("height")) c.height = *h;
  if (const auto w = a.size("width")) c.width = *w;
  if (a.refusal()) return a.refusal();
  switch (c.box) {
    case Box::inputbox:
    case Box::passwordbox:
    case Box::integerbox:
    case Box::amountbox:
    case Box::datebox:
      if (a.more()) c.init = std::string(*a.text("init"));
      break;
    case Box::gauge:
      if (const auto p = a.size("percent")) c.percent = std::min(*p, 100);
      break;
    case Box::menu:
    case Box::checklist:
    case Box::radiolist: {
      if (const auto lh = a.size("list height")) c.list_height = *lh;
      if (a.refusal()) break;
      // A menu's items are tag and item, also with --noitem, whose items are
      // only not shown; a check or radio list's lose their item with it.
      const bool marked = c.box != Box::menu;
      const std::size_t each = 1 + (marked ? 1 : 0) + (c.noitem && marked ? 0 : 1);
      if (a.left() % each != 0) {
        a.fail(std::string("the list ends within an item: each is ") +
               (each == 2 ? (marked ? "tag status" : "tag item") : "tag item status"));
        break;
      }
      // Read straight from the arguments: a list may have many thousands.
      const std::span<const std::string_view> rest = a.rest();
      c.items.reserve(rest.size() / each);
      for (std::size_t k = 0; k < rest.size(); k += each) {
        const std::string_view status = marked ? rest[k + each - 1] : "";
        c.items.push_back({std::string(rest[k]),
                           each == 3 || !marked ? std::string(rest[k + 1]) : "",
                           status == "1" || equals_ignoring_case(status, "on") ||
                               equals_ignoring_case(status, "yes")});
      }
      break;
    }
    case Box::form: {
      if (const auto fh = a.size("form height")) c.list_height = *fh;
      if (a.refusal()) break;
      if (a.left() % 4 != 0) {
        a.fail("the fields end within one: each is label type width init");
        break;
      }
      while (a.more()) {
        FormField f;
        f.label = *a.text("label");
        const std::string_view kind = *a.text("type");
        if (!field_kind_named(std::string(kind), &f.kind)) {
          a.fail("the field type " + quoted(kind) +
                 " is none of text, upper, integer, amount, m/d/yy, m/yy, m/d/yyyy, m/yyyy");
          break;
        }
        const std::optional<int> w = a.size("field width");
        if (!w) break;
        if (*w < 1 || *w > 78) {
          a.fail("a field is 1 to 78 wide, not " + std::to_string(*w));
          break;
        }
        f.width = *w;
        f.init = *a.text("init");
        c.fields.push_back(std::move(f));
      }
      break;
    }
    default:
      break;
  }
  if (a.refusal()) return a.refusal();
  // A date box's starting date and bounds are dates of its format, or ISO.
  if (c.box == Box::datebox) {
    double day = 0;
    const field_kind kind = c.date_kind;
    if (c.init && !c.init->empty() && !date_bound(kind, *c.init, &day))
      return Refusal{status_esc, c.box_option + ": the starting date " + quoted(*c.init) +
                                     " is no date of its format, nor YYYY-MM-DD"};
    for (const auto& [name, bound] : {std::pair{"--min", &c.min}, std::pair{"--max", &c.max}}) {
      if (*bound && !date_bound(kind, **bound, &day))
        return cannot_take(name, **bound, "no date of the box's format, nor YYYY-MM-DD");
    }
  }
  // The starting value and the bounds of a number box are numbers.
  if (c.box == Box::integerbox || c.box == Box::amountbox) {
    const bool whole = c.box == Box::integerbox;
    if (c.init && !read_number(*c.init, whole))
      return Refusal{status_esc, c.box_option + ": the starting value " + quoted(*c.init) +
                                     " is not " + (whole ? "a whole number" : "a number")};
    for (const auto& [name, bound] : {std::pair{"--min", &c.min}, std::pair{"--max", &c.max}}) {
      if (*bound && !read_number(**bound, whole))
        return cannot_take(name, **bound, whole ? "not a whole number" : "not a number");
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> read_number(std::string_view text, bool whole) {
  // An amount may be written as the field shows it, grouped with commas.
  std::string s;
  for (char ch : text) {
    if (ch != ',' || whole) s += ch;
  }
  if (s.empty() || s.find_first_not_of("0123456789+-.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double n = std::strtod(s.c_str(), &end);
  if (*end != '\0' || !std::isfinite(n) || (whole && n != std::trunc(n))) return std::nullopt;
  return n;
}

Parsed parse_command_line(std::vector<std::string_view> args, const HostOptionLookup& host_option) {
  Parsed p;
  Command& c = p.command;
  const auto refuse = [&](Refusal r) {
    p.action = Parsed::Action::refused;
    p.status = r.status;
    p.message = std::move(r.message);
    return p;
  };
  // The box's arguments are gathered at the front of `args`, each written no
  // later than it was read: a list of thousands takes no second vector.
  std::size_t positional = 0;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      args[positional++] = arg;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version") {
      p.action = arg[1] == 'h' || arg == "--help" ? Parsed::Action::help : Parsed::Action::version;
      p.status = status_ok;
      return p;
    }
    const std::size_t eq = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
    const std::string_view name = arg.substr(0, eq);
    std::optional<std::string_view> given;
    if (eq != std::string_view::npos) given = arg.substr(eq + 1);
    const auto value = [&]() -> std::optional<std::string_view> {
      if (given) return given;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    const auto needs_value = [&] {
      return refuse({status_cancel, std::string(name) + ": needs a value"});
    };

    bool found = false;
    for (const BoxSpec& b : boxes) {
      if (b.option != name) continue;
      found = true;
      if (given) return refuse({status_cancel, std::string(arg) + ": takes no value"});
      if (c.box != Box::none)
        return refuse({status_esc, std::string(name) + ": one box at a time, and " + c.box_option +
                                       " is given"});
      c.box = b.box;
      c.box_option = name;
    }
    for (const FlagSpec& f : flags) {
      if (f.option != name) continue;
      found = true;
      if (given) return refuse({status_cancel, std::string(arg) + ": takes no value"});
      c.*f.field = true;
    }
    if (name == "--stdout" || name == "--stderr" || name == "--no-shadow") {
      found = true;
      if (given) return refuse({status_cancel, std::string(arg) + ": takes no value"});
      if (name == "--no-shadow")
        c.shadow = false;
      else
        c.output_fd = name == "--stdout" ? 1 : 2;
    }
    for (const ValueSpec& v : values) {
      if (v.option != name) continue;
      found = true;
      const std::optional<std::string_view> given_value = value();
      if (!given_value) return needs_value();
      if (std::optional<Refusal> r = v.set(c, name, *given_value)) return refuse(std::move(*r));
    }
    if (found) continue;
    if (const std::optional<bool> takes_value = host_option ? host_option(name) : std::nullopt) {
      p.host_args.emplace_back(arg);
      if (*takes_value && !given) {
        const std::optional<std::string_view> given_value = value();
        if (!given_value) return needs_value();
        p.host_args.emplace_back(*given_value);
      }
      continue;
    }
    return refuse({status_cancel, std::string(name) + ": unknown option"});
  }
  if (c.box == Box::none)
    return refuse({status_esc,
                   "no box given: one of --msgbox, --yesno, --infobox, --inputbox, "
                   "--passwordbox, --textbox, --menu, --checklist, --radiolist, "
                   "--gauge, --integerbox, --amountbox, --datebox, --form, "
                   "--menu-file"});
  args.resize(positional);
  if (std::optional<Refusal> r = read_box_arguments(c, args)) return refuse(std::move(*r));
  p.action = Parsed::Action::run;
  p.status = status_ok;
  return p;
}

std::string usage_text() {
  std::string u = "Box options:\n";
  for (const BoxSpec& b : boxes) {
    u += "\t" + std::string(b.option) + " " + std::string(b.arguments) + "\n";
  }
  u += "Options: (depend on box-option)\n"
       "\t--clear\t\t\t\tclear screen on exit\n"
       "\t--defaultno\t\t\tdefault no button\n"
       "\t--default-item <string>\t\tset default string\n"
       "\t--fb, --fullbuttons\t\tuse full buttons\n"
       "\t--nocancel, --no-cancel\t\tno cancel button\n"
       "\t--yes-button, --yes-label <text>\tset text of yes button\n"
       "\t--no-button, --no-label <text>\tset text of no button\n"
       "\t--ok-button, --ok-label <text>\tset text of ok button\n"
       "\t--cancel-button, --cancel-label <text>\tset text of cancel button\n"
       "\t--noitem, --no-items\t\tdon't display items\n"
       "\t--notags, --no-tags\t\tdon't display tags\n"
       "\t--separate-output\t\toutput one line at a time\n"
       "\t--output-fd <fd>\t\toutput to fd, not stderr\n"
       "\t--stdout, --stderr\t\toutput to stdout, or to stderr\n"
       "\t--title <title>\t\t\tdisplay title\n"
       "\t--backtitle <backtitle>\t\tdisplay backtitle\n"
       "\t--scrolltext\t\t\tforce vertical scrollbars\n"
       "\t--topleft\t\t\tput window in top-left corner\n"
       "\t--date-format <format>\t\tm/d/yy, m/yy, m/d/yyyy or m/yyyy\n"
       "\t--min <value>, --max <value>\tbounds of a number or date\n"
       "\t--iso\t\t\t\tdates as YYYY-MM-DD, amounts as 1234.50\n"
       "\t--pop-effect <0..7>\t\thow boxes open and close\n"
       "\t--frame single|double\t\tthe frame's lines\n"
       "\t--no-shadow\t\t\tno shadow\n"
       "\t--palette colour|mono|shade\tthe colours\n"
       "\t-h, --help\t\t\tprint this message\n"
       "\t-v, --version\t\t\tprint version information\n"
       "Form field types: text, upper, integer, amount, m/d/yy, m/yy, m/d/yyyy, m/yyyy.\n"
       "Exit status: 0 OK or Yes, 1 Cancel or No, 255 Esc or a box it cannot show.\n";
  return u;
}

}  // namespace corvana::script_dialog
