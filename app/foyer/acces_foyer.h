// How household commands reach the database: under the connection's lock,
// and only when the connection is the household's own file. The in-memory
// stand-in holds no household: a write there would succeed and then vanish,
// and a read would show an empty household where the real one is only
// closed, so both say what keeps it closed instead.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "app/commandes/registre.h"
#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

// The commands that never reach the household database nor the vault: the
// page's first ones. They answer while the database is still opening.
bool commande_sans_foyer(std::string_view commande);

// Under the connection's lock: refuses the stand-in with the vault's problem
// when there is one, else with the locked-data sentence.
void exiger_foyer_ouvert(const ContexteCommande& c, const foyer::EtatFoyer& etat);

template <class F>
auto sous_verrou_foyer(const ContexteCommande& c, F&& travail) {
    const auto etat = c.etat<foyer::EtatFoyer>("foyer");
    std::lock_guard verrou(etat->verrou);
    exiger_foyer_ouvert(c, *etat);
    return travail(etat->connexion);
}

// Whether the household's territory is the United States, read under the
// household lock; an absent or unrecognised value counts as France.
bool foyer_aux_etats_unis(const ContexteCommande& c);

// A record argument read by an engine reader, its refusal put under the
// command and argument it came from.
template <class Lecteur>
auto lire_enregistrement(const ContexteCommande& c, const char* cle, Lecteur&& lecteur) {
    const auto valeur = c.arguments.optionnel<nlohmann::json>(cle);
    if (!valeur) throw c.arguments.manquant(cle);
    try {
        return lecteur(*valeur);
    } catch (const Erreur& e) {
        const std::string& nom = c.arguments.commande();
        throw e.avec_contexte("Commande " + nom + " : argument « " + cle + " » invalide",
                              "Command " + nom + ": invalid argument `" + cle + "`");
    }
}

// Under the lock, in one transaction committed only when the work returns.
template <class F>
auto ecrire_sous_verrou(const ContexteCommande& c, F&& travail) {
    return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
        base::Transaction transaction(connexion);
        auto resultat = travail(connexion);
        transaction.valider();
        return resultat;
    });
}

}  // namespace tarvik::app
