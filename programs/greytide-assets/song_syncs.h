// The sync plan of the default song: the cue file content/vyssa.cues (its format
// in tools/formats/sync_cues.h), which the build puts into this program as text.
#pragma once

#include <vector>

#include "common/result.h"
#include "tools/formats/sync_cues.h"

// The song's channels that carry the plan's values: a row holds at most this many.
constexpr int SYNC_CHANNELS = 3;

// The plan's cues in the file's order, read once; a bad file fails (bad_content) with "the sync
// plan vyssa.cues: line N: <reason>".
const Result<std::vector<SyncCue>>& sync_plan();
