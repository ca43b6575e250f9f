// Web views for tests: each zoom is recorded per view; the folder chooser
// answers what the test put in `dossier_choisi`.
#pragma once

#include <map>
#include <mutex>

#include "app/plateforme/vues.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

class VuesEnregistreuses final : public VuesApplication {
public:
    void regler_zoom(const std::string& vue, double facteur) override {
        std::lock_guard v(mutex_);
        if (vue != "main") throw Erreur("vue web « " + vue + " » introuvable");
        zooms_[vue] = facteur;
    }
    std::optional<std::string> choisir_dossier(const std::string&) override {
        std::lock_guard v(mutex_);
        ++choix_;
        return dossier_choisi;
    }
    std::optional<double> zoom(const std::string& vue = "main") {
        std::lock_guard v(mutex_);
        auto it = zooms_.find(vue);
        return it == zooms_.end() ? std::nullopt : std::optional(it->second);
    }
    int choix() {
        std::lock_guard v(mutex_);
        return choix_;
    }

    std::optional<std::string> dossier_choisi;

private:
    std::mutex mutex_;
    std::map<std::string, double> zooms_;
    int choix_ = 0;
};

}  // namespace tarvik::app
