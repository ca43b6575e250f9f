#include "moteur/objets/migrations_objets.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sodium.h>

#include "moteur/commun/texte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/listes_sac_donnees.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/equipements_lieu.h"

namespace tarvik::objets {

namespace {

using Paire = std::pair<std::string_view, std::string_view>;

void executer(base::Connexion& c, std::string_view sql, std::initializer_list<std::string_view> valeurs) {
    auto r = c.preparer(sql);
    int i = 1;
    for (auto v : valeurs) r.lier(i++, v);
    r.pas();
}

// Every `"ancien"` of the rooms text becomes `"nouveau"`; quoted, so that
// "ordinateur" leaves "ordinateur-fixe" alone.
void remplacer_dans_pieces(base::Connexion& c, std::string_view ancien, std::string_view nouveau) {
    const auto a = "\"" + std::string(ancien) + "\"", n = "\"" + std::string(nouveau) + "\"";
    executer(c, "UPDATE habitations SET pieces = replace(pieces, ?1, ?2) WHERE instr(pieces, ?1) > 0", {a, n});
}

// The look-ups below let a migrated household skip the updates: each of
// those, on a captured table, compiles the capture's triggers with it.
bool trouve(base::Connexion& c, std::string_view sql, std::initializer_list<std::string_view> valeurs) {
    auto r = c.preparer(sql);
    int i = 1;
    for (auto v : valeurs) r.lier(i++, v);
    return r.pas();
}

// Whether an object, a take-out, a setting, a target or a room still names `genre`.
bool genre_nomme(base::Connexion& c, std::string_view genre) {
    return trouve(c,
                  "SELECT 1 WHERE EXISTS (SELECT 1 FROM objets WHERE genre = ?1)"
                  " OR EXISTS (SELECT 1 FROM objets_consommations WHERE genre = ?1)"
                  " OR EXISTS (SELECT 1 FROM objets_reglages WHERE genre = ?1)"
                  " OR EXISTS (SELECT 1 FROM objets_objectifs WHERE genre = ?1)"
                  " OR EXISTS (SELECT 1 FROM habitations WHERE instr(pieces, ?2) > 0)",
                  {genre, "\"" + std::string(genre) + "\""});
}

void renommer_stock(base::Connexion& c, std::string_view categorie, std::span<const Paire> noms) {
    for (const auto& [ancien, nouveau] : noms)
        if (trouve(c, "SELECT 1 FROM stock_articles WHERE categorie = ?1 AND nom = ?2", {categorie, ancien}))
            executer(c, "UPDATE stock_articles SET nom = ?3 WHERE categorie = ?1 AND nom = ?2",
                     {categorie, ancien, nouveau});
}

// Settings, targets and the take-out log under the old key follow the
// objects: a setting or target that would collide with one under the new
// key goes, the existing one stays. `nouveau_sql` is an SQL expression of
// `format` (bound values ?1 = old kind) giving the new kind.
void deplacer_rattaches(base::Connexion& c, std::string_view ancien, const std::string& nouveau_sql,
                        bool format_vide) {
    const std::string format = format_vide ? ", format = ''" : "";
    executer(c, "UPDATE objets_consommations SET genre = " + nouveau_sql + format + " WHERE genre = ?1", {ancien});
    for (const char* table : {"objets_reglages", "objets_objectifs"}) {
        executer(c, std::string("UPDATE OR IGNORE ") + table + " SET genre = " + nouveau_sql + format +
                        " WHERE genre = ?1", {ancien});
        executer(c, std::string("DELETE FROM ") + table + " WHERE genre = ?1", {ancien});
    }
}

// A kind chosen by the object's format, the format then emptied.
void fusionner_par_format(base::Connexion& c, std::string_view ancien, std::span<const Paire> par_format,
                          std::string_view par_defaut, std::string_view dans_pieces, std::span<const Paire> stock) {
    std::string choix = "CASE format";
    for (const auto& [format, genre] : par_format)
        choix += " WHEN '" + std::string(format) + "' THEN '" + std::string(genre) + "'";
    choix += " ELSE '" + std::string(par_defaut) + "' END";
    if (genre_nomme(c, ancien)) {
        executer(c, "UPDATE objets SET genre = " + choix + ", format = '' WHERE genre = ?1", {ancien});
        deplacer_rattaches(c, ancien, choix, true);
        remplacer_dans_pieces(c, ancien, dans_pieces);
    }
    renommer_stock(c, "hygiene", stock);
}

constexpr Paire stock_menagers[] = {
    {"Lessive liquide, bidon", "Lessive liquide"},
    {"Liquide vaisselle, flacon", "Liquide vaisselle"},
    {"Liquid laundry detergent, jug", "Liquid laundry detergent"},
    {"Liquid laundry detergent, bottle", "Liquid laundry detergent"},
    {"Dish soap, bottle", "Dish soap"},
    {"Washing-up liquid, bottle", "Washing-up liquid"},
};

constexpr Paire stock_savons[] = {
    {"Pain de savon", "Savon solide"},
    {"Savon liquide, flacon", "Savon liquide"},
    {"Gel hydroalcoolique, flacon", "Gel hydroalcoolique"},
    {"Shampoing, flacon", "Shampoing"},
    {"Dentifrice, tube", "Dentifrice"},
    {"Bar of soap", "Bar soap"},
    {"Liquid soap, bottle", "Liquid soap"},
    {"Hand sanitizer, bottle", "Hand sanitizer"},
    {"Hand sanitiser, bottle", "Hand sanitiser"},
    {"Shampoo, bottle", "Shampoo"},
};

constexpr Paire stock_creme_solaire[] = {
    {"Protection solaire", "Crème solaire"},
    {"Sun protection", "Sunscreen"},
};

struct Renommage {
    std::string_view ancien;
    std::string_view nouveau;
};

constexpr Renommage renommages[] = {
    {"allumettes-briquet", "allumettes"}, {"couches-lingettes", "couches"},    {"lampes", "lampe-frontale"},
    {"protection-soleil", "creme-solaire"}, {"rallonge-multiprise", "multiprise"}, {"cables-usb", "cable-usb-c"},
    {"ordinateur", "ordinateur-portable"}, {"echelle", "escabeau"},
};

// The go-bag reference weights, in table order.
template <class F>
void pour_chaque_poids_de_reference(F&& f) {
    for (const auto& t : foyer::sac_donnees::textes)
        if (t.poids_g >= 0) f(t.nom, t.poids_g);
}

void poids_des_litres(base::Connexion& c, std::string_view condition) {
    c.executer("UPDATE sac_articles SET poids_g = ROUND(litres * 1000) WHERE litres IS NOT NULL AND " +
               std::string(condition));
}

// The room lists without `genre`: equipment, positions and quantities.
void retirer_des_pieces(base::Connexion& c, std::string_view genre) {
    const auto cle = "\"" + std::string(genre) + "\"";
    std::vector<std::pair<std::int64_t, std::string>> a_ecrire;
    {
        auto r = c.preparer("SELECT id, pieces FROM habitations WHERE instr(pieces, ?1) > 0");
        r.lier(1, std::string_view(cle));
        while (r.pas()) {
            const auto json = nlohmann::json::parse(r.texte(1), nullptr, false);
            if (!json.is_array()) continue;  // an unreadable plan is never rewritten
            std::vector<foyer::Piece> pieces;
            try {
                pieces = foyer::pieces_depuis_json(json);
            } catch (const Erreur&) {
                continue;
            }
            for (auto& p : pieces) {
                std::erase(p.equipements, std::string(genre));
                std::erase_if(p.positions, [&](const auto& pos) { return pos.equipement == genre; });
                p.quantites.erase(std::string(genre));
            }
            a_ecrire.emplace_back(r.entier(0), foyer::texte_pieces(pieces));
        }
    }
    auto maj = c.preparer("UPDATE habitations SET pieces = ?1 WHERE id = ?2");
    for (const auto& [id, texte] : a_ecrire) {
        maj.lier(1, std::string_view(texte)).lier(2, id);
        maj.pas();
        maj.reinitialiser();
    }
}

// A room uid every device derives alike from the same rooms text and
// position: the first 16 bytes of SHA-256, in lower-case hexadecimal.
std::string uid_derive(const std::string& pieces, std::size_t numero) {
    const std::string entree = "tarvik-piece\x1f" + pieces + "\x1f" + std::to_string(numero);
    unsigned char empreinte[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(empreinte, reinterpret_cast<const unsigned char*>(entree.data()), entree.size());
    static constexpr char hex[] = "0123456789abcdef";
    std::string uid;
    for (int i = 0; i < 16; ++i) {
        uid += hex[empreinte[i] >> 4];
        uid += hex[empreinte[i] & 0xf];
    }
    return uid;
}

}  // namespace

void migrer_equipements_pieces(base::Connexion& c) {
    struct Lieu {
        std::int64_t id;
        std::vector<foyer::Piece> pieces;
        std::vector<foyer::Piece> renouvelees;
    };
    std::vector<Lieu> a_ecrire;
    {
        auto r = c.preparer("SELECT id, pieces FROM habitations ORDER BY id");
        while (r.pas()) {
            const auto texte = r.texte(1);
            const auto json = nlohmann::json::parse(texte, nullptr, false);
            if (!json.is_array()) continue;
            Lieu lieu{r.entier(0), {}, {}};
            try {
                lieu.pieces = foyer::pieces_depuis_json(json);
            } catch (const Erreur&) {
                continue;  // an unreadable plan is skipped, never rewritten
            }
            std::set<std::string> vus;
            for (std::size_t i = 0; i < lieu.pieces.size(); ++i) {
                auto& p = lieu.pieces[i];
                if (!p.uid.empty() && vus.insert(p.uid).second) continue;
                p.uid = uid_derive(texte, i);
                vus.insert(p.uid);
                lieu.renouvelees.push_back(p);
            }
            if (!lieu.renouvelees.empty()) a_ecrire.push_back(std::move(lieu));
        }
    }
    for (const auto& lieu : a_ecrire) {
        auto maj = c.preparer("UPDATE habitations SET pieces = ?1 WHERE id = ?2");
        maj.lier(1, std::string_view(foyer::texte_pieces(lieu.pieces))).lier(2, lieu.id);
        maj.pas();
        auto inserer = c.preparer(
            "INSERT INTO objets (habitation_id, piece_uid, genre, x, y, origine) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        for (const auto& e : emplacements_equipements(lieu.renouvelees)) {
            inserer.lier(1, lieu.id).lier(2, std::string_view(e.piece_uid)).lier(3, std::string_view(e.genre));
            if (e.position) {
                inserer.lier(4, e.position->first).lier(5, e.position->second);
            } else {
                inserer.lier_nul(4).lier_nul(5);
            }
            inserer.lier(6, e.piece_uid + ":" + e.genre);
            inserer.pas();
            inserer.reinitialiser();
        }
    }
}


void migrer_articles_sac(base::Connexion& c) {
    c.executer(
        "INSERT INTO sac_articles (membre_id, nom, quantite, present, confie)"
        " SELECT a.membre_id, 'Boussole', a.quantite, a.present, a.confie FROM sac_articles a"
        " WHERE a.nom = 'Carte routière papier et boussole'"
        " AND NOT EXISTS (SELECT 1 FROM sac_articles b WHERE b.membre_id = a.membre_id AND b.nom = 'Boussole');"
        "UPDATE sac_articles SET nom = 'Carte routière papier' WHERE nom = 'Carte routière papier et boussole';");
}

void migrer_mousquetons(base::Connexion& c) {
    for (const auto& [ancien, nouveau] : {Paire{"Mousquetons", "Mousqueton"}, Paire{"Carabiners", "Carabiner"}})
        executer(c, "UPDATE sac_articles SET nom = ?2, poids_g = CASE WHEN poids_g = 60 THEN 30 ELSE poids_g END"
                    " WHERE nom = ?1", {ancien, nouveau});
}

void migrer_poids_sac(base::Connexion& c) {
    // The key is recorded with the weights, in one transaction: a failure
    // part-way leaves it to the next opening.
    foyer::migration_unique(c, "poids-previsionnel", [&] {
        c.executer("DELETE FROM reglages WHERE cle = 'poids-previsionnel'");
        if (c.changements() > 0) return;
        auto r = c.preparer("UPDATE sac_articles SET poids_g = ?2 WHERE nom = ?1 AND poids_g IS NULL");
        pour_chaque_poids_de_reference([&](std::string_view nom, int poids) {
            r.lier(1, nom).lier(2, static_cast<std::int64_t>(poids));
            r.pas();
            r.reinitialiser();
        });
        poids_des_litres(c, "poids_g IS NULL");
    });
}

void migrer_poids_eau_sac(base::Connexion& c) {
    foyer::migration_unique(c, "poids-eau-minuscule", [&] {
        auto r = c.preparer("UPDATE sac_articles SET poids_g = ?2 WHERE nom = ?1 AND poids_g > 0 AND poids_g < 10");
        pour_chaque_poids_de_reference([&](std::string_view nom, int poids) {
            if (poids < 100) return;
            r.lier(1, nom).lier(2, static_cast<std::int64_t>(poids));
            r.pas();
            r.reinitialiser();
        });
        poids_des_litres(c, "litres >= 0.25 AND poids_g > 0 AND poids_g < 50 AND poids_g < litres * 200");
    });
}

void migrer_produits_menagers(base::Connexion& c) {
    constexpr Paire par_format[] = {{"liquide-vaisselle", "liquide-vaisselle"}};
    fusionner_par_format(c, "produits-menagers", par_format, "lessive", "lessive", stock_menagers);
}

void migrer_savons(base::Connexion& c) {
    constexpr Paire par_format[] = {{"savon-liquide", "savon-liquide"}, {"gel", "gel-hydroalcoolique"},
                                    {"shampoing", "shampoing"},         {"dentifrice", "dentifrice"},
                                    {"brosse-dents", "brosse-dents"}};
    fusionner_par_format(c, "savon-gel", par_format, "savon", "savon", stock_savons);
}

void migrer_haches(base::Connexion& c) {
    if (!genre_nomme(c, "hache-scie")) return;
    executer(c, "UPDATE objets SET genre = 'hache' WHERE genre = ?1", {"hache-scie"});
    deplacer_rattaches(c, "hache-scie", "'hache'", false);
    remplacer_dans_pieces(c, "hache-scie", "hache");
}

void migrer_genres_renommes(base::Connexion& c) {
    for (const auto& [ancien, nouveau] : renommages) {
        if (genre_nomme(c, ancien)) {
            const bool rallonges = ancien == "rallonge-multiprise";
            executer(c,
                     rallonges ? "UPDATE objets SET genre = CASE WHEN longueur_m IS NOT NULL OR section_mm2 IS NOT NULL"
                                 " THEN 'rallonge' ELSE ?2 END WHERE genre = ?1"
                               : "UPDATE objets SET genre = ?2 WHERE genre = ?1",
                     {ancien, nouveau});
            deplacer_rattaches(c, ancien, "'" + std::string(nouveau) + "'", false);
            remplacer_dans_pieces(c, ancien, nouveau);
        }
        if (ancien == "protection-soleil") renommer_stock(c, "medicaments", stock_creme_solaire);
    }
}

void migrer_format_chaudiere(base::Connexion& c) {
    c.executer(
        "UPDATE objets SET format = coalesce((SELECT CASE WHEN h.chaudiere = '' THEN 'electrique' ELSE h.chaudiere END"
        " FROM habitations h WHERE h.id = objets.habitation_id), 'electrique')"
        " WHERE genre = 'chaudiere' AND format = '' AND piece_uid != '' AND retire_le IS NULL");
}

void migrer_format_poele(base::Connexion& c) {
    c.executer(
        "UPDATE objets SET format = 'cheminee' WHERE genre = 'poele' AND format = '' AND retire_le IS NULL"
        " AND habitation_id IN (SELECT id FROM habitations WHERE foyer_chauffage = 'ouvert')");
}

void migrer_genres_territoire(base::Connexion& c, std::string_view ancien, std::string_view nom_francais,
                              std::string_view nom_anglais) {
    const auto valeur = foyer::lire_reglage(c, "territoire");
    const auto territoire = valeur ? foyer::territoire_depuis_texte(*valeur) : std::nullopt;
    const bool anglais = territoire == foyer::Territoire::etats_unis || territoire == foyer::Territoire::royaume_uni;
    if (trouve(c, "SELECT 1 FROM objets WHERE genre = ?1", {ancien}))
        executer(c, "UPDATE objets SET genre = 'libre', nom = CASE WHEN trim(nom) = '' THEN ?2 ELSE nom END WHERE genre = ?1",
             {ancien, anglais ? nom_anglais : nom_francais});
    // Left in a room, the dropped key would make every later save of the place fail.
    retirer_des_pieces(c, ancien);
}

foyer::MigrationsDonnees migrations_des_objets() {
    foyer::MigrationsDonnees m;
    m.sacs = {migrer_articles_sac, migrer_mousquetons, migrer_poids_sac, migrer_poids_eau_sac};
    m.objets = {migrer_equipements_pieces, migrer_produits_menagers, migrer_savons, migrer_haches, migrer_genres_renommes,
                migrer_format_chaudiere, migrer_format_poele};
    struct Abandon {
        std::string_view cle, francais, anglais;
    };
    static constexpr Abandon abandons[] = {
        {"kit-edc", "Trousse du quotidien", "Everyday carry pouch"},
        {"vmc", "Ventilation (VMC)", "Ventilation system"},
        {"cache-prises", "Cache-prises", "Outlet covers"},
        {"coin-recharge", "Coin de recharge des batteries", "Battery charging spot"},
        {"contreplaque", "Panneaux pour obturer les fenêtres", "Window boards"},
    };
    for (const auto& a : abandons)
        m.objets.push_back([a](base::Connexion& c) { migrer_genres_territoire(c, a.cle, a.francais, a.anglais); });
    return m;
}

}  // namespace tarvik::objets
