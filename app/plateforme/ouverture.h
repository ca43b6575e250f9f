// Handing a web address or an exported file to the desktop: the browser
// opens the page, the file manager shows the file selected. On Linux the
// browser is `xdg-open` (xdg-utils) and the file manager is whichever one
// answers org.freedesktop.FileManager1 on the session bus, `xdg-open` on
// the file's folder otherwise. Nothing goes through a shell: the address
// or the path is one argument of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::app {

namespace fs = std::filesystem;

class OuvertureExterne {
public:
    virtual ~OuvertureExterne() = default;
    // Starts the browser on `adresse` and returns without waiting for it;
    // throws an Erreur with the system's text when it cannot be started.
    virtual void ouvrir_adresse(const std::string& adresse) = 0;
    // Shows `fichier` (absolute) in the file manager; throws an Erreur
    // with the reason, an exit status included, when nothing shows it.
    virtual void montrer_fichier(const fs::path& fichier) = 0;
};

// The desktop's own. `programme`: the opener looked up on PATH. `bus`: the
// D-Bus address of the session (nothing: the session's, as the process
// environment gives it).
std::shared_ptr<OuvertureExterne> ouverture_du_systeme(std::string programme = "xdg-open",
                                                       std::optional<std::string> bus = std::nullopt);

// The file's URI as file managers take it ("file:///a%20b/c.txt").
std::string uri_de_fichier(const fs::path& fichier);

}  // namespace tarvik::app
