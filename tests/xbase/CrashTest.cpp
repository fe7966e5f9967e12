// A child process killed with SIGKILL at random moments while it rebuilds
// the four tags, packs, or appends faxes opening the table for each, on a
// table of 20,000 faxes: the next open finds every fax that was there (and
// every fax whose append had returned), every memo byte, and an index that
// passes the engine's check; python3-dbf reads the table after some kills.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "XbaseTestUtil.h"
#include "xbase/Table.h"

namespace qvx::xbase {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kFaxes = 20000;
constexpr int kKills = 20;
const char* const kFiles[] = {"QVX.DBF", "QVX.FPT", "QVX.CDX"};

// The memos of fax n (crash_check.py knows them too).
std::string coverOf(uint32_t n) { return "{\\rtf1 cover " + std::to_string(n) + "}"; }
std::string docOf(uint32_t n) { return "{\\rtf1 fax " + std::to_string(n) + " " + std::string(n * 37 % 400, char('a' + n % 26)) + "}"; }

void appendFax(Table& t, uint32_t n) {
  t.append();
  t.setText("SUBJECT", "Fax " + std::to_string(n));
  t.setText("RECIPIENT", "Recipient " + std::to_string(n * 7919 % 1000));
  t.setDate("DATESENT", n % 10 ? "20" + std::to_string(10 + n % 15) + "0" + std::to_string(1 + n % 9) + "1" + std::to_string(n % 10) : "");
  t.setText("TIMESENT", std::to_string(10 + n % 14) + ":" + std::to_string(10 + n % 50));
  t.setMemo("RTFCOVER", coverOf(n));
  t.setMemo("RTFDOC", docOf(n));
  t.post();
}

void makeTags(Table& t) {
  t.indexTag("DATESENT", "datesent", true, ".not. deleted()");
  t.indexTag("DATEND", "DTOS(DATESENT)+TIMESENT", false, ".not. deleted()");
  t.indexTag("SUBJECT", "UPPER(SUBJECT)", false, ".not. deleted()");
  t.indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, ".not. deleted()");
}

class CrashTest : public testing::Test {
 protected:
  // In memory when the system offers it: a kill does not depend on the
  // disk, and the copies and flushes of sixty rounds would only cost time.
  static inline fs::path top;
  static inline fs::path pristine;
  static inline std::set<uint32_t> live, deleted;  // faxes of the pristine table

  static void SetUpTestSuite() {
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "qvx-crash-XXXXXX").string();
    top = mkdtemp(pattern.data());
    pristine = top / "pristine";
    fs::create_directory(pristine);
    Table::create(pristine / "QVX.DBF", test::faxFields());
    auto t = Table::open(pristine / "QVX.DBF");
    t->setBulkMode(true);
    for (uint32_t n = 1; n <= kFaxes; ++n) appendFax(*t, n);
    t->setBulkMode(false);
    for (uint32_t n = 9; n <= kFaxes; n += 9) {
      t->go(n);
      t->deleteRecord();
      deleted.insert(n);
    }
    for (uint32_t n = 1; n <= kFaxes; ++n)
      if (!deleted.count(n)) live.insert(n);
    makeTags(*t);
  }
  static void TearDownTestSuite() { fs::remove_all(top); }

  fs::path dir = top / "work";
  fs::path dbf = dir / "QVX.DBF";

  void restore() {
    fs::remove_all(dir);
    fs::create_directory(dir);
    for (const char* f : kFiles) fs::copy_file(pristine / f, dir / f);
  }

  // Runs work in a child; kills it after delay (or lets it finish when
  // delay is empty). Returns the faxes the child reported appended.
  std::vector<uint32_t> runChild(const std::function<void(int progress)>& work, std::optional<Clock::duration> delay) {
    int pipeFd[2];
    EXPECT_EQ(pipe(pipeFd), 0);
    pid_t child = fork();
    if (child == 0) {
      close(pipeFd[0]);
      int code = 0;
      try {
        work(pipeFd[1]);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        code = 2;
      }
      _exit(code);
    }
    close(pipeFd[1]);
    if (delay) {
      std::this_thread::sleep_for(*delay);
      kill(child, SIGKILL);
    }
    std::vector<uint32_t> appended;
    uint32_t n = 0;
    while (read(pipeFd[0], &n, sizeof n) == sizeof n) appended.push_back(n);
    close(pipeFd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!delay) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return appended;
  }

  // The next open: every fax that must be there is, with its memos and
  // deletion mark, and the index passes the check.
  void verify(const std::vector<uint32_t>& appended, bool withPython) {
    auto t = Table::open(dbf);
    EXPECT_EQ(t->verifyIndex(), std::vector<std::string>{});
    std::set<uint32_t> present, presentLive;
    for (uint32_t r = 1; r <= t->recCount(); ++r) {
      uint32_t n = static_cast<uint32_t>(std::stoul(t->text(r, "SUBJECT").substr(4)));
      EXPECT_TRUE(present.insert(n).second) << "fax " << n << " twice";
      EXPECT_EQ(t->text(r, "RTFCOVER"), coverOf(n)) << "fax " << n;
      if (t->text(r, "RTFDOC") != docOf(n)) ADD_FAILURE() << "fax " << n << ": its document memo differs";
      EXPECT_EQ(t->deleted(r), deleted.count(n) == 1) << "fax " << n;
      if (!t->deleted(r)) presentLive.insert(n);
    }
    std::set<uint32_t> mustBeThere = live;
    mustBeThere.insert(appended.begin(), appended.end());
    for (uint32_t n : mustBeThere) EXPECT_TRUE(presentLive.count(n)) << "fax " << n << " is lost";
    t->setDeletedHidden(true);
    t->setOrder("DATESENT");
    EXPECT_EQ(t->visibleRecords().size(), presentLive.size());
    t->close();
    if (!withPython) return;
    std::string command = "/usr/bin/python3 " QUORVEX_SOURCE_DIR "/tests/xbase/crash_check.py " + dir.string();
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::set<uint32_t> seen;
    unsigned n = 0;
    while (std::fscanf(out, "%u", &n) == 1) seen.insert(n);
    EXPECT_EQ(pclose(out), 0) << "python3-dbf found a fax whose memos differ";
    EXPECT_EQ(seen, presentLive);
  }

  // Times one undisturbed run, then kills kKills runs at random moments within it.
  void killRepeatedly(const std::function<void(int progress)>& work) {
    restore();
    Clock::time_point start = Clock::now();
    runChild(work, std::nullopt);
    Clock::duration whole = Clock::now() - start;
    verify({}, false);
    std::mt19937 rng(2024);
    for (int kill = 0; kill < kKills; ++kill) {
      SCOPED_TRACE("kill " + std::to_string(kill));
      restore();
      auto delay = std::chrono::duration_cast<Clock::duration>(whole * (double(rng() % 1000) / 1000.0));
      verify(runChild(work, delay), kill % 10 == 0);
      if (HasFailure()) return;
    }
  }
};

TEST_F(CrashTest, KilledWhileRebuildingTheTags) {
  killRepeatedly([&](int) {
    auto t = Table::open(dbf);
    t->reindex();
    makeTags(*t);
    t->close();
  });
}

TEST_F(CrashTest, KilledWhilePacking) {
  killRepeatedly([&](int) {
    auto t = Table::open(dbf);
    t->pack();
    t->close();
  });
}

TEST_F(CrashTest, KilledWhileAppendingWithAnOpenForEachFax) {
  killRepeatedly([&](int progress) {
    for (uint32_t n = kFaxes + 1; n <= kFaxes + 300; ++n) {
      auto t = Table::open(dbf);
      t->setDeletedHidden(true);
      t->setOrder("DATESENT");
      appendFax(*t, n);
      t->close();
      if (write(progress, &n, sizeof n) != sizeof n) throw std::runtime_error("progress pipe");
    }
  });
}

}  // namespace
}  // namespace qvx::xbase
