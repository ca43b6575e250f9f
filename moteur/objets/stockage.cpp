#include "moteur/objets/stockage.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/colonnes.h"
#include "moteur/objets/derivees.h"
#include "moteur/objets/validation.h"

namespace tarvik::objets {

namespace {

constexpr int contenants_max = 8;

// The present container `o` is stored in (`contenant_id`). Most objects are
// stored in nothing: the CASE spares them the lookup, and `c.rangement != ''`
// lets the partial index serve it.
constexpr std::string_view contenant_present =
    "CASE WHEN o.range_dans = '' THEN NULL ELSE (SELECT c.id FROM objets c WHERE c.rangement = o.range_dans"
    "  AND c.rangement != '' AND c.id != o.id AND c.retire_le IS NULL LIMIT 1) END";

// The 36 expressions an Objet is read from, on `objets` aliased `o`; the
// photo flag is set apart (see `marquer_photos`).
const std::string colonnes_objet =
    "o.id, o.habitation_id, o.piece_uid, o.genre, o.nom, o.quantite, o.x, o.y, o.etiquettes, o.notes, o.marque,"
    " o.modele, o.numero_serie, o.acquis_le, o.mis_en_service_le, o.peremption, o.retire_le, o.motif_retrait, " +
    std::string(contenant_present) +
    ", o.format, o.poids_g, o.kcal, o.entretien_mois, o.entretien_le, o.montant, o.remplissage, o.etat_achat,"
    " o.garantie_mois, o.prix, o.vendeur, o.notice, o.puissance_w, o.longueur_m, o.section_mm2, o.volume_l,"
    " o.ajoute_le";

// What the rules read of every object, in `lire_ligne_regles`'s order; then
// what the notification rules read besides (upkeep and warranty), or what the
// places' plans need (position and present container).
constexpr std::string_view colonnes_regles =
    "o.id, o.habitation_id, o.piece_uid, o.genre, o.nom, o.quantite, o.acquis_le, o.peremption, o.format, o.kcal,"
    " o.remplissage, o.volume_l, o.ajoute_le";
constexpr std::string_view colonnes_notifications =
    ", o.mis_en_service_le, o.entretien_mois, o.entretien_le, o.etat_achat, o.garantie_mois";
const std::string colonnes_plans = ", o.x, o.y, " + std::string(contenant_present);

// Tags that are not a JSON array of texts read as none: the list is a
// convenience, never a reason to hide the object.
std::vector<std::string> lire_etiquettes(const std::string& brut) {
    if (brut.empty() || brut == "[]") return {};  // most objects: no parse
    const auto j = nlohmann::json::parse(brut, nullptr, false);
    std::vector<std::string> etiquettes;
    if (!j.is_array()) return etiquettes;
    for (const auto& e : j) {
        if (!e.is_string()) return {};
        etiquettes.push_back(e.get<std::string>());
    }
    return etiquettes;
}

// The six columns both readers start with.
void lire_identite(const base::Requete& r, Objet& o) {
    o.id = r.entier(0);
    o.habitation_id = r.entier(1);
    o.piece_uid = r.texte(2);
    o.genre = r.texte(3);
    o.nom = r.texte(4);
    o.quantite = r.reel(5);
}

// Fills `o` in place but for its photo flag: an Objet is large, and a
// household loads thousands.
void lire_ligne_objet(const base::Requete& r, Objet& o) {
    lire_identite(r, o);
    o.x = r.reel_ou_rien(6);
    o.y = r.reel_ou_rien(7);
    o.etiquettes = lire_etiquettes(r.texte(8));
    o.notes = r.texte(9);
    o.marque = r.texte(10);
    o.modele = r.texte(11);
    o.numero_serie = r.texte(12);
    o.acquis_le = r.texte_ou_rien(13);
    o.mis_en_service_le = r.texte_ou_rien(14);
    o.peremption = r.texte_ou_rien(15);
    o.retire_le = r.texte_ou_rien(16);
    o.motif_retrait = r.texte(17);
    o.contenant_id = r.entier_ou_rien(18);
    o.format = r.texte(19);
    o.poids_g = r.reel_ou_rien(20);
    o.kcal = r.reel_ou_rien(21);
    o.entretien_mois = r.entier_ou_rien(22);
    o.entretien_le = r.texte_ou_rien(23);
    o.montant = r.reel_ou_rien(24);
    o.remplissage = r.reel_ou_rien(25);
    o.etat_achat = r.texte(26);
    o.garantie_mois = r.entier_ou_rien(27);
    o.prix = r.reel_ou_rien(28);
    o.vendeur = r.texte(29);
    o.notice = r.texte(30);
    o.puissance_w = r.reel_ou_rien(31);
    o.longueur_m = r.reel_ou_rien(32);
    o.section_mm2 = r.reel_ou_rien(33);
    o.volume_l = r.reel_ou_rien(34);
    o.ajoute_le = r.texte_ou_rien(35);
    calculer_montant_billets(o);
    deriver_du_catalogue(o);
}

// Which rules read the objects: the notification rules (upkeep and warranty
// besides), the reviews, or the reviews and the places' plans (position and
// container besides).
enum class LectureRegles { notifications, revues, revues_et_plans };

void lire_ligne_regles(const base::Requete& r, Objet& o, LectureRegles lecture) {
    lire_identite(r, o);
    o.acquis_le = r.texte_ou_rien(6);
    o.peremption = r.texte_ou_rien(7);
    o.format = r.texte(8);
    o.kcal = r.reel_ou_rien(9);
    o.remplissage = r.reel_ou_rien(10);
    o.volume_l = r.reel_ou_rien(11);
    o.ajoute_le = r.texte_ou_rien(12);
    if (lecture == LectureRegles::notifications) {
        o.mis_en_service_le = r.texte_ou_rien(13);
        o.entretien_mois = r.entier_ou_rien(14);
        o.entretien_le = r.texte_ou_rien(15);
        o.etat_achat = r.texte(16);
        o.garantie_mois = r.entier_ou_rien(17);
    } else if (lecture == LectureRegles::revues_et_plans) {
        o.x = r.reel_ou_rien(13);
        o.y = r.reel_ou_rien(14);
        o.contenant_id = r.entier_ou_rien(15);
    }
    deriver_pour_les_regles(o);
}

std::size_t compter_objets(base::Connexion& connexion, std::optional<std::int64_t> habitation_id, bool avec_retires) {
    auto r = connexion.preparer(std::string("SELECT count(*) FROM objets o WHERE ") +
                                (habitation_id ? "o.habitation_id = ?1" : "?1 IS NULL") +
                                " AND (?2 OR o.retire_le IS NULL)");
    lier_ou_nul(r, 1, habitation_id);
    r.lier(2, static_cast<std::int64_t>(avec_retires));
    r.pas();
    return static_cast<std::size_t>(r.entier(0));
}

// Which objects have a photo. A list is marked in one read of the photo
// table, a lookup per row costing more than the rest of the row; a single
// object is looked up alone.
void marquer_photos(base::Connexion& connexion, std::vector<Objet>& objets) {
    if (objets.size() == 1 && objets.front().id) {
        auto r = connexion.preparer("SELECT 1 FROM objets_photos WHERE objet_id = ?1");
        r.lier(1, *objets.front().id);
        objets.front().photo = r.pas();
        return;
    }
    std::vector<std::int64_t> avec_photo;
    auto r = connexion.preparer("SELECT objet_id FROM objets_photos ORDER BY objet_id");
    while (r.pas()) avec_photo.push_back(r.entier(0));
    for (auto& o : objets) o.photo = o.id && std::binary_search(avec_photo.begin(), avec_photo.end(), *o.id);
}

// The derived figures that need the household's settings and territory, once per list.
void deriver_du_foyer(base::Connexion& connexion, std::vector<Objet>& objets) {
    appliquer_reglages_objets(objets, charger_reglages_objets(connexion));
    calculer_garanties(objets, foyer::territoire_du_foyer(connexion));
}

// The steps that need other tables, once per list.
void completer(base::Connexion& connexion, std::vector<Objet>& objets) {
    marquer_photos(connexion, objets);
    deriver_du_foyer(connexion, objets);
}

}  // namespace

Erreur refus_objet_introuvable(std::int64_t id) {
    return message_bilingue("Objet introuvable : " + std::to_string(id), "Item not found: " + std::to_string(id));
}

Erreur refus_objet_retire() {
    return message_bilingue("Cet objet a été retiré : remettez-le d'abord.",
                            "This item was removed: put it back first.");
}

std::string requete_charger_objets(bool par_lieu) {
    // Two texts rather than "?1 IS NULL OR ...", which would keep the place index unused.
    return "SELECT " + colonnes_objet + " FROM objets o WHERE " +
           (par_lieu ? "o.habitation_id = ?1" : "?1 IS NULL") + " AND (?2 OR o.retire_le IS NULL) ORDER BY o.id LIMIT ?3";
}

std::vector<Objet> charger_objets(base::Connexion& connexion, std::optional<std::int64_t> habitation_id,
                                  bool avec_retires, std::optional<std::int64_t> limite) {
    auto r = connexion.preparer(requete_charger_objets(habitation_id.has_value()));
    lier_ou_nul(r, 1, habitation_id);
    r.lier(2, static_cast<std::int64_t>(avec_retires));
    // SQLite reads a negative limit as none.
    r.lier(3, limite.value_or(-1));
    std::vector<Objet> objets;
    // Objects are large: growing the list row by row would move each one
    // several times. A page is not counted: that would read the whole place.
    if (!limite) objets.reserve(compter_objets(connexion, habitation_id, avec_retires));
    while (r.pas()) lire_ligne_objet(r, objets.emplace_back());
    completer(connexion, objets);
    return objets;
}

namespace {

// `condition` on `objets` aliased `o`, its parameters bound by `lier`;
// `reserver`: room made first for every row of the place `pour_lieu`, or of
// all when it names none.
template <class Lier>
std::vector<Objet> lire_objets_des_regles(base::Connexion& connexion, std::string_view condition, Lier&& lier,
                                          bool reserver, std::optional<std::int64_t> pour_lieu,
                                          LectureRegles lecture) {
    const bool notifications = lecture == LectureRegles::notifications;
    const std::string_view en_plus = notifications                               ? colonnes_notifications
                                     : lecture == LectureRegles::revues_et_plans ? std::string_view(colonnes_plans)
                                                                                 : "";
    auto r = connexion.preparer("SELECT " + std::string(colonnes_regles) + std::string(en_plus) +
                                " FROM objets o WHERE o.retire_le IS NULL" + std::string(condition) + " ORDER BY o.id");
    lier(r);
    std::vector<Objet> objets;
    if (reserver) {
        // Every row, removed ones too, is counted without reading one.
        auto total = connexion.preparer(pour_lieu ? "SELECT count(*) FROM objets WHERE habitation_id = ?1"
                                                  : "SELECT count(*) FROM objets");
        if (pour_lieu) total.lier(1, *pour_lieu);
        total.pas();
        objets.reserve(static_cast<std::size_t>(total.entier(0)));
    }
    // The warranty is worked out as each object is read, while it is at
    // hand, rather than in a second pass over thousands of large objects.
    const auto territoire = notifications ? foyer::territoire_du_foyer(connexion) : foyer::Territoire::france;
    while (r.pas()) {
        auto& o = objets.emplace_back();
        lire_ligne_regles(r, o, lecture);
        if (notifications) calculer_garantie(o, territoire);  // the reviews read no warranty
    }
    appliquer_reglages_objets(objets, charger_reglages_objets(connexion));
    return objets;
}

std::vector<Objet> lire_du_lieu(base::Connexion& connexion, std::string_view condition,
                                std::optional<std::int64_t> habitation_id, bool reserver, LectureRegles lecture) {
    return lire_objets_des_regles(
        connexion, condition, [&](base::Requete& r) { if (habitation_id) r.lier(1, *habitation_id); }, reserver,
        habitation_id, lecture);
}

// The ids of the objects others can be stored in: a change to one of them
// may change the present container of objects that did not change.
std::vector<std::int64_t> ids_des_contenants(base::Connexion& connexion) {
    // Sorted here: asked in id order, SQLite would scan the whole table
    // rather than the containers' own index.
    auto r = connexion.preparer("SELECT id FROM objets WHERE rangement != ''");
    std::vector<std::int64_t> ids;
    while (r.pas()) ids.push_back(r.entier(0));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A whole household's read kept on the connection, with what it was read from.
struct LectureGardee {
    struct Cle {
        std::uint64_t reglages = 0;  // changes to the settings the read applies
        std::int64_t version_donnees = 0;
        std::int64_t version_schema = 0;
        bool operator==(const Cle&) const = default;
    };
    Cle cle;
    std::uint64_t modifications = 0;  // of `objets`, when read or brought up to date
    std::shared_ptr<std::vector<Objet>> objets;
    std::vector<std::int64_t> contenants;  // with the plans' read only
};

LectureGardee::Cle cle_de_lecture(base::Connexion& connexion) {
    return {connexion.modifications("objets_reglages") + connexion.modifications("reglages"),
            connexion.version_donnees(), connexion.version_schema()};
}

struct LecturesGardees {
    LectureGardee notifications;
    LectureGardee revues_et_plans;
};

// Past this many changed objects the whole table is read again.
constexpr std::size_t objets_relus_max = 512;

// Brings `g` up to date by reading again only the objects changed since it
// was read; false when that cannot be done and the table must be read whole.
bool mettre_a_jour(base::Connexion& connexion, LectureGardee& g, LectureRegles lecture) {
    auto changes = connexion.lignes_modifiees("objets", g.modifications);
    if (!changes) return false;
    std::sort(changes->begin(), changes->end());
    changes->erase(std::unique(changes->begin(), changes->end()), changes->end());
    if (changes->size() > objets_relus_max) return false;
    nlohmann::json liste = *changes;
    const auto texte = liste.dump();
    const auto dans_la_liste = " AND o.id IN (SELECT value FROM json_each(?1))";
    if (lecture == LectureRegles::revues_et_plans) {
        // A container that changed, or an object that now is one.
        for (const auto id : *changes)
            if (std::binary_search(g.contenants.begin(), g.contenants.end(), id)) return false;
        auto r = connexion.preparer("SELECT 1 FROM objets o WHERE o.rangement != ''" + std::string(dans_la_liste));
        r.lier(1, texte);
        if (r.pas()) return false;
    }
    auto relus = lire_objets_des_regles(
        connexion, dans_la_liste, [&](base::Requete& r) { r.lier(1, texte); },
        false, std::nullopt, lecture);

    // A list a caller still holds is left as it is.
    if (g.objets.use_count() > 1) g.objets = std::make_shared<std::vector<Objet>>(*g.objets);
    auto& objets = *g.objets;
    const auto avant = [](const Objet& o, std::int64_t id) { return *o.id < id; };
    const auto garde = [&](std::int64_t id) {
        const auto it = std::lower_bound(objets.begin(), objets.end(), id, avant);
        return it != objets.end() && *it->id == id ? it : objets.end();
    };
    // Most changes rewrite objects in place or add new ones past the last;
    // a removal or an insertion before the end is merged in one pass.
    bool en_place = true;
    auto relu = relus.begin();
    for (const auto id : *changes) {
        const bool present = relu != relus.end() && *relu->id == id;
        if (present) ++relu;
        const bool deja = garde(id) != objets.end();
        if (deja != present && (deja || (!objets.empty() && id < *objets.back().id))) en_place = false;
    }
    if (en_place) {
        for (auto& o : relus) {
            if (const auto it = garde(*o.id); it != objets.end()) *it = std::move(o);
            else objets.push_back(std::move(o));
        }
    } else {
        std::vector<Objet> fusion;
        fusion.reserve(objets.size() + relus.size());
        auto change = changes->begin();
        relu = relus.begin();
        for (auto& o : objets) {
            while (relu != relus.end() && *relu->id < *o.id) fusion.push_back(std::move(*relu++));
            while (change != changes->end() && *change < *o.id) ++change;
            if (change != changes->end() && *change == *o.id) {
                // Its state now, when it is still in service.
                if (relu != relus.end() && *relu->id == *o.id) fusion.push_back(std::move(*relu++));
                continue;
            }
            fusion.push_back(std::move(o));
        }
        while (relu != relus.end()) fusion.push_back(std::move(*relu++));
        objets = std::move(fusion);
    }
    g.modifications = connexion.modifications("objets");
    return true;
}

std::shared_ptr<const std::vector<Objet>> lecture_gardee(base::Connexion& connexion, LectureRegles lecture) {
    const auto lire = [&] { return lire_du_lieu(connexion, "", std::nullopt, true, lecture); };
    // Rows read inside a transaction may be undone with it, unseen by the counts.
    if (connexion.en_transaction()) return std::make_shared<const std::vector<Objet>>(lire());
    connexion.suivre_lignes("objets");
    auto& gardees = connexion.memoire<LecturesGardees>();
    auto& g = lecture == LectureRegles::notifications ? gardees.notifications : gardees.revues_et_plans;
    const auto cle = cle_de_lecture(connexion);
    if (g.objets && g.cle == cle) {
        if (g.modifications == connexion.modifications("objets")) return g.objets;
        // Updated, and kept only when no other connection committed meanwhile.
        if (mettre_a_jour(connexion, g, lecture) && cle_de_lecture(connexion) == cle) return g.objets;
    }
    g = LectureGardee{};
    const auto modifications = connexion.modifications("objets");
    auto objets = std::make_shared<std::vector<Objet>>(lire());
    auto contenants = lecture == LectureRegles::revues_et_plans ? ids_des_contenants(connexion)
                                                                : std::vector<std::int64_t>{};
    if (cle_de_lecture(connexion) == cle) g = LectureGardee{cle, modifications, objets, std::move(contenants)};
    return objets;
}

}  // namespace

std::vector<Objet> charger_objets_des_regles(base::Connexion& connexion) {
    return lire_du_lieu(connexion, "", std::nullopt, true, LectureRegles::notifications);
}

std::vector<Objet> charger_objets_des_revues(base::Connexion& connexion, std::int64_t habitation_id) {
    return lire_du_lieu(connexion, " AND o.habitation_id = ?1", habitation_id, true, LectureRegles::revues);
}

std::vector<Objet> charger_objets_des_revues_et_plans(base::Connexion& connexion) {
    return lire_du_lieu(connexion, "", std::nullopt, true, LectureRegles::revues_et_plans);
}

std::shared_ptr<const std::vector<Objet>> objets_des_regles_gardes(base::Connexion& connexion) {
    return lecture_gardee(connexion, LectureRegles::notifications);
}

std::shared_ptr<const std::vector<Objet>> objets_des_revues_et_plans_gardes(base::Connexion& connexion) {
    return lecture_gardee(connexion, LectureRegles::revues_et_plans);
}

std::vector<Objet> charger_objets_a_peremption(base::Connexion& connexion, std::int64_t habitation_id) {
    return lire_du_lieu(connexion, " AND o.habitation_id = ?1 AND o.peremption IS NOT NULL", habitation_id, false,
                        LectureRegles::revues);
}

Objet lire_objet(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer("SELECT " + colonnes_objet + " FROM objets o WHERE o.id = ?1");
    r.lier(1, id);
    if (!r.pas()) throw refus_objet_introuvable(id);
    std::vector<Objet> un(1);
    lire_ligne_objet(r, un.front());
    completer(connexion, un);
    return std::move(un.front());
}

std::string nouvel_identifiant(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT lower(hex(randomblob(16)))");
    r.pas();
    return r.texte(0);
}

void suivre_contenant(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "UPDATE objets AS o SET habitation_id = c.habitation_id, piece_uid = c.piece_uid, x = NULL, y = NULL"
        " FROM objets AS c"
        " WHERE o.range_dans != '' AND c.rangement = o.range_dans AND c.rangement != '' AND c.id != o.id"
        " AND c.retire_le IS NULL AND o.retire_le IS NULL"
        " AND (o.habitation_id != c.habitation_id OR o.piece_uid != c.piece_uid"
        "      OR o.x IS NOT NULL OR o.y IS NOT NULL)");
    for (int passe = 0; passe < contenants_max; ++passe) {
        r.pas();
        if (connexion.changements() == 0) return;
        r.reinitialiser();
    }
}

std::string regle_contenant(base::Connexion& connexion, std::optional<std::int64_t> objet_id,
                            std::optional<std::int64_t> contenant_id) {
    if (!contenant_id) return "";
    const auto contenant = lire_objet(connexion, *contenant_id);
    if (contenant.retire_le) throw refus_objet_retire();
    if (!est_contenant(contenant.genre))
        throw message_bilingue("On ne range rien dans cet objet.", "Nothing can be stored in this item.");

    const auto boucle = [] {
        return message_bilingue("Un objet ne se range pas dans ce qu'il contient.",
                                "An item cannot be stored inside something it contains.");
    };
    std::set<std::int64_t> vus;
    std::optional<std::int64_t> t = contenant_id;
    while (t) {
        if (objet_id && *t == *objet_id) throw boucle();
        if (!vus.insert(*t).second || vus.size() > contenants_max) throw boucle();
        t = (*t == *contenant_id ? contenant : lire_objet(connexion, *t)).contenant_id;
    }

    auto r = connexion.preparer("SELECT rangement FROM objets WHERE id = ?1");
    r.lier(1, *contenant_id);
    r.pas();
    auto cle = r.texte(0);
    if (cle.empty()) {
        cle = nouvel_identifiant(connexion);
        auto maj = connexion.preparer("UPDATE objets SET rangement = ?1 WHERE id = ?2");
        maj.lier(1, std::string_view(cle)).lier(2, *contenant_id);
        maj.pas();
    }
    return cle;
}

std::int64_t ecrire_objet(base::Connexion& connexion, const Objet& o) {
    base::Transaction transaction(connexion);
    const auto range_dans = regle_contenant(connexion, o.id, o.contenant_id);
    const std::string sql_champs =
        "habitation_id = ?1, piece_uid = ?2, genre = ?3, nom = ?4, quantite = ?5, x = ?6, y = ?7,"
        " etiquettes = ?8, notes = ?9, marque = ?10, modele = ?11, numero_serie = ?12, acquis_le = ?13,"
        " mis_en_service_le = ?14, peremption = ?15, range_dans = ?16, format = ?17, poids_g = ?18, kcal = ?19,"
        " entretien_mois = ?20, entretien_le = ?21, montant = ?22, remplissage = ?23, etat_achat = ?24,"
        " garantie_mois = ?25, prix = ?26, vendeur = ?27, notice = ?28, puissance_w = ?29, longueur_m = ?30,"
        " section_mm2 = ?31, volume_l = ?32";
    auto r = o.id ? connexion.preparer("UPDATE objets SET " + sql_champs + " WHERE id = ?33")
                  : connexion.preparer(
                        "INSERT INTO objets (habitation_id, piece_uid, genre, nom, quantite, x, y, etiquettes, notes,"
                        " marque, modele, numero_serie, acquis_le, mis_en_service_le, peremption, range_dans, format,"
                        " poids_g, kcal, entretien_mois, entretien_le, montant, remplissage, etat_achat,"
                        " garantie_mois, prix, vendeur, notice, puissance_w, longueur_m, section_mm2, volume_l,"
                        " ajoute_le) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15,"
                        " ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32,"
                        " date('now'))");
    const auto etiquettes = nlohmann::json(o.etiquettes).dump();
    r.lier(1, o.habitation_id).lier(2, std::string_view(o.piece_uid)).lier(3, std::string_view(o.genre));
    r.lier(4, std::string_view(o.nom)).lier(5, o.quantite);
    lier_ou_nul(r, 6, o.x);
    lier_ou_nul(r, 7, o.y);
    r.lier(8, std::string_view(etiquettes)).lier(9, std::string_view(o.notes)).lier(10, std::string_view(o.marque));
    r.lier(11, std::string_view(o.modele)).lier(12, std::string_view(o.numero_serie));
    lier_ou_nul(r, 13, o.acquis_le);
    lier_ou_nul(r, 14, o.mis_en_service_le);
    lier_ou_nul(r, 15, o.peremption);
    r.lier(16, std::string_view(range_dans)).lier(17, std::string_view(o.format));
    lier_ou_nul(r, 18, o.poids_g);
    lier_ou_nul(r, 19, o.kcal);
    lier_ou_nul(r, 20, o.entretien_mois);
    lier_ou_nul(r, 21, o.entretien_le);
    lier_ou_nul(r, 22, o.montant);
    lier_ou_nul(r, 23, o.remplissage);
    r.lier(24, std::string_view(o.etat_achat));
    lier_ou_nul(r, 25, o.garantie_mois);
    lier_ou_nul(r, 26, o.prix);
    r.lier(27, std::string_view(o.vendeur)).lier(28, std::string_view(o.notice));
    lier_ou_nul(r, 29, o.puissance_w);
    lier_ou_nul(r, 30, o.longueur_m);
    lier_ou_nul(r, 31, o.section_mm2);
    lier_ou_nul(r, 32, o.volume_l);
    if (o.id) r.lier(33, *o.id);
    r.pas();
    if (o.id && connexion.changements() == 0) throw refus_objet_introuvable(*o.id);
    const auto id = o.id ? *o.id : connexion.dernier_id();
    // After an insert too: a new object put into a box takes the box's place at once.
    suivre_contenant(connexion);
    transaction.valider();
    return id;
}

void poser_objet(base::Connexion& connexion, std::int64_t id, std::int64_t habitation_id, std::string_view piece_uid,
                 std::optional<double> x, std::optional<double> y) {
    const auto objet = lire_objet(connexion, id);
    if (objet.retire_le) throw refus_objet_retire();
    verifier_pose_objet(connexion, habitation_id, piece_uid, objet.genre);
    const auto dans_la_piece = [](const std::optional<double>& v) { return v && *v >= 0 && *v <= 1; };
    if (!((!x && !y) || (dans_la_piece(x) && dans_la_piece(y)))) throw Erreur("place d'objet hors de la pièce");
    base::Transaction transaction(connexion);
    auto r = connexion.preparer(
        "UPDATE objets SET habitation_id = ?1, piece_uid = ?2, x = ?3, y = ?4, range_dans = '' WHERE id = ?5");
    r.lier(1, habitation_id).lier(2, piece_uid);
    lier_ou_nul(r, 3, x);
    lier_ou_nul(r, 4, y);
    r.lier(5, id);
    r.pas();
    suivre_contenant(connexion);
    transaction.valider();
}

std::optional<std::size_t> trouver_objet_libre(CurseurEquipement& c) {
    for (; c.position < c.fin; ++c.position) {
        const auto i = c.position;
        const auto& ligne = c.lignes.at(i);
        if (!c.pris.at(i) && ligne.piece_uid == c.piece_uid && ligne.genre == c.genre) {
            c.position = i + 1;
            return i;
        }
    }
    return std::nullopt;
}

void repartir_quantite(base::Connexion& connexion, const std::vector<ObjetEquipement>& lignes, double total) {
    auto r = connexion.preparer("UPDATE objets SET quantite = ?1 WHERE id = ?2");
    double reste = total;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const auto& ligne = lignes[i];
        const double nouvelle = i + 1 == lignes.size() ? reste : std::min(reste, ligne.quantite);
        if (std::abs(nouvelle - ligne.quantite) > 1e-9) {
            r.lier(1, nouvelle).lier(2, ligne.id);
            r.pas();
            r.reinitialiser();
        }
        reste -= nouvelle;
    }
}

}  // namespace tarvik::objets
