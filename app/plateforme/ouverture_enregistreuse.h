// A desktop for tests: records what it is asked to open and show, and
// fails on demand with the sentence a test gives it.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "app/plateforme/ouverture.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

class OuvertureEnregistreuse final : public OuvertureExterne {
public:
    void ouvrir_adresse(const std::string& adresse) override {
        std::lock_guard v(mutex_);
        if (echec) throw Erreur(*echec);
        adresses_.push_back(adresse);
    }
    void montrer_fichier(const fs::path& fichier) override {
        std::lock_guard v(mutex_);
        if (echec) throw Erreur(*echec);
        fichiers_.push_back(fichier);
    }
    std::vector<std::string> adresses() {
        std::lock_guard v(mutex_);
        return adresses_;
    }
    std::vector<fs::path> fichiers() {
        std::lock_guard v(mutex_);
        return fichiers_;
    }

    std::optional<std::string> echec;  // set before the calls

private:
    std::mutex mutex_;
    std::vector<std::string> adresses_;
    std::vector<fs::path> fichiers_;
};

}  // namespace tarvik::app
