// Table and column names spliced into the merge's SQL come from the
// compiled-in registry and from this file's own pragma_table_info; a
// received name is only ever compared with them, never spliced.
#include "moteur/synchro_foyer/fusion.h"

#include <algorithm>
#include <mutex>

#include <sqlite3.h>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/capture.h"
#include "moteur/foyer/schema.h"
#include "moteur/journal/journal.h"
#include "moteur/synchro_foyer/remplacees.h"

namespace tarvik::synchro_foyer {

using foyer::identifiant_sql;
using foyer::schema::GenreUid;
using foyer::schema::TableSynchro;

namespace {

struct EntreeSynchro {
    std::string tab;
    std::optional<std::int64_t> rid;
    std::int64_t lamport = 0;
    std::int64_t appareil = 0;
};

constexpr std::string_view sql_entree = "SELECT rid, lamport, appareil, tab FROM synchro_lignes WHERE uid = ?1";

std::optional<EntreeSynchro> lire_entree(base::Requete& r, std::string_view uid) {
    r.lier(1, uid);
    if (!r.pas()) return std::nullopt;
    EntreeSynchro e{r.texte(3), r.entier_ou_rien(0), r.entier(1), r.entier(2)};
    r.reinitialiser();
    return e;
}

std::optional<EntreeSynchro> entree_synchro(base::Connexion& c, std::string_view uid) {
    auto r = c.preparer(sql_entree);
    return lire_entree(r, uid);
}

const std::vector<ColonneLocale>& colonnes_table(base::Connexion& c, CacheColonnes& cache, std::string_view table) {
    if (auto i = cache.find(table); i != cache.end()) return i->second;
    // A rowid alias (INTEGER PRIMARY KEY) is never NULL either: given NULL,
    // SQLite picks a fresh number, which would make a reference point anywhere.
    auto r = c.preparer(
        "SELECT name, \"notnull\" OR (pk = 1 AND upper(type) = 'INTEGER' AND (SELECT count(*) FROM "
        "pragma_table_info(?1) WHERE pk > 0) = 1) FROM pragma_table_info(?1)");
    r.lier(1, table);
    std::vector<ColonneLocale> colonnes;
    while (r.pas()) colonnes.push_back({r.texte(0), r.entier(1) != 0});
    return cache.emplace(std::string(table), std::move(colonnes)).first->second;
}

const foyer::schema::CleEtrangere* cle_etrangere(const TableSynchro& t, std::string_view colonne) {
    for (const auto& e : t.etrangeres)
        if (e.colonne == colonne) return &e;
    return nullptr;
}

bool plus_recent(std::int64_t lamport, std::int64_t appareil, const EntreeSynchro& locale) {
    return lamport != locale.lamport ? lamport > locale.lamport : appareil > locale.appareil;
}

// Deleted here for good: a tombstone that is not only this device's refusal
// of the row (a refused parent must not take its children with it).
bool tombe_connue(base::Connexion& c, std::string_view table, std::string_view uid) {
    auto r = c.preparer(
        "SELECT 1 FROM synchro_lignes s WHERE s.uid = ?1 AND s.tab = ?2 AND s.rid IS NULL AND NOT EXISTS (SELECT 1 "
        "FROM synchro_rejets r WHERE r.uid = s.uid AND r.lamport = s.lamport AND r.appareil = s.appareil)");
    r.lier(1, uid).lier(2, table);
    return r.pas();
}

// One entry per uid in `table`, synchro_rejets with its reason or
// synchro_attentes without: a row that comes again keeps the one entry,
// with its latest stamp.
void noter_a_part(base::Connexion& c, std::string_view table, const LigneSynchro& l,
                  std::optional<std::string_view> raison) {
    const std::string colonne = raison ? ", raison" : "";
    auto r = c.preparer("INSERT INTO " + std::string(table) + " (uid, tab, lamport, appareil" + colonne +
                        ", le_ms) VALUES (?1, ?2, ?3, ?4" + (raison ? ", ?5" : "") +
                        ", CAST(round((julianday('now') - 2440587.5) * 86400000) AS INTEGER)) ON CONFLICT (uid) DO "
                        "UPDATE SET tab = excluded.tab, lamport = excluded.lamport, appareil = excluded.appareil" +
                        (raison ? ", raison = excluded.raison" : "") + ", le_ms = excluded.le_ms");
    r.lier(1, l.uid).lier(2, l.tab).lier(3, l.lamport).lier(4, l.appareil);
    if (raison) r.lier(5, *raison);
    r.pas();
}

void noter_rejet(base::Connexion& c, const LigneSynchro& l, std::string_view raison) {
    noter_a_part(c, "synchro_rejets", l, raison);
}

void oublier_renvois(base::Connexion& c, std::string_view uid) {
    c.preparer("DELETE FROM synchro_renvois WHERE uid = ?1").lier(1, uid).pas();
}

struct Renvoi {
    std::string colonne;
    std::string_view table_cible;
    std::string cible;
};

// Journal rows are appended by their author only: a received one is a new
// row sealed in its author's chain, never a change or a deletion of a row
// already here, and never a row of this device's own chain.
void verifier_ligne_journal(base::Connexion& c, const LigneSynchro& l, bool connue) {
    if (!l.valeurs) throw Erreur("Le journal du foyer ne s'efface pas.");
    if (connue) throw Erreur("Le journal du foyer ne se modifie pas.");
    std::optional<std::int64_t> auteur;
    for (const auto& [nom, v] : *l.valeurs)
        if (nom == "appareil" && std::holds_alternative<std::int64_t>(v)) auteur = std::get<std::int64_t>(v);
    if (auteur != l.appareil || *auteur == journal::appareil_local(c))
        throw Erreur("ligne du journal qui n'est pas de l'appareil qui l'envoie");
}

// Before a natural row is inserted, the local row holding its key under
// another uid is deleted through its trigger, which leaves that uid's
// tombstone for the other devices.
void retirer_meme_cle(base::Connexion& c, const TableSynchro& t, const std::vector<std::string>& noms,
                      const std::vector<ValeurSynchro>& valeurs) {
    std::string condition;
    std::vector<ValeurSynchro> cles;
    for (auto cle : t.cles) {
        const auto i = std::find(noms.begin(), noms.end(), cle);
        if (i == noms.end()) return;  // a key the sender did not send: no row to match
        condition += (cles.empty() ? " WHERE " : " AND ") + identifiant_sql(cle) + " IS ?" +
                     std::to_string(cles.size() + 1);
        cles.push_back(valeurs[static_cast<std::size_t>(i - noms.begin())]);
    }
    executer_requete_parametree(c, "DELETE FROM " + identifiant_sql(t.nom) + condition, cles);
}

// The capture triggers off for this connection alone (other connections
// to the file keep theirs), on again when it ends.
class CaptureCoupee {
public:
    explicit CaptureCoupee(base::Connexion& c) : db_(c.get()) {}
    CaptureCoupee(const CaptureCoupee&) = delete;
    CaptureCoupee& operator=(const CaptureCoupee&) = delete;
    ~CaptureCoupee() {
        if (coupee_) sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
    }
    bool coupee() const { return coupee_; }
    void regler(bool coupee) {
        if (coupee == coupee_) return;
        int actifs = -1;
        if (sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, coupee ? 0 : 1, &actifs) != SQLITE_OK ||
            actifs != (coupee ? 0 : 1))
            throw Erreur("déclencheurs de la base impossibles à régler");
        coupee_ = coupee;
    }

private:
    sqlite3* db_;
    bool coupee_ = false;
};

// One row's savepoint, inside the batch's transaction, through kept
// statements: a first sync opens one per row, and parsing their SQL every
// time cost as much as writing the row.
class RepriseLigne {
public:
    explicit RepriseLigne(base::Connexion& c) : c_(c) { c_.preparer("SAVEPOINT synchro_ligne").pas(); }
    RepriseLigne(const RepriseLigne&) = delete;
    RepriseLigne& operator=(const RepriseLigne&) = delete;
    ~RepriseLigne() {
        if (!ouverte_) return;
        try {
            c_.preparer("ROLLBACK TO synchro_ligne").pas();
            c_.preparer("RELEASE synchro_ligne").pas();
        } catch (const Erreur&) {
            // A failure that ended the transaction left no savepoint to undo.
        }
    }
    void valider() {
        c_.preparer("RELEASE synchro_ligne").pas();
        ouverte_ = false;
    }

private:
    base::Connexion& c_;
    bool ouverte_ = true;
};

bool journal_suspendu(base::Connexion& c) {
    auto r = c.preparer("SELECT suspendu FROM journal_etat WHERE id = 1");
    return r.pas() && r.entier(0) != 0;
}

// The statements a merge runs for every new row, kept for the whole call
// with their SQL built once: taking each from the connection's reserve by
// its text and giving it back, row after row, cost about as much as running it.
struct Gardees {
    explicit Gardees(base::Connexion& c) : c(c) {}
    base::Connexion& c;
    std::optional<base::Requete> entree, horloge, inscription, oubli_renvois;
    std::map<std::string_view, base::Requete> cles_mortes;
    struct Insertion {
        std::vector<std::string> noms;
        std::optional<base::Requete> requete;
    };
    std::map<std::string_view, Insertion> insertions;

    // Reset, ready for its bindings.
    base::Requete& prendre(std::optional<base::Requete>& r, std::string_view sql) {
        if (r) r->reinitialiser();
        else r.emplace(c.preparer(sql));
        return *r;
    }
    // The INSERT of `noms` into `t`, its text rebuilt only when they change.
    base::Requete& insertion(const TableSynchro& t, const std::vector<std::string>& noms) {
        auto& i = insertions[t.nom];
        if (i.requete && i.noms == noms) {
            i.requete->reinitialiser();
            return *i.requete;
        }
        std::string sql = "INSERT INTO " + identifiant_sql(t.nom) + " (", places;
        for (std::size_t k = 0; k < noms.size(); ++k) {
            sql += (k ? ", " : "") + identifiant_sql(noms[k]);
            places += (k ? ", ?" : "?") + std::to_string(k + 1);
        }
        i.requete.reset();
        i.requete.emplace(c.preparer(sql + ") VALUES (" + places + ")"));
        i.noms = noms;
        return *i.requete;
    }
};

// What the insert trigger and the renaming leave for a new row whose uid
// has no entry here, written while the triggers are off: the clock ticks
// once and rises to the received value; for a table with natural keys, a
// dead entry holding the row's natural uid goes; then the row's entry with
// the received uid and stamp (taking over any entry left at its rowid).
void inscrire_ligne_nouvelle(Gardees& g, const TableSynchro& t, const LigneSynchro& l, std::int64_t rid) {
    auto& horloge = g.prendre(g.horloge, "UPDATE synchro_horloge SET lamport = max(lamport + 1, ?1)");
    horloge.lier(1, l.lamport).pas();
    if (t.uid != GenreUid::aleatoire) {
        auto i = g.cles_mortes.find(t.nom);
        if (i != g.cles_mortes.end()) i->second.reinitialiser();
        if (i == g.cles_mortes.end()) {
            const std::string table = identifiant_sql(t.nom);
            i = g.cles_mortes
                    .emplace(t.nom, g.c.preparer("DELETE FROM synchro_lignes WHERE uid = (SELECT " +
                                                 foyer::expression_cle_naturelle(t, "n") + " FROM " + table +
                                                 " n WHERE n.rowid = ?1) AND (rid IS NULL OR NOT EXISTS (SELECT 1 FROM " +
                                                 table + " WHERE rowid = synchro_lignes.rid))"))
                    .first;
        }
        i->second.lier(1, rid).pas();
    }
    auto& inscription = g.prendre(
        g.inscription,
        "INSERT INTO synchro_lignes (uid, tab, rid, lamport, appareil) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (tab, "
        "rid) DO UPDATE SET uid = excluded.uid, lamport = excluded.lamport, appareil = excluded.appareil");
    inscription.lier(1, l.uid).lier(2, l.tab).lier(3, rid).lier(4, l.lamport).lier(5, l.appareil).pas();
}

// Binds `valeurs` as ?1, ?2, … and runs `r` once; texts and bytes are read
// in place, `valeurs` outliving the run.
void executer_avec(base::Requete& r, std::span<const ValeurSynchro> valeurs) {
    int i = 1;
    for (const auto& v : valeurs) {
        switch (v.index()) {
            case 0: r.lier_nul(i); break;
            case 1: r.lier(i, std::get<1>(v)); break;
            case 2: r.lier(i, std::get<2>(v)); break;
            case 3: r.lier_sans_copie(i, std::get<3>(v)); break;
            case 4: r.lier(i, std::span<const std::uint8_t>(std::get<4>(v).octets)); break;
            case 5: r.lier_sans_copie(i, std::get<5>(v).uid); break;
        }
        ++i;
    }
    while (r.pas()) {
    }
}

enum class Issue { appliquee, sautee, differee };

// `capture_coupee`: the triggers are off, which only a row without a local
// entry of a table whose uids are not all natural may see (no local row is
// then changed or deleted here, only the new one inserted). `ecrite` turns
// true at the first write that SQLite would not undo by itself.
Issue appliquer_ligne(Gardees& g, const LigneSynchro& l, const TableSynchro& t,
                      const std::optional<EntreeSynchro>& locale, CacheColonnes& cache, bool capture_coupee,
                      bool& ecrite) {
    base::Connexion& c = g.c;
    if (locale && !plus_recent(l.lamport, l.appareil, *locale)) return Issue::sautee;
    if (t.nom == "journal") verifier_ligne_journal(c, l, locale.has_value());
    const std::string table = identifiant_sql(t.nom);
    std::optional<std::int64_t> vivante;
    if (locale) vivante = locale->rid;

    if (!l.valeurs) {
        ecrite = true;
        if (vivante) c.preparer("DELETE FROM " + table + " WHERE rowid = ?1").lier(1, *vivante).pas();
        oublier_renvois(c, l.uid);
        enregistrer_ligne_synchro(c, l.uid, l.tab, std::nullopt, l.lamport, l.appareil);
        return Issue::appliquee;
    }

    const auto& colonnes = colonnes_table(c, cache, t.nom);
    if (colonnes.empty()) throw Erreur(std::string(t.nom) + " : table absente de cette base");
    std::vector<std::string> noms;
    std::vector<ValeurSynchro> valeurs;
    std::vector<Renvoi> renvois;
    bool parent_efface = false, parent_inconnu = false;
    for (const auto& paire : *l.valeurs) {
        const std::string& nom = paire.first;
        const ValeurSynchro& v = paire.second;
        const auto col = std::find_if(colonnes.begin(), colonnes.end(), [&](const auto& k) { return k.nom == nom; });
        if (col == colonnes.end()) continue;
        if (nom == "id" && t.uid != GenreUid::naturelle) continue;
        if (std::find(noms.begin(), noms.end(), nom) != noms.end()) continue;  // a repeated name: the first counts
        ValeurSynchro valeur = v;
        if (const auto* ref = std::get_if<Reference>(&v)) {
            valeur = std::monostate{};
            if (const auto* e = cle_etrangere(t, nom)) {
                if (const auto rid = rid_synchro(c, e->table, ref->uid)) {
                    valeur = *rid;
                } else if (col->non_nul) {
                    (tombe_connue(c, e->table, ref->uid) ? parent_efface : parent_inconnu) = true;
                } else {
                    renvois.push_back({nom, e->table, ref->uid});
                }
            }
        }
        noms.push_back(col->nom);
        valeurs.push_back(std::move(valeur));
    }

    if (parent_efface) {
        // The parent was deleted here: this deletion is newer than the row
        // and goes back to its sender.
        ecrite = true;
        if (vivante) c.preparer("DELETE FROM " + table + " WHERE rowid = ?1").lier(1, *vivante).pas();
        auto r = c.preparer("UPDATE synchro_horloge SET lamport = max(lamport, ?1) + 1 RETURNING lamport");
        r.lier(1, l.lamport);
        if (!r.pas()) throw Erreur("horloge de synchronisation absente");
        const std::int64_t fraiche = r.entier(0);
        r.reinitialiser();
        oublier_renvois(c, l.uid);
        enregistrer_ligne_synchro(c, l.uid, l.tab, std::nullopt, fraiche, journal::appareil_local(c));
        return Issue::appliquee;
    }
    // Unknown here: neither applied nor recorded, so the sender offers it again.
    if (parent_inconnu) return Issue::differee;

    std::int64_t rid = 0;
    if (vivante) {
        ecrite = true;
        oublier_renvois(c, l.uid);
        rid = *vivante;
        if (!noms.empty()) {
            std::string sql = "UPDATE " + table + " SET ";
            for (std::size_t i = 0; i < noms.size(); ++i)
                sql += (i ? ", " : "") + identifiant_sql(noms[i]) + " = ?" + std::to_string(i + 1);
            sql += " WHERE rowid = ?" + std::to_string(noms.size() + 1);
            valeurs.push_back(rid);
            executer_requete_parametree(c, sql, valeurs);
        }
        enregistrer_ligne_synchro(c, l.uid, l.tab, rid, l.lamport, l.appareil);
    } else {
        if (t.uid == GenreUid::naturelle) retirer_meme_cle(c, t, noms, valeurs);
        if (noms.empty()) throw Erreur(std::string(t.nom) + " : aucune colonne connue à écrire");
        executer_avec(g.insertion(t, noms), valeurs);
        ecrite = true;
        rid = c.dernier_id();
        if (capture_coupee) {
            inscrire_ligne_nouvelle(g, t, l, rid);
        } else {
            c.preparer("DELETE FROM synchro_lignes WHERE uid = ?1 AND NOT (tab = ?2 AND rid IS ?3)")
                .lier(1, l.uid)
                .lier(2, l.tab)
                .lier(3, rid)
                .pas();
            // The new row's entry renamed and stamped at once: a first sync inserts every row.
            c.preparer("UPDATE synchro_lignes SET uid = ?1, lamport = ?4, appareil = ?5 WHERE tab = ?2 AND rid = ?3")
                .lier(1, l.uid)
                .lier(2, l.tab)
                .lier(3, rid)
                .lier(4, l.lamport)
                .lier(5, l.appareil)
                .pas();
            if (c.changements() == 1) {
                c.preparer("UPDATE synchro_horloge SET lamport = max(lamport, ?1)").lier(1, l.lamport).pas();
            } else {
                enregistrer_ligne_synchro(c, l.uid, l.tab, rid, l.lamport, l.appareil);
            }
        }
        // After the insert: one that fails leaves the waiting references as they were.
        g.prendre(g.oubli_renvois, "DELETE FROM synchro_renvois WHERE uid = ?1").lier(1, l.uid).pas();
    }
    for (const auto& r : renvois)
        c.preparer(
             "INSERT OR REPLACE INTO synchro_renvois (uid, tab, colonne, table_cible, cible) VALUES (?1, ?2, ?3, ?4, ?5)")
            .lier(1, l.uid)
            .lier(2, l.tab)
            .lier(3, r.colonne)
            .lier(4, r.table_cible)
            .lier(5, r.cible)
            .pas();
    return Issue::appliquee;
}

// References whose target has arrived are set, keeping the row's stamp: the
// sender already holds them, so this is no new version of the row.
void poser_renvois(base::Connexion& c) {
    struct Attente {
        std::string uid, tab, colonne, table_cible, cible;
    };
    std::vector<Attente> attentes;
    for (auto r = c.preparer("SELECT uid, tab, colonne, table_cible, cible FROM synchro_renvois"); r.pas();)
        attentes.push_back({r.texte(0), r.texte(1), r.texte(2), r.texte(3), r.texte(4)});
    for (const auto& a : attentes) {
        const auto* t = foyer::schema::table_synchro(a.tab);
        const auto* e = t ? cle_etrangere(*t, a.colonne) : nullptr;
        const auto ligne = t ? rid_synchro(c, a.tab, a.uid) : std::nullopt;
        if (!e || e->table != a.table_cible || !ligne) {
            oublier_renvois(c, a.uid);
            continue;
        }
        const auto cible = rid_synchro(c, a.table_cible, a.cible);
        if (!cible) continue;
        const auto avant = entree_synchro(c, a.uid);
        base::Transaction sp(c);
        try {
            c.preparer("UPDATE " + identifiant_sql(t->nom) + " SET " + identifiant_sql(e->colonne) +
                       " = ?1 WHERE rowid = ?2")
                .lier(1, *cible)
                .lier(2, *ligne)
                .pas();
            c.preparer("UPDATE synchro_lignes SET lamport = ?1, appareil = ?2 WHERE uid = ?3")
                .lier(1, avant->lamport)
                .lier(2, avant->appareil)
                .lier(3, a.uid)
                .pas();
            c.preparer("DELETE FROM synchro_renvois WHERE uid = ?1 AND colonne = ?2")
                .lier(1, a.uid)
                .lier(2, a.colonne)
                .pas();
            sp.valider();
        } catch (const Erreur&) {
            // Left waiting: the next batch tries again.
        }
    }
}

}  // namespace

std::optional<LigneSynchro> LecteurLignes::ligne(std::string_view uid, CacheColonnes& cache) {
    auto& lecture_entree = entree_ ? (entree_->reinitialiser(), *entree_) : entree_.emplace(c_.preparer(sql_entree));
    const auto entree = lire_entree(lecture_entree, uid);
    if (!entree) return std::nullopt;
    LigneSynchro l{std::string(uid), entree->tab, entree->lamport, entree->appareil, std::nullopt};
    const auto* t = foyer::schema::table_synchro(entree->tab);
    if (!entree->rid || !t) return l;
    const auto& colonnes = colonnes_table(c_, cache, t->nom);
    auto lecture = lectures_.find(t->nom);
    if (lecture == lectures_.end())
        lecture = lectures_.emplace(t->nom, c_.preparer("SELECT * FROM " + identifiant_sql(t->nom) + " WHERE rowid = ?1"))
                      .first;
    auto& r = lecture->second;
    r.reinitialiser();
    r.lier(1, *entree->rid);
    if (!r.pas()) return l;
    std::vector<std::pair<std::string, ValeurSynchro>> valeurs;
    valeurs.reserve(colonnes.size());
    for (int i = 0; i < r.colonnes() && static_cast<std::size_t>(i) < colonnes.size(); ++i) {
        const auto& nom = colonnes[static_cast<std::size_t>(i)].nom;
        if (nom == "id" && t->uid != GenreUid::naturelle) continue;
        ValeurSynchro v;
        const auto type = r.type(i);
        if (const auto* e = cle_etrangere(*t, nom)) {
            if (type == base::Requete::Type::entier) {
                auto& q = reference_ ? (reference_->reinitialiser(), *reference_)
                                     : reference_.emplace(
                                           c_.preparer("SELECT uid FROM synchro_lignes WHERE tab = ?1 AND rid = ?2"));
                q.lier(1, e->table).lier(2, r.entier(i));
                if (q.pas()) v = Reference{q.texte(0)};
                q.reinitialiser();
            }
        } else {
            switch (type) {
                case base::Requete::Type::entier: v = r.entier(i); break;
                case base::Requete::Type::reel: v = r.reel(i); break;
                case base::Requete::Type::texte: v = r.texte(i); break;
                case base::Requete::Type::octets: v = Octets{r.octets(i)}; break;
                case base::Requete::Type::nul: break;
            }
        }
        valeurs.emplace_back(nom, std::move(v));
    }
    r.reinitialiser();
    l.valeurs = std::move(valeurs);
    return l;
}

std::optional<LigneSynchro> ligne_a_envoyer(base::Connexion& connexion, std::string_view uid,
                                            CacheColonnes& cache) {
    return LecteurLignes(connexion).ligne(uid, cache);
}

void executer_requete_parametree(base::Connexion& connexion, std::string_view sql,
                                 std::span<const ValeurSynchro> valeurs) {
    auto r = connexion.preparer(sql);
    executer_avec(r, valeurs);
}

void enregistrer_ligne_synchro(base::Connexion& connexion, std::string_view uid, std::string_view tab,
                               std::optional<std::int64_t> rid, std::int64_t lamport, std::int64_t appareil) {
    auto r = connexion.preparer(
        "INSERT INTO synchro_lignes (uid, tab, rid, lamport, appareil) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (uid) "
        "DO UPDATE SET tab = excluded.tab, rid = excluded.rid, lamport = excluded.lamport, appareil = "
        "excluded.appareil");
    r.lier(1, uid).lier(2, tab).lier(4, lamport).lier(5, appareil);
    rid ? r.lier(3, *rid) : r.lier_nul(3);
    r.pas();
    connexion.preparer("UPDATE synchro_horloge SET lamport = max(lamport, ?1)").lier(1, lamport).pas();
}

std::optional<std::int64_t> rid_synchro(base::Connexion& connexion, std::string_view table, std::string_view uid) {
    auto r = connexion.preparer("SELECT rid FROM synchro_lignes WHERE tab = ?1 AND uid = ?2 AND rid IS NOT NULL");
    r.lier(1, table).lier(2, uid);
    if (!r.pas()) return std::nullopt;
    return r.entier(0);
}

BilanFusion appliquer_lignes_synchro(base::Connexion& connexion, std::span<const LigneSynchro> lignes,
                                     CacheColonnes& cache, std::optional<std::int64_t> pair, Pose pose) {
    BilanFusion bilan;
    // With the journal on, the triggers would journal the new rows too.
    const bool en_bloc = pose == Pose::en_bloc && journal_suspendu(connexion);
    Gardees gardees(connexion);
    CaptureCoupee capture(connexion);
    std::size_t nouvelles_de_suite = 0;
    for (const auto& l : lignes) {
        const auto* t = foyer::schema::table_synchro(l.tab);
        std::string refus;
        if (!t) refus = "table inconnue : " + l.tab;
        else if (static_cast<std::uint64_t>(l.lamport) > lamport_max_recu)
            refus = "horloge hors limites : " + std::to_string(l.lamport);
        const auto locale =
            refus.empty() ? lire_entree(gardees.prendre(gardees.entree, sql_entree), l.uid) : std::nullopt;
        if (locale && locale->tab != l.tab) refus = "uid d'une autre table : " + locale->tab;
        if (!refus.empty()) {
            // Nothing of the log is touched: the row is only listed.
            noter_rejet(connexion, l, refus);
            ++bilan.refusees;
            continue;
        }
        // Off after a run of new rows, on again at the first row that needs them.
        const bool nouvelle = en_bloc && !locale && t->uid != GenreUid::naturelle;
        nouvelles_de_suite = nouvelle ? nouvelles_de_suite + 1 : 0;
        if (!nouvelle) capture.regler(false);
        else if (nouvelles_de_suite > lignes_avant_pose_en_bloc) capture.regler(true);
        // A row new here writes nothing before its own INSERT, which SQLite
        // undoes whole when it fails: it takes no savepoint, whose copy of
        // every page the row touched cost more than the row. A failure after
        // a write then ends the group, which its transaction undoes.
        const bool sans_reprise = capture.coupee();
        bool ecrite = false;
        try {
            std::optional<RepriseLigne> ligne;
            if (!sans_reprise) ligne.emplace(connexion);
            // A row with no entry here replaces nothing of this device's.
            const auto remplacee = pair && locale ? version_a_garder(connexion, l, *pair) : std::nullopt;
            const Issue issue = appliquer_ligne(gardees, l, *t, locale, cache, capture.coupee(), ecrite);
            ecrite = true;
            if (remplacee && issue == Issue::appliquee) garder_version_remplacee(connexion, *remplacee, l, *pair);
            if (issue == Issue::differee) noter_a_part(connexion, "synchro_attentes", l, std::nullopt);
            if (ligne) ligne->valider();
            if (issue == Issue::appliquee) ++bilan.appliquees;
            if (issue == Issue::appliquee && capture.coupee()) ++bilan.en_bloc;
            if (issue == Issue::differee) ++bilan.en_attente;
        } catch (const Erreur& e) {
            if (sans_reprise && ecrite) throw;
            // The row's own savepoint, or the failed statement itself, undid all of it. The peer's version is
            // buried here so that the two devices agree, and listed so that
            // it is shown and offered again after a schema change.
            if (!rid_synchro(connexion, l.tab, l.uid))
                enregistrer_ligne_synchro(connexion, l.uid, l.tab, std::nullopt, l.lamport, l.appareil);
            noter_rejet(connexion, l, e.what());
            ++bilan.refusees;
        }
    }
    capture.regler(false);
    poser_renvois(connexion);
    connexion.executer("DELETE FROM synchro_attentes AS a WHERE " + std::string(version_au_journal));
    foyer::garder_une_habitation_principale(connexion);
    return bilan;
}

std::int64_t compter_lignes_en_attente(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT count(*) FROM synchro_attentes AS a WHERE NOT " + std::string(version_au_journal));
    return r.pas() ? r.entier(0) : 0;
}

void agrandir_cache_pages(base::Connexion& connexion) {
    std::int64_t avant = 0;
    {
        auto r = connexion.preparer("PRAGMA cache_size");
        if (r.pas()) avant = r.entier(0);
    }
    // Rows come by uid, scattered over the file: with the default 2 MB each
    // lookup decrypts its pages again. Never shrunk back, which would drop them.
    if (avant > -kib_cache_synchro) connexion.executer("PRAGMA cache_size = -" + std::to_string(kib_cache_synchro));
}

BilanFusion recevoir_lot_synchro(foyer::EtatFoyer& etat, const std::atomic<bool>& arret,
                                 std::span<const std::uint8_t> lot, std::optional<std::int64_t> pair,
                                 const Progression& progression) {
    std::vector<LigneSynchro> lignes;
    {
        std::lock_guard verrou(etat.verrou);
        if (arret.load()) throw Erreur("synchronisation arrêtée");
        lignes = decoder_lot_synchro(lot);
    }
    BilanFusion bilan;
    const std::span<const LigneSynchro> toutes(lignes);
    for (std::size_t debut = 0; debut < toutes.size(); debut += lignes_par_transaction) {
        const auto part = toutes.subspan(debut, std::min(lignes_par_transaction, toutes.size() - debut));
        {
            // Released between groups: a long first sync does not hold the
            // household's commands back for its whole length.
            std::lock_guard verrou(etat.verrou);
            if (arret.load()) throw Erreur("synchronisation arrêtée");
            auto& c = etat.connexion;
            agrandir_cache_pages(c);
            base::Transaction transaction(c);
            // Secure deletion is on for the whole merge; the opening keeps it on for
            // good, so what it was before is what it becomes again.
            std::int64_t securite = 0;
            {
                auto r = c.preparer("PRAGMA secure_delete");
                if (r.pas()) securite = r.entier(0);
            }
            const std::string retour = "PRAGMA secure_delete = " + std::string(securite ? "ON" : "OFF") + ";";
            c.executer("PRAGMA secure_delete = ON;");
            BilanFusion partiel;
            try {
                foyer::suspendre_journal(c, true);
                CacheColonnes cache;
                partiel = appliquer_lignes_synchro(c, part, cache, pair, Pose::en_bloc);
            } catch (...) {
                c.executer(retour);
                throw;
            }
            c.executer(retour);
            foyer::suspendre_journal(c, false);
            transaction.valider();
            bilan.appliquees += partiel.appliquees;
            bilan.refusees += partiel.refusees;
            bilan.en_attente += partiel.en_attente;
            bilan.en_bloc += partiel.en_bloc;
        }
        if (progression) progression(debut + part.size(), toutes.size());
    }
    return bilan;
}

}  // namespace tarvik::synchro_foyer
