// The column, rebuild and data migrations of the household file. Table and
// column names here are constants of this file; values go through bound
// parameters.
#include "moteur/foyer/migrations.h"

#include <array>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/capture.h"
#include "moteur/foyer/schema.h"

namespace tarvik::foyer {

namespace {

using Colonne = std::pair<std::string_view, std::string_view>;  // name, definition

std::set<std::string> noms_colonnes(base::Connexion& connexion, std::string_view table) {
    auto r = connexion.preparer("SELECT name FROM pragma_table_info(?1)");
    r.lier(1, table);
    std::set<std::string> noms;
    while (r.pas()) noms.insert(r.texte(0));
    return noms;
}

// Appends, in order, each column the table lacks (exact, case-sensitive names).
void ajouter_colonnes(base::Connexion& connexion, std::string_view table, std::span<const Colonne> colonnes) {
    const auto presentes = noms_colonnes(connexion, table);
    for (const auto& [nom, definition] : colonnes)
        if (!presentes.contains(std::string(nom)))
            connexion.executer("ALTER TABLE " + identifiant_sql(table) + " ADD COLUMN " + identifiant_sql(nom) + " " +
                               std::string(definition));
}

// Runs `corps` with the journal suspended; the resume runs whatever `corps`
// gave, and its own failure wins over that of `corps`.
void journal_suspendu(base::Connexion& connexion, const std::function<void()>& corps) {
    suspendre_journal(connexion, true);
    try {
        corps();
    } catch (...) {
        suspendre_journal(connexion, false);
        throw;
    }
    suspendre_journal(connexion, false);
}

void en_transaction(base::Connexion& connexion, const std::function<void()>& corps) {
    base::Transaction t(connexion);
    corps();
    t.valider();
}

constexpr std::array<Colonne, 19> colonnes_habitations{{
    {"sous_sol", "INTEGER NOT NULL DEFAULT 0"},
    {"puits", "INTEGER NOT NULL DEFAULT 0"},
    {"adresse", "TEXT NOT NULL DEFAULT ''"},
    {"code_postal", "TEXT NOT NULL DEFAULT ''"},
    {"foyer_chauffage", "TEXT NOT NULL DEFAULT ''"},
    {"ramonage_le", "TEXT"},
    {"duplex", "INTEGER NOT NULL DEFAULT 0"},
    {"cellier", "INTEGER NOT NULL DEFAULT 0"},
    {"annexe", "INTEGER NOT NULL DEFAULT 0"},
    {"jardin", "INTEGER NOT NULL DEFAULT 0"},
    {"panneaux_solaires", "INTEGER NOT NULL DEFAULT 0"},
    {"batterie_solaire", "INTEGER NOT NULL DEFAULT 0"},
    {"chaudiere", "TEXT NOT NULL DEFAULT ''"},
    {"entretien_chaudiere_le", "TEXT"},
    {"sureleve", "INTEGER NOT NULL DEFAULT 0"},
    {"protection_inondation", "INTEGER NOT NULL DEFAULT 0"},
    {"toiture", "TEXT NOT NULL DEFAULT ''"},
    {"pieces", "TEXT NOT NULL DEFAULT '[]'"},
    {"structures", "TEXT NOT NULL DEFAULT '[]'"},
}};

constexpr std::array<Colonne, 5> colonnes_elements_carte{{
    {"categorie", "TEXT NOT NULL DEFAULT ''"},
    {"trajet", "TEXT"},
    {"objet_radio", "TEXT"},
    {"lieu", "TEXT"},
    {"infos", "TEXT"},
}};

constexpr std::array<Colonne, 3> colonnes_membres{{
    {"porte_par", "INTEGER REFERENCES membres(id) ON DELETE SET NULL"},
    {"sac_litres", "REAL"},
    {"sac_leger_litres", "REAL"},
}};

constexpr std::array<Colonne, 12> colonnes_sac_articles{{
    {"litres", "REAL"},
    {"energie_le", "TEXT"},
    {"pile_format", "TEXT"},
    {"pile_chimie", "TEXT"},
    {"piles_par_jeu", "INTEGER"},
    {"piles_rechange", "INTEGER"},
    {"heures_par_jeu", "REAL"},
    {"consommation_ma", "REAL"},
    {"batterie_modele", "TEXT"},
    {"confie", "INTEGER NOT NULL DEFAULT 0"},
    {"leger", "INTEGER NOT NULL DEFAULT 0"},
    {"ajoute_le", "TEXT"},
}};

constexpr std::array<Colonne, 19> colonnes_objets{{
    {"rangement", "TEXT NOT NULL DEFAULT ''"},
    {"range_dans", "TEXT NOT NULL DEFAULT ''"},
    {"format", "TEXT NOT NULL DEFAULT ''"},
    {"poids_g", "REAL"},
    {"kcal", "REAL"},
    {"entretien_mois", "INTEGER"},
    {"entretien_le", "TEXT"},
    {"montant", "REAL"},
    {"remplissage", "REAL"},
    {"etat_achat", "TEXT NOT NULL DEFAULT ''"},
    {"garantie_mois", "INTEGER"},
    {"prix", "REAL"},
    {"vendeur", "TEXT NOT NULL DEFAULT ''"},
    {"notice", "TEXT NOT NULL DEFAULT ''"},
    {"puissance_w", "REAL"},
    {"longueur_m", "REAL"},
    {"section_mm2", "REAL"},
    {"volume_l", "REAL"},
    {"ajoute_le", "TEXT"},
}};

constexpr std::array<Colonne, 2> colonnes_objets_acces{{
    {"pose", "TEXT NOT NULL DEFAULT ''"},
    {"contenu", "TEXT NOT NULL DEFAULT ''"},
}};

struct Renommage {
    std::string_view categorie, ancien, nouveau;
};

// Pack names come last: by then their units are already bottles.
constexpr std::array<Renommage, 20> renommages_stock{{
    {"eau", "Bouteille d'eau 1,5 L", "Bouteille de 1,5 L"},
    {"eau", "Water bottle 1.5 L", "1.5 L bottle"},
    {"eau", "Bidon d'eau 5 L", "Bidon de 5 L"},
    {"eau", "Water container 5 L", "5 L container"},
    {"eau", "Bouteille d'eau 16,9 oz", "Bouteille de 50 cl"},
    {"eau", "Water bottle 16.9 oz", "50 cl bottle"},
    {"eau", "Bidon d'eau 1 gallon", "Bidon de 1 gallon (3,8 L)"},
    {"eau", "Water jug 1 gallon", "1 gallon jug"},
    {"eau", "Bonbonne d'eau 5 gallons", "Bonbonne de 5 gallons (19 L)"},
    {"eau", "Water jug 5 gallons", "5 gallon jug"},
    {"nourriture", "Pâtes 500 g", "Pâtes, paquet de 500 g"},
    {"nourriture", "Pasta 500 g", "Pasta, 500 g pack"},
    {"nourriture", "Riz 1 kg", "Riz, paquet de 1 kg"},
    {"nourriture", "Rice 1 kg", "Rice, 1 kg pack"},
    {"nourriture", "Biscuits secs 200 g", "Biscuits secs"},
    {"nourriture", "Crackers 200 g", "Plain crackers"},
    {"eau", "Pack d'eau 6 × 1,5 L", "Bouteille de 1,5 L"},
    {"eau", "Water pack 6 × 1.5 L", "1.5 L bottle"},
    {"eau", "Caisse d'eau 24 × 0,5 L", "Bouteille de 50 cl"},
    {"eau", "Case of water 24 × 16.9 oz", "50 cl bottle"},
}};

void renommer_articles(base::Connexion& connexion) {
    auto lignes = connexion.preparer("SELECT id, quantite FROM stock_articles WHERE categorie = ?1 AND nom = ?2");
    auto jumeau = connexion.preparer(
        "SELECT b.id FROM stock_articles b, stock_articles a WHERE a.id = ?1 AND b.id != a.id AND b.nom = ?2 AND "
        "b.categorie = a.categorie AND b.unite = a.unite AND b.litres_par_unite IS a.litres_par_unite AND "
        "b.kcal_par_unite IS a.kcal_par_unite AND b.emplacement = a.emplacement AND b.peremption IS a.peremption");
    auto ajouter = connexion.preparer("UPDATE stock_articles SET quantite = quantite + ?2 WHERE id = ?1");
    auto deplacer = connexion.preparer("UPDATE consommations SET article_id = ?2 WHERE article_id = ?1");
    auto supprimer = connexion.preparer("DELETE FROM stock_articles WHERE id = ?1");
    auto renommer = connexion.preparer("UPDATE stock_articles SET nom = ?2 WHERE id = ?1");
    for (const auto& r : renommages_stock) {
        std::vector<std::pair<std::int64_t, double>> trouves;
        lignes.reinitialiser();
        lignes.lier(1, r.categorie).lier(2, r.ancien);
        while (lignes.pas()) trouves.emplace_back(lignes.entier(0), lignes.reel(1));
        for (const auto& [id, quantite] : trouves) {
            jumeau.reinitialiser();
            jumeau.lier(1, id).lier(2, r.nouveau);
            if (jumeau.pas()) {
                const std::int64_t cible = jumeau.entier(0);
                jumeau.reinitialiser();
                ajouter.reinitialiser();
                ajouter.lier(1, cible).lier(2, quantite).pas();
                deplacer.reinitialiser();
                deplacer.lier(1, id).lier(2, cible).pas();
                supprimer.reinitialiser();
                supprimer.lier(1, id).pas();
            } else {
                renommer.reinitialiser();
                renommer.lier(1, id).lier(2, r.nouveau).pas();
            }
        }
    }
}

bool table_existe(base::Connexion& connexion, std::string_view nom) {
    auto r = connexion.preparer("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    r.lier(1, nom);
    return r.pas();
}

}  // namespace

void migration_unique(base::Connexion& connexion, std::string_view cle, const std::function<void()>& corps) {
    base::Transaction t(connexion);
    connexion.executer(schema::lot_migrations_locales);
    auto deja = connexion.preparer("SELECT 1 FROM migrations_locales WHERE cle = ?1");
    deja.lier(1, cle);
    if (deja.pas()) return;  // nothing to undo: the savepoint goes with `t`
    corps();
    connexion.preparer("INSERT INTO migrations_locales (cle) VALUES (?1)").lier(1, cle).pas();
    t.valider();
}

void migrer_colonnes_habitations(base::Connexion& connexion) {
    en_transaction(connexion, [&] { ajouter_colonnes(connexion, "habitations", colonnes_habitations); });
}

void migrer_colonnes_elements_carte(base::Connexion& connexion) {
    en_transaction(connexion, [&] { ajouter_colonnes(connexion, "elements_carte", colonnes_elements_carte); });
}

void migrer_colonnes_membres(base::Connexion& connexion) {
    en_transaction(connexion, [&] { ajouter_colonnes(connexion, "membres", colonnes_membres); });
}

void migrer_colonnes_sac_articles(base::Connexion& connexion, const MigrationsDonnees& extra) {
    en_transaction(connexion, [&] {
        ajouter_colonnes(connexion, "sac_articles", colonnes_sac_articles);
        // The old names below are looked up, not scanned for, at every opening.
        connexion.executer("CREATE INDEX IF NOT EXISTS sac_articles_nom ON sac_articles(nom);");
        constexpr std::string_view ancien = "Gourde et filtre à eau";
        connexion.preparer("INSERT INTO sac_articles (membre_id, nom) SELECT membre_id, ?2 FROM sac_articles WHERE nom = ?1")
            .lier(1, ancien)
            .lier(2, std::string_view("Filtre à eau adapté à la gourde ou à la poche"))
            .pas();
        connexion.preparer("UPDATE sac_articles SET nom = ?2 WHERE nom = ?1")
            .lier(1, ancien)
            .lier(2, std::string_view("Gourde rigide ou poche à eau (type Camelbak)"))
            .pas();
        for (const auto& migration : extra.sacs) migration(connexion);
    });
}

void migrer_colonne_ajoute_le_stock(base::Connexion& connexion) {
    en_transaction(connexion, [&] {
        static constexpr std::array<Colonne, 1> colonne{{{"ajoute_le", "TEXT"}}};
        ajouter_colonnes(connexion, "stock_articles", colonne);
    });
}

void reconstruire_plan_rendez_vous(base::Connexion& connexion) {
    {
        // The statement must be finished before the table is renamed.
        auto definition =
            connexion.preparer("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'plan_rendez_vous'");
        if (!definition.pas() || definition.texte(0).find("base-arriere") != std::string::npos) return;
    }
    // foreign_keys cannot change inside a transaction: set around the script.
    connexion.executer("PRAGMA foreign_keys = OFF; PRAGMA legacy_alter_table = ON;");
    std::optional<Erreur> echec;
    try {
        connexion.executer("BEGIN; ALTER TABLE plan_rendez_vous RENAME TO plan_rendez_vous_ancien;" +
                           std::string(schema::lot_plan_familial) +
                           "INSERT INTO plan_rendez_vous (id, niveau, nom, adresse, element_carte_id, habitation_id, "
                           "trajet_fait_le, notes) SELECT id, niveau, nom, adresse, element_carte_id, habitation_id, "
                           "trajet_fait_le, notes FROM plan_rendez_vous_ancien; DROP TABLE plan_rendez_vous_ancien; "
                           "COMMIT;");
    } catch (const Erreur& e) {
        if (connexion.en_transaction()) {
            try {
                connexion.executer("ROLLBACK");
            } catch (const Erreur&) {
            }
        }
        echec = e;
    }
    connexion.executer("PRAGMA legacy_alter_table = OFF; PRAGMA foreign_keys = ON;");
    if (echec) throw *echec;
}

void migrer_colonne_type_mime(base::Connexion& connexion) {
    en_transaction(connexion, [&] {
        static constexpr std::array<Colonne, 1> colonne{{{"type_mime", "TEXT NOT NULL DEFAULT 'image/jpeg'"}}};
        ajouter_colonnes(connexion, "papiers_images", colonne);
    });
}

void migrer_colonnes_objets(base::Connexion& connexion, const MigrationsDonnees& extra) {
    en_transaction(connexion, [&] {
        ajouter_colonnes(connexion, "objets", colonnes_objets);
        const auto reglages = noms_colonnes(connexion, "objets_reglages");
        if (!colonne_notes_presente(std::vector<std::string>(reglages.begin(), reglages.end())))
            connexion.executer("ALTER TABLE objets_reglages ADD COLUMN notes TEXT NOT NULL DEFAULT ''");
        connexion.executer("CREATE INDEX IF NOT EXISTS objets_rangement ON objets(rangement) WHERE rangement != '';");
        // A place's objects in id order (the rowid ends every index): its
        // first page is read without sorting the place, which the
        // (place, room) index would need.
        connexion.executer("CREATE INDEX IF NOT EXISTS objets_habitation ON objets(habitation_id);");
        // The kind migrations and the pack conversion look old kinds and
        // names up through these, so that an opening does not read every row.
        connexion.executer(
            "CREATE INDEX IF NOT EXISTS objets_genre ON objets(genre, format);"
            "CREATE INDEX IF NOT EXISTS objets_consommations_genre ON objets_consommations(genre);"
            "CREATE INDEX IF NOT EXISTS stock_articles_nom ON stock_articles(categorie, nom);");
        journal_suspendu(connexion, [&] {
            for (const auto& migration : extra.objets) migration(connexion);
        });
    });
}

void migrer_bouteilles_a_l_unite(base::Connexion& connexion) {
    en_transaction(connexion, [&] {
        journal_suspendu(connexion, [&] {
            connexion.executer(R"sql(
CREATE INDEX IF NOT EXISTS stock_articles_packs ON stock_articles(categorie) WHERE lower(trim(unite)) IN ('pack', 'packs');
UPDATE objets SET format = 'bouteille', quantite = quantite * 6, poids_g = poids_g / 6 WHERE genre = 'eau' AND format = 'pack';
CREATE TEMP TABLE IF NOT EXISTS packs_convertis (id INTEGER PRIMARY KEY, bouteilles REAL NOT NULL);
DELETE FROM packs_convertis;
INSERT INTO packs_convertis SELECT id, CASE WHEN litres_par_unite = 12 THEN 24 ELSE 6 END FROM stock_articles WHERE categorie = 'eau' AND lower(trim(unite)) IN ('pack', 'packs');
)sql");
            // Without a pack these would read the whole consumption log for nothing.
            if (connexion.changements() > 0)
                connexion.executer(R"sql(
UPDATE consommations SET quantite = quantite * (SELECT bouteilles FROM packs_convertis p WHERE p.id = article_id) WHERE article_id IN (SELECT id FROM packs_convertis);
UPDATE stock_articles SET unite = 'bouteille', quantite = quantite * (SELECT bouteilles FROM packs_convertis p WHERE p.id = stock_articles.id), litres_par_unite = litres_par_unite / (SELECT bouteilles FROM packs_convertis p WHERE p.id = stock_articles.id) WHERE id IN (SELECT id FROM packs_convertis);
)sql");
            connexion.executer("DROP TABLE packs_convertis;");
            renommer_articles(connexion);
        });
    });
}

void dater_ajouts_anciens(base::Connexion& connexion) {
    en_transaction(connexion, [&] {
        const bool synchro = table_existe(connexion, "synchro_lignes");
        // Rows still undated, found without reading the dated ones.
        connexion.executer(
            "CREATE INDEX IF NOT EXISTS objets_non_dates ON objets(id) WHERE ajoute_le IS NULL;"
            "CREATE INDEX IF NOT EXISTS stock_articles_non_dates ON stock_articles(id) WHERE ajoute_le IS NULL;"
            "CREATE INDEX IF NOT EXISTS sac_articles_non_dates ON sac_articles(id) WHERE ajoute_le IS NULL;");
        journal_suspendu(connexion, [&] {
            for (std::string_view table : {"objets", "stock_articles", "sac_articles"}) {
                const std::string t(table);
                const std::string estimation =
                    synchro ? "(SELECT date(min(j.le_ms) / 1000, 'unixepoch') FROM synchro_lignes s JOIN journal j ON "
                              "j.sujet = '" + t + "' AND j.sujet_uid = s.uid AND j.action = 'ajout' WHERE s.tab = '" +
                                  t + "' AND s.rid = " + t + ".id)"
                            : std::string("NULL");
                connexion.executer("UPDATE " + t + " SET ajoute_le = coalesce(" + estimation +
                                   ", date('now')) WHERE ajoute_le IS NULL" +
                                   (table == "sac_articles" ? " AND present = 1" : ""));
            }
        });
    });
}

void migrer_colonnes_objets_acces(base::Connexion& connexion) {
    en_transaction(connexion, [&] { ajouter_colonnes(connexion, "objets_acces", colonnes_objets_acces); });
}

}  // namespace tarvik::foyer
