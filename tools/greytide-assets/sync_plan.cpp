#include "tools/greytide-assets/sync_plan.h"

#include <stdexcept>
#include <string>

#include "tools/greytide-assets/default_cues.h"

const std::vector<SyncCue>& sync_plan() {
    static const std::vector<SyncCue> plan = [] {
        std::vector<SyncCue> cues;
        const std::string fault = parse_cues(DEFAULT_CUES, cues);
        if (!fault.empty()) throw std::runtime_error("the sync plan vyssa.cues: " + fault);
        return cues;
    }();
    return plan;
}
