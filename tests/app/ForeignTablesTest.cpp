// The main window and the cleanup on fax log tables written by another xBase
// program, checked with an independent reader (python3-dbf).
#include <gtest/gtest.h>

#include <QProcess>

#include "support/LogRecords.h"
#include "support/WindowTestSupport.h"
#include "app/DataManager.h"
#include "app/FaxLogModel.h"
#include "app/MainScreen.h"
#include "app/QuickSetupStub.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

// Runs python3-dbf over a table: "<records> <not deleted> <not deleted with empty DATESENT>".
std::vector<int> dbfCounts(const fs::path& dbf) {
  const char* script = R"(
import sys, dbf
t = dbf.Table(sys.argv[1]); t.open()
live = [r for r in t if not dbf.is_deleted(r)]
names = [f.upper() for f in t.field_names]
unsent = sum(1 for r in live if 'DATESENT' in names and r['datesent'] is None)
print(len(t), len(live), unsent)
t.close()
)";
  QProcess p;
  p.start("/usr/bin/python3", {"-c", script, QString::fromStdString(dbf.string())});
  p.waitForFinished(30000);
  std::vector<int> counts;
  for (const QString& n : QString(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts))
    counts.push_back(n.trimmed().toInt());
  EXPECT_EQ(counts.size(), 3u) << p.readAllStandardError().toStdString();
  counts.resize(3);
  return counts;
}

TEST(ForeignTables, GridsShowEveryLiveRecordAndCleanupPacksTheFile) {
  ensureApp();
  TempHome home;
  for (const auto& entry : fs::directory_iterator(QUORVEX_FIXTURES_DIR "/xbase-foreign"))
    if (entry.path().extension() != ".md") fs::copy_file(entry.path(), home.path() / entry.path().filename());
  const std::vector<int> before = dbfCounts(home.path() / "QVX.DBF");
  const std::vector<int> receivedBefore = dbfCounts(home.path() / "QVXREC.DBF");
  ASSERT_GT(before[2], 0);  // the fixture has unsent faxes

  PromptRecorder yes;
  QuickSetupStub quickSetup;  // no QVX.INI: a first run
  {
    TMainScreen w;
    w.FirstActivation();  // the foreign tables carry the rebuilt tags: no question
    EXPECT_TRUE(yes.texts().empty());
    EXPECT_EQ(w.faxModel()->rowCount(), before[1]);
    EXPECT_EQ(w.recModel()->rowCount(), receivedBefore[1]);

    whenModal([](QDialog* d) {
      auto* form = qobject_cast<TDMForm*>(d);
      form->DeleteNotSentClick();
      form->accept();
    });
    w.mnuFaxLogCleanupClick();
    EXPECT_EQ(yes.texts().back(), QString("%1 deleted.").arg(before[2]));
    EXPECT_EQ(w.faxModel()->rowCount(), before[1] - before[2]);
    w.close();
  }
  const std::vector<int> after = dbfCounts(home.path() / "QVX.DBF");
  EXPECT_EQ(after[0], before[1] - before[2]);  // packed: no deleted record left
  EXPECT_EQ(after[1], after[0]);
  EXPECT_EQ(after[2], 0);
}

}  // namespace
}  // namespace qvx::test
