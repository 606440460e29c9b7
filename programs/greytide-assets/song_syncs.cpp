/*
 * Parses the built-in cue text on the first call and hands every later caller the same stored list
 * or failure.
 */
#include "programs/greytide-assets/song_syncs.h"

#include <string>

#include "programs/greytide-assets/default_cues.h"

const Result<std::vector<SyncCue>>& sync_plan() {
    static const Result<std::vector<SyncCue>> plan = []() -> Result<std::vector<SyncCue>> {
        std::vector<SyncCue> cues;
        const Result<> parsed = parse_cues(DEFAULT_CUES, cues);
        if (!parsed.ok())
            return {FileFault::bad_content, "the sync plan vyssa.cues: " + parsed.text()};
        return cues;
    }();
    return plan;
}
