// The table engine at fax log scale and far beyond: appending outgoing-fax
// records with memos, rebuilding all tags, walking the DATESENT order and
// evaluating a cleanup condition over every record, at 10,000 and 100,000
// records. The reference beside them sorts the same date keys with
// std::sort, the n log n yardstick; BigO lines show the fitted growth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <unistd.h>

#include "xbase/Table.h"

namespace {
namespace fs = std::filesystem;
using qvx::xbase::FieldDef;
using qvx::xbase::FieldType;
using qvx::xbase::Table;

const char* kCleanup = "(DATESENT<CTOD(\"06/01/2024\")) .and. (.not. EMPTY(DATESENT)) .or. \"MI\"$ALLTRIM(UPPER(RECIPIENT))";

std::vector<FieldDef> faxFields() {
  return {{"SUBJECT", FieldType::Character, 50, 0, 0},   {"SENT", FieldType::Logical, 1, 0, 0},
          {"DATESENT", FieldType::Date, 8, 0, 0},        {"TIMESENT", FieldType::Character, 5, 0, 0},
          {"RECIPIENT", FieldType::Character, 35, 0, 0}, {"PHONE", FieldType::Character, 25, 0, 0},
          {"PAGES", FieldType::Numeric, 2, 0, 0},        {"LASTRESULT", FieldType::Character, 100, 0, 0},
          {"RTFCOVER", FieldType::Memo, 10, 0, 0},       {"RTFDOC", FieldType::Memo, 10, 0, 0}};
}

fs::path benchDir() {
  static fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "qvx-bench-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  return dir;
}

struct Fax {
  std::string date, time, recipient, subject;
};

std::vector<Fax> makeFaxes(int64_t n) {
  std::mt19937 rng(42);
  auto pick = [&](unsigned range) { return static_cast<unsigned>(rng() % range); };
  const char* names[] = {"Smith", "Miller", "Nakamura", "O'Brien", "Garcia", "Schmidt", "Dubois", "Rossi"};
  std::vector<Fax> out(static_cast<size_t>(n));
  for (Fax& f : out) {
    char date[16], time[8];
    std::snprintf(date, sizeof date, "%04u%02u%02u", 2015 + pick(10), 1 + pick(12), 1 + pick(28));
    std::snprintf(time, sizeof time, "%02u:%02u", pick(24), pick(60));
    if (pick(10) != 0) f.date.append(date);
    f.time.append(time);
    f.recipient.append(names[pick(8)]).append(", ").append(std::to_string(pick(1000)));
    f.subject.append("Subject ").append(std::to_string(pick(1000000)));
  }
  return out;
}

void appendAll(Table& t, const std::vector<Fax>& faxes) {
  const std::string cover = "{\\rtf1\\ansi cover sheet with a few words on it\\par}";
  const std::string doc = "{\\rtf1\\ansi " + std::string(400, 'x') + "\\par}";
  t.setBulkMode(true);
  for (const Fax& f : faxes) {
    t.append();
    t.setText("SUBJECT", f.subject);
    t.setDate("DATESENT", f.date);
    t.setText("TIMESENT", f.time);
    t.setText("RECIPIENT", f.recipient);
    t.setLogical("SENT", !f.date.empty());
    t.setMemo("RTFCOVER", cover);
    t.setMemo("RTFDOC", doc);
    t.post();
  }
  t.setBulkMode(false);
}

void rebuildTags(Table& t) {
  t.indexTag("DATESENT", "datesent", true, ".not. deleted()");
  t.indexTag("DATEND", "DTOS(DATESENT)+TIMESENT", false, ".not. deleted()");
  t.indexTag("SUBJECT", "UPPER(SUBJECT)", false, ".not. deleted()");
  t.indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, ".not. deleted()");
}

// A table of n records with all tags, made once per size.
// A table file name in the bench directory: prefix, number and ".DBF".
fs::path tablePath(const char* prefix, int64_t n, int run = 0) {
  std::string name(prefix);
  name += std::to_string(n);
  name += '_';
  name += std::to_string(run);
  name += ".DBF";
  return benchDir() / name;
}

fs::path preparedTable(int64_t n) {
  static std::map<int64_t, fs::path> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  fs::path path = tablePath("P", n);
  Table::create(path, faxFields());
  auto t = Table::open(path);
  appendAll(*t, makeFaxes(n));
  rebuildTags(*t);
  t->close();
  return made[n] = path;
}

void BM_AppendWithMemos(benchmark::State& state) {
  auto faxes = makeFaxes(state.range(0));
  int run = 0;
  for (auto _ : state) {
    fs::path path = tablePath("A", state.range(0), run++);
    Table::create(path, faxFields());
    auto t = Table::open(path);
    appendAll(*t, faxes);
    t->close();
    state.PauseTiming();
    fs::remove(path);
    fs::remove(fs::path(path).replace_extension(".FPT"));
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void BM_RebuildAllTags(benchmark::State& state) {
  auto t = Table::open(preparedTable(state.range(0)));
  for (auto _ : state) rebuildTags(*t);
  state.SetComplexityN(state.range(0));
}

void BM_WalkDatesent(benchmark::State& state) {
  auto t = Table::open(preparedTable(state.range(0)));
  t->setDeletedHidden(true);
  t->setOrder("DATESENT");
  for (auto _ : state) {
    size_t n = 0;
    for (bool ok = t->first(); ok; ok = t->next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetComplexityN(state.range(0));
}

void BM_CleanupQuery(benchmark::State& state) {
  auto t = Table::open(preparedTable(state.range(0)));
  auto condition = t->compile(kCleanup);
  for (auto _ : state) {
    size_t hits = 0;
    for (bool ok = t->first(); ok; ok = t->next()) hits += t->evaluate(condition).logical ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetComplexityN(state.range(0));
}

void BM_ReferenceSortKeys(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const Fax& f : makeFaxes(state.range(0))) keys.push_back(f.date + f.time);
  for (auto _ : state) {
    auto copy = keys;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetComplexityN(state.range(0));
}

#define SIZES ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN)
BENCHMARK(BM_AppendWithMemos) SIZES->Iterations(2);
BENCHMARK(BM_RebuildAllTags) SIZES->Iterations(2);
BENCHMARK(BM_WalkDatesent) SIZES;
BENCHMARK(BM_CleanupQuery) SIZES;
BENCHMARK(BM_ReferenceSortKeys) SIZES;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(benchDir(), ec);
  return 0;
}
