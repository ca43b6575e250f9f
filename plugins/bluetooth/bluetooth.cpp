#include "plugins/bluetooth/bluetooth.h"

#include <algorithm>

#include "moteur/commun/erreur.h"
#include "plugins/tache_plugin.h"

namespace tarvik::app {

namespace {

class CentralSansAdaptateur final : public CentralBle {
public:
    std::vector<std::shared_ptr<AdaptateurBle>> adaptateurs() override { return {}; }
};

class TransportsSansCentral final : public TransportsBle {
public:
    // Without a central nothing can query an adapter, even one put in the slot.
    EtatAdaptateur etat(std::shared_ptr<EmplacementAdaptateur> emplacement) override {
        adaptateur_ble(emplacement, central_);
        throw Erreur(refus_sans_adaptateur);
    }
    std::vector<ModuleTrouve> rechercher(std::shared_ptr<EmplacementAdaptateur> emplacement,
                                         std::chrono::milliseconds) override {
        adaptateur_ble(emplacement, central_);
        throw Erreur(refus_sans_adaptateur);
    }

private:
    CentralSansAdaptateur central_;
};

nlohmann::ordered_json valeur_modules(const std::vector<ModuleTrouve>& modules) {
    auto liste = nlohmann::ordered_json::array();
    for (const ModuleTrouve& m : modules) {
        nlohmann::ordered_json o;
        o["id"] = m.id;
        o["nom"] = m.nom;
        o["rssi"] = m.rssi ? nlohmann::ordered_json(*m.rssi) : nlohmann::ordered_json(nullptr);
        o["appaire"] = m.appaire;
        liste.push_back(std::move(o));
    }
    return liste;
}

class PluginBluetooth final : public Plugin {
public:
    PluginBluetooth(Etats& etats, std::shared_ptr<TransportsBle> transports, Execution& execution)
        : etats_(etats), transports_(std::move(transports)), execution_(execution) {}

    bool traiter(std::string_view commande, Appel&& appel) override {
        if (commande == "etat") {
            repondre_en_tache(execution_, std::move(appel), true, [this](const Arguments& a, const std::string&) -> Resultat {
                const auto bt = etats_.obtenir<Bluetooth>("bluetooth", a.commande());
                const EtatAdaptateur e = transports_->etat(bt->emplacement);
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
                return valeur_modules(transports_->rechercher(bt->emplacement, duree));
            });
            return true;
        }
        return false;
    }

private:
    Etats& etats_;
    std::shared_ptr<TransportsBle> transports_;
    Execution& execution_;
};

}  // namespace

std::shared_ptr<AdaptateurBle> adaptateur_ble(const std::shared_ptr<EmplacementAdaptateur>& emplacement,
                                              CentralBle& central) {
    {
        std::lock_guard v(emplacement->mutex);
        if (emplacement->adaptateur) return emplacement->adaptateur;
    }
    auto adaptateurs = central.adaptateurs();
    if (adaptateurs.empty() || !adaptateurs.front()) throw Erreur(refus_sans_adaptateur);
    std::lock_guard v(emplacement->mutex);
    emplacement->adaptateur = std::move(adaptateurs.front());
    return emplacement->adaptateur;
}

std::shared_ptr<TransportsBle> transports_ble_sans_central() { return std::make_shared<TransportsSansCentral>(); }

std::chrono::milliseconds duree_recherche(std::optional<std::uint64_t> duree_ms) {
    if (!duree_ms) return std::chrono::milliseconds(4000);
    return std::chrono::milliseconds(std::clamp<std::uint64_t>(*duree_ms, 1000, 30000));
}

void preparer_plugin_bluetooth(Noyau& noyau, std::shared_ptr<TransportsBle> transports) {
    noyau.etats().enregistrer(std::make_shared<Bluetooth>());
    noyau.ajouter_plugin("bluetooth",
                         std::make_unique<PluginBluetooth>(noyau.etats(), std::move(transports), noyau.execution()));
}

}  // namespace tarvik::app
