/*
 * Parses the command line in one pass in the constructor, sorting each word into option values,
 * seen switches or positionals. The query methods only read those lists afterwards, and a repeated
 * value option keeps every occurrence, of which the last wins.
 */
#include "cli/Args.h"

#include <cctype>
#include <charconv>

namespace qvx::cli {

Args::Args(const std::vector<std::string>& argv, const std::set<std::string>& valueOptions,
           const std::set<std::string>& switches) {
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--help" || a == "-h") {
      help_ = true;
    } else if (a.size() > 1 && a[0] == '-' && !(a.size() > 1 && std::isdigit(static_cast<unsigned char>(a[1])))) {
      std::string name = a;
      std::optional<std::string> inlineValue;
      // Only long options split at '=': "--bps=9600" gives name "--bps" and value "9600", while
      // "-o=x" is looked up whole and rejected as unknown.
      if (size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
        name = a.substr(0, eq);
        inlineValue = a.substr(eq + 1);
      }
      if (valueOptions.count(name)) {
        if (!inlineValue) {
          if (i + 1 >= argv.size()) throw UsageError("option " + name + " needs a value");
          // The next word is taken as the value even when it starts with '-'.
          inlineValue = argv[++i];
        }
        values_.emplace_back(name, *inlineValue);
      } else if (switches.count(name) && !inlineValue) {
        switchesSeen_.insert(name);
      } else {
        throw UsageError("unknown option " + a);
      }
    } else {
      positionals_.push_back(a);
    }
  }
}

bool Args::has(const std::string& name) const {
  return switchesSeen_.count(name) || value(name).has_value();
}

std::optional<std::string> Args::value(const std::string& name) const {
  std::optional<std::string> last;
  for (const auto& [n, v] : values_)
    if (n == name) last = v;
  return last;
}

std::string Args::value(const std::string& name, const std::string& def) const {
  return value(name).value_or(def);
}

int Args::integer(const std::string& name, int def, int min, int max) const {
  auto text = value(name);
  if (!text) return def;
  int v = 0;
  // from_chars must consume the whole text, so "12x" and "+5" are refused, as is any number
  // outside [min, max].
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || end != text->data() + text->size() || v < min || v > max)
    throw UsageError("option " + name + " needs a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not \"" + *text + "\"");
  return v;
}

}  // namespace qvx::cli
