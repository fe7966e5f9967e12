#pragma once
// A small command-line parser: options with values ("--bps 9600", "-o out"),
// switches ("--fine") and positional arguments. Unknown options, missing
// values and bad numbers raise UsageError with a message for the user.
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvx::cli {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  Args(const std::vector<std::string>& argv, const std::set<std::string>& valueOptions,
       const std::set<std::string>& switches);

  bool has(const std::string& name) const;
  std::optional<std::string> value(const std::string& name) const;
  std::string value(const std::string& name, const std::string& def) const;
  // The option's value as an integer within [min, max]; def when absent.
  int integer(const std::string& name, int def, int min, int max) const;
  const std::vector<std::string>& positionals() const { return positionals_; }
  bool helpRequested() const { return help_; }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
  std::set<std::string> switchesSeen_;
  std::vector<std::string> positionals_;
  bool help_ = false;
};

}  // namespace qvx::cli
