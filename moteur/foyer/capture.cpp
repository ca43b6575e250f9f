// Builds the capture script from the registry and the tables' own columns.
// Table and column names come from the compiled-in registry and from the
// file's schema; both are quoted wherever they are spliced, so a crafted
// name in a restored file cannot change the script.
#include "moteur/foyer/capture.h"

#include <vector>

#include "moteur/commun/erreur.h"

namespace tarvik::foyer {

using schema::GenreUid;
using schema::TableSynchro;

namespace {

constexpr std::string_view aleatoire = "lower(hex(randomblob(16)))";
constexpr std::string_view horloge_lamport = "(SELECT lamport FROM synchro_horloge)";
constexpr std::string_view horloge_appareil = "(SELECT appareil FROM synchro_horloge)";
constexpr std::string_view maintenant_ms = "CAST(round((julianday('now') - 2440587.5) * 86400000) AS INTEGER)";
constexpr std::size_t colonnes_max_journal = 63;  // json_object takes at most 127 arguments here

std::string quoter(std::string_view texte, char guillemet) {
    std::string sortie(1, guillemet);
    for (char c : texte) {
        sortie += c;
        if (c == guillemet) sortie += c;
    }
    sortie += guillemet;
    return sortie;
}

std::string colonne(std::string_view ligne, std::string_view nom) {
    return std::string(ligne) + "." + identifiant_sql(nom);
}

const schema::CleEtrangere* etrangere(const TableSynchro& table, std::string_view nom) {
    for (const auto& e : table.etrangeres)
        if (e.colonne == nom) return &e;
    return nullptr;
}

bool personnelle(const TableSynchro& table, std::string_view nom) {
    for (const auto& p : schema::colonnes_personnelles())
        if (p.table == table.nom && p.colonne == nom) return true;
    return false;
}

std::string uid_reference(std::string_view table, const std::string& valeur) {
    return "(SELECT uid FROM synchro_lignes WHERE tab = " + litteral_sql(table) + " AND rid = " + valeur + ")";
}

// A natural uid that a live entry already holds (two rows with one key, or
// two keys meeting through the separator) falls back to a random one, so
// that registering a row can never fail on the log's primary key.
std::string uid_sans_collision(const TableSynchro& table, std::string_view ligne, std::string_view doublon_prealable) {
    const std::string naturelle = expression_cle_naturelle(table, ligne);
    std::string choix = "CASE WHEN EXISTS (SELECT 1 FROM synchro_lignes WHERE uid = " + naturelle + ")";
    if (!doublon_prealable.empty()) choix += " OR " + std::string(doublon_prealable);
    choix += " THEN " + std::string(aleatoire) + " ELSE " + naturelle + " END";
    if (table.uid == GenreUid::naturelle_ou_aleatoire)
        return "CASE WHEN " + colonne(ligne, table.cles.front()) + " IS NULL THEN " + std::string(aleatoire) +
               " ELSE " + choix + " END";
    return choix;
}

// Rows of `table` holding the same natural key as `ligne`, raw columns compared.
std::string meme_cle(const TableSynchro& table, std::string_view autre, std::string_view ligne) {
    std::string condition;
    for (auto cle : table.cles) {
        if (!condition.empty()) condition += " AND ";
        condition += colonne(autre, cle) + " IS " + colonne(ligne, cle);
    }
    return condition;
}

struct Colonne {
    std::string nom;
    bool blob;
};

std::vector<Colonne> colonnes_de(base::Connexion& connexion, std::string_view table) {
    auto r = connexion.preparer("SELECT name, upper(type) LIKE '%BLOB%' FROM pragma_table_info(?1)");
    r.lier(1, table);
    std::vector<Colonne> colonnes;
    while (r.pas()) colonnes.push_back({r.texte(0), r.entier(1) != 0});
    return colonnes;
}

bool table_presente(base::Connexion& connexion, std::string_view table) {
    auto r = connexion.preparer("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    r.lier(1, table);
    return r.pas();
}

std::string json_ligne(const std::vector<Colonne>& colonnes, const TableSynchro& table, bool masquer,
                       std::string_view ligne) {
    std::string paires;
    for (const auto& c : colonnes) {
        const std::string paire = expression_colonne_synchro(c.nom, c.blob, table, masquer, ligne);
        if (paire.empty()) continue;
        if (!paires.empty()) paires += ", ";
        paires += paire;
    }
    return "json_object(" + paires + ")";
}

std::string instruction_journal(const TableSynchro& table, const std::vector<Colonne>& colonnes,
                                std::string_view action) {
    const std::string nom = litteral_sql(table.nom);
    const bool ajout = action == "ajout", retrait = action == "retrait";
    const std::string rid = retrait ? "OLD.rowid" : "NEW.rowid";
    const std::string avant = ajout ? "NULL" : json_ligne(colonnes, table, true, "OLD");
    const std::string apres = retrait ? "NULL" : json_ligne(colonnes, table, true, "NEW");
    std::string condition;
    if (!ajout && !retrait)
        condition = " AND " + json_ligne(colonnes, table, false, "OLD") + " IS NOT " +
                    json_ligne(colonnes, table, false, "NEW");
    return "INSERT INTO journal (le_ms, appareil, auteur, auteur_nom, sujet, sujet_uid, action, avant, apres) SELECT " +
           std::string(maintenant_ms) + ", " + std::string(horloge_appareil) + ", m.id, coalesce(m.prenom, ''), " +
           nom + ", " + uid_reference(table.nom, rid) + ", " + litteral_sql(action) + ", " + avant + ", " + apres +
           " FROM journal_etat e LEFT JOIN membres m ON m.id = e.auteur WHERE e.suspendu = 0" + condition + ";\n";
}

std::string message_doublon(std::string_view table) {
    if (table == "objets") return "Cet objet existe déjà : un autre objet porte la même origine.";
    if (table == "taches") return "Cette tâche existe déjà pour ce lieu et ce scénario.";
    return "Cette ligne existe déjà.";
}

// The capture triggers of one table, then, when `remplir`, the back-fill
// of its rows. A trigger whose stored text is already the one wanted is
// kept as it stands: recreating it would change nothing but the schema.
std::string triggers_de(const TableSynchro& table, const std::vector<Colonne>& colonnes, bool remplir,
                        const TriggersExistants& existants) {
    const std::string t = identifiant_sql(table.nom);
    const std::string nom = litteral_sql(table.nom);
    const std::string base_trigger = "synchro_" + std::string(table.nom);
    const std::string ajout = base_trigger + "_ajout";
    const std::string modif = base_trigger + "_modif";
    const std::string retrait = base_trigger + "_retrait";
    const std::string doublon = base_trigger + "_doublon";
    const bool naturelle = table.uid != GenreUid::aleatoire;
    const std::string horloge = "lamport = " + std::string(horloge_lamport) + ", appareil = " +
                                std::string(horloge_appareil);

    std::string journal_ajout, journal_modif, journal_retrait;
    if (table.journal) {
        journal_ajout = instruction_journal(table, colonnes, "ajout");
        journal_modif = instruction_journal(table, colonnes, "modification");
        journal_retrait = instruction_journal(table, colonnes, "retrait");
    }

    std::string s;
    if (table.cle_non_unique) {
        // A user's second row with a key already held is refused with a
        // sentence; the sync and the migrations (journal suspended) keep both
        // rows and the second one gets a random uid.
        s += trigger_a_jour(existants, doublon,
                            "CREATE TRIGGER " + identifiant_sql(doublon) + " BEFORE INSERT ON " + t + " WHEN " +
                                colonne("NEW", table.cles.front()) +
                                " IS NOT NULL AND coalesce((SELECT suspendu FROM journal_etat WHERE id = 1), 0) = 0 "
                                "AND EXISTS (SELECT 1 FROM " + t + " o WHERE " + meme_cle(table, "o", "NEW") +
                                ") BEGIN SELECT RAISE(ABORT, " + litteral_sql(message_doublon(table.nom)) + "); END");
    } else {
        s += trigger_a_jour(existants, doublon, "");
    }

    std::string c = "CREATE TRIGGER " + identifiant_sql(ajout) + " AFTER INSERT ON " + t + " BEGIN\n";
    c += "UPDATE synchro_horloge SET lamport = lamport + 1;\n";
    c += "UPDATE synchro_lignes SET " + horloge + " WHERE tab = " + nom + " AND rid = NEW.rowid;\n";
    if (naturelle)
        c += "DELETE FROM synchro_lignes WHERE uid = (" + expression_cle_naturelle(table, "NEW") +
             ") AND (rid IS NULL OR NOT EXISTS (SELECT 1 FROM " + t + " WHERE rowid = synchro_lignes.rid));\n";
    c += "INSERT INTO synchro_lignes (uid, tab, rid, lamport, appareil) SELECT " +
         (naturelle ? uid_sans_collision(table, "NEW", "") : std::string(aleatoire)) + ", " + nom +
         ", NEW.rowid, lamport, appareil FROM synchro_horloge WHERE NOT EXISTS (SELECT 1 FROM synchro_lignes WHERE "
         "tab = " + nom + " AND rid = NEW.rowid);\n";
    c += journal_ajout + "END";
    s += trigger_a_jour(existants, ajout, c);

    c = "CREATE TRIGGER " + identifiant_sql(modif) + " AFTER UPDATE ON " + t + " BEGIN\n";
    c += "UPDATE synchro_horloge SET lamport = lamport + 1;\n";
    c += "UPDATE synchro_lignes SET rid = NEW.rowid, " + horloge + " WHERE tab = " + nom + " AND rid = OLD.rowid;\n";
    c += journal_modif + "END";
    s += trigger_a_jour(existants, modif, c);

    c = "CREATE TRIGGER " + identifiant_sql(retrait) + " AFTER DELETE ON " + t + " BEGIN\n";
    c += journal_retrait;
    c += "UPDATE synchro_horloge SET lamport = lamport + 1;\n";
    c += "UPDATE synchro_lignes SET rid = NULL, " + horloge + " WHERE tab = " + nom + " AND rid = OLD.rowid;\n";
    c += "END";
    s += trigger_a_jour(existants, retrait, c);
    if (!remplir) return s;

    const std::string sans_entree =
        "NOT EXISTS (SELECT 1 FROM synchro_lignes s WHERE s.tab = " + nom + " AND s.rid = t.rowid)";
    if (naturelle)
        s += "DELETE FROM synchro_lignes WHERE rid IS NULL AND uid IN (SELECT " +
             expression_cle_naturelle(table, "t") + " FROM " + t + " t WHERE " + sans_entree + ");\n";

    // Rows stored twice under one key before the refusal existed: the first
    // keeps the natural uid, the others are registered under random ones.
    std::string uid_rattrapage(aleatoire);
    if (naturelle) {
        const std::string prealable = table.cle_non_unique ? "EXISTS (SELECT 1 FROM " + t +
                                                                 " o WHERE o.rowid < t.rowid AND " +
                                                                 meme_cle(table, "o", "t") + ")"
                                                           : std::string();
        uid_rattrapage = uid_sans_collision(table, "t", prealable);
    }
    s += "UPDATE synchro_horloge SET lamport = lamport + 1;\n";
    s += "INSERT OR IGNORE INTO synchro_lignes (uid, tab, rid, lamport, appareil) SELECT " + uid_rattrapage + ", " +
         nom + ", t.rowid, " + std::string(horloge_lamport) + ", " + std::string(horloge_appareil) + " FROM " + t +
         " t WHERE " + sans_entree + ";\n";
    s += "UPDATE synchro_lignes SET rid = NULL, " + horloge + " WHERE tab = " + nom +
         " AND rid IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + t + " t WHERE t.rowid = synchro_lignes.rid);\n";
    return s;
}

}  // namespace

std::string identifiant_sql(std::string_view nom) { return quoter(nom, '"'); }

TriggersExistants triggers_existants(base::Connexion& connexion) {
    TriggersExistants existants;
    for (auto r = connexion.preparer("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"); r.pas();)
        existants.emplace(r.texte(0), r.texte(1));
    return existants;
}

std::string trigger_a_jour(const TriggersExistants& existants, const std::string& nom, const std::string& creation) {
    const auto present = existants.find(nom);
    if (present == existants.end()) return creation.empty() ? std::string() : creation + ";\n";
    if (present->second == creation) return {};
    return "DROP TRIGGER " + identifiant_sql(nom) + ";\n" + (creation.empty() ? std::string() : creation + ";\n");
}

std::string litteral_sql(std::string_view texte) { return quoter(texte, '\''); }

std::string expression_cle_naturelle(const TableSynchro& table, std::string_view ligne) {
    std::string expression = litteral_sql(table.nom);
    for (auto cle : table.cles) {
        expression += " || char(31) || ";
        const std::string valeur = colonne(ligne, cle);
        if (const auto* e = etrangere(table, cle))
            expression += "coalesce(" + uid_reference(e->table, valeur) + ", 'local-' || " + valeur + ")";
        else
            expression += "coalesce(" + valeur + ", '')";
    }
    return expression;
}

std::string expression_uid_synchro(const TableSynchro& table, std::string_view ligne) {
    switch (table.uid) {
        case GenreUid::aleatoire:
            return std::string(aleatoire);
        case GenreUid::naturelle:
            return expression_cle_naturelle(table, ligne);
        case GenreUid::naturelle_ou_aleatoire:
            break;
    }
    return "CASE WHEN " + colonne(ligne, table.cles.front()) + " IS NULL THEN " + std::string(aleatoire) + " ELSE " +
           expression_cle_naturelle(table, ligne) + " END";
}

std::string expression_colonne_synchro(std::string_view nom, bool blob, const TableSynchro& table,
                                       bool masquer_personnelles, std::string_view ligne) {
    if (nom == "id") return {};
    const std::string valeur = colonne(ligne, nom);
    std::string expression;
    if (const auto* e = etrangere(table, nom))
        expression = uid_reference(e->table, valeur);
    else if (masquer_personnelles && personnelle(table, nom))
        expression = "json(iif(coalesce(" + valeur + ", '') != '', 'true', 'false'))";
    else if (blob)
        expression = "length(" + valeur + ")";
    else
        expression = valeur;
    return litteral_sql(nom) + ", " + expression;
}

void installer_suivi_synchro(base::Connexion& connexion, Remplissage remplissage) {
    constexpr const char* contexte = "suivi de la synchronisation du foyer";
    try {
        connexion.executer(schema::lot_synchro);
        const bool remplir = remplissage == Remplissage::complet;
        // A savepoint, so that the opening chain's transaction may hold it.
        std::string script = "SAVEPOINT suivi_synchro;\n";
        const auto existants = triggers_existants(connexion);
        int tables = 0;
        for (const auto& table : schema::tables_synchro()) {
            if (!table_presente(connexion, table.nom)) continue;
            const auto colonnes = colonnes_de(connexion, table.nom);
            if (table.journal && colonnes.size() > colonnes_max_journal)
                throw Erreur(std::string(table.nom) + " : trop de colonnes pour le journal (" +
                             std::to_string(colonnes.size()) + ")");
            script += triggers_de(table, colonnes, remplir, existants);
            ++tables;
        }
        // Nothing to register or to bury: the clock still moves as the
        // back-fill would have moved it, one tick a table.
        if (!remplir) script += "UPDATE synchro_horloge SET lamport = lamport + " + std::to_string(tables) + ";\n";
        script += "RELEASE suivi_synchro;\n";
        try {
            connexion.executer(script);
        } catch (const Erreur&) {
            // A failure that ended the whole transaction has left no savepoint to undo.
            if (connexion.en_transaction()) {
                try {
                    connexion.executer("ROLLBACK TO suivi_synchro; RELEASE suivi_synchro");
                } catch (const Erreur&) {
                }
            }
            throw;
        }
    } catch (const Erreur& e) {
        throw e.avec_contexte(contexte);
    }
}

std::int64_t compteur_schema(base::Connexion& connexion) {
    auto r = connexion.preparer("PRAGMA schema_version");
    return r.pas() ? r.entier(0) : 0;
}

namespace {

std::string cle_capture_complete(std::int64_t compteur) {
    return std::string(prefixe_capture_complete) + std::to_string(compteur);
}

}  // namespace

bool capture_complete_depuis(base::Connexion& connexion, std::int64_t compteur) {
    if (!table_presente(connexion, "migrations_locales")) return false;
    auto r = connexion.preparer("SELECT 1 FROM migrations_locales WHERE cle = ?1");
    r.lier(1, std::string_view(cle_capture_complete(compteur)));
    return r.pas();
}

void noter_capture_complete(base::Connexion& connexion) {
    const auto compteur = compteur_schema(connexion);
    if (capture_complete_depuis(connexion, compteur)) return;
    // One key at a time: the range of the prefix, read on the primary key.
    connexion.preparer("DELETE FROM migrations_locales WHERE cle >= ?1 AND cle < ?1 || char(127)")
        .lier(1, prefixe_capture_complete)
        .pas();
    connexion.preparer("INSERT INTO migrations_locales (cle) VALUES (?1)")
        .lier(1, std::string_view(cle_capture_complete(compteur)))
        .pas();
}

void suspendre_journal(base::Connexion& connexion, bool suspendu) {
    connexion.preparer("UPDATE journal_etat SET suspendu = ?1").lier(1, std::int64_t{suspendu ? 1 : 0}).pas();
}

void garder_une_habitation_principale(base::Connexion& connexion) {
    connexion.executer(
        "UPDATE habitations SET role = 'secondaire' WHERE role = 'principal' AND id != (SELECT h.id FROM "
        "habitations h LEFT JOIN synchro_lignes s ON s.tab = 'habitations' AND s.rid = h.id WHERE h.role = "
        "'principal' ORDER BY s.lamport DESC, s.appareil DESC, s.uid DESC, h.id LIMIT 1)");
}

void relancer_lignes_rejetees(base::Connexion& connexion) {
    connexion.executer(
        "DELETE FROM synchro_lignes WHERE rid IS NULL AND EXISTS (SELECT 1 FROM synchro_rejets r WHERE r.uid = "
        "synchro_lignes.uid AND r.lamport = synchro_lignes.lamport AND r.appareil = synchro_lignes.appareil);"
        "DELETE FROM synchro_rejets;");
}

std::int64_t compter_lignes_synchro(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT count(*) FROM synchro_lignes WHERE rid IS NOT NULL");
    return r.pas() ? r.entier(0) : 0;
}

bool colonne_notes_presente(std::span<const std::string> colonnes) {
    for (const auto& c : colonnes)
        if (c == "notes") return true;
    return false;
}

}  // namespace tarvik::foyer
