// qvxfax log: the outgoing or received fax log, newest first, with the
// main window's columns; --check verifies every table against its index
// and memo files.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "common/ProgramDirectory.h"
#include "faxlog/LogTables.h"
#include "xbase/Table.h"

namespace qvx::cli {
namespace {
namespace fs = std::filesystem;
using faxlog::LogTable;

const char* kUsage =
    "usage: qvxfax log [--received] [--home DIR] [--check]\n\n"
    "Prints the outgoing fax log (or with --received the received one), newest\n"
    "first, one line a fax with the columns of the main window. Deleted faxes\n"
    "are not shown. --home names the data directory (default: Quorvex's own).\n"
    "--check verifies every fax log table against its index and memo file and\n"
    "exits with 1 when one is damaged.\n";

struct Column {
  const char* title;
  const char* field;
  size_t width;  // 0: the rest of the line
};

const Column kOutgoing[] = {{"Sent", "SentYesNo", 4},   {"Date Sent", "DATESENT", 10}, {"Time", "TIMESENT", 5},
                            {"Recipient", "RECIPIENT", 20}, {"Phone", "PHONE", 15},      {"Pages", "PAGES", 5},
                            {"Subject", "SUBJECT", 20},     {"Last Attempt", "LASTRESULT", 0}};
const Column kReceived[] = {{"Date Rec'd", "DATEREC", 10}, {"Time", "TIMEREC", 5},     {"From", "FROM", 20},
                            {"Pages", "PAGES", 5},         {"Notes", "NOTES", 20},      {"Fax File", "FAXFILE", 0}};

std::string cell(std::string text, size_t width) {
  if (width == 0) return text;
  if (text.size() > width) text.resize(width);
  return text + std::string(width - text.size() + 1, ' ');
}

std::string fieldText(const xbase::Table& table, const std::string& field) {
  if (field == "SentYesNo") return table.logical("SENT") ? "Yes" : "No ";
  if (table.field(field).type == xbase::FieldType::Date) {
    std::string d = table.date(field);
    return d.empty() ? d : d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
  }
  return table.text(field);
}

template <size_t N>
void printLog(xbase::Table& table, const faxlog::LogTableLayout& layout, const Column (&columns)[N]) {
  std::string header;
  for (const Column& c : columns) header += cell(c.title, c.width);
  std::cout << header << "\n";
  table.setDeletedHidden(true);
  // Newest first: the date tag when the index has it, else the same key sorted here.
  std::vector<uint32_t> order;
  if (table.tagArea(layout.dateTag)) {
    table.setOrder(layout.dateTag);
    for (bool ok = table.first(); ok; ok = table.next()) order.push_back(table.recNo());
  } else {
    const std::string key = layout.firstOpenTags.front().keyExpression;
    std::vector<std::pair<std::string, uint32_t>> keyed;
    for (bool ok = table.first(); ok; ok = table.next()) keyed.push_back({table.evaluate(key).text, table.recNo()});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& k : keyed) order.push_back(k.second);
  }
  for (uint32_t recno : order) {
    table.go(recno);
    std::string line;
    for (const Column& c : columns) line += cell(fieldText(table, c.field), c.width);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::cout << line << "\n";
  }
}

int checkAll(const fs::path& home) {
  int damaged = 0, found = 0;
  for (LogTable which : {LogTable::Outgoing, LogTable::Received, LogTable::PhoneBook, LogTable::Cover}) {
    const auto& layout = faxlog::logTableLayout(which);
    fs::path path = home / layout.fileName;
    if (!fs::exists(path)) continue;
    ++found;
    std::vector<std::string> problems;
    try {
      auto table = xbase::Table::open(path);
      problems = table->check();
      table->close();
    } catch (const xbase::TableInUseError& e) {
      std::cerr << layout.fileName << ": " << e.what() << "\n";
      return 1;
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

int runLog(const std::vector<std::string>& argv) {
  Args args(argv, {"--home"}, {"--received", "--check"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (!args.positionals().empty()) throw UsageError("log takes no arguments");
  fs::path home = args.value("--home") ? fs::path(*args.value("--home")) : programDirectory();
  if (args.has("--check")) return checkAll(home);
  LogTable which = args.has("--received") ? LogTable::Received : LogTable::Outgoing;
  const auto& layout = faxlog::logTableLayout(which);
  fs::path path = home / layout.fileName;
  if (!fs::exists(path)) {
    std::cerr << "qvxfax log: there is no " << layout.fileName << " in " << home.string() << "\n";
    return 1;
  }
  auto table = xbase::Table::open(path);
  if (which == LogTable::Received) printLog(*table, layout, kReceived);
  else printLog(*table, layout, kOutgoing);
  table->close();
  return 0;
}

const CommandRegistrar registrar({"log", "print the outgoing or received fax log; --check verifies the tables", kUsage, runLog});

}  // namespace
}  // namespace qvx::cli
