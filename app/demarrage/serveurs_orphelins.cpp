#include "app/demarrage/serveurs_orphelins.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "moteur/commun/pid.h"
#include "moteur/commun/processus.h"

namespace tarvik::app {

namespace fs = std::filesystem;

namespace {

// "x.pid" exactly: a name that is only ".pid" or ends in ".PID" is not ours.
bool est_fichier_pid(const fs::path& nom) {
    const std::string n = nom.string();
    const auto point = n.rfind('.');
    return point != std::string::npos && point != 0 && n.substr(point + 1) == "pid";
}

bool serveur_enfant(const std::string& nom) {
    return nom.starts_with("llama-server") || nom.starts_with("valhalla_service");
}

// A server is written down once it runs, so a process that started after its
// pid file was last written holds a reused pid, even when it bears a server's
// name (a language-model server the user runs apart, say). The slack covers
// the whole seconds the system gives start times in.
bool lance_apres_le_fichier(int pid, const fs::path& fichier) {
    std::error_code ec;
    const auto ecrit = fs::last_write_time(fichier, ec);
    const auto debut = debut_processus(pid);
    if (ec || !debut) return false;  // unknown: the name alone decides
    const auto ecrit_le = std::chrono::file_clock::to_sys(ecrit);
    return *debut > ecrit_le + std::chrono::seconds(2);
}

}  // namespace

void arreter_serveurs_orphelins(const fs::path& donnees) {
    std::error_code ec;
    fs::directory_iterator it(donnees / "index/journaux", ec);
    if (ec) return;
    const auto moi = static_cast<std::uint32_t>(::getpid());
    const auto mon_nom = nom_executable_processus(static_cast<int>(moi));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path chemin = it->path();
        if (!est_fichier_pid(chemin.filename())) continue;
        if (auto pids = lire_fichier_pid(chemin)) {
            const auto [enfant, parent] = *pids;
            if (parent != moi && mon_nom && nom_executable_processus(static_cast<int>(parent)) == mon_nom)
                continue;  // another running copy of the program owns it
            // kill(0) or kill(-1) would reach whole process groups: only a real pid is signalled.
            const bool pid_valide = enfant > 0 && enfant <= 0x7FFFFFFFu;
            const auto nom_enfant = pid_valide ? nom_executable_processus(static_cast<int>(enfant)) : std::nullopt;
            if (nom_enfant && serveur_enfant(*nom_enfant) && !lance_apres_le_fichier(static_cast<int>(enfant), chemin))
                ::kill(static_cast<pid_t>(enfant), SIGKILL);
        }
        std::error_code ignore;
        fs::remove(chemin, ignore);
    }
}

}  // namespace tarvik::app
