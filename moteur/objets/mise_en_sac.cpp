#include "moteur/objets/mise_en_sac.h"

#include <cmath>
#include <optional>
#include <string>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/rangement_sac.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/sac_membre.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/colonnes.h"
#include "moteur/objets/derivees.h"
#include "moteur/objets/services_foyer.h"
#include "moteur/objets/stockage.h"
#include "moteur/objets/textes_catalogue.h"
#include "moteur/objets/validation.h"

namespace tarvik::objets {

namespace {

constexpr double marge = 1e-9;

// A container counts as holding something while an object in service is stored in it.
bool contient_quelque_chose(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer(
        "SELECT EXISTS (SELECT 1 FROM objets c JOIN objets o ON o.range_dans = c.rangement AND o.id != c.id"
        " WHERE c.id = ?1 AND c.rangement != '' AND o.retire_le IS NULL)");
    r.lier(1, id);
    r.pas();
    return r.entier(0) != 0;
}

}  // namespace

std::int64_t ranger_objet_dans_sac(base::Connexion& connexion, std::int64_t objet_id, std::int64_t membre_id,
                                   double quantite, const Horloge& horloge) {
    const auto objet = lire_objet(connexion, objet_id);
    if (objet.retire_le) throw message_bilingue("Cet objet a été retiré.", "This item has been removed.");
    if (!std::isfinite(quantite) || quantite <= 0 || quantite > objet.quantite + marge) {
        const auto q = nombre_decimal_court(quantite);
        throw message_bilingue("Quantité invalide : " + q, "Invalid quantity: " + q);
    }
    if (contient_quelque_chose(connexion, objet_id))
        throw message_bilingue("Videz d'abord ce contenant.", "Empty this container first.");
    const auto genres = services_genres_sac();
    const auto sac = foyer::lire_sac_membre(connexion, membre_id, false, &genres, horloge);
    if (!sac) throw message_bilingue("Membre introuvable.", "Household member not found.");
    if (sac->tranche == "bebe")
        throw message_bilingue(
            "Avant 3 ans, pas de sac : rangez l'objet dans celui de l'adulte qui porte ses affaires.",
            "Under 3, no bag of their own: put the item in the bag of the adult who carries their things.");
    const auto article = foyer::article_correspondant(sac->articles, objet.genre, objet.nom, &genres);
    const auto aujourdhui = foyer::texte_du_jour(foyer::jour_de(horloge));
    const std::string arrivee = objet.acquis_le ? *objet.acquis_le : objet.ajoute_le.value_or(aujourdhui);

    const double dans_le_sac = article && article->present ? exiger_total_stockable(article->quantite + quantite) : quantite;

    base::Transaction transaction(connexion);
    std::int64_t id = 0;
    if (article) {
        id = article->id;
        const auto& avant = article->ajoute_le;
        const std::string ajoute_le =
            !article->present || !avant ? arrivee : std::min(*avant, arrivee);
        auto r = connexion.preparer(
            "UPDATE sac_articles SET present = 1, quantite = ?1, peremption = ?2, ajoute_le = ?3 WHERE id = ?4");
        r.lier(1, dans_le_sac);
        lier_ou_nul(r, 2, foyer::peremption_de_rangement(article->peremption, objet.peremption, article->nom));
        r.lier(3, std::string_view(ajoute_le)).lier(4, id);
        r.pas();
    } else {
        const auto nom = objet.genre == "libre"
                             ? rogner_blancs(objet.nom)
                             : foyer::libelle_catalogue(foyer::territoire_du_foyer(connexion), objet.genre, &genres);
        auto r = connexion.preparer(
            "INSERT INTO sac_articles (membre_id, nom, quantite, poids_g, peremption, present, leger, ajoute_le)"
            " VALUES (?1, ?2, ?3, ?4, ?5, 1, 0, ?6)");
        r.lier(1, membre_id).lier(2, std::string_view(nom)).lier(3, quantite);
        lier_ou_nul(r, 4, foyer::poids_de_rangement(objet.poids_g, nom));
        lier_ou_nul(r, 5, foyer::peremption_si_perissable(objet.peremption, nom));
        r.lier(6, std::string_view(arrivee));
        r.pas();
        id = connexion.dernier_id();
    }
    const double reste = objet.quantite - quantite;
    if (reste <= marge) {
        // Its photo and access code go with the row: overwrite them.
        foyer::executer_avec_secure_delete(connexion, "DELETE FROM objets WHERE id = ?1", objet_id);
    } else {
        auto r = connexion.preparer("UPDATE objets SET quantite = ?1 WHERE id = ?2");
        r.lier(1, reste).lier(2, objet_id);
        r.pas();
    }
    transaction.valider();
    return id;
}

}  // namespace tarvik::objets
