#pragma once
// The start-up check for outdated indexes and the Rebuild Indexes job.
#include <filesystem>
#include <functional>
#include <string>

#include "faxlog/FaxLogTable.h"

namespace qvx::faxlog {

// The question asked at start-up when a check below is true.
inline constexpr const char* kReindexQuestion = "The log files need to be reindexed.\rDo this now?";
inline constexpr const char* kReindexCaption = "REINDEX";

// True when the outgoing or the received table lacks the "DATEND" tag.
bool needsReindex(const FaxLogTable& outgoing, const FaxLogTable& received);

struct RebuildResult {
  bool completed = false;   // all four tables rebuilt
  std::string error;        // why the job ended early, empty when completed
};

// Rebuilds outgoing, received, phone book and cover tables in this order:
// deletes each index file, packs (one retry; a second failure is ignored),
// creates the rebuild tags in order and makes the first one active. The
// outgoing and received tables are the caller's open tables (they stay
// open); the phone book and cover tables are opened from directory and
// closed at the end of their turn. A phone book that cannot be opened is
// skipped; a cover table that cannot be opened ends the job. step receives
// each step text as it starts.
RebuildResult rebuildIndexes(FaxLogTable& outgoing, FaxLogTable& received,
                             const std::filesystem::path& directory,
                             const std::function<void(const std::string&)>& step);

}  // namespace qvx::faxlog
