#include "app/plateforme/volumes.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace tarvik::app {

namespace {

std::string utilisateur_courant() {
    std::vector<char> tampon(16384);
    passwd entree{};
    passwd* trouve = nullptr;
    if (::getpwuid_r(::getuid(), &entree, tampon.data(), tampon.size(), &trouve) == 0 && trouve && trouve->pw_name)
        return trouve->pw_name;
    const char* nom = std::getenv("USER");
    return nom ? nom : "";
}

class VolumesDuSysteme final : public VolumesMontes {
public:
    std::vector<fs::path> volumes() const override { return dossiers_sous(racines_de_montage(utilisateur_courant())); }
};

}  // namespace

std::vector<fs::path> racines_de_montage(const std::string& utilisateur) {
    std::vector<fs::path> racines;
    // A name that is not one plain element would point elsewhere.
    if (!utilisateur.empty() && utilisateur != "." && utilisateur != ".." &&
        utilisateur.find('/') == std::string::npos) {
        racines.push_back(fs::path("/media") / utilisateur);
        racines.push_back(fs::path("/run/media") / utilisateur);
    }
    racines.emplace_back("/media");
    racines.emplace_back("/mnt");
    return racines;
}

std::vector<fs::path> dossiers_sous(const std::vector<fs::path>& racines) {
    std::vector<fs::path> dossiers;
    for (const fs::path& racine : racines) {
        std::error_code ec;
        fs::directory_iterator it(racine, ec);
        if (ec) continue;
        std::vector<fs::path> ici;
        for (const fs::directory_iterator fin; it != fin; it.increment(ec)) {
            if (ec) break;
            std::error_code ec_type;
            if (it->symlink_status(ec_type).type() == fs::file_type::directory) ici.push_back(it->path());
        }
        std::ranges::sort(ici);
        dossiers.insert(dossiers.end(), ici.begin(), ici.end());
    }
    return dossiers;
}

std::shared_ptr<VolumesMontes> volumes_du_systeme() { return std::make_shared<VolumesDuSysteme>(); }

}  // namespace tarvik::app
