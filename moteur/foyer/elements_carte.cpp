// Map elements: the record, its JSON form, the readers, the geometry centre,
// the writer and the delete with its spot data.
#include "moteur/foyer/elements_carte.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/spots.h"

namespace tarvik::foyer {

namespace {

// Deeper arrays than any real geometry (a multipolygon is four levels).
constexpr int profondeur_max = 16;

std::optional<std::string> texte_ou_nul(base::Requete& r, int colonne) {
    if (r.est_nul(colonne)) return std::nullopt;
    return r.texte(colonne);
}

nlohmann::json ou_nul(const std::optional<std::string>& t) { return t ? nlohmann::json(*t) : nlohmann::json(nullptr); }

Erreur champ_invalide(std::string_view champ, std::string_view attendu_fr, std::string_view attendu_en) {
    return message_bilingue("Élément de carte : champ « " + std::string(champ) + " » invalide (" +
                                std::string(attendu_fr) + ").",
                            "Map item: invalid field `" + std::string(champ) + "` (" + std::string(attendu_en) + ").");
}

std::optional<std::string> texte_optionnel(const nlohmann::json& objet, std::string_view champ) {
    auto it = objet.find(champ);
    if (it == objet.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw champ_invalide(champ, "texte attendu", "text expected");
    return it->get<std::string>();
}

std::string texte_requis(const nlohmann::json& objet, std::string_view champ) {
    auto t = texte_optionnel(objet, champ);
    if (!t)
        throw message_bilingue("Élément de carte : champ « " + std::string(champ) + " » manquant.",
                               "Map item: missing field `" + std::string(champ) + "`.");
    return std::move(*t);
}

// The array nesting of a JSON text, counted before parsing it.
bool trop_profond(std::string_view texte) {
    int profondeur = 0;
    bool chaine = false;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (chaine) {
            if (c == '\\') ++i;
            else if (c == '"') chaine = false;
        } else if (c == '"') {
            chaine = true;
        } else if (c == '[' || c == '{') {
            if (++profondeur > profondeur_max + 2) return true;
        } else if (c == ']' || c == '}') {
            --profondeur;
        }
    }
    return false;
}

std::optional<nlohmann::json> coordonnees(std::string_view geometrie) {
    if (trop_profond(geometrie)) return std::nullopt;
    auto v = nlohmann::json::parse(geometrie, nullptr, false);
    if (v.is_discarded() || !v.is_object()) return std::nullopt;
    auto it = v.find("coordinates");
    if (it == v.end()) return std::nullopt;
    return std::move(*it);
}

}  // namespace

nlohmann::ordered_json element_carte_json(const ElementCarte& e) {
    nlohmann::ordered_json j;
    j["id"] = e.id ? nlohmann::json(*e.id) : nlohmann::json(nullptr);
    j["genre"] = e.genre;
    j["nom"] = e.nom;
    j["notes"] = e.notes;
    j["couleur"] = e.couleur;
    j["geometrie"] = e.geometrie;
    j["categorie"] = e.categorie;
    j["trajet"] = ou_nul(e.trajet);
    j["objet_radio"] = ou_nul(e.objet_radio);
    j["lieu"] = ou_nul(e.lieu);
    j["infos"] = ou_nul(e.infos);
    return j;
}

ElementCarte element_carte_depuis_json(const nlohmann::json& objet) {
    if (!objet.is_object()) throw message_bilingue("Élément de carte : objet attendu.", "Map item: object expected.");
    ElementCarte e;
    if (auto it = objet.find("id"); it != objet.end() && !it->is_null()) {
        if (!it->is_number_integer()) throw champ_invalide("id", "entier attendu", "integer expected");
        e.id = it->get<std::int64_t>();
    }
    e.genre = texte_requis(objet, "genre");
    e.nom = texte_requis(objet, "nom");
    e.geometrie = texte_requis(objet, "geometrie");
    if (auto t = texte_optionnel(objet, "notes")) e.notes = std::move(*t);
    if (auto t = texte_optionnel(objet, "couleur")) e.couleur = std::move(*t);
    if (auto t = texte_optionnel(objet, "categorie")) e.categorie = std::move(*t);
    e.trajet = texte_optionnel(objet, "trajet");
    e.objet_radio = texte_optionnel(objet, "objet_radio");
    e.lieu = texte_optionnel(objet, "lieu");
    e.infos = texte_optionnel(objet, "infos");
    return e;
}

std::vector<ElementCarte> lire_elements_carte(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT id, genre, nom, notes, couleur, geometrie, categorie, trajet, objet_radio, lieu, infos "
        "FROM elements_carte ORDER BY id");
    std::vector<ElementCarte> elements;
    while (r.pas()) {
        ElementCarte e;
        e.id = r.entier(0);
        e.genre = r.texte(1);
        e.nom = r.texte(2);
        e.notes = r.texte(3);
        e.couleur = r.texte(4);
        e.geometrie = r.texte(5);
        e.categorie = r.texte(6);
        e.trajet = texte_ou_nul(r, 7);
        e.objet_radio = texte_ou_nul(r, 8);
        e.lieu = texte_ou_nul(r, 9);
        e.infos = texte_ou_nul(r, 10);
        elements.push_back(std::move(e));
    }
    return elements;
}

Erreur element_carte_introuvable(std::int64_t id) {
    return message_bilingue("élément de carte " + std::to_string(id) + " introuvable",
                            "map item " + std::to_string(id) + " not found");
}

ElementCarte lire_element_carte(base::Connexion& connexion, std::int64_t id) {
    for (auto& e : lire_elements_carte(connexion))
        if (e.id == id) return std::move(e);
    throw element_carte_introuvable(id);
}

void points_geometrie(const nlohmann::json& racine, std::vector<Position>& points) {
    // Explicit stack of (array, next item) so that items keep their order.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pile;
    auto visiter = [&](const nlohmann::json& v) {
        if (!v.is_array()) return;
        if (v.size() >= 2 && v[0].is_number() && v[1].is_number()) {
            points.push_back({v[0].get<double>(), v[1].get<double>()});
            return;
        }
        if (pile.size() < profondeur_max) pile.emplace_back(&v, 0);
    };
    visiter(racine);
    while (!pile.empty()) {
        auto& [tableau, suivant] = pile.back();
        if (suivant >= tableau->size()) {
            pile.pop_back();
            continue;
        }
        const auto& item = (*tableau)[suivant++];
        visiter(item);
    }
}

std::optional<Position> centre_geometrie(std::string_view geometrie) {
    auto c = coordonnees(geometrie);
    if (!c) return std::nullopt;
    std::vector<Position> points;
    points_geometrie(*c, points);
    if (points.empty()) return std::nullopt;
    auto [min_x, max_x] = std::minmax_element(points.begin(), points.end(),
                                              [](const Position& a, const Position& b) { return a[0] < b[0]; });
    auto [min_y, max_y] = std::minmax_element(points.begin(), points.end(),
                                              [](const Position& a, const Position& b) { return a[1] < b[1]; });
    return Position{((*min_x)[0] + (*max_x)[0]) * 0.5, ((*min_y)[1] + (*max_y)[1]) * 0.5};
}

// Texts go in as they come: readers answer for geometries and JSON texts
// that do not read, and the table's own rule refuses an unknown kind.
std::int64_t ecrire_element_carte(base::Connexion& connexion, const ElementCarte& e) {
    base::Transaction transaction(connexion);
    std::int64_t id;
    auto lier = [&](base::Requete& r) {
        r.lier(1, e.genre).lier(2, e.nom).lier(3, e.notes).lier(4, e.couleur).lier(5, e.geometrie).lier(6, e.categorie);
        e.trajet ? r.lier(7, *e.trajet) : r.lier_nul(7);
        e.lieu ? r.lier(8, *e.lieu) : r.lier_nul(8);
        e.infos ? r.lier(9, *e.infos) : r.lier_nul(9);
    };
    if (e.id) {
        id = *e.id;
        auto r = connexion.preparer(
            "UPDATE elements_carte SET genre = ?1, nom = ?2, notes = ?3, couleur = ?4, geometrie = ?5, "
            "categorie = ?6, trajet = ?7, lieu = ?8, infos = ?9 WHERE id = ?10");
        lier(r);
        r.lier(10, id);
        r.pas();
        if (connexion.changements() == 0) throw element_carte_introuvable(id);
    } else {
        auto r = connexion.preparer(
            "INSERT INTO elements_carte (genre, nom, notes, couleur, geometrie, categorie, trajet, lieu, infos) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) RETURNING id");
        lier(r);
        r.pas();
        id = r.entier(0);
    }
    lier_objet_radio_element_carte(connexion, id,
                                   e.objet_radio ? std::optional<std::string_view>(*e.objet_radio) : std::nullopt);
    transaction.valider();
    return id;
}

std::vector<std::int64_t> inserer_elements_carte(base::Connexion& connexion, const std::vector<ElementCarte>& elements) {
    base::Transaction transaction(connexion);
    std::vector<std::int64_t> ids;
    ids.reserve(elements.size());
    for (const auto& e : elements) ids.push_back(ecrire_element_carte(connexion, e));
    transaction.valider();
    return ids;
}

std::optional<std::uint64_t> verifier_identifiant_element(const std::optional<std::string>& texte) {
    if (!texte) return std::nullopt;
    std::string_view chiffres = *texte;
    if (chiffres.starts_with('+')) chiffres.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [fin, ec] = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), n);
    if (chiffres.empty() || chiffres.front() < '0' || chiffres.front() > '9' || ec != std::errc() ||
        fin != chiffres.data() + chiffres.size())
        throw Erreur("Identifiant invalide : " + extrait_pour_message(*texte), "Invalid identifier: " + extrait_pour_message(*texte));
    return n;
}

void supprimer_element_carte(base::Connexion& connexion, std::int64_t id) {
    base::Transaction transaction(connexion);
    std::optional<std::string> objet_radio;
    {
        auto r = connexion.preparer("SELECT objet_radio FROM elements_carte WHERE id = ?1");
        r.lier(1, id);
        if (!r.pas()) throw element_carte_introuvable(id);
        if (!r.est_nul(0)) objet_radio = r.texte(0);
    }
    if (objet_radio) effacer_abonnement_spot(connexion, cle_spot_radio(*objet_radio));
    effacer_abonnement_spot(connexion, cle_spot_locale(id));
    auto d = connexion.preparer("DELETE FROM elements_carte WHERE id = ?1");
    d.lier(1, id);
    d.pas();
    transaction.valider();
}

}  // namespace tarvik::foyer
