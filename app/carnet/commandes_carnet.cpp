// Commands of the crisis logbook: list, incidents, save, delete and the
// plain-text export. Each one holds the household lock to its end.
#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/redaction/aides_redaction.h"
#include "app/redaction/moteur_redaction.h"
#include "moteur/carnet/carnet.h"
#include "moteur/carnet/export_carnet.h"

namespace tarvik::app {

namespace {

// Listing and export both read the `filtre` argument here, so the same argument is accepted by
// both and selects entries by the same fields.
carnet::FiltreCarnet lire_filtre(const ContexteCommande& c) {
    return lire_enregistrement(c, "filtre", carnet::lire_filtre_carnet);
}

}  // namespace

// Every handler reads its arguments before it touches the household data, so a missing or mistyped
// argument is refused without the lock being taken. The lambdas passed on capture by reference,
// which holds because their result is used before the handler returns.
void enregistrer_commandes_carnet(RegistreCommandes& registre) {
    // The model tidies one note up; nothing is stored, the entry is saved afterwards.
    registre.enregistrer("rediger_compte_rendu", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto note = c.arguments.requis<std::string>("note");
        const auto canal = c.canal("auFil");
        const auto assistant = c.etat<EtatAssistant>("assistant");
        // The same territory goes to the generator and to the writing call, so both work from one
        // value.
        const auto territoire = territoire_des_aides(c);
        return redaction::compte_rendu_en_json(redaction::rediger_compte_rendu(
            generation_assistant(*assistant, territoire), territoire, note, apercu_sur_canal(canal)));
    });

    registre.enregistrer("entrees_carnet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto filtre = lire_filtre(c);
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            // Starting from array() makes an empty logbook answer [] and not null.
            nlohmann::ordered_json liste = nlohmann::ordered_json::array();
            for (const auto& e : carnet::carnet_recent(connexion, filtre)) liste.push_back(carnet::entree_en_json(e));
            return liste;
        });
    });

    registre.enregistrer("evenements_carnet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            nlohmann::ordered_json liste = nlohmann::ordered_json::array();
            for (const auto& e : carnet::evenements_carnet(connexion)) liste.push_back(carnet::evenement_en_json(e));
            return liste;
        });
    });

    registre.enregistrer("enregistrer_entree_carnet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto entree = lire_enregistrement(c, "entree", carnet::lire_entree_carnet);
        // The value enregistrer_entree_carnet returns comes back through ecrire_sous_verrou and
        // becomes the answer.
        return nlohmann::json(ecrire_sous_verrou(
            c, [&](base::Connexion& connexion) { return carnet::enregistrer_entree_carnet(connexion, entree); }));
    });

    registre.enregistrer("supprimer_entree_carnet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            carnet::supprimer_entree_carnet(connexion, id);
            // This 0 is discarded: the command answers null whatever the deletion returned.
            return 0;
        });
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("exporter_carnet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto filtre = lire_filtre(c);
        // The page's locale orders the dates as the page writes them.
        const auto locale = c.arguments.optionnel<std::string>("locale");
        // Without a `locale` argument the order falls back to selon_langue. The interface language
        // is passed separately below, so the locale affects only the order of the dates.
        const auto ordre = locale ? carnet::ordre_date_locale(*locale) : carnet::OrdreDate::selon_langue;
        const auto chemins = c.etat<Chemins>("chemins");
        // The export runs inside the lock, so the entries are read and the file produced within
        // one hold of it. The page receives the resulting path as a string.
        return nlohmann::json(sous_verrou_foyer(c, [&](base::Connexion& connexion) {
                                  return carnet::exporter_carnet(connexion, filtre, langue_interface(),
                                                                 chemins->exports(), ordre);
                              }).string());
    });
}

}  // namespace tarvik::app
