// corvana-dialog's command line as whiptail reads its own: what a script's
// arguments come to (the box, its arguments, the options), the host's
// options handed on, and the status and message of each refusal.
#include <string>
#include <string_view>
#include <vector>

#include "case_names.h"
#include "script_dialog/script_dialog.h"

namespace corvana::script_dialog {
namespace {

// The host's options as the host names them: --keys and the like take a value.
std::optional<bool> host_option(std::string_view name) {
  for (std::string_view o : {"--keys", "--keys-file", "--screen", "--dump", "--adapter"}) {
    if (name == o) return true;
  }
  return std::nullopt;
}

Parsed parse(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  return parse_command_line(views, host_option);
}

// What a run's command comes to, in a line a row can state.
std::string summary(const Parsed& p) {
  const Command& c = p.command;
  std::string s = c.box_option + " [" + c.text + "] " + std::to_string(c.height) + "x" +
                  std::to_string(c.width);
  if (c.list_height) s += " list " + std::to_string(c.list_height);
  if (c.init) s += " init [" + *c.init + "]";
  if (c.percent) s += " " + std::to_string(c.percent) + "%";
  for (const ListItem& i : c.items) s += " " + i.tag + "/" + i.item + (i.on ? "*" : "");
  for (const FormField& f : c.fields)
    s += " {" + f.label + " " + std::to_string(static_cast<int>(f.kind)) + " " +
         std::to_string(f.width) + " " + f.init + "}";
  if (!c.title.empty()) s += " title [" + c.title + "]";
  if (c.output_fd != 2) s += " fd " + std::to_string(c.output_fd);
  if (c.noitem) s += " noitem";
  if (c.pop_effect) s += " effect " + std::to_string(c.pop_effect);
  if (c.double_frame) s += " double";
  if (!c.shadow) s += " no-shadow";
  for (const std::string& h : p.host_args) s += " host[" + h + "]";
  return s;
}

struct RunRow {
  const char* name;
  std::vector<std::string> args;
  std::string command;
};

class CommandLineRuns : public ::testing::TestWithParam<RunRow> {};

TEST_P(CommandLineRuns, ComeToTheBoxAsked) {
  const Parsed p = parse(GetParam().args);
  EXPECT_EQ(p.action, Parsed::Action::run) << p.message;
  EXPECT_EQ(summary(p), GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineRuns,
    ::testing::Values(
        RunRow{"BoxArgumentsInOrder", {"--msgbox", "hi", "8", "40"}, "--msgbox [hi] 8x40"},
        RunRow{"OptionsAfterTheBoxArguments",
               {"--msgbox", "hi", "8", "40", "--title", "T"},
               "--msgbox [hi] 8x40 title [T]"},
        RunRow{"TextBeforeTheBoxOption", {"hi", "--msgbox", "8", "40"}, "--msgbox [hi] 8x40"},
        RunRow{"DashDashBeforeTheText",
               {"--inputbox", "--", "-Name", "8", "40", "-init"},
               "--inputbox [-Name] 8x40 init [-init]"},
        RunRow{"DashDashAfterTheListHeight",
               {"--menu", "t", "12", "40", "5", "--", "-a", "one", "--title", "x"},
               "--menu [t] 12x40 list 5 -a/one --title/x"},
        RunRow{"ValueTakenAsItIsThoughItBeginsWithDashes",
               {"--title", "--yesno", "--msgbox", "hi", "8", "40"},
               "--msgbox [hi] 8x40 title [--yesno]"},
        RunRow{"ValueAfterEquals",
               {"--title=A=B", "--msgbox", "hi", "0", "0"},
               "--msgbox [hi] 0x0 title [A=B]"},
        RunRow{"BackslashNIsALineBreakInTheTextOnly",
               {"--title", "a\\nb", "--msgbox", "x\\ny", "8", "40"},
               "--msgbox [x\ny] 8x40 title [a\\nb]"},
        RunRow{"SizesAsStrtolReadsThem", {"--msgbox", "hi", " 8", "+40"}, "--msgbox [hi] 8x40"},
        RunRow{"EmptySizeIsZero", {"--msgbox", "hi", "", ""}, "--msgbox [hi] 0x0"},
        RunRow{
            "ExtraArgumentsIgnored", {"--msgbox", "hi", "8", "40", "extra"}, "--msgbox [hi] 8x40"},
        RunRow{"EmptyTitleTextAndItems",
               {"--title", "", "--menu", "", "10", "40", "3", "", "", "b", ""},
               "--menu [] 10x40 list 3 / b/"},
        RunRow{"CheckStatusOnIsOneOnOrYesInAnyCase",
               {"--checklist", "t",   "0", "0", "0",    "a", "A", "1",  "b", "B", "oN", "c",
                "C",           "YES", "d", "D", "true", "e", "E", "01", "f", "F", " on"},
               "--checklist [t] 0x0 a/A* b/B* c/C* d/D e/E f/F"},
        RunRow{"NoitemMenuKeepsItsItems",
               {"--noitem", "--menu", "t", "0", "0", "0", "a", "one", "b", "two"},
               "--menu [t] 0x0 a/one b/two noitem"},
        RunRow{"NoitemChecklistIsTagAndStatus",
               {"--no-items", "--checklist", "t", "0", "0", "0", "a", "on", "b", "off"},
               "--checklist [t] 0x0 a/* b/ noitem"},
        RunRow{"GaugePercentAbove100Is100",
               {"--gauge", "g", "8", "40", "150"},
               "--gauge [g] 8x40 100%"},
        RunRow{"OutputFdAndStdout",
               {"--output-fd", "3", "--msgbox", "m", "1", "2"},
               "--msgbox [m] 1x2 fd 3"},
        RunRow{"StdoutLastWins",
               {"--stderr", "--stdout", "--msgbox", "m", "1", "2"},
               "--msgbox [m] 1x2 fd 1"},
        RunRow{"HostOptionsHandedOnWithTheirValues",
               {"--keys", "<Enter>", "--msgbox", "m", "1", "2", "--screen=-", "--adapter", "mda"},
               "--msgbox [m] 1x2 host[--keys] host[<Enter>] host[--screen=-] host[--adapter] "
               "host[mda]"},
        RunRow{"HostOptionAfterDashDashIsTheBoxs",
               {"--inputbox", "t", "8", "40", "--", "--keys"},
               "--inputbox [t] 8x40 init [--keys]"},
        RunRow{"LookOptions",
               {"--pop-effect", "7", "--frame", "double", "--no-shadow", "--palette", "mono",
                "--msgbox", "m", "1", "2"},
               "--msgbox [m] 1x2 effect 7 double no-shadow"},
        RunRow{"FormFieldsOfEachKind",
               {"--form", "f", "0", "0", "3", "Name", "upper", "20", "ann", "Due", "m/d/yyyy", "10",
                "", "Sum", "amount", "12", "3.50"},
               "--form [f] 0x0 list 3 {Name 1 20 ann} {Due 6 10 } {Sum 3 12 3.50}"},
        RunRow{"AmountStartAsTheFieldShowsIt",
               {"--amountbox", "A", "8", "40", "1,234.5"},
               "--amountbox [A] 8x40 init [1,234.5]"},
        RunRow{"MonthDateStartInIsoForm",
               {"--date-format", "m/yyyy", "--datebox", "D", "8", "40", "2027-03"},
               "--datebox [D] 8x40 init [2027-03]"},
        RunRow{"MenuFileTakesOnlyItsFile", {"--menu-file", "a.mnu"}, "--menu-file [a.mnu] 0x0"},
        RunRow{"NegativeStartAfterDashDash",
               {"--min", "-5", "--max", "5", "--integerbox", "n", "8", "40", "--", "-3"},
               "--integerbox [n] 8x40 init [-3]"}),
    corvana::testing::row_name);

struct RefusalRow {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string message;
};

class CommandLineRefusals : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(CommandLineRefusals, SayWhatIsWrongWithWhiptailsStatus) {
  const Parsed p = parse(GetParam().args);
  EXPECT_EQ(p.action, Parsed::Action::refused);
  EXPECT_EQ(p.status, GetParam().status);
  EXPECT_EQ(p.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineRefusals,
    ::testing::Values(
        RefusalRow{"NoBox",
                   {"--title", "t"},
                   255,
                   "no box given: one of --msgbox, --yesno, --infobox, --inputbox, --passwordbox, "
                   "--textbox, --menu, --checklist, --radiolist, --gauge, --integerbox, "
                   "--amountbox, --datebox, --form, --menu-file"},
        RefusalRow{"DashDashMakesTheBoxOptionAText",
                   {"--", "--msgbox", "hi", "8", "40"},
                   255,
                   "no box given: one of --msgbox, --yesno, --infobox, --inputbox, --passwordbox, "
                   "--textbox, --menu, --checklist, --radiolist, --gauge, --integerbox, "
                   "--amountbox, --datebox, --form, --menu-file"},
        RefusalRow{"MissingWidth",
                   {"--msgbox", "hi", "8"},
                   255,
                   "--msgbox: needs width (--msgbox <text> <height> <width>)"},
        RefusalRow{"NonNumericHeight",
                   {"--msgbox", "hi", "8x", "40"},
                   255,
                   "--msgbox: the height \"8x\" is not a number"},
        RefusalRow{"HexIsNoNumber",
                   {"--yesno", "hi", "8", "0x10"},
                   255,
                   "--yesno: the width \"0x10\" is not a number"},
        RefusalRow{"GaugeWithoutPercent",
                   {"--gauge", "g", "8", "40"},
                   255,
                   "--gauge: needs percent (--gauge <text> <height> <width> <percent>)"},
        RefusalRow{"MenuEndsWithinAnItem",
                   {"--menu", "t", "12", "40", "5", "a", "one", "b"},
                   255,
                   "--menu: the list ends within an item: each is tag item"},
        RefusalRow{"ChecklistEndsWithinAnItem",
                   {"--checklist", "t", "12", "40", "5", "a", "one", "on", "b", "two"},
                   255,
                   "--checklist: the list ends within an item: each is tag item status"},
        RefusalRow{"TwoBoxes",
                   {"--msgbox", "a", "8", "40", "--yesno", "b", "8", "40"},
                   255,
                   "--yesno: one box at a time, and --msgbox is given"},
        RefusalRow{
            "UnknownOption", {"--bogus", "--msgbox", "a", "8", "40"}, 1, "--bogus: unknown option"},
        RefusalRow{"NoAbbreviations",
                   {"--tit", "T", "--msgbox", "a", "8", "40"},
                   1,
                   "--tit: unknown option"},
        RefusalRow{
            "NegativeNumberIsAnOption", {"--msgbox", "hi", "-1", "40"}, 1, "-1: unknown option"},
        RefusalRow{"OptionWithoutItsValue",
                   {"--msgbox", "a", "8", "40", "--title"},
                   1,
                   "--title: needs a value"},
        RefusalRow{"HostOptionWithoutItsValue",
                   {"--msgbox", "a", "8", "40", "--keys"},
                   1,
                   "--keys: needs a value"},
        RefusalRow{"FlagWithAValue",
                   {"--clear=1", "--msgbox", "a", "8", "40"},
                   1,
                   "--clear=1: takes no value"},
        RefusalRow{"OutputFdNotANumber",
                   {"--output-fd", "x", "--msgbox", "a", "8", "40"},
                   1,
                   "--output-fd \"x\": not a file descriptor's number"},
        RefusalRow{"OutputFdTooLarge",
                   {"--output-fd", "99999999999", "--msgbox", "a", "8", "40"},
                   1,
                   "--output-fd \"99999999999\": not a file descriptor's number"},
        RefusalRow{"PopEffectBeyondSeven",
                   {"--pop-effect", "8", "--msgbox", "a", "8", "40"},
                   1,
                   "--pop-effect \"8\": an effect is 0 to 7"},
        RefusalRow{"UnknownFrame",
                   {"--frame", "triple", "--msgbox", "a", "8", "40"},
                   1,
                   "--frame \"triple\": single or double"},
        RefusalRow{"UnknownPalette",
                   {"--palette", "pink", "--msgbox", "a", "8", "40"},
                   1,
                   "--palette \"pink\": the palettes are colour, mono and shade"},
        RefusalRow{"UnknownDateFormat",
                   {"--date-format", "d/m/y", "--datebox", "a", "8", "40"},
                   1,
                   "--date-format \"d/m/y\": the formats are m/d/yy, m/yy, m/d/yyyy and m/yyyy"},
        RefusalRow{"IntegerBoundNotWhole",
                   {"--min", "1.5", "--integerbox", "a", "8", "40"},
                   1,
                   "--min \"1.5\": not a whole number"},
        RefusalRow{"AmountStartNotANumber",
                   {"--amountbox", "a", "8", "40", "12x"},
                   255,
                   "--amountbox: the starting value \"12x\" is not a number"},
        RefusalRow{"DateStartNoDateOfItsFormat",
                   {"--datebox", "D", "8", "40", "13/45/99"},
                   255,
                   "--datebox: the starting date \"13/45/99\" is no date of its format, nor "
                   "YYYY-MM-DD"},
        RefusalRow{"DateBoundNoDate",
                   {"--min", "2027-13-01", "--datebox", "D", "8", "40"},
                   1,
                   "--min \"2027-13-01\": no date of the box's format, nor YYYY-MM-DD"},
        RefusalRow{"FormFieldOfNoType",
                   {"--form", "f", "0", "0", "1", "Name", "colour", "20", ""},
                   255,
                   "--form: the field type \"colour\" is none of text, upper, integer, amount, "
                   "m/d/yy, m/yy, m/d/yyyy, m/yyyy"},
        RefusalRow{"FormFieldTooWide",
                   {"--form", "f", "0", "0", "1", "Name", "text", "79", ""},
                   255,
                   "--form: a field is 1 to 78 wide, not 79"},
        RefusalRow{"FormEndsWithinAField",
                   {"--form", "f", "0", "0", "1", "Name", "text", "9"},
                   255,
                   "--form: the fields end within one: each is label type width init"}),
    corvana::testing::row_name);

struct AskRow {
  const char* name;
  std::vector<std::string> args;
  Parsed::Action action;
};

class CommandLineAsks : public ::testing::TestWithParam<AskRow> {};

// --help and --version win where they stand, before anything after them is
// read, as in whiptail.
TEST_P(CommandLineAsks, ForUsageOrVersion) {
  const Parsed p = parse(GetParam().args);
  EXPECT_EQ(p.action, GetParam().action);
  EXPECT_EQ(p.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineAsks,
    ::testing::Values(AskRow{"Help", {"--help"}, Parsed::Action::help},
                      AskRow{"ShortHelp", {"-h"}, Parsed::Action::help},
                      AskRow{"HelpBeforeAFault", {"--help", "--bogus"}, Parsed::Action::help},
                      AskRow{"Version", {"--version"}, Parsed::Action::version},
                      AskRow{"ShortVersion", {"--msgbox", "-v"}, Parsed::Action::version}),
    corvana::testing::row_name);

}  // namespace
}  // namespace corvana::script_dialog
