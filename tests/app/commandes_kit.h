// A command bench for module tests: the real registry with every command,
// the shared states a test registers, and a call that waits for its answer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/commandes/toutes.h"
#include "app/execution/execution.h"
#include "radio/reseau/config_reseau.h"
#include "tests/app/doubles.h"

namespace tarvik::app::test {

struct Reponse {
    std::optional<nlohmann::json> resultat;
    std::optional<std::string> erreur;
    std::string texte;  // the answer as sent, key order included
};

class BancCommandes {
public:
    BancCommandes() {
        enregistrer_toutes_les_commandes(registre);
        // The household network's services of a test bind 127.0.0.1 and send nowhere.
        etats.enregistrer(std::make_shared<radio::reseau::ConfigReseau>(radio::reseau::config_reseau_essai()));
    }

    Reponse appeler(const std::string& nom, const nlohmann::json& arguments = nlohmann::json::object()) {
        auto r = std::make_shared<RepondeurEnregistreur>();
        EXPECT_TRUE(registre.aiguiller_commande_app(appel_json(nom, arguments, r), etats, pont, execution)) << nom;
        EXPECT_TRUE(r->attendre()) << nom;
        if (auto e = r->erreur()) return {std::nullopt, e};
        return {r->json(), std::nullopt, r->texte()};
    }

    // A call with its own body and headers (uploads, binary answers).
    RepondeurOctets envoyer(const std::string& nom, Corps corps,
                            std::vector<std::pair<std::string, std::string>> entetes = {}) {
        auto r = std::make_shared<RepondeurOctets>();
        EXPECT_TRUE(registre.aiguiller_commande_app(Appel{nom, std::move(corps), std::move(entetes), "main", app::Reponse(r)},
                                                    etats, pont, execution));
        return *r;
    }

    Etats etats;
    RegistreCommandes registre;
    std::shared_ptr<PontInterface> pont = std::make_shared<PontEnregistreur>();
    Execution execution{2};  // last: stopped first
};

}  // namespace tarvik::app::test
