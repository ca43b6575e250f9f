// The mounted volumes (USB sticks, memory cards) where update packages are
// looked for. On Linux a desktop mounts removable media one level below
// /media/<user> or /run/media/<user>; /media and /mnt hold hand-made mounts.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::app {

namespace fs = std::filesystem;

class VolumesMontes {
public:
    virtual ~VolumesMontes() = default;
    // The volumes' top folders; none when nothing is mounted.
    virtual std::vector<fs::path> volumes() const = 0;
};

// /media/<user>, /run/media/<user>, /media and /mnt, in that order.
std::vector<fs::path> racines_de_montage(const std::string& utilisateur);

// The folders directly below each root, root by root, each root's entries
// sorted by name. An entry that is a link is not followed; a root that
// cannot be listed gives nothing.
std::vector<fs::path> dossiers_sous(const std::vector<fs::path>& racines);

// The volumes under the mount roots of the user running the program.
std::shared_ptr<VolumesMontes> volumes_du_systeme();

}  // namespace tarvik::app
