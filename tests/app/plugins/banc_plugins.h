// A core with the device plugins over recording doubles of the desktop,
// and calls posted as the interface's page posts them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/plateforme/ouverture_enregistreuse.h"
#include "app/plateforme/vues_enregistreuses.h"
#include "plugins/bluetooth/bluetooth.h"
#include "plugins/systeme/systeme.h"
#include "plugins/terrain/terrain.h"
#include "tests/app/commandes_kit.h"

namespace tarvik::app::test {

struct BancPlugins {
    BancPlugins() {
        preparer_plugin_bluetooth(noyau);
        preparer_plugin_systeme(noyau, nullptr, {ouverture, vues, [this] { return exports; }});
        preparer_plugin_terrain(noyau, {ouverture, vues});
    }

    Reponse appeler(const std::string& nom, const nlohmann::json& arguments = nlohmann::json::object()) {
        auto r = std::make_shared<RepondeurEnregistreur>();
        noyau.poster({"cle", "interface://app/index.html", "main", appel_json(nom, arguments, r)});
        EXPECT_TRUE(r->attendre()) << nom;
        if (auto e = r->erreur()) return {std::nullopt, e};
        return {r->json(), std::nullopt, r->texte()};
    }

    std::shared_ptr<OuvertureEnregistreuse> ouverture = std::make_shared<OuvertureEnregistreuse>();
    std::shared_ptr<VuesEnregistreuses> vues = std::make_shared<VuesEnregistreuses>();
    fs::path exports;
    Noyau noyau{nullptr, "cle"};  // last: its tasks stop first
};

// The shell's argument error names the argument and the command.
inline bool erreur_d_argument(const Reponse& r, const std::string& cle, const std::string& commande) {
    return r.erreur && r.erreur->find("« " + cle + " »") != std::string::npos &&
           r.erreur->find(commande) != std::string::npos;
}

}  // namespace tarvik::app::test
