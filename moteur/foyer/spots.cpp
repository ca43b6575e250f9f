// Radio-map spots: key changes, the element's radio link, spot removal and
// the list readers.
#include "moteur/foyer/spots.h"

namespace tarvik::foyer {

std::string cle_spot_locale(std::int64_t element_id) { return "local:" + std::to_string(element_id); }

std::string cle_spot_radio(std::string_view objet_radio) { return "radio:" + std::string(objet_radio); }

void changer_cle_spot(base::Connexion& connexion, std::string_view ancienne, std::string_view nouvelle) {
    if (ancienne == nouvelle) return;
    // One transaction: a half-done move would leave the subscription under both keys.
    base::Transaction transaction(connexion);
    std::optional<AbonnementSpot> abonnement;
    {
        auto r = connexion.preparer(
            "SELECT nom, categorie, abonne_le_ms, vu_le_ms FROM spot_abonnements WHERE cle_spot = ?1");
        r.lier(1, ancienne);
        if (r.pas()) abonnement = AbonnementSpot{std::string(nouvelle), r.texte(0), r.texte(1), r.entier(2), r.entier(3)};
    }
    if (abonnement) {
        auto u = connexion.preparer(
            "INSERT INTO spot_abonnements (cle_spot, nom, categorie, abonne_le_ms, vu_le_ms) "
            "VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(cle_spot) DO UPDATE SET "
            "nom = excluded.nom, "
            "categorie = excluded.categorie, "
            "vu_le_ms = MAX(spot_abonnements.vu_le_ms, excluded.vu_le_ms)");
        u.lier(1, nouvelle).lier(2, abonnement->nom).lier(3, abonnement->categorie);
        u.lier(4, abonnement->abonne_le_ms).lier(5, abonnement->vu_le_ms);
        u.pas();
        auto d = connexion.preparer("DELETE FROM spot_abonnements WHERE cle_spot = ?1");
        d.lier(1, ancienne);
        d.pas();
    }
    auto m = connexion.preparer("UPDATE spot_contributions SET cle_spot = ?1 WHERE cle_spot = ?2");
    m.lier(1, nouvelle).lier(2, ancienne);
    m.pas();
    transaction.valider();
}

void lier_objet_radio_element_carte(base::Connexion& connexion, std::int64_t element_id,
                                    std::optional<std::string_view> objet_radio) {
    auto r = connexion.preparer("UPDATE elements_carte SET objet_radio = ?1 WHERE id = ?2");
    objet_radio ? r.lier(1, *objet_radio) : r.lier_nul(1);
    r.lier(2, element_id);
    r.pas();
}

void effacer_abonnement_spot(base::Connexion& connexion, std::string_view cle_spot) {
    base::Transaction transaction(connexion);
    for (const char* sql : {"DELETE FROM spot_abonnements WHERE cle_spot = ?1",
                            "DELETE FROM spot_contributions WHERE cle_spot = ?1"}) {
        auto r = connexion.preparer(sql);
        r.lier(1, cle_spot);
        r.pas();
    }
    transaction.valider();
}

std::optional<AbonnementSpot> abonnements_spots_sql(base::Requete& r) {
    if (!r.pas()) return std::nullopt;
    return AbonnementSpot{r.texte(0), r.texte(1), r.texte(2), r.entier(3), r.entier(4)};
}

std::optional<ContributionSpot> spots_locaux(base::Requete& r) {
    if (!r.pas()) return std::nullopt;
    ContributionSpot c;
    if (!r.est_nul(0)) c.id = r.entier(0);
    c.cle_spot = r.texte(1);
    c.auteur = r.texte(2);
    c.genre = r.texte(3);
    if (!r.est_nul(4)) c.etat = r.texte(4);
    if (!r.est_nul(5)) c.gravite = r.texte(5);
    c.texte = r.texte(6);
    c.le_ms = r.entier(7);
    return c;
}

std::vector<AbonnementSpot> lire_abonnements_spots(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT cle_spot, nom, categorie, abonne_le_ms, vu_le_ms FROM spot_abonnements ORDER BY abonne_le_ms DESC");
    std::vector<AbonnementSpot> liste;
    while (auto a = abonnements_spots_sql(r)) liste.push_back(std::move(*a));
    return liste;
}

std::vector<ContributionSpot> lire_contributions_spots(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT id, cle_spot, auteur, genre, etat, gravite, texte, le_ms "
        "FROM spot_contributions ORDER BY le_ms ASC, id ASC");
    std::vector<ContributionSpot> liste;
    while (auto c = spots_locaux(r)) liste.push_back(std::move(*c));
    return liste;
}

nlohmann::ordered_json abonnement_spot_json(const AbonnementSpot& a) {
    nlohmann::ordered_json j;
    j["cle_spot"] = a.cle_spot;
    j["nom"] = a.nom;
    j["categorie"] = a.categorie;
    j["abonne_le_ms"] = a.abonne_le_ms;
    j["vu_le_ms"] = a.vu_le_ms;
    return j;
}

nlohmann::ordered_json contribution_spot_json(const ContributionSpot& c) {
    auto nul = [](const std::optional<std::string>& t) { return t ? nlohmann::json(*t) : nlohmann::json(nullptr); };
    nlohmann::ordered_json j;
    j["id"] = c.id ? nlohmann::json(*c.id) : nlohmann::json(nullptr);
    j["cle_spot"] = c.cle_spot;
    j["auteur"] = c.auteur;
    j["genre"] = c.genre;
    j["etat"] = nul(c.etat);
    j["gravite"] = nul(c.gravite);
    j["texte"] = c.texte;
    j["le_ms"] = c.le_ms;
    return j;
}

}  // namespace tarvik::foyer
