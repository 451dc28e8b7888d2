// The one reader of the JSON our programs write (the dump of a run): the
// whole text checked as JSON, its values by name and index.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvana::testing {

struct Json {
  enum class Type { null, boolean, number, string, array, object } type = Type::null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
  const Json& operator[](const char* k) const { return fields.at(k); }
  const Json& operator[](int i) const { return items.at(static_cast<std::size_t>(i)); }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : t_(text) {}
  // The one value of the text; throws on anything that is not JSON.
  Json document() {
    Json v = value();
    if (skip(), i_ != t_.size()) bad();
    return v;
  }

 private:
  [[noreturn]] void bad() { throw std::runtime_error("bad JSON at " + std::to_string(i_)); }
  void skip() {
    while (i_ < t_.size() && std::string_view(" \t\r\n").find(t_[i_]) != std::string_view::npos)
      ++i_;
  }
  bool eat(char c) {
    skip();
    if (i_ < t_.size() && t_[i_] == c) return ++i_, true;
    return false;
  }
  void expect(char c) {
    if (!eat(c)) bad();
  }
  bool word(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (i_ < t_.size() && t_[i_] != '"') {
      auto c = static_cast<unsigned char>(t_[i_++]);
      if (c < 0x20) bad();
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (i_ >= t_.size()) bad();
      char e = t_[i_++];
      if (e == 'u') {
        unsigned u = std::stoul(std::string(t_.substr(i_, 4)), nullptr, 16);
        i_ += 4;
        if (u >= 0x80) bad();  // the dump escapes control characters only
        out += static_cast<char>(u);
      } else if (e == '"' || e == '\\' || e == '/') {
        out += e;
      } else if (const std::size_t k = std::string_view("btnfr").find(e);
                 k != std::string_view::npos) {
        out += "\b\t\n\f\r"[k];  // the tables' texts write their line ends so
      } else {
        bad();
      }
    }
    expect('"');
    return out;
  }
  Json value() {
    skip();
    Json v;
    if (i_ >= t_.size()) bad();
    if (t_[i_] == '"') {
      v.type = Json::Type::string;
      v.s = string();
    } else if (eat('[')) {
      v.type = Json::Type::array;
      if (!eat(']')) {
        do v.items.push_back(value());
        while (eat(','));
        expect(']');
      }
    } else if (eat('{')) {
      v.type = Json::Type::object;
      if (!eat('}')) {
        do {
          skip();
          std::string k = string();
          expect(':');
          v.fields[k] = value();
        } while (eat(','));
        expect('}');
      }
    } else if (word("true") || word("false")) {
      v.type = Json::Type::boolean;
      v.b = t_[i_ - 1] == 'e' && t_[i_ - 2] == 'u';  // "true", not "false"
    } else if (!word("null")) {
      std::size_t used = 0;
      v.type = Json::Type::number;
      v.n = std::stod(std::string(t_.substr(i_, 32)), &used);
      i_ += used;
    }
    return v;
  }
  std::string_view t_;
  std::size_t i_ = 0;
};

// The document of a dump's text; a null value, and a failure, when it is no
// JSON (a run that wrote no dump gives an empty text).
inline Json read_json(std::string_view text) {
  try {
    return JsonReader(text).document();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return {};
  }
}

// Each screen a dump holds, as the rows under `key` ("screen" or "attrs"):
// the one the run ended on first, then every snapshot's in turn. None when
// the dump is no document.
inline std::vector<std::vector<std::string>> dump_screens(const Json& dump, const char* key) {
  std::vector<std::vector<std::string>> screens;
  if (dump.type != Json::Type::object) return screens;
  auto add = [&](const Json& screen) {
    std::vector<std::string>& rows = screens.emplace_back();
    for (const Json& row : screen[key].items) rows.push_back(row.s);
  };
  add(dump);
  for (const Json& snapshot : dump["snapshots"].items) add(snapshot);
  return screens;
}

}  // namespace corvana::testing
