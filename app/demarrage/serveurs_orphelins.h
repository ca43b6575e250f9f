// Ends the child servers that an earlier run left behind: each pid file in
// index/journaux whose recorded parent is not another running copy of this
// program is removed, and its child gets SIGKILL when its executable is
// still a language-model server or the routing server that the file was
// written for (not a later process that reused its pid).
#pragma once

#include <filesystem>

namespace tarvik::app {

void arreter_serveurs_orphelins(const std::filesystem::path& donnees);

}  // namespace tarvik::app
