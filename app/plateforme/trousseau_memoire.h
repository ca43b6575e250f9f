// An in-memory keychain for tests: same outcomes as the system one, and a
// switch that makes every call fail as a refusing keychain would.
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "app/plateforme/trousseau.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

class TrousseauMemoire final : public Trousseau {
public:
    void enregistrer(const std::string& service, const std::string& compte,
                     std::span<const std::uint8_t> secret) override {
        std::lock_guard v(mutex_);
        verifier();
        items_[{service, compte}] = OctetsSecrets(secret);
    }
    std::optional<OctetsSecrets> lire(const std::string& service, const std::string& compte) override {
        std::lock_guard v(mutex_);
        verifier();
        auto it = items_.find({service, compte});
        if (it == items_.end()) return std::nullopt;
        return it->second;
    }
    void supprimer(const std::string& service, const std::string& compte) override {
        std::lock_guard v(mutex_);
        verifier();
        items_.erase({service, compte});
    }

    void refuser(bool refus) {
        std::lock_guard v(mutex_);
        refus_ = refus;
    }
    std::size_t taille() {
        std::lock_guard v(mutex_);
        return items_.size();
    }

private:
    void verifier() const {
        if (refus_) throw Erreur("accès au trousseau refusé");
    }
    std::mutex mutex_;
    bool refus_ = false;
    std::map<std::pair<std::string, std::string>, OctetsSecrets> items_;
};

}  // namespace tarvik::app
