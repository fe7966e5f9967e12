// The table engine at fax log scale and far beyond: opening an outgoing
// table of 100,000 faxes with memos (time and the memory it adds), walking
// its DATESENT order, building the four rebuild tags, appending 1,000 faxes
// with the table reopened after each as the main window does, bulk appends
// and a cleanup condition over every record. The reference beside them
// sorts the same date keys with std::sort, the n log n yardstick.
//
// The program uses only calls that the engine has long had, so the same
// source also builds over an earlier engine for a before/after comparison
// (see README.md).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "xbase/Table.h"

namespace {
namespace fs = std::filesystem;
using qvx::xbase::FieldDef;
using qvx::xbase::FieldType;
using qvx::xbase::Table;

const char* kCleanup = "(DATESENT<CTOD(\"06/01/2024\")) .and. (.not. EMPTY(DATESENT)) .or. \"MI\"$ALLTRIM(UPPER(RECIPIENT))";
const char* kCondition = ".not. deleted()";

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

std::vector<Fax> makeFaxes(int64_t n, unsigned seed = 42) {
  std::mt19937 rng(seed);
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

void appendOne(Table& t, const Fax& f) {
  static const std::string cover = "{\\rtf1\\ansi cover sheet with a few words on it\\par}";
  static const std::string doc = "{\\rtf1\\ansi " + std::string(400, 'x') + "\\par}";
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

void appendAll(Table& t, const std::vector<Fax>& faxes) {
  t.setBulkMode(true);
  for (const Fax& f : faxes) appendOne(t, f);
  t.setBulkMode(false);
}

void rebuildTags(Table& t) {
  t.indexTag("DATESENT", "datesent", true, kCondition);
  t.indexTag("DATEND", "DTOS(DATESENT)+TIMESENT", false, kCondition);
  t.indexTag("SUBJECT", "UPPER(SUBJECT)", false, kCondition);
  t.indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, kCondition);
}

// A table file name in the bench directory: prefix, number and ".DBF".
fs::path tablePath(const char* prefix, int64_t n, int run = 0) {
  return benchDir() / (std::string(prefix) + std::to_string(n) + "_" + std::to_string(run) + ".DBF");
}

fs::path withExtension(fs::path p, const char* extension) { return p.replace_extension(extension); }

// A table of n records with all tags, made once per size.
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

// A copy of the prepared table of n records, for benchmarks that change it.
fs::path copyOfPreparedTable(int64_t n) {
  fs::path from = preparedTable(n), to = tablePath("C", n);
  for (const char* ext : {".DBF", ".FPT", ".CDX"})
    fs::copy_file(withExtension(from, ext), withExtension(to, ext), fs::copy_options::overwrite_existing);
  return to;
}

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

// Opens the table as the main window does: newest record of the DATESENT order.
std::unique_ptr<Table> openAsTheMainWindow(const fs::path& path) {
  auto t = Table::open(path);
  t->setDeletedHidden(true);
  t->setOrder("DATESENT");
  t->first();
  return t;
}

// Run as "xbase_bench --open-peak TABLE": prints how many kB opening the
// table adds to the peak memory of a fresh process.
int printOpenPeak(const char* path) {
  long before = statusKb("VmRSS");
  auto t = openAsTheMainWindow(path);
  std::printf("%ld\n", statusKb("VmHWM") - before);
  return 0;
}

// The peak memory that opening the table adds to a fresh process, in MB.
double openPeakMb(const fs::path& path) {
  std::string command = "/proc/" + std::to_string(getpid()) + "/exe --open-peak " + path.string();
  FILE* out = popen(command.c_str(), "r");
  long kb = -1;
  if (!out || std::fscanf(out, "%ld", &kb) != 1) kb = -1;
  if (out) pclose(out);
  return static_cast<double>(kb) / 1024.0;
}

void BM_Open(benchmark::State& state) {
  fs::path path = preparedTable(state.range(0));
  for (auto _ : state) openAsTheMainWindow(path)->close();
  state.counters["peak_MB"] = openPeakMb(path);
}

#ifndef XBASE_BENCH_BEFORE
// The check the fax log runs on each tag when the program starts (the
// earlier engine compared every key at every open instead; see BM_Open).
void BM_StartupIndexCheck(benchmark::State& state) {
  auto t = Table::open(preparedTable(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(t->verifyIndex());
}
BENCHMARK(BM_StartupIndexCheck)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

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

void BM_RebuildAllTags(benchmark::State& state) {
  auto t = Table::open(preparedTable(state.range(0)));
  for (auto _ : state) rebuildTags(*t);
  state.SetComplexityN(state.range(0));
}

// Appends range(1) faxes to a table of range(0), opening the table for each
// and closing it afterwards, as the main window does after a new fax.
void BM_AppendReopening(benchmark::State& state) {
  auto faxes = makeFaxes(state.range(1), 7);
  for (auto _ : state) {
    state.PauseTiming();
    fs::path path = copyOfPreparedTable(state.range(0));
    state.ResumeTiming();
    for (const Fax& f : faxes) {
      auto t = Table::open(path);
      t->setDeletedHidden(true);
      t->setOrder("DATESENT");
      appendOne(*t, f);
      t->close();
    }
  }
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
    fs::remove(withExtension(path, ".FPT"));
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void BM_CleanupQuery(benchmark::State& state) {
  auto t = Table::open(preparedTable(state.range(0)));
  auto condition = t->compile(kCleanup);
  t->setOrder(0);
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
BENCHMARK(BM_Open)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkDatesent) SIZES;
BENCHMARK(BM_RebuildAllTags) SIZES->Iterations(3);
BENCHMARK(BM_AppendReopening)->Args({100000, 1000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AppendWithMemos) SIZES->Iterations(2);
BENCHMARK(BM_CleanupQuery) SIZES;
BENCHMARK(BM_ReferenceSortKeys) SIZES;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--open-peak") return printOpenPeak(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(benchDir(), ec);
  return 0;
}
