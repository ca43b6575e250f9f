// The plan's equipment read from and written to `objets`.
#include "moteur/objets/equipements_lieu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "moteur/objets/catalogue.h"
#include "moteur/objets/colonnes.h"

namespace tarvik::objets {

namespace {

// Reserved room uid for the roof. Rows carrying it in `piece_uid` are read back into
// `amenagement.toit` by appliquer_equipements, and emplacements_equipements writes it for each
// roof entry.
constexpr std::string_view piece_toit = "toit";

// Reading filter: a row filed under the roof whose kind is not one of these gets no entry in
// `amenagement.toit`, though it still counts in the plan's version.
bool va_sur_le_toit(std::string_view genre) {
    return genre == "eolienne" || genre == "antenne-radio" || genre == "antenne-lora";
}

bool a_toutes_deux(const ObjetEquipement& o) { return o.x && o.y; }

// The stored position equals the wanted one (none and none included).
bool meme_position(const ObjetEquipement& o, const std::optional<std::pair<double, double>>& voulue) {
    // With no wanted position, a row holding only one coordinate counts as different, so
    // placer_equipements_lieu rewrites it with both set to NULL.
    if (!voulue) return !o.x && !o.y;
    return o.x && o.y && *o.x == voulue->first && *o.y == voulue->second;
}

// Binds both coordinates or two NULLs, so a row never receives half a position.
void lier_position(base::Requete& r, int x, int y, const std::optional<std::pair<double, double>>& p) {
    if (p) {
        r.lier(x, p->first).lier(y, p->second);
    } else {
        r.lier_nul(x).lier_nul(y);
    }
}

// Rebuilds one room from its rows. The room's present order comes first, then kinds it did not
// list yet, in the order of the plan's list and of the catalogue. A listed kind with no row left
// drops out, except "abri", which has no row and is kept as it stands.
void rebatir_piece(foyer::Piece& piece, const std::vector<const ObjetEquipement*>& objets) {
    // Each kind's first row and total in one pass over the room: the lists
    // below name hundreds of kinds, and a room may hold thousands of rows.
    struct Genre {
        const ObjetEquipement* premier;
        double somme;
    };
    std::unordered_map<std::string_view, Genre> genres;
    // try_emplace keeps the entry already there, so `premier` stays the first row met while every
    // row adds to the total. Rows 4 and 9 with quantities 2 and 3 give row 4 and a total of 5. The
    // keys are views into the rows, which must outlive the map.
    for (const auto* o : objets) genres.try_emplace(o->genre, Genre{o, 0}).first->second.somme += o->quantite;
    const auto present = [&](std::string_view genre) { return genres.count(genre) > 0; };
    std::vector<std::string> liste;
    // The list owns its strings: it is filled while `piece.equipements` is being read and replaces
    // it only at the end.
    const auto ajouter = [&](std::string_view genre) {
        if (std::find(liste.begin(), liste.end(), genre) == liste.end()) liste.emplace_back(genre);
    };
    for (const auto& e : piece.equipements)
        if (e == "abri" || present(e)) ajouter(e);
    for (const auto genre : foyer::equipements_piece())
        if (present(genre)) ajouter(genre);
    for (const auto& classe : classes_genres())
        if (present(classe.genre)) ajouter(classe.genre);

    piece.positions.clear();
    piece.quantites.clear();
    for (const auto& genre : liste) {
        const auto g = genres.find(genre);
        if (g == genres.end()) continue;  // "abri"
        const auto& [premier, somme] = g->second;
        // A kind has one position per room, that of its first row. If that row lacks a coordinate
        // the kind gets none, even when a later row has both.
        if (a_toutes_deux(*premier)) piece.positions.push_back({genre, *premier->x, *premier->y});
        // A missing quantity stands for 1, and a total of zero or less is left out too. The
        // tolerance absorbs rounding: ten rows of 0.1 add up to 0.9999999999999999 and count as 1.
        if (somme > 0 && std::abs(somme - 1) > 1e-9) piece.quantites[genre] = somme;
    }
    piece.equipements = std::move(liste);
}

// The hash depends on the order of the rows, so two readings of the same equipment agree only if
// both list it in the same order. Every caller must therefore supply rows by id.
std::string version_des_equipements(const std::vector<ObjetEquipement>& objets) {
    // FNV-1a over every field of the rows: stable from one run to the next.
    std::uint64_t h = 14695981039346656037ull;
    const auto melanger = [&](std::string_view octets) {
        for (const unsigned char c : octets) h = (h ^ c) * 1099511628211ull;
        // A separator closes each field, empty ones included. Without it, room "ab" with kind "c"
        // would hash like room "a" with kind "bc".
        h = (h ^ 0x1f) * 1099511628211ull;
    };
    // No value hashes as an empty field, so a missing coordinate differs from 0, which hashes as
    // "0". Negative zero skips the whole-number branch because the cast would lose its sign.
    const auto nombre = [&](const std::optional<double>& v) {
        // Seventeen significant digits with sign, point and exponent take at most 24 characters,
        // so the buffer cannot run out.
        char tampon[32];
        int n = 0;
        // The digits of C's %.17g, whatever the locale. A whole number below
        // 10^15 prints its digits alone: most quantities, written without
        // the costly formatting.
        if (v && *v == std::trunc(*v) && std::abs(*v) < 1e15 && !(*v == 0 && std::signbit(*v)))
            n = static_cast<int>(std::to_chars(tampon, tampon + sizeof tampon, static_cast<long long>(*v)).ptr - tampon);
        else if (v)
            n = static_cast<int>(
                std::to_chars(tampon, tampon + sizeof tampon, *v, std::chars_format::general, 17).ptr - tampon);
        melanger(std::string_view(tampon, n > 0 ? static_cast<std::size_t>(n) : 0));
    };
    for (const auto& o : objets) {
        char id[24];
        melanger(std::string_view(id, static_cast<std::size_t>(std::to_chars(id, id + sizeof id, o.id).ptr - id)));
        melanger(o.piece_uid);
        melanger(o.genre);
        nombre(o.x);
        nombre(o.y);
        nombre(o.quantite);
    }
    // Sixteen hexadecimal digits, padded with zeros, and the terminator.
    char texte[17];
    std::snprintf(texte, sizeof texte, "%016llx", static_cast<unsigned long long>(h));
    return texte;
}

}  // namespace

// Decides which kinds the plan handles at all, for rows read from the table as well as for entries
// coming from a plan.
bool est_equipement_connu(std::string_view cle) {
    // Asked once per object row: one lookup in place of a walk over the plan's list.
    static const auto connus = [] {
        // The set holds views, not copies: the texts of both lists must live as long as the
        // program.
        std::unordered_set<std::string_view> c(foyer::equipements_piece().begin(), foyer::equipements_piece().end());
        for (const auto& classe : classes_genres()) c.insert(classe.genre);
        // "abri" is a plan entry without an object behind it. Were it known here, saving a plan
        // that lists it would create a row for it.
        c.erase("abri");
        return c;
    }();
    return connus.contains(cle);
}

namespace {

// What makes an object part of its place's plan, in SQL; `c.rangement != ''`
// lets the partial index find the container.
constexpr std::string_view condition_equipement =
    " o.retire_le IS NULL AND o.piece_uid != ''"
    " AND NOT (o.range_dans != '' AND EXISTS (SELECT 1 FROM objets c WHERE c.rangement = o.range_dans"
    "  AND c.rangement != '' AND c.id != o.id AND c.retire_le IS NULL))";

// Columns from `premiere` on: id, room, kind, x, y, quantity.
std::optional<ObjetEquipement> lire_ligne_equipement(const base::Requete& r, int premiere) {
    ObjetEquipement o{r.entier(premiere),          r.texte(premiere + 1),       r.texte(premiere + 2),
                      r.reel_ou_rien(premiere + 3), r.reel_ou_rien(premiere + 4), r.reel(premiere + 5)};
    // A row of an unknown kind is dropped on reading. It is thus neither shown nor hashed, and
    // placer_equipements_lieu, which works from the same reading, never moves or retires it.
    if (!est_equipement_connu(o.genre)) return std::nullopt;
    return o;
}

// Replaces everything in the place that derives from the rows: version, roof and the rooms'
// equipment. `objets` must be in id order, for the version and for the choice of each kind's first
// row.
void appliquer_equipements(foyer::Habitation& lieu, const std::vector<ObjetEquipement>& objets) {
    lieu.version_plan = version_des_equipements(objets);
    auto& toit = lieu.amenagement.toit;
    toit.clear();
    for (const auto& o : objets) {
        if (o.piece_uid != piece_toit || !va_sur_le_toit(o.genre)) continue;
        // One roof entry per kind, from its first row. A missing x falls back to 0.5 and a missing
        // y to 0.
        if (std::none_of(toit.begin(), toit.end(), [&](const auto& t) { return t.equipement == o.genre; }))
            toit.push_back({o.genre, o.x.value_or(0.5), o.y.value_or(0)});
    }
    // Holds views and pointers into `objets`, which must not change while this map is in use.
    std::unordered_map<std::string_view, std::vector<const ObjetEquipement*>> par_piece;
    for (const auto& o : objets) par_piece[o.piece_uid].push_back(&o);
    // A room without rows is still rebuilt, from this empty list, so that equipment no longer
    // there disappears from it.
    static const std::vector<const ObjetEquipement*> aucun;
    for (auto& piece : lieu.amenagement.pieces) {
        // A room without a uid cannot be matched to any row, so it keeps what it has.
        if (piece.uid.empty()) continue;
        const auto p = par_piece.find(piece.uid);
        rebatir_piece(piece, p == par_piece.end() ? aucun : p->second);
    }
}

}  // namespace

std::vector<ObjetEquipement> lire_equipements_lieu(base::Connexion& connexion, std::int64_t habitation_id) {
    auto r = connexion.preparer("SELECT o.id, o.piece_uid, o.genre, o.x, o.y, o.quantite FROM objets o"
                                " WHERE o.habitation_id = ?1 AND" +
                                std::string(condition_equipement));
    r.lier(1, habitation_id);
    std::vector<ObjetEquipement> lignes;
    // Unknown kinds are filtered here, not in the query, since the list of known ones lives in the
    // program.
    while (r.pas())
        if (auto o = lire_ligne_equipement(r, 0)) lignes.push_back(std::move(*o));
    // In id order, sorted here: the place index gives them by room, and
    // SQL's sorter would copy every row. Their ids are sorted, then each
    // row is moved once.
    std::vector<std::pair<std::int64_t, std::size_t>> ordre;
    ordre.reserve(lignes.size());
    for (std::size_t i = 0; i < lignes.size(); ++i) ordre.emplace_back(lignes[i].id, i);
    std::sort(ordre.begin(), ordre.end());
    std::vector<ObjetEquipement> tries;
    tries.reserve(lignes.size());
    for (const auto& [id, i] : ordre) tries.push_back(std::move(lignes[i]));
    return tries;
}

void rafraichir_equipements_lieu(base::Connexion& connexion, foyer::Habitation& lieu) {
    // A place not yet stored has no rows to read and is left untouched.
    if (!lieu.id) return;
    appliquer_equipements(lieu, lire_equipements_lieu(connexion, *lieu.id));
}

namespace {

using ParLieu = std::map<std::int64_t, std::vector<ObjetEquipement>>;

// Rebuilds the places from the equipment rows `remplir` files under each
// of their ids, in id order.
template <class Remplir>
void rebatir_les_lieux(const std::vector<foyer::Habitation*>& lieux, Remplir&& remplir) {
    // Each place gets its entry before the rows are read. The keys then serve as the filter for
    // rows of other places, and a place with no equipment is still rebuilt, as empty.
    ParLieu par_lieu;
    for (const auto* lieu : lieux)
        if (lieu->id) par_lieu[*lieu->id];
    if (par_lieu.empty()) return;
    remplir(par_lieu);
    // The rows are lent, not moved, so two pointers to places with the same id both get the full
    // list.
    for (auto* lieu : lieux)
        if (lieu->id) appliquer_equipements(*lieu, par_lieu[*lieu->id]);
}

}  // namespace

void rafraichir_equipements_lieux(base::Connexion& connexion, const std::vector<foyer::Habitation*>& lieux) {
    rebatir_les_lieux(lieux, [&](ParLieu& par_lieu) {
        // One pass over the table in id order rather than one indexed read
        // per place: no lookup of each row by its id, nothing to sort.
        auto r = connexion.preparer("SELECT o.habitation_id, o.id, o.piece_uid, o.genre, o.x, o.y, o.quantite"
                                    " FROM objets o WHERE" +
                                    std::string(condition_equipement) + " ORDER BY o.id");
        while (r.pas()) {
            // The query covers every place, so rows of places not asked for are skipped before
            // their texts are read. The place's id sits in column 0, hence the row proper starting
            // at 1.
            const auto lieu = par_lieu.find(r.entier(0));
            if (lieu == par_lieu.end()) continue;
            if (auto o = lire_ligne_equipement(r, 1)) lieu->second.push_back(std::move(*o));
        }
    });
}

// Takes the rows from memory instead of the table and keeps their order. `objets_en_service` must
// therefore be in id order, or `version_plan` will differ from the one version_equipements_lieu
// computes for the same equipment.
void rafraichir_equipements_lieux(const std::vector<foyer::Habitation*>& lieux,
                                  const std::vector<Objet>& objets_en_service) {
    rebatir_les_lieux(lieux, [&](ParLieu& par_lieu) {
        // Each list sized once, to the place's objects in a room: thousands
        // of rows are not moved again as it grows.
        std::map<std::int64_t, std::size_t> dans_une_piece;
        // The count is an upper bound: it includes contained objects and unknown kinds, which the
        // loop below leaves out.
        for (const auto& o : objets_en_service)
            if (!o.piece_uid.empty()) ++dans_une_piece[o.habitation_id];
        for (auto& [id, lignes] : par_lieu) lignes.reserve(dans_une_piece[id]);
        // The same rows as `condition_equipement` selects.
        for (const auto& o : objets_en_service) {
            // `contenant_id` stands in for the container subquery, and retired objects are
            // expected to be absent from the caller's list already.
            if (!o.id || o.piece_uid.empty() || o.contenant_id || !est_equipement_connu(o.genre)) continue;
            if (const auto lieu = par_lieu.find(o.habitation_id); lieu != par_lieu.end())
                lieu->second.push_back({*o.id, o.piece_uid, o.genre, o.x, o.y, o.quantite});
        }
    });
}

// Gives the same value as `version_plan` after a refresh, without needing the place itself, so the
// two can be compared to tell whether the equipment has changed.
std::string version_equipements_lieu(base::Connexion& connexion, std::int64_t habitation_id) {
    return version_des_equipements(lire_equipements_lieu(connexion, habitation_id));
}

// Flattens a plan into one wanted placement per room and kind. A kind listed twice in a room
// counts once, but the same kind in two rooms gives two placements.
std::vector<EmplacementEquipement> emplacements_equipements(const std::vector<foyer::Piece>& pieces,
                                                            const std::vector<foyer::PositionEquipement>& toit) {
    std::vector<EmplacementEquipement> sortie;
    for (const auto& piece : pieces) {
        std::set<std::string_view> vus;
        for (const auto& cle : piece.equipements) {
            if (!est_equipement_connu(cle) || !vus.insert(cle).second) continue;
            EmplacementEquipement e;
            for (const auto& p : piece.positions)
                if (p.equipement == cle) {
                    e.position = std::pair{p.x, p.y};
                    break;
                }
            // No quantity in the plan stays none here rather than 1, which lets the writer leave
            // an existing object's quantity alone.
            if (auto q = piece.quantites.find(cle); q != piece.quantites.end()) e.quantite = q->second;
            e.piece_uid = piece.uid;
            e.genre = cle;
            sortie.push_back(std::move(e));
        }
    }
    std::set<std::string_view> sur_le_toit;
    for (const auto& t : toit) {
        if (!est_equipement_connu(t.equipement) || !sur_le_toit.insert(t.equipement).second) continue;
        // A roof entry always has a position and never a quantity.
        sortie.push_back({std::pair{t.x, t.y}, std::nullopt, std::string(piece_toit), t.equipement});
    }
    return sortie;
}

// Makes the table match the plan: each placement claims rows already in its room, else rows of
// that kind from another room, else an unplaced object, else a new one. Rows nobody claimed are
// then retired. Reusing rows keeps an object's id when it changes rooms.
void placer_equipements_lieu(base::Connexion& connexion, std::int64_t habitation_id,
                             const std::vector<foyer::Piece>& pieces,
                             const std::vector<foyer::PositionEquipement>& toit) {
    // A snapshot: the updates below do not alter it, so its indices stay matched with `pris`
    // throughout.
    const auto objets = lire_equipements_lieu(connexion, habitation_id);
    const auto emplacements = emplacements_equipements(pieces, toit);
    std::vector<bool> pris(objets.size(), false);

    auto placer = connexion.preparer("UPDATE objets SET x = ?1, y = ?2 WHERE id = ?3");
    auto deplacer = connexion.preparer("UPDATE objets SET piece_uid = ?1, x = ?2, y = ?3 WHERE id = ?4");

    // First pass: objects already in the room asked for.
    std::vector<const EmplacementEquipement*> restants;
    // All placements go through this pass before any row may move. Otherwise, with one row in room
    // A and the plan asking for that kind in both B and A, B could take A's row if it came first.
    for (const auto& e : emplacements) {
        std::vector<ObjetEquipement> groupe;
        // Every row of the kind in the room is claimed, not just the first. An unclaimed one would
        // be moved elsewhere or retired.
        for (std::size_t i = 0; i < objets.size(); ++i)
            if (objets[i].piece_uid == e.piece_uid && objets[i].genre == e.genre) {
                pris[i] = true;
                groupe.push_back(objets[i]);
            }
        if (groupe.empty()) {
            restants.push_back(&e);
            continue;
        }
        // Only the first row carries the position, as rebatir_piece reads it from there. An
        // unchanged position costs no write.
        if (!meme_position(groupe.front(), e.position)) {
            placer.reinitialiser();
            lier_position(placer, 1, 2, e.position);
            placer.lier(3, groupe.front().id).pas();
        }
        if (e.quantite) repartir_quantite(connexion, groupe, *e.quantite);
    }

    // Second pass: a like object from elsewhere, an unplaced one, or a new one.
    auto libre = connexion.preparer(
        "SELECT id FROM objets WHERE habitation_id = ?1 AND genre = ?2 AND piece_uid = '' AND range_dans = ''"
        " AND retire_le IS NULL ORDER BY id LIMIT 1");
    auto poser = connexion.preparer(
        "UPDATE objets SET piece_uid = ?1, x = ?2, y = ?3, quantite = COALESCE(?4, quantite) WHERE id = ?5");
    auto creer = connexion.preparer(
        "INSERT INTO objets (habitation_id, piece_uid, genre, x, y, quantite) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const auto* e : restants) {
        std::optional<std::size_t> premier;
        // The search starts from the lowest id, whatever room the row is in, the roof included.
        for (std::size_t i = 0; i < objets.size() && !premier; ++i)
            if (!pris[i] && objets[i].genre == e->genre) premier = i;
        if (premier) {
            std::vector<std::size_t> indices{*premier};
            pris[*premier] = true;
            // The search for companions is given the first row's old room and starts just after
            // it, so that rows which stood together move together. Each one is marked as taken
            // before the next search.
            CurseurEquipement curseur{objets, pris, objets[*premier].piece_uid, e->genre, *premier + 1, objets.size()};
            while (auto i = trouver_objet_libre(curseur)) {
                pris[*i] = true;
                indices.push_back(*i);
            }
            std::vector<ObjetEquipement> groupe;
            for (std::size_t k = 0; k < indices.size(); ++k) {
                deplacer.reinitialiser();
                deplacer.lier(1, std::string_view(e->piece_uid));
                // The first row takes the wanted position and the others lose theirs, which
                // belonged to the old room. If rows 4 and 9 move, 4 gets x and y and 9 gets NULL
                // for both.
                lier_position(deplacer, 2, 3, k == 0 ? e->position : std::optional<std::pair<double, double>>{});
                deplacer.lier(4, objets[indices[k]].id).pas();
                // These copies still show the old room and position; only their ids and quantities
                // match the table now.
                groupe.push_back(objets[indices[k]]);
            }
            if (e->quantite) repartir_quantite(connexion, groupe, *e->quantite);
            continue;
        }
        libre.reinitialiser();
        libre.lier(1, habitation_id).lier(2, std::string_view(e->genre));
        // Giving the object a room takes it out of this query's reach, so the next placement of
        // the same kind finds another one or none.
        if (libre.pas()) {
            const auto id = libre.entier(0);
            poser.reinitialiser();
            poser.lier(1, std::string_view(e->piece_uid));
            lier_position(poser, 2, 3, e->position);
            // NULL makes COALESCE keep the object's own quantity when the plan gives none.
            lier_ou_nul(poser, 4, e->quantite);
            poser.lier(5, id).pas();
            continue;
        }
        creer.reinitialiser();
        creer.lier(1, habitation_id).lier(2, std::string_view(e->piece_uid)).lier(3, std::string_view(e->genre));
        lier_position(creer, 4, 5, e->position);
        // A new row has no earlier quantity to keep, so none becomes 1.
        creer.lier(6, e->quantite.value_or(1)).pas();
    }

    // The row is kept with a date and a reason rather than deleted. SQLite's date('now') is the
    // day in UTC.
    auto retirer = connexion.preparer(
        "UPDATE objets SET retire_le = date('now'), motif_retrait = 'retire-du-plan' WHERE id = ?1");
    for (std::size_t i = 0; i < objets.size(); ++i)
        if (!pris[i]) {
            retirer.reinitialiser();
            retirer.lier(1, objets[i].id).pas();
        }
    // Called last, once every move and retirement has been written.
    suivre_contenant(connexion);
}

// Passes a change of the place's boiler on to its boiler objects. Only those with no format or
// with the former one follow: from "gaz" to "", which means "electrique", a row marked "gaz"
// becomes "electrique" while one marked "fioul" stays.
void accorder_format_chaudiere(base::Connexion& connexion, std::int64_t habitation_id,
                               const std::optional<std::string>& avant, const std::string& apres) {
    const std::string nouveau = apres.empty() ? "electrique" : apres;
    // No former value at all gives an empty string, so only objects without a format are filled
    // in. An empty former value is different: it means "electrique".
    const std::string ancien = !avant ? "" : avant->empty() ? "electrique" : *avant;
    auto r = connexion.preparer(
        "UPDATE objets SET format = ?1 WHERE habitation_id = ?2 AND genre = 'chaudiere' AND piece_uid != ''"
        " AND retire_le IS NULL AND (format = '' OR format = ?3) AND format != ?1");
    r.lier(1, std::string_view(nouveau)).lier(2, habitation_id).lier(3, std::string_view(ancien)).pas();
}

// Bundles this module's functions as callbacks, so that the `foyer` side can call them through its
// own type.
foyer::ServicesObjetsLieu services_objets_lieu() {
    foyer::ServicesObjetsLieu s;
    s.est_genre_catalogue = [](std::string_view genre) { return est_genre_catalogue(genre); };
    // Placement runs first: the format update looks only at boilers that have a room, and one just
    // placed must already have it. `lieu.id` is read unchecked, so the place must be stored before
    // this is called.
    s.suivre_plan = [](base::Connexion& connexion, const foyer::Habitation& lieu,
                       const std::optional<std::string>& chaudiere_avant) {
        placer_equipements_lieu(connexion, *lieu.id, lieu.amenagement.pieces, lieu.amenagement.toit);
        accorder_format_chaudiere(connexion, *lieu.id, chaudiere_avant, lieu.amenagement.chaudiere);
    };
    s.reconstruire_plan = [](base::Connexion& connexion, foyer::Habitation& lieu) {
        rafraichir_equipements_lieu(connexion, lieu);
    };
    s.reconstruire_plans = [](base::Connexion& connexion, const std::vector<foyer::Habitation*>& lieux) {
        rafraichir_equipements_lieux(connexion, lieux);
    };
    s.version_plan = [](base::Connexion& connexion, std::int64_t id) { return version_equipements_lieu(connexion, id); };
    return s;
}

}  // namespace tarvik::objets
