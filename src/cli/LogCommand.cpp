// qvxfax log: the outgoing or received fax log, newest first, with the
// main window's columns; --check verifies every table against its index
// and memo files; --rebuild runs the Rebuild Indexes job.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "common/ProgramDirectory.h"
#include "faxlog/FaxLogTable.h"
#include "faxlog/LogColumns.h"
#include "faxlog/RebuildIndexes.h"
#include "xbase/Table.h"

namespace qvx::cli {
namespace {
namespace fs = std::filesystem;
using faxlog::FaxLogTable;
using faxlog::LogTable;
using faxlog::TGridColumn;

// Printed for --help and registered as the command's usage text.
const char* kUsage =
    "usage: qvxfax log [--received] [--home DIR] [--format text|csv|json]\n"
    "       qvxfax log --check [--home DIR]\n"
    "       qvxfax log --rebuild [--home DIR]\n\n"
    "Prints the outgoing fax log (or with --received the received one), newest\n"
    "first, one line a fax with the columns of the main window, each value\n"
    "whole. Deleted faxes are not shown. --format csv writes comma-separated\n"
    "values with a title row, --format json an array of objects.\n"
    "--home names the data directory (default: Quorvex's own).\n"
    "--check verifies every fax log table against its index and memo file and\n"
    "exits with 1 when one is damaged.\n"
    "--rebuild packs the tables and rebuilds their indexes, as the program's\n"
    "Rebuild Indexes does (do this every 2 weeks, for example from cron).\n"
    "While Quorvex has the fax log open, --check and --rebuild exit with 2.\n";

// Reported when another process holds one of the tables, before the command exits with 2.
constexpr const char* kInUse = "The fax log is in use by Quorvex; close it or stop receive mode first";
// The tables that the in-use test and --check go through; the rebuild itself opens only the
// outgoing and received logs.
constexpr LogTable kAllTables[] = {LogTable::Outgoing, LogTable::Received, LogTable::PhoneBook,
                                   LogTable::Cover};

// A value as the list shows it: dates as YYYY-MM-DD, without the blanks that
// pad character fields.
std::string cellText(const FaxLogTable& log, uint32_t recno, const TGridColumn& column) {
  const xbase::Table& table = log.table();
  // Calculated columns are not raw fields, so only a stored date field is reformatted: an
  // eight-character YYYYMMDD value becomes YYYY-MM-DD and any other length, such as a blank date,
  // is returned unchanged.
  if (!log.isCalculated(column.field) && table.field(column.field).type == xbase::FieldType::Date) {
    const std::string d = table.text(recno, column.field);
    return d.size() == 8 ? d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) : d;
  }
  std::string text = log.displayText(recno, column.field);
  // find_last_not_of gives npos on an all-blank value, and npos + 1 is 0, so the whole value is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The records to list, newest first: the date tag's order when the index has
// the tag, else the same key sorted here.
std::vector<uint32_t> newestFirst(FaxLogTable& log) {
  xbase::Table& table = log.table();
  std::vector<uint32_t> order;
  // With the date tag the index already gives the order and is walked from first to last.
  if (log.hasTag(log.layout().dateTag)) {
    table.setOrder(log.layout().dateTag);
    for (bool ok = table.first(); ok; ok = table.next()) order.push_back(table.recNo());
    return order;
  }
  const std::string key = log.layout().firstOpenTags.front().keyExpression;
  std::vector<std::pair<std::string, uint32_t>> keyed;
  // Without it, each record's key from the first open tag is evaluated and sorted descending;
  // stable_sort keeps records with equal keys in record order.
  for (bool ok = table.first(); ok; ok = table.next()) keyed.push_back({table.evaluate(key).text, table.recNo()});
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& k : keyed) order.push_back(k.second);
  return order;
}

std::string csvField(const std::string& text) {
  // Quoted only when the value holds a comma, quote, CR or LF; inner quotes are doubled, so a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

using Rows = std::vector<std::vector<std::string>>;

void printText(const std::vector<TGridColumn>& columns, const Rows& rows) {
  // Each column as wide as its title or its longest value (in characters).
  auto length = [](const std::string& s) {
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte letter
    // counts as one column.
    return size_t(std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
  };
  std::vector<size_t> widths;
  for (const TGridColumn& c : columns) widths.push_back(length(c.title));
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], length(row[i]));
  auto printLine = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      line += cells[i];
      // Every cell but the last is padded to its column's width plus one blank; trailing blanks
      // are then stripped.
      if (i + 1 < cells.size()) line += std::string(widths[i] - length(cells[i]) + 1, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::cout << line << "\n";
  };
  std::vector<std::string> titles;
  for (const TGridColumn& c : columns) titles.push_back(c.title);
  printLine(titles);
  for (const auto& row : rows) printLine(row);
}

void printCsv(const std::vector<TGridColumn>& columns, const Rows& rows) {
  auto printLine = [](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) std::cout << (i ? "," : "") << csvField(cells[i]);
    // CRLF line ends for each row, the title row included.
    std::cout << "\r\n";
  };
  std::vector<std::string> titles;
  for (const TGridColumn& c : columns) titles.push_back(c.title);
  printLine(titles);
  for (const auto& row : rows) printLine(row);
}

void printJson(const std::vector<TGridColumn>& columns, const Rows& rows) {
  std::cout << "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    std::cout << (r ? ",\n " : "\n ") << "{";
    for (size_t i = 0; i < columns.size(); ++i)
      std::cout << (i ? ", " : "") << jsonString(columns[i].field) << ": " << jsonString(rows[r][i]);
    std::cout << "}";
  }
  std::cout << (rows.empty() ? "]\n" : "\n]\n");
}

int listLog(const fs::path& home, LogTable which, const std::string& format) {
  FaxLogTable log(which, home);
  // Checked before opening so a missing table gets its own message instead of an open error.
  if (!fs::exists(log.dbfPath())) {
    std::cerr << "qvxfax log: there is no " << log.layout().fileName << " in " << home.string() << "\n";
    return 1;
  }
  if (!log.open()) {
    std::cerr << "qvxfax log: " << log.lastError() << "\n";
    return 1;
  }
  const std::vector<TGridColumn>& columns =
      which == LogTable::Received ? faxlog::RecFaxGridColumns() : faxlog::FaxGridColumns();
  Rows rows;
  for (uint32_t recno : newestFirst(log)) {
    std::vector<std::string> row;
    for (const TGridColumn& c : columns) row.push_back(cellText(log, recno, c));
    rows.push_back(std::move(row));
  }
  // The table is closed once all rows are collected, before any output is written.
  log.close();
  if (format == "csv") printCsv(columns, rows);
  else if (format == "json") printJson(columns, rows);
  else printText(columns, rows);
  return 0;
}

// True (after telling the user) when another process holds one of the tables.
bool tablesInUse(const fs::path& home) {
  for (LogTable which : kAllTables) {
    const fs::path path = home / faxlog::logTableLayout(which).fileName;
    if (!fs::exists(path)) continue;
    try {
      // Opening and closing at once is only a probe; only TableInUseError counts as in use.
      xbase::Table::open(path)->close();
    } catch (const xbase::TableInUseError&) {
      std::cerr << "qvxfax log: " << kInUse << "\n";
      return true;
    } catch (const std::exception&) {
      // Damage is --check's and the rebuild's to report.
    }
  }
  return false;
}

int checkAll(const fs::path& home) {
  // Exit codes: 2 when a table is in use, 1 when any table is damaged, else 0. Missing tables are
  // skipped, so finding none still exits 0.
  if (tablesInUse(home)) return 2;
  int damaged = 0, found = 0;
  for (LogTable which : kAllTables) {
    const auto& layout = faxlog::logTableLayout(which);
    fs::path path = home / layout.fileName;
    if (!fs::exists(path)) continue;
    ++found;
    std::vector<std::string> problems;
    try {
      auto table = xbase::Table::open(path);
      problems = table->check();
      table->close();
    } catch (const std::exception& e) {
      problems.push_back(e.what());
    }
    if (problems.empty()) {
      std::cout << layout.fileName << ": OK\n";
    } else {
      ++damaged;
      for (const auto& p : problems) std::cout << layout.fileName << ": DAMAGED: " << p << "\n";
    }
  }
  if (found == 0) std::cout << "no fax log tables in " << home.string() << "\n";
  if (damaged) std::cerr << damaged << " table(s) damaged\n";
  return damaged ? 1 : 0;
}

int rebuild(const fs::path& home) {
  if (tablesInUse(home)) return 2;
  FaxLogTable outgoing(LogTable::Outgoing, home), received(LogTable::Received, home);
  // Both logs must open before the rebuild starts; the first failure ends the command with 1.
  for (FaxLogTable* log : {&outgoing, &received}) {
    if (!log->open()) {
      std::cerr << "qvxfax log: " << log->layout().fileName << ": " << log->lastError() << "\n";
      return 1;
    }
  }
  const faxlog::RebuildResult result =
      faxlog::rebuildIndexes(outgoing, received, home, [](const std::string& step) { std::cout << step << std::endl; });
  if (!result.completed) {
    std::cerr << "qvxfax log: Rebuild Indexes stopped: " << result.error << "\n";
    return 1;
  }
  std::cout << "Indexes rebuilt\n";
  return 0;
}

int runLog(const std::vector<std::string>& argv) {
  Args args(argv, {"--home", "--format"}, {"--received", "--check", "--rebuild"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (!args.positionals().empty()) throw UsageError("log takes no arguments");
  // The format is checked even when --check or --rebuild then ignore it.
  const std::string format = args.value("--format", "text");
  if (format != "text" && format != "csv" && format != "json")
    throw UsageError("--format takes text, csv or json");
  if (args.has("--check") && args.has("--rebuild")) throw UsageError("--check and --rebuild do not go together");
  fs::path home = args.value("--home") ? fs::path(*args.value("--home")) : programDirectory();
  // --check and --rebuild take precedence over listing, so --received is ignored with them.
  if (args.has("--check")) return checkAll(home);
  if (args.has("--rebuild")) return rebuild(home);
  return listLog(home, args.has("--received") ? LogTable::Received : LogTable::Outgoing, format);
}

const CommandRegistrar registrar({"log",
                                  "print the fax log (text, CSV or JSON); --check verifies the tables, --rebuild "
                                  "rebuilds their indexes",
                                  kUsage, runLog});

}  // namespace
}  // namespace qvx::cli
