// The territory commands: the household's territory record and its choice,
// the département, the built-in lists of départements, states and nations,
// the territory change report, and the UK postcode and council lookups over
// the postcode pack. Household work runs under the household lock; the
// event `territoire` is sent after the lock is released.
#include <mutex>

#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/territoire/annonce.h"
#include "moteur/assistant/fiche_textes.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/territoire.h"
#include "moteur/juridiction/choix_territoire.h"
#include "moteur/juridiction/codes_postaux_uk.h"
#include "moteur/juridiction/etats_us.h"

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;

// English when `langue` starts with the bytes "en"; without it, English for
// the US and the UK.
bool anglais_demande(const std::optional<std::string>& langue, std::optional<foyer::Territoire> territoire) {
    if (langue) return langue->rfind("en", 0) == 0;
    return territoire == foyer::Territoire::etats_unis || territoire == foyer::Territoire::royaume_uni;
}

Erreur refus_choix(const foyer::ErreurTerritoire& refus, bool anglais) {
    return anglais ? Erreur(refus.texte_anglais()) : refus.erreur();
}

void enregistrer_choix(RegistreCommandes& registre) {
    registre.enregistrer("lire_territoire", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return sous_verrou_foyer(c, [](base::Connexion& cx) { return enregistrement_territoire(cx); });
    });

    registre.enregistrer("choisir_territoire", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto etat = c.arguments.optionnel<std::string>("etat");
        const auto comte = c.arguments.optionnel<std::string>("comte");
        const auto langue = c.arguments.optionnel<std::string>("langue");
        const auto territoire = foyer::territoire_depuis_texte(id);
        const bool anglais = anglais_demande(langue, territoire);
        if (!territoire)
            throw refus_choix({foyer::ErreurTerritoire::Genre::territoire_inconnu, id}, anglais);
        const auto enregistrement = sous_verrou_foyer(c, [&](base::Connexion& cx) {
            if (auto refus = juridiction::definir_territoire(cx, id, etat, comte, foyer::tables_preparation))
                throw refus_choix(*refus, anglais);
            return enregistrement_territoire(cx);
        });
        if (c.pont) annoncer_territoire(c.etats, *c.pont);
        return enregistrement;
    });

    registre.enregistrer("departements", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        ordered_json liste = ordered_json::array();
        for (const auto& d : juridiction::departements()) liste.push_back({{"code", d.code}, {"nom", d.nom}});
        return liste;
    });

    registre.enregistrer("departement", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto code = sous_verrou_foyer(c, [](base::Connexion& cx) { return assistant::departement_du_foyer(cx); });
        return code ? nlohmann::json(*code) : nlohmann::json(nullptr);
    });

    registre.enregistrer("definir_departement", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto code = c.arguments.optionnel<std::string>("code");
        if (code && !juridiction::departement(*code))
            throw message_bilingue("département inconnu : " + extrait_pour_message(*code),
                                   "unknown département: " + extrait_pour_message(*code));
        sous_verrou_foyer(c, [&](base::Connexion& cx) { foyer::ecrire_reglage(cx, "departement", code); });
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("etats_americains", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        ordered_json liste = ordered_json::array();
        for (const auto& e : juridiction::table_etats_us())
            liste.push_back({{"code", e.code}, {"nom", e.nom}, {"nom_francais", e.nom_francais}, {"fips", e.fips}});
        return liste;
    });

    registre.enregistrer("nations_britanniques", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        ordered_json liste = ordered_json::array();
        for (const auto& n : foyer::nations_uk())
            liste.push_back({{"code", n.code}, {"nom", n.anglais}, {"nom_francais", n.francais}});
        return liste;
    });
}

void enregistrer_changement(RegistreCommandes& registre) {
    registre.enregistrer("apercu_changement_territoire", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto territoire = foyer::territoire_depuis_texte(id);
        if (!territoire) throw foyer::ErreurTerritoire{foyer::ErreurTerritoire::Genre::territoire_inconnu, id}.erreur();
        return sous_verrou_foyer(c, [&](base::Connexion& cx) {
            return foyer::serialiser_changement_territoire(
                foyer::elements_ancien_territoire(cx, *territoire, foyer::tables_preparation));
        });
    });

    registre.enregistrer("changement_territoire", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return sous_verrou_foyer(c, [](base::Connexion& cx) { return juridiction::changement_territoire_en_attente(cx); });
    });

    registre.enregistrer("oublier_changement_territoire", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        sous_verrou_foyer(c, [](base::Connexion& cx) { foyer::effacer_reglage(cx, "changement_territoire"); });
        return nlohmann::json(nullptr);
    });
}

void enregistrer_codes_postaux(RegistreCommandes& registre) {
    // The pack is opened for each call: an installed or removed pack counts
    // from the next one.
    registre.enregistrer("chercher_code_postal_uk", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto code = c.arguments.requis<std::string>("code");
        auto pack = juridiction::ouvrir_base_pack(c.etat<Chemins>("chemins")->donnees);
        if (!pack) return nlohmann::json(nullptr);
        const auto trouve = juridiction::chercher_code_postal_uk(*pack, code);
        return trouve ? juridiction::code_postal_uk_en_json(*trouve) : ordered_json(nullptr);
    });

    registre.enregistrer("conseil_au_point", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto lat = c.arguments.requis<double>("lat");
        const auto lon = c.arguments.requis<double>("lon");
        auto pack = juridiction::ouvrir_base_pack(c.etat<Chemins>("chemins")->donnees);
        if (!pack) return nlohmann::json(nullptr);
        return juridiction::conseil_uk_en_json(juridiction::conseil_contenant_point(*pack, lon, lat));
    });
}

}  // namespace

void enregistrer_commandes_territoire(RegistreCommandes& registre) {
    enregistrer_choix(registre);
    enregistrer_changement(registre);
    enregistrer_codes_postaux(registre);
}

}  // namespace tarvik::app
