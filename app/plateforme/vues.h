// The shell's web views as the device plugins reach them: the page zoom
// of one view, and the system's folder chooser over its window. The GTK
// shell implements it; vues_enregistreuses.h is the test double. A core
// without a window has none.
#pragma once

#include <optional>
#include <string>

namespace tarvik::app {

class VuesApplication {
public:
    virtual ~VuesApplication() = default;
    // Sets the page zoom of the web view `vue` (1.0: none); throws an
    // Erreur with the shell's text when the view cannot take it.
    virtual void regler_zoom(const std::string& vue, double facteur) = 0;
    // Asks the user for a folder over `vue`'s window and waits for the
    // answer: its absolute path, or nothing when the user cancelled.
    virtual std::optional<std::string> choisir_dossier(const std::string& vue) = 0;
};

}  // namespace tarvik::app
