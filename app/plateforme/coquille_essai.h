// The shell's in-process double: keeps what the program registers with it,
// records what it pushes to the interface, and lets a test play the web
// view (post a call from a page, ask a scheme) and the system (open URLs, exit).
#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "app/plateforme/coquille.h"

namespace tarvik::app::test {

class CoquilleEssai final : public Coquille {
public:
    void enregistrer_schema(std::string nom, GestionnaireSchema gestionnaire) override {
        ordre_schemas.push_back(nom);
        schemas.emplace(std::move(nom), std::move(gestionnaire));
    }
    void definir_preparation(std::function<void()> p) override { preparation = std::move(p); }
    void definir_commandes(std::function<void(AppelPoste&&)> p) override { poster = std::move(p); }
    void construire(std::shared_ptr<const ContexteApplication> c) override { contexte = std::move(c); }
    int executer(int, char**, std::function<void(const EvenementExecution&)> e) override {
        evenements = std::move(e);
        if (preparation) preparation();
        return statut;
    }
    void quitter(int s) override { statut = s; }

    void emettre(std::string_view evenement, const nlohmann::ordered_json& charge) override {
        std::lock_guard v(mutex);
        emis.emplace_back(std::string(evenement), charge);
    }
    bool envoyer_canal(std::uint64_t canal, const nlohmann::json& message) override {
        std::lock_guard v(mutex);
        messages_canaux.emplace_back(canal, message);
        return true;
    }

    void regler_zoom(const std::string& vue, double facteur) override {
        std::lock_guard v(mutex);
        zooms.emplace_back(vue, facteur);
    }
    std::optional<std::string> choisir_dossier(const std::string&) override { return dossier_choisi; }

    std::vector<std::string> ordre_schemas;
    std::map<std::string, GestionnaireSchema> schemas;
    std::function<void()> preparation;
    std::function<void(AppelPoste&&)> poster;
    std::function<void(const EvenementExecution&)> evenements;
    std::shared_ptr<const ContexteApplication> contexte;
    int statut = 0;

    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::json>> emis;
    std::vector<std::pair<std::uint64_t, nlohmann::json>> messages_canaux;
    std::vector<std::pair<std::string, double>> zooms;
    std::optional<std::string> dossier_choisi;
};

}  // namespace tarvik::app::test
