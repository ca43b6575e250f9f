// Commands of the calculators: the territory (and the US state) read under
// the household lock, released before any computation; the figures and
// their assumptions come from moteur/calculs.
#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/calculs/besoins.h"
#include "moteur/calculs/catalogue.h"
#include "moteur/calculs/courses.h"
#include "moteur/calculs/inventaire_csv.h"
#include "moteur/calculs/ressources_foyer.h"
#include "moteur/calculs/rotation.h"
#include "moteur/calculs/sacs.h"
#include "moteur/calculs/simulation.h"
#include "moteur/calculs/solaire.h"
#include "moteur/commun/fichiers.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/inventaire_imprimable.h"
#include "moteur/objets/stockage.h"

namespace tarvik::app {

// Handlers that take arguments read them before the household lock, so a bad call does not hold up
// the others. What leaves the lock is a value built from the database, never the connection, and
// the JSON is made once the lock is released.
void enregistrer_commandes_calculs(RegistreCommandes& registre) {
    registre.enregistrer("catalogue_calculateurs", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Carries both settings out of a single hold of the lock, so the territory and the state
        // belong to the same moment.
        struct Reglages {
            foyer::Territoire territoire;
            std::optional<std::string> etat;
        };
        const auto r = sous_verrou_foyer(c, [](base::Connexion& connexion) {
            const auto territoire = foyer::territoire_du_foyer(connexion);
            // The state is read for the United States only: one still stored by a household now in
            // France is not passed to the catalogue.
            return Reglages{territoire, territoire == foyer::Territoire::etats_unis
                                            ? foyer::lire_reglage(connexion, "etat")
                                            : std::nullopt};
        });
        return calculs::catalogue_calculateurs(r.territoire, r.etat);
    });

    registre.enregistrer("dimensionner_solaire", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto valeur = c.arguments.requis<nlohmann::json>("demande");
        calculs::DemandeSolaire demande;
        // The request is decoded before the lock is taken. The error is rethrown with the command
        // and argument names added in both languages, so the reader learns which input was
        // refused.
        try {
            demande = calculs::lire_demande_solaire(valeur);
        } catch (const Erreur& e) {
            throw e.avec_contexte("Commande dimensionner_solaire : argument « demande » invalide",
                                  "Command dimensionner_solaire: invalid argument `demande`");
        }
        const auto territoire = sous_verrou_foyer(c, foyer::territoire_du_foyer);
        return calculs::dimensionner_solaire(territoire, demande);
    });

    // One consistent state of the household: members, stocks and objects are
    // read under one hold of the lock, the rotation computed after it.
    registre.enregistrer("besoins_foyer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto jours = c.arguments.requis<double>("jours");
        // The three readings leave the lock together. Fetched under separate holds, a member added
        // between two of them could be counted in the needs but not in the stocks, or the reverse.
        struct Etat {
            foyer::Territoire territoire;
            std::vector<foyer::Membre> membres;
            std::vector<calculs::Ressource> ressources;
        };
        const auto etat = sous_verrou_foyer(c, [](base::Connexion& connexion) {
            return Etat{foyer::territoire_du_foyer(connexion), foyer::charger_membres(connexion),
                        calculs::besoins_du_foyer(connexion)};
        });
        return calculs::autonomie_foyer_en_json(calculs::besoins_par_personne(
            etat.territoire, etat.membres, etat.ressources, objets::jours_depuis_epoque(), jours));
    });

    // The rotation, the shopping list and the simulation are computed under
    // the lock, so that every figure comes from one state of the household.
    registre.enregistrer("rotation_medicaments", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto rotation = sous_verrou_foyer(c, [](base::Connexion& connexion) {
            // Today is read once and used both to load the medicines and to compute their
            // rotation. Two readings around midnight could give day 20000 to one and 20001 to the
            // other.
            const auto aujourdhui = objets::jours_depuis_epoque();
            const auto territoire = foyer::territoire_du_foyer(connexion);
            auto medicaments = calculs::charger_medicaments(connexion, territoire, aujourdhui);
            return calculs::rotation_medicaments(territoire, foyer::charger_membres(connexion), std::move(medicaments),
                                                 aujourdhui);
        });
        return calculs::rotation_en_json(rotation);
    });

    registre.enregistrer("liste_de_courses", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto jours = c.arguments.requis<double>("jours");
        // Looked up before the lock and kept in this local until the handler ends, because the
        // computation under the lock receives only a raw pointer from it.
        const auto genres = c.etats.chercher<foyer::ServicesGenresSac>();
        const auto liste = sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            const auto territoire = foyer::territoire_du_foyer(connexion);
            const auto membres = foyer::charger_membres(connexion);
            const auto ressources = calculs::besoins_du_foyer(connexion);
            const auto sacs = calculs::sacs_des_membres(connexion, genres.get());
            const auto objets_en_service = objets::charger_objets(connexion, std::nullopt, false);
            return calculs::liste_de_courses(territoire, membres, ressources, sacs, objets_en_service,
                                             objets::jours_depuis_epoque(), jours);
        });
        // The interface language is applied only here, when the result is written out. The
        // computation itself depends on the household's territory, so the two may differ.
        return calculs::liste_courses_en_json(liste, langue_interface());
    });

    registre.enregistrer("ressources_simulation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto lieu = c.arguments.requis<std::string>("lieu");
        // The shelter is optional, unlike the place and the number of days; when absent it reaches
        // the simulation as an empty optional.
        const auto refuge_id = c.arguments.optionnel<std::int64_t>("refugeId");
        const auto jours = c.arguments.requis<double>("jours");
        const auto genres = c.etats.chercher<foyer::ServicesGenresSac>();
        const auto simulation = sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return calculs::ressources_simulation(connexion, lieu, refuge_id, jours, objets::jours_depuis_epoque(),
                                                  genres.get());
        });
        return calculs::simulation_en_json(simulation);
    });

    registre.enregistrer("sacs_du_foyer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto genres = c.etats.chercher<foyer::ServicesGenresSac>();
        const auto sacs = sous_verrou_foyer(
            c, [&](base::Connexion& connexion) { return calculs::sacs_des_membres(connexion, genres.get()); });
        // Starts as an array, so a household without any bag gets [] and not null.
        auto liste = nlohmann::ordered_json::array();
        for (const auto& s : sacs) liste.push_back(calculs::sac_du_foyer_en_json(s, langue_interface()));
        return liste;
    });

    // The lock covers the loading only; the file is built and written after.
    // Each export is a new file: one the user kept or edited earlier the
    // same day stays as it is, the next one takes "-2", "-3"...
    registre.enregistrer("exporter_inventaire_csv", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto chemins = c.etat<Chemins>("chemins");
        // Both documents are built from this one list, so the CSV and the printable page show the
        // same stock even if it changes once the lock is released.
        const auto articles = sous_verrou_foyer(c, objets::charger_articles_stock);
        const auto texte = calculs::inventaire_csv(articles);
        const auto jour = objets::jours_depuis_epoque();
        // Beside it, the same rows as a page to print (see inventaire_imprimable.h).
        objets::InventaireImprimable page;
        page.titre = "Inventaire des stocks";
        // A clock set before 1970 gives a negative count of days. It is raised to 0 for the
        // printed date: -3 is shown as day 0.
        page.entete = {{"Date", foyer::texte_du_jour(jour < 0 ? 0 : jour)}};
        page.lignes = calculs::lignes_inventaire(articles);
        const fs::path dossier = chemins->exports();
        // An Erreur raised by the folder, the CSV or the page leaves as a new one that keeps only
        // the French text of the last message in its list.
        try {
            // The folder must exist before it can be tidied and written to. Temporary files are
            // cleared before the new export, so the clearing cannot touch the files of this call.
            creer_dossiers_prives(dossier);
            effacer_fichiers_provisoires(dossier);
            // The name is asked for by rank and not fixed in advance, so the path returned is the
            // only reliable record of the name the export finally got.
            const auto chemin = deposer_fichier_nouveau(
                dossier, [&](unsigned rang) { return calculs::nom_inventaire_csv(jour, rang); }, octets_de(texte));
            // The page takes its name from the CSV as written, not from the day: if the CSV ended
            // in "-2.csv", the page ends in "-2.fods", and the pair stays recognisable.
            auto imprimable = chemin;
            imprimable.replace_extension(".fods");
            // Written second: if this step fails the command reports an error, although the CSV is
            // already in the folder.
            ecrire_fichier_atomique(imprimable, octets_de(objets::inventaire_imprimable_fods(page)), ModeFichier::prive);
            // Only the CSV's path is returned; the page is found beside it, under the same name
            // with the .fods extension.
            return nlohmann::json(chemin.string());
        } catch (const Erreur& e) {
            // The system's own sentence, as the file dialogs show it.
            throw Erreur(e.messages().back().francais);
        }
    });
}

}  // namespace tarvik::app
