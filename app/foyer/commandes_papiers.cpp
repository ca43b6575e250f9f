// Commands of the personal papers and their pages: argument and upload
// reading and the household lock; the records and their SQL live in
// moteur/foyer/papiers.
#include <mutex>

#include "app/commandes/envois.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/foyer/envoi_page.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/papiers.h"

namespace tarvik::app {

namespace {

using foyer::EtatFoyer;

// Registers the commands for papers and their page images. lire_papier converts a record, while
// lire_page and supprimer hold the steps shared by pairs of commands that differ only in a column
// or an engine function. Handlers read their input, then lock the shared EtatFoyer, check that the
// household is open and use its connection, in that order. The connection must not be used outside
// that lock.
foyer::Papier lire_papier(const Arguments& arguments) {
    const Enregistrement e(arguments, "papier");
    foyer::Papier p;
    // The id may be absent and then stays empty, while the owner, kind and title are required.
    // Both dates are optional texts, and their format is not checked here.
    p.id = e.optionnel<std::int64_t>("id");
    p.membre_id = e.requis<std::int64_t>("membre_id");
    p.genre = e.requis<std::string>("genre");
    p.intitule = e.requis<std::string>("intitule");
    p.date_document = e.optionnel<std::string>("date_document");
    p.expire_le = e.optionnel<std::string>("expire_le");
    // Absent notes become an empty text, so the field needs no separate "missing" case.
    p.notes = e.optionnel<std::string>("notes").value_or("");
    return p;
}

Resultat lire_page(const ContexteCommande& c, foyer::ColonnePage colonne) {
    // Read before the lock: a call without an id is refused at once.
    const auto id = c.arguments.requis<std::int64_t>("id");
    const auto etat = c.etat<EtatFoyer>("foyer");
    std::lock_guard verrou(etat->verrou);
    exiger_foyer_ouvert(c, *etat);
    // The column selects the full image or the thumbnail; everything else is common to both
    // commands. The bytes are fetched before the guard releases the mutex.
    return Octets(foyer::lire_image_papier(etat->connexion, id, colonne));
}

// Deleting what does not exist succeeds: the answer is null either way.
Resultat supprimer(const ContexteCommande& c, void (*suppression)(base::Connexion&, std::int64_t)) {
    const auto id = c.arguments.requis<std::int64_t>("id");
    const auto etat = c.etat<EtatFoyer>("foyer");
    std::lock_guard verrou(etat->verrou);
    exiger_foyer_ouvert(c, *etat);
    // A plain function pointer, so an engine deletion fits only with exactly this signature: a
    // connection, an id and no result.
    suppression(etat->connexion, id);
    return nlohmann::json(nullptr);
}

}  // namespace

void enregistrer_commandes_papiers(RegistreCommandes& registre) {
    registre.enregistrer("papiers", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // An absent member is passed on as an empty value, so the same command serves with or
        // without one.
        const auto membre = c.arguments.optionnel<std::int64_t>("membreId");
        const auto etat = c.etat<EtatFoyer>("foyer");
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        {
            // The lock covers only the reading and conversion of the rows; the reply is made after
            // the block.
            std::lock_guard verrou(etat->verrou);
            exiger_foyer_ouvert(c, *etat);
            for (const auto& p : foyer::lire_papiers(etat->connexion, membre)) liste.push_back(foyer::papier_en_json(p));
        }
        return liste;
    });

    registre.enregistrer("enregistrer_papier", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto papier = lire_papier(c.arguments);
        const auto etat = c.etat<EtatFoyer>("foyer");
        std::lock_guard verrou(etat->verrou);
        exiger_foyer_ouvert(c, *etat);
        return nlohmann::json(foyer::enregistrer_papier(etat->connexion, papier));
    });

    registre.enregistrer("supprimer_papier", Mode::synchrone,
                         [](const ContexteCommande& c) { return supprimer(c, foyer::supprimer_papier); });

    registre.enregistrer("ajouter_fichier_papier", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Framing and header are read before the lock; the page checks run under it.
        const EnvoiPage envoi = lire_envoi_page(corps_binaire(c.appel, "Le fichier doit être envoyé en binaire."));
        const auto etat = c.etat<EtatFoyer>("foyer");
        std::lock_guard verrou(etat->verrou);
        exiger_foyer_ouvert(c, *etat);
        // The paper's id travels inside the upload together with the page and its thumbnail, so
        // one request stores both images in one call.
        return nlohmann::json(foyer::ajouter_image_papier(etat->connexion, envoi.papier_id, envoi.page, envoi.miniature));
    });

    // Uses the same "id" argument as supprimer_papier, but hands it to a different engine
    // function, so the two ids are not interchangeable.
    registre.enregistrer("supprimer_fichier_papier", Mode::synchrone,
                         [](const ContexteCommande& c) { return supprimer(c, foyer::supprimer_fichier_papier); });

    registre.enregistrer("fichier_papier", Mode::synchrone,
                         [](const ContexteCommande& c) { return lire_page(c, foyer::ColonnePage::image); });
    // The thumbnail has its own command, so a list of pages can be shown without loading the full
    // images.
    registre.enregistrer("miniature_papier", Mode::synchrone,
                         [](const ContexteCommande& c) { return lire_page(c, foyer::ColonnePage::miniature); });
}

}  // namespace tarvik::app
