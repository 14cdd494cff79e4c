// What start-up and the main window call of the IDE's areas that are built later (the info pane,
// projects, the update check, command states, recent lists),
// each the least that lets the IDE run without its area; and the least of the file tabs: an
// editor per file, a tab per editor, the selected tab's editor active.
#include "ide.h"

#include <algorithm>
#include <cstring>

std::vector<std::string> gIdeLaterCalls;

namespace {

void record(const std::string& call) { gIdeLaterCalls.push_back(call); }

}  // namespace

// ---- updates --------------------------------------------------------------------------------
void updateCheck(int atStartup) { record(atStartup ? "updateCheck start-up" : "updateCheck"); }


