// The checks of a place's save, the preparation of its rooms, and the
// reading, writing and deletion of `habitations` rows.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "moteur/commun/json_strict.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/preparation/profils.h"
#include "moteur/foyer/taches.h"

namespace tarvik::foyer {

namespace {

bool parmi(std::string_view v, std::initializer_list<std::string_view> valeurs) {
    return std::find(valeurs.begin(), valeurs.end(), v) != valeurs.end();
}

// Shortest decimal form that reads back as the same double, no trailing ".0".
std::string nombre_court(double v) {
    char tampon[64];
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, v).ptr;
    return std::string(tampon, fin);
}

struct NatureStructure {
    std::string_view genre;
    std::string_view nature;
    bool zone;  // an area: no level, no basement, no roof
};

constexpr NatureStructure natures[] = {
    {"maison", "maison", false},       {"maison", "chalet", false},         {"maison", "mobil-home", false},
    {"dependance", "garage", false},   {"dependance", "abri-jardin", false}, {"dependance", "atelier", false},
    {"dependance", "grange", false},   {"dependance", "hangar", false},     {"dependance", "etable", false},
    {"dependance", "poulailler", false}, {"dependance", "serre", false},    {"exterieur", "jardin", true},
    {"exterieur", "potager", true},    {"exterieur", "verger", true},       {"exterieur", "prairie", true},
    {"exterieur", "champ", true},      {"exterieur", "bois", true},         {"exterieur", "foret", true},
    {"exterieur", "haie", true},       {"exterieur", "mare", true},         {"exterieur", "ruisseau", true},
    {"exterieur", "cour", true},       {"autre", "cabane", false},          {"autre", "abri-enterre", false},
    {"autre", "citerne", true},        {"autre", "piscine", true},          {"autre", "autre", false},
};

const NatureStructure* trouver_nature(std::string_view genre, std::string_view nature) {
    for (const auto& n : natures)
        if (n.genre == genre && n.nature == nature) return &n;
    return nullptr;
}

constexpr std::string_view usages_pieces[] = {
    "wc",      "cave",    "autre",   "entree", "sejour",    "bureau",    "garage",    "cuisine",       "chambre",
    "cellier", "atelier", "grenier", "escalier", "buanderie", "exterieur", "salle-de-bain", "chambre-enfant"};

constexpr std::size_t structures_max = 12;
constexpr std::size_t longueur_nom_plan = 40;
constexpr std::size_t greniers_max = 3;

// A YYYY-MM-DD day that exists in the calendar; its day number.
std::optional<std::int64_t> jour_calendaire(const std::string& texte) {
    if (texte.size() != 10 || texte[4] != '-' || texte[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (texte[i] < '0' || texte[i] > '9') return std::nullopt;
    const int annee = std::stoi(texte.substr(0, 4)), mois = std::stoi(texte.substr(5, 2)),
              jour = std::stoi(texte.substr(8, 2));
    if (mois < 1 || mois > 12 || jour < 1) return std::nullopt;
    if (jour > jours_du_mois(annee, mois)) return std::nullopt;
    return lire_date_iso(texte);
}

// The trimmed date, or none for an empty one; refuses a malformed or future day.
std::optional<std::string> verifier_date(const std::optional<std::string>& valeur, std::int64_t aujourdhui,
                                         std::string_view invalide_fr, std::string_view invalide_en,
                                         std::string_view futur_fr, std::string_view futur_en) {
    if (!valeur) return std::nullopt;
    std::string propre = rogner_blancs(*valeur);
    if (propre.empty()) return std::nullopt;
    const auto jour = jour_calendaire(propre);
    if (!jour) {
        const std::string cite = extrait_pour_message(*valeur);
        throw message_bilingue(std::string(invalide_fr) + cite, std::string(invalide_en) + cite);
    }
    if (*jour > aujourdhui + 1) throw message_bilingue(std::string(futur_fr), std::string(futur_en));
    return propre;
}

bool dans_unite(double v) { return v >= 0 && v <= 1; }

bool equipement_connu(std::string_view cle, const ServicesObjetsLieu* objets) {
    if (cle == "abri" || est_equipement_du_plan(cle)) return true;
    return objets && objets->est_genre_catalogue && objets->est_genre_catalogue(cle);
}

}  // namespace

void verifier_habitation(const Habitation& h, Territoire territoire, std::int64_t aujourdhui,
                         const ServicesObjetsLieu* objets) {
    const auto& a = h.amenagement;
    // 1. Hazards of the territory.
    const auto expositions = preparation::expositions_du_territoire(territoire);
    for (const auto& e : h.expositions)
        if (std::none_of(expositions.begin(), expositions.end(), [&](const preparation::ExpositionTerritoire& x) { return x.id == e; }))
            throw message_bilingue("Exposition inconnue : " + extrait_pour_message(e), "Unknown hazard: " + extrait_pour_message(e));
    // 2-6. Heating, dates, boiler, roof covering.
    if (!parmi(h.foyer_chauffage, {"", "ouvert", "ferme", "sans-conduit"}))
        throw Erreur("foyer de chauffage inconnu : " + extrait_pour_message(h.foyer_chauffage));
    verifier_date(h.ramonage_le, aujourdhui, "Date de ramonage invalide : ", "Invalid chimney sweep date: ",
                  "La date du dernier ramonage est dans le futur.", "The date of the last chimney sweep is in the future.");
    if (!parmi(a.chaudiere, {"", "gaz", "bois", "fioul", "granules"})) throw Erreur("chaudière inconnue : " + extrait_pour_message(a.chaudiere));
    verifier_date(a.entretien_chaudiere_le, aujourdhui, "Date d'entretien invalide : ", "Invalid service date: ",
                  "La date du dernier entretien de la chaudière est dans le futur.",
                  "The date of the last boiler service is in the future.");
    if (!parmi(a.toiture, {"", "plat", "tuile", "ardoise"})) throw Erreur("toiture inconnue : " + extrait_pour_message(a.toiture));

    // 7. Structures.
    if (a.structures.size() > structures_max)
        throw message_bilingue(std::to_string(structures_max) + " structures au plus autour du logement.",
                               "At most " + std::to_string(structures_max) + " structures around the home.");
    std::set<std::string> uids_structures;
    for (const auto& s : a.structures) {
        if (s.uid.empty() || s.uid.size() > 40 || !uids_structures.insert(s.uid).second)
            throw Erreur("identifiant de structure invalide : " + extrait_pour_message(s.uid));
        const auto* nature = trouver_nature(s.genre, s.nature);
        if (!nature)
            throw Erreur("structure inconnue : " + extrait_pour_message(s.genre) + " " + extrait_pour_message(s.nature));
        const bool forme = nature->zone ? (s.etages == 0 && !s.sous_sol && s.toit.empty())
                                        : (s.etages >= 0 && s.etages <= 4 && (s.etages >= 1 || s.sous_sol) &&
                                           parmi(s.toit, {"plat", "une-pente", "deux-pentes"}));
        if (!forme) throw Erreur("forme de structure invalide : " + extrait_pour_message(s.nature));
        if (nombre_caracteres(rogner_blancs(s.nom)) > longueur_nom_plan)
            throw message_bilingue("Le nom d'une structure tient en " + std::to_string(longueur_nom_plan) + " caractères.",
                                   "A structure name is at most " + std::to_string(longueur_nom_plan) + " characters.");
    }

    // 8. Rooms, each check in order.
    std::size_t greniers = 0;
    for (const auto& p : a.pieces) {
        if (std::find(std::begin(usages_pieces), std::end(usages_pieces), p.usage) == std::end(usages_pieces))
            throw Erreur("pièce inconnue : " + extrait_pour_message(p.usage));
        for (const auto& e : p.equipements)
            if (!equipement_connu(e, objets)) throw Erreur("équipement inconnu : " + extrait_pour_message(e));
        const Structure* structure = nullptr;
        if (!p.structure.empty()) {
            for (const auto& s : a.structures)
                if (s.uid == p.structure) structure = &s;
            if (!structure) throw Erreur("structure inconnue : " + extrait_pour_message(p.structure));
            if (!p.dependance || p.combles || p.demi)
                throw Erreur("une pièce d'une structure est une dépendance d'un seul niveau");
        }
        std::int64_t bas = -1, haut = 30;
        if (structure) {
            if (trouver_nature(structure->genre, structure->nature)->zone)
                bas = haut = 0;
            else
                bas = structure->sous_sol ? -1 : 0, haut = structure->etages - 1;
        } else if (p.dependance) {
            bas = haut = 0;
        }
        if (p.niveau < bas || p.niveau > haut) throw Erreur("niveau de pièce invalide : " + std::to_string(p.niveau));
        if (p.largeur && !(*p.largeur >= 0.5 && *p.largeur <= 4))
            throw Erreur("largeur de pièce invalide : " + nombre_court(*p.largeur));
        for (const auto& pos : p.positions)
            if (!dans_unite(pos.x) || !dans_unite(pos.y)) throw Erreur("position d'équipement hors de la pièce");
        for (const auto& [cle, n] : p.quantites)
            if (!(n > 0 && n <= 10000)) throw Erreur("nombre d'unités d'un équipement invalide");
        if (p.combles && !(h.logement == "maison" && !p.dependance && p.usage == "grenier"))
            throw Erreur("seul un grenier de maison va sous le toit");
        if (p.demi && !(p.niveau <= 29 && !p.combles && !p.dependance))
            throw Erreur("demi-niveau impossible pour cette pièce");
        if (nombre_caracteres(rogner_blancs(p.nom)) > longueur_nom_plan)
            throw message_bilingue("L'étiquette d'une pièce tient en " + std::to_string(longueur_nom_plan) + " caractères.",
                                   "A room label is at most " + std::to_string(longueur_nom_plan) + " characters.");
        if (p.combles) ++greniers;
    }
    // 9. Attic rooms.
    if (greniers > greniers_max) throw Erreur(std::to_string(greniers_max) + " greniers au plus sous le toit");
    // 10. Roof items.
    for (const auto& t : a.toit)
        if (!parmi(t.equipement, {"eolienne", "antenne-radio", "antenne-lora"}) || !dans_unite(t.x) || !dans_unite(t.y))
            throw Erreur("rien de tel ne se pose sur le toit : " + extrait_pour_message(t.equipement));

    // The table refuses any other role or home type: say so in a sentence
    // rather than with the constraint's text.
    if (!parmi(h.role, {"principal", "secondaire", "repli"}))
        throw message_bilingue("Rôle de lieu inconnu : " + extrait_pour_message(h.role),
                               "Unknown place role: " + extrait_pour_message(h.role));
    if (!parmi(h.logement, {"maison", "appartement"}))
        throw message_bilingue("Type de logement inconnu : " + extrait_pour_message(h.logement),
                               "Unknown home type: " + extrait_pour_message(h.logement));
}

namespace {

constexpr std::string_view colonnes_habitation =
    "SELECT id, nom, role, commune, lat, lon, logement, etage, espace_refuge, chauffage_combustion, "
    "groupe_electrogene, expositions, notes, sous_sol, puits, adresse, code_postal, foyer_chauffage, ramonage_le, "
    "duplex, cellier, annexe, jardin, panneaux_solaires, batterie_solaire, chaudiere, entretien_chaudiere_le, "
    "sureleve, protection_inondation, toiture, pieces, structures FROM habitations";

std::optional<double> reel_ou_nul(base::Requete& r, int c) {
    return r.est_nul(c) ? std::nullopt : std::optional<double>(r.reel(c));
}
std::optional<std::string> texte_ou_nul(base::Requete& r, int c) {
    return r.est_nul(c) ? std::nullopt : std::optional<std::string>(r.texte(c));
}

std::vector<std::string> separer_expositions(const std::string& texte) {
    std::vector<std::string> cles;
    if (texte.empty()) return cles;
    std::size_t debut = 0;
    while (true) {
        const auto virgule = texte.find(',', debut);
        cles.push_back(texte.substr(debut, virgule == std::string::npos ? std::string::npos : virgule - debut));
        if (virgule == std::string::npos) break;
        debut = virgule + 1;
    }
    return cles;
}

std::string joindre(const std::vector<std::string>& cles) {
    std::string texte;
    for (const auto& c : cles) texte += (texte.empty() ? "" : ",") + c;
    return texte;
}

// The stored plan texts of a row. A text that does not read is an error:
// treating it as an empty plan would lose it at the next save.
// Far above any real plan (30 levels of rooms): a text this long came from
// elsewhere and is not parsed.
constexpr std::size_t taille_max_plan = 1 << 20;

nlohmann::json lire_plan(const std::string& texte) {
    if (texte.size() > taille_max_plan)
        throw message_bilingue("plan de plus de " + std::to_string(taille_max_plan) + " octets",
                               "plan of more than " + std::to_string(taille_max_plan) + " bytes");
    return lire_json_strict(texte);
}
std::vector<Piece> decoder_pieces(const std::string& texte) { return pieces_depuis_json(lire_plan(texte)); }
std::vector<Structure> decoder_structures(const std::string& texte) { return structures_depuis_json(lire_plan(texte)); }

// `tolerer_plan`: a plan text that does not read leaves the place with an
// empty plan and its `probleme`, instead of failing the whole reading.
Habitation lire_ligne(base::Requete& r, bool tolerer_plan) {
    Habitation h;
    h.id = r.entier(0);
    h.nom = r.texte(1);
    h.role = r.texte(2);
    h.commune = r.texte(3);
    h.lat = reel_ou_nul(r, 4);
    h.lon = reel_ou_nul(r, 5);
    h.logement = r.texte(6);
    h.etage = r.entier(7);
    h.espace_refuge = r.entier(8) != 0;
    h.chauffage_combustion = r.entier(9) != 0;
    h.groupe_electrogene = r.entier(10) != 0;
    h.expositions = separer_expositions(r.texte(11));
    h.notes = r.texte(12);
    h.sous_sol = r.entier(13) != 0;
    h.puits = r.entier(14) != 0;
    h.adresse = r.texte(15);
    h.code_postal = r.texte(16);
    h.foyer_chauffage = r.texte(17);
    h.ramonage_le = texte_ou_nul(r, 18);
    auto& a = h.amenagement;
    a.duplex = r.entier(19) != 0;
    a.cellier = r.entier(20) != 0;
    a.annexe = r.entier(21) != 0;
    a.jardin = r.entier(22) != 0;
    a.panneaux_solaires = r.entier(23) != 0;
    a.batterie_solaire = r.entier(24) != 0;
    a.chaudiere = r.texte(25);
    a.entretien_chaudiere_le = texte_ou_nul(r, 26);
    a.sureleve = r.entier(27) != 0;
    a.protection_inondation = r.entier(28) != 0;
    a.toiture = r.texte(29);
    try {
        a.pieces = decoder_pieces(r.texte(30));
        a.structures = decoder_structures(r.texte(31));
    } catch (const Erreur& e) {
        auto erreur = e.avec_contexte("Plan enregistré du lieu « " + h.nom + " » illisible",
                                      "Stored plan of place \"" + h.nom + "\" unreadable");
        if (!tolerer_plan) throw erreur;
        a.pieces.clear();
        a.structures.clear();
        h.probleme = std::move(erreur);
    }
    return h;
}

// Set once a save has made the place's objects follow its plan: from then
// on the objects alone say what the rooms hold, even when none is left.
std::string cle_plan_suivi(std::int64_t id) { return "plan-objets:" + std::to_string(id); }

// Whether the place's rooms are rebuilt from its objects; otherwise it keeps
// the equipment its rooms text lists and only gets the fingerprint.
bool plan_des_objets(base::Connexion& connexion, const Habitation& h, const ServicesObjetsLieu* objets) {
    if (!objets->reconstruire_plan) return false;
    auto r = connexion.preparer(
        "SELECT EXISTS (SELECT 1 FROM objets WHERE habitation_id = ?1)"
        " OR EXISTS (SELECT 1 FROM migrations_locales WHERE cle = ?2)");
    r.lier(1, *h.id).lier(2, cle_plan_suivi(*h.id));
    return r.pas() && r.entier(0) != 0;
}

void completer_par_les_objets(base::Connexion& connexion, const std::vector<Habitation*>& lieux,
                              const ServicesObjetsLieu* objets) {
    if (!objets) return;
    std::vector<Habitation*> a_rebatir;
    for (auto* h : lieux) {
        // Without its rooms the objects have nowhere to be shown.
        if (h->probleme) continue;
        // The rebuild sets the fingerprint from the rows it read.
        if (plan_des_objets(connexion, *h, objets)) a_rebatir.push_back(h);
        else if (objets->version_plan) h->version_plan = objets->version_plan(connexion, *h->id);
    }
    if (a_rebatir.size() > 1 && objets->reconstruire_plans) return objets->reconstruire_plans(connexion, a_rebatir);
    for (auto* h : a_rebatir) objets->reconstruire_plan(connexion, *h);
}

std::string nouvel_identifiant(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT lower(hex(randomblob(16)))");
    r.pas();
    return r.texte(0);
}

void preparer_pieces(base::Connexion& connexion, std::vector<Piece>& pieces, const std::vector<Piece>& stockees) {
    // Positions and counts only for what the room lists.
    for (auto& p : pieces) {
        const auto listee = [&](const std::string& cle) {
            return std::find(p.equipements.begin(), p.equipements.end(), cle) != p.equipements.end();
        };
        std::erase_if(p.positions, [&](const PositionEquipement& pos) { return !listee(pos.equipement); });
        std::erase_if(p.quantites, [&](const auto& q) { return !listee(q.first); });
        p.nom = rogner_blancs(p.nom);
    }
    // Attic rooms sit just above the highest level of the main home.
    std::int64_t plus_haut = 0;
    bool trouve = false;
    for (const auto& p : pieces)
        if (!p.dependance && !p.combles) plus_haut = trouve ? std::max(plus_haut, p.niveau) : p.niveau, trouve = true;
    const std::int64_t niveau_combles = std::min<std::int64_t>(std::max<std::int64_t>(plus_haut, 0) + 1, 30);
    for (auto& p : pieces)
        if (p.combles) p.niveau = niveau_combles;

    std::set<std::string> utilises;
    for (auto& p : pieces) {
        if (p.uid.size() > 64 || p.uid == "toit" || utilises.count(p.uid)) p.uid.clear();
        if (!p.uid.empty()) utilises.insert(p.uid);
    }
    // A room sent without uid keeps the one of its stored twin, so that the
    // objects naming it stay in it.
    for (auto& p : pieces) {
        if (!p.uid.empty()) continue;
        for (const auto& s : stockees) {
            if (s.uid.empty() || s.uid.size() > 64 || s.uid == "toit" || utilises.count(s.uid)) continue;
            if (s.usage == p.usage && s.niveau == p.niveau && s.dependance == p.dependance && s.demi == p.demi &&
                s.structure == p.structure) {
                p.uid = s.uid;
                break;
            }
        }
        if (p.uid.empty()) p.uid = nouvel_identifiant(connexion);
        utilises.insert(p.uid);
    }
}

void lier_optionnel(base::Requete& r, int i, const std::optional<double>& v) {
    if (v) r.lier(i, *v);
    else r.lier_nul(i);
}
void lier_optionnel(base::Requete& r, int i, const std::optional<std::string>& v) {
    if (v) r.lier(i, *v);
    else r.lier_nul(i);
}
std::int64_t drapeau(bool b) { return b ? 1 : 0; }

void lier_premier_groupe(base::Requete& r, const Habitation& h) {
    r.lier(1, h.nom).lier(2, h.role).lier(3, h.commune);
    lier_optionnel(r, 4, h.lat);
    lier_optionnel(r, 5, h.lon);
    r.lier(6, h.logement)
        .lier(7, h.etage)
        .lier(8, drapeau(h.espace_refuge))
        .lier(9, drapeau(h.chauffage_combustion))
        .lier(10, drapeau(h.groupe_electrogene))
        .lier(11, joindre(h.expositions))
        .lier(12, h.notes)
        .lier(13, drapeau(h.sous_sol))
        .lier(14, drapeau(h.puits))
        .lier(15, h.adresse)
        .lier(16, h.code_postal)
        .lier(17, h.foyer_chauffage);
    lier_optionnel(r, 18, h.ramonage_le);
}

std::optional<std::string> date_propre(const std::optional<std::string>& v) {
    if (!v) return std::nullopt;
    auto propre = rogner_blancs(*v);
    return propre.empty() ? std::nullopt : std::optional<std::string>(propre);
}

}  // namespace

Erreur refus_habitation_introuvable() { return message_bilingue("Lieu d'habitation introuvable.", "Place not found."); }

bool habitation_existe(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer("SELECT 1 FROM habitations WHERE id = ?1");
    r.lier(1, id);
    return r.pas();
}

std::optional<std::pair<double, double>> position_habitation_principale(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT lat, lon FROM habitations WHERE role = 'principal' AND lat IS NOT NULL AND lon IS NOT NULL"
        " ORDER BY id LIMIT 1");
    if (!r.pas()) return std::nullopt;
    return std::pair{r.reel(0), r.reel(1)};
}

std::vector<Habitation> charger_habitations(base::Connexion& connexion, const ServicesObjetsLieu* objets) {
    auto r = connexion.preparer(std::string(colonnes_habitation) +
                                " ORDER BY CASE role WHEN 'principal' THEN 0 WHEN 'secondaire' THEN 1 ELSE 2 END, id");
    std::vector<Habitation> lieux;
    while (r.pas()) lieux.push_back(lire_ligne(r, true));
    std::vector<Habitation*> tous;
    for (auto& h : lieux) tous.push_back(&h);
    completer_par_les_objets(connexion, tous, objets);
    return lieux;
}

Habitation exiger_habitation(base::Connexion& connexion, std::int64_t id, const ServicesObjetsLieu* objets) {
    auto r = connexion.preparer(std::string(colonnes_habitation) + " WHERE id = ?1");
    r.lier(1, id);
    if (!r.pas()) throw refus_habitation_introuvable();
    Habitation h = lire_ligne(r, false);
    completer_par_les_objets(connexion, {&h}, objets);
    return h;
}

std::int64_t ecrire_habitation(base::Connexion& connexion, Habitation h, const ServicesObjetsLieu* objets,
                               const Horloge& horloge) {
    const std::int64_t ms = std::max<std::int64_t>(horloge.maintenant_ms(), 0);
    verifier_habitation(h, territoire_du_foyer(connexion), ms / 86'400'000, objets);
    auto& a = h.amenagement;
    if (h.logement == "appartement") a.toit.clear();
    const bool suivi = objets && objets->suivre_plan;
    if (!a.toit.empty() && !suivi)
        throw message_bilingue(
            "Les équipements du toit ne peuvent pas encore être enregistrés : retirez-les pour enregistrer ce lieu.",
            "Roof equipment cannot be saved yet: remove it to save this place.");

    // Read before any write: the stored plan (room identifiers) and boiler.
    std::vector<Piece> stockees;
    std::optional<std::string> chaudiere_avant;
    if (h.id) {
        auto r = connexion.preparer("SELECT pieces, structures, chaudiere FROM habitations WHERE id = ?1");
        r.lier(1, *h.id);
        if (!r.pas()) throw refus_habitation_introuvable();
        try {
            stockees = decoder_pieces(r.texte(0));
            decoder_structures(r.texte(1));
        } catch (const Erreur& e) {
            throw e.avec_contexte(
                "Le plan enregistré de ce lieu est illisible : il est conservé tel quel et rien n'a été enregistré",
                "The stored plan of this place is unreadable: it is kept as it is and nothing was saved");
        }
        chaudiere_avant = r.texte(2);
        // Saving a form opened before the objects changed elsewhere would take
        // the newcomers off the plan or move them back.
        if (h.version_plan && suivi && objets->version_plan &&
            objets->version_plan(connexion, *h.id) != *h.version_plan)
            throw message_bilingue(
                "Les équipements de ce lieu ont changé depuis l'ouverture du formulaire : rouvrez-le, rien n'a été "
                "enregistré.",
                "This place's equipment changed since the form was opened: open it again, nothing was saved.");
    }

    h.ramonage_le = date_propre(h.ramonage_le);
    for (auto& s : a.structures) s.nom = rogner_blancs(s.nom);
    preparer_pieces(connexion, a.pieces, stockees);
    a.duplex = a.duplex && h.logement == "appartement";
    a.batterie_solaire = a.batterie_solaire && a.panneaux_solaires;
    a.entretien_chaudiere_le = a.chaudiere.empty() ? std::nullopt : date_propre(a.entretien_chaudiere_le);
    a.sureleve = a.sureleve && h.logement == "maison";

    base::Transaction transaction(connexion);
    if (!h.id) {
        auto r = connexion.preparer(
            "INSERT INTO habitations (nom, role, commune, lat, lon, logement, etage, espace_refuge, "
            "chauffage_combustion, groupe_electrogene, expositions, notes, sous_sol, puits, adresse, code_postal, "
            "foyer_chauffage, ramonage_le) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
            "?16, ?17, ?18)");
        lier_premier_groupe(r, h);
        r.pas();
        auto id = connexion.preparer("SELECT last_insert_rowid()");
        id.pas();
        h.id = id.entier(0);
        retenir_scenario(connexion, *h.id, "socle");
    } else {
        auto r = connexion.preparer(
            "UPDATE habitations SET nom = ?1, role = ?2, commune = ?3, lat = ?4, lon = ?5, logement = ?6, etage = ?7, "
            "espace_refuge = ?8, chauffage_combustion = ?9, groupe_electrogene = ?10, expositions = ?11, notes = ?12, "
            "sous_sol = ?13, puits = ?14, adresse = ?15, code_postal = ?16, foyer_chauffage = ?17, ramonage_le = ?18 "
            "WHERE id = ?19");
        lier_premier_groupe(r, h);
        r.lier(19, *h.id).pas();
        synchroniser_taches(connexion, *h.id);
    }
    if (h.role == "principal")
        connexion.preparer("UPDATE habitations SET role = 'secondaire' WHERE role = 'principal' AND id != ?1")
            .lier(1, *h.id)
            .pas();
    {
        auto r = connexion.preparer(
            "UPDATE habitations SET duplex = ?1, cellier = ?2, annexe = ?3, jardin = ?4, panneaux_solaires = ?5, "
            "batterie_solaire = ?6, chaudiere = ?7, entretien_chaudiere_le = ?8, sureleve = ?10, "
            "protection_inondation = ?11, toiture = ?12, pieces = ?13, structures = ?14 WHERE id = ?9");
        r.lier(1, drapeau(a.duplex))
            .lier(2, drapeau(a.cellier))
            .lier(3, drapeau(a.annexe))
            .lier(4, drapeau(a.jardin))
            .lier(5, drapeau(a.panneaux_solaires))
            .lier(6, drapeau(a.batterie_solaire))
            .lier(7, a.chaudiere);
        lier_optionnel(r, 8, a.entretien_chaudiere_le);
        r.lier(9, *h.id)
            .lier(10, drapeau(a.sureleve))
            .lier(11, drapeau(a.protection_inondation))
            .lier(12, a.toiture)
            .lier(13, texte_pieces(a.pieces))
            .lier(14, texte_structures(a.structures))
            .pas();
    }
    if (suivi) {
        objets->suivre_plan(connexion, h, chaudiere_avant);
        connexion.preparer("INSERT OR IGNORE INTO migrations_locales (cle) VALUES (?1)")
            .lier(1, cle_plan_suivi(*h.id))
            .pas();
    }
    transaction.valider();
    return *h.id;
}

void supprimer_habitation(base::Connexion& connexion, std::int64_t id) {
    base::Transaction transaction(connexion);
    executer_avec_secure_delete(connexion, "DELETE FROM habitations WHERE id = ?1", id);
    // A later place may be given the same id.
    connexion.preparer("DELETE FROM migrations_locales WHERE cle = ?1").lier(1, cle_plan_suivi(id)).pas();
    transaction.valider();
}

void verifier_piece_du_lieu(base::Connexion& connexion, std::int64_t habitation_id, std::string_view piece_uid) {
    if (!habitation_existe(connexion, habitation_id)) throw refus_habitation_introuvable();
    if (piece_uid.empty() || piece_uid == "toit") return;
    const Habitation h = exiger_habitation(connexion, habitation_id);
    for (const auto& p : h.amenagement.pieces)
        if (p.uid == piece_uid) return;
    throw message_bilingue("Cette pièce n'existe plus dans ce lieu.", "This room no longer exists in this place.");
}

}  // namespace tarvik::foyer
