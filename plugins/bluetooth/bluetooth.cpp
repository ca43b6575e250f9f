/*
 * Answers the interface's adapter state and module search commands, and gives the radio station
 * its Bluetooth transport. Each command is handed to `repondre_en_tache` with a lambda that
 * fetches the shared `Bluetooth` state, calls the blocking functions of ble.h and builds the JSON
 * answer. The connector holds that same state, so the station and the commands go through one
 * adapter slot. The set-up step must register the state before anything that reads it.
 */
#include "plugins/bluetooth/bluetooth.h"

#include <algorithm>

#include "moteur/commun/erreur.h"
#include "plugins/tache_plugin.h"

namespace tarvik::app {

namespace {

class PluginBluetooth final : public Plugin {
public:
    PluginBluetooth(Etats& etats, Execution& execution) : etats_(etats), execution_(execution) {}

    // An unknown command returns false with `appel` not yet moved from, so the caller still has
    // it.
    bool traiter(std::string_view commande, Appel&& appel) override {
        if (commande == "etat") {
            repondre_en_tache(execution_, std::move(appel), true, [this](const Arguments& a, const std::string&) -> Resultat {
                const auto bt = etats_.obtenir<Bluetooth>("bluetooth", a.commande());
                const EtatBluetooth e = etat_bluetooth(bt->acces);
                nlohmann::ordered_json r;
                r["disponible"] = e.disponible;
                r["allume"] = e.allume;
                r["connecte"] = e.connecte;
                return r;
            });
            return true;
        }
        if (commande == "rechercher") {
            repondre_en_tache(execution_, std::move(appel), true, [this](const Arguments& a, const std::string&) -> Resultat {
                const auto duree = duree_recherche(a.optionnel<std::uint64_t>("dureeMs"));
                const auto bt = etats_.obtenir<Bluetooth>("bluetooth", a.commande());
                return valeur_modules(rechercher_modules_ble(bt->acces, duree));
            });
            return true;
        }
        return false;
    }

private:
    Etats& etats_;
    Execution& execution_;
};

}  // namespace

nlohmann::ordered_json valeur_modules(std::vector<ModuleTrouve> modules) {
    trier_modules(modules);
    auto liste = nlohmann::ordered_json::array();
    for (const ModuleTrouve& m : modules) {
        nlohmann::ordered_json o;
        o["id"] = m.id;
        o["nom"] = m.nom;
        // A missing signal strength goes out as null, not as 0, which would read as a very strong
        // signal.
        o["rssi"] = m.rssi ? nlohmann::ordered_json(*m.rssi) : nlohmann::ordered_json(nullptr);
        o["appaire"] = nullptr;  // the desktop does not tell
        liste.push_back(std::move(o));
    }
    return liste;
}

std::unique_ptr<radio::poste::TransportPoste> ConnecteurBluetooth::connecter(const std::string& identifiant) {
    return std::make_unique<radio::poste::TransportBle>(connecter_module_ble(bluetooth_->acces, identifiant));
}

std::chrono::milliseconds duree_recherche(std::optional<std::uint64_t> duree_ms) {
    if (!duree_ms) return std::chrono::milliseconds(4000);
    // For example 500 becomes 1000, 12000 stays, and 60000 becomes 30000.
    return std::chrono::milliseconds(std::clamp<std::uint64_t>(*duree_ms, 1000, 30000));
}

void preparer_plugin_bluetooth(Noyau& noyau, std::shared_ptr<CentralBle> central) {
    auto bluetooth = std::make_shared<Bluetooth>();
    bluetooth->acces.central = std::move(central);
    // Comes before the connector is built: `chercher` below must find a state, and takes whichever
    // one is registered.
    noyau.etats().enregistrer(std::move(bluetooth));
    // The station's connector shares the registered state's adapter slot.
    noyau.etats().enregistrer(std::shared_ptr<radio::poste::ConnecteurBle>(
        std::make_shared<ConnecteurBluetooth>(noyau.etats().chercher<Bluetooth>())));
    noyau.ajouter_plugin("bluetooth", std::make_unique<PluginBluetooth>(noyau.etats(), noyau.execution()));
}

}  // namespace tarvik::app
