// Two devices change the household at random on both sides, then exchange
// batches both ways until neither has a row the other lacks: they must then
// hold the same rows under the same uids and the same log.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/schema.h"
#include "tests/moteur/synchro_foyer/aide_synchro.h"

namespace tarvik::synchro_foyer {
namespace {

using namespace test;
using foyer::schema::tables_synchro;

struct Entree {
    std::string uid, tab;
    std::int64_t lamport, appareil;
    bool effacee;
};

std::vector<Entree> journal_synchro(base::Connexion& c) {
    std::vector<Entree> e;
    for (auto r = c.preparer("SELECT uid, tab, lamport, appareil, rid IS NULL FROM synchro_lignes ORDER BY uid"); r.pas();)
        e.push_back({r.texte(0), r.texte(1), r.entier(2), r.entier(3), r.entier(4) != 0});
    return e;
}

int rang_table(const std::string& tab) {
    const auto tables = tables_synchro();
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables[i].nom == tab) return static_cast<int>(i);
    return -1;
}

// A test copy of the sync service's row choice: what the peer lacks or holds
// older, deletions first (children first), then live rows (parents first), then by uid.
std::vector<std::string> a_envoyer(base::Connexion& source, base::Connexion& pair) {
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> chez_pair;
    for (const auto& e : journal_synchro(pair)) chez_pair[e.uid] = {e.lamport, e.appareil};
    std::vector<Entree> gardees;
    for (const auto& e : journal_synchro(source)) {
        const auto p = chez_pair.find(e.uid);
        if (p == chez_pair.end() || std::pair(e.lamport, e.appareil) > p->second) gardees.push_back(e);
    }
    const int n = static_cast<int>(tables_synchro().size());
    auto cle = [&](const Entree& e) {
        const int r = rang_table(e.tab);
        return std::tuple(e.effacee ? 0 : 1, e.effacee ? (r < 0 ? -1 : n - r) : (r < 0 ? n : r), e.uid);
    };
    std::sort(gardees.begin(), gardees.end(), [&](const auto& a, const auto& b) { return cle(a) < cle(b); });
    std::vector<std::string> uids;
    for (const auto& e : gardees) uids.push_back(e.uid);
    return uids;
}

// Sends in batches of a few rows, so that parents and children often
// travel in different batches.
void envoyer(Appareil& de, Appareil& vers) {
    const auto uids = a_envoyer(de.c(), vers.c());
    CacheColonnes cache;
    for (std::size_t i = 0; i < uids.size(); i += 7) {
        std::vector<LigneSynchro> lot;
        for (std::size_t j = i; j < std::min(uids.size(), i + 7); ++j)
            if (auto l = ligne_a_envoyer(de.c(), uids[j], cache)) lot.push_back(*l);
        // Rows the schema refuses here (a check over two references, one
        // not arrived) are buried and come back through a newer version.
        recevoir(vers, lot);
    }
}

struct Colonne {
    std::string nom, type;
    bool non_nul, cle_primaire;
};

class Hasard {
public:
    explicit Hasard(unsigned graine) : g_(graine) {}
    int sous(int n) { return static_cast<int>(g_() % static_cast<unsigned>(n)); }

    // A random value for a column, or none when a NOT NULL reference has no row to point to.
    std::optional<ValeurSynchro> valeur(base::Connexion& c, const foyer::schema::TableSynchro& t, const Colonne& k) {
        // Map elements are referred to by plain numbers, not SQL foreign
        // keys: once an element is deleted, a reused number points at
        // another one, on one device only. Left out until the schema has them.
        if (k.nom == "element_carte_id" || k.nom.starts_with("itineraire")) return std::monostate{};
        for (const auto& e : t.etrangeres) {
            if (e.colonne != k.nom) continue;
            std::vector<std::int64_t> ids;
            for (auto r = c.preparer("SELECT rowid FROM \"" + std::string(e.table) + "\""); r.pas();)
                ids.push_back(r.entier(0));
            if (!k.non_nul && sous(3) == 0) return std::monostate{};
            if (ids.empty()) return k.non_nul ? std::nullopt : std::optional<ValeurSynchro>(std::monostate{});
            return ids[static_cast<std::size_t>(sous(static_cast<int>(ids.size())))];
        }
        if (!k.non_nul && sous(4) == 0) return std::monostate{};
        static const std::map<std::string, std::vector<std::string>> listes{
            {"categorie", {"adulte", "enfant", "evenement", "sante"}},
            {"genre", {"point", "zone", "identite", "ordonnance"}},
            {"role", {"principal", "secondaire"}},
            {"niveau", {"domicile", "quartier"}},
            {"mode", {"preparation", "operations"}},
            {"priorite", {"info", "critique"}},
            {"recurrence", {"aucune", "mensuelle"}},
            {"statut", {"emise"}},
            {"logement", {"maison", "appartement"}},
        };
        if (const auto l = listes.find(k.nom); l != listes.end())
            return l->second[static_cast<std::size_t>(sous(static_cast<int>(l->second.size())))];
        if (k.type.find("INT") != std::string::npos) return std::int64_t{sous(5) + 1};
        if (k.type.find("REAL") != std::string::npos) return sous(100) / 4.0;
        if (k.type.find("BLOB") != std::string::npos)
            return Octets{{static_cast<std::uint8_t>(sous(256)), static_cast<std::uint8_t>(sous(256))}};
        static const char* mots[] = {"a", "b", "c", "d"};
        return std::string(mots[sous(4)]);
    }

private:
    std::mt19937 g_;
};

std::vector<Colonne> colonnes(base::Connexion& c, std::string_view table) {
    std::vector<Colonne> k;
    auto r = c.preparer("SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info(?1)");
    r.lier(1, table);
    while (r.pas()) k.push_back({r.texte(0), r.texte(1), r.entier(2) != 0, r.entier(3) != 0});
    return k;
}

// One random insert, edit or deletion; a change the schema refuses is skipped.
void changer(base::Connexion& c, Hasard& h) {
    const auto tables = tables_synchro();
    const auto& t = tables[static_cast<std::size_t>(h.sous(static_cast<int>(tables.size()) - 1))];  // not the journal
    const std::string nom = "\"" + std::string(t.nom) + "\"";
    const auto ks = colonnes(c, t.nom);
    if (ks.empty()) return;
    std::vector<std::int64_t> ids;
    for (auto r = c.preparer("SELECT rowid FROM " + nom); r.pas();) ids.push_back(r.entier(0));
    const int genre = ids.empty() ? 0 : h.sous(6);
    try {
        if (genre <= 2) {
            std::string noms, places;
            std::vector<ValeurSynchro> v;
            for (const auto& k : ks) {
                if (k.nom == "id") continue;
                const auto x = h.valeur(c, t, k);
                if (!x) return;
                noms += (v.empty() ? "\"" : ", \"") + k.nom + "\"";
                v.push_back(*x);
                places += (v.size() == 1 ? "?" : ", ?") + std::to_string(v.size());
            }
            executer_requete_parametree(c, "INSERT INTO " + nom + " (" + noms + ") VALUES (" + places + ")", v);
            return;
        }
        const auto id = ids[static_cast<std::size_t>(h.sous(static_cast<int>(ids.size())))];
        if (genre <= 4) {
            const auto& k = ks[static_cast<std::size_t>(h.sous(static_cast<int>(ks.size())))];
            if (k.nom == "id" || k.cle_primaire) return;
            const auto x = h.valeur(c, t, k);
            if (!x) return;
            executer_requete_parametree(c, "UPDATE " + nom + " SET \"" + k.nom + "\" = ?1 WHERE rowid = ?2",
                                        std::vector<ValeurSynchro>{*x, id});
            return;
        }
        c.preparer("DELETE FROM " + nom + " WHERE rowid = ?1").lier(1, id).pas();
    } catch (const Erreur&) {
        // A constraint of the table: no change.
    }
}

// Each row as text, references by uid: what two devices must agree on.
std::map<std::string, std::string> lignes_par_uid(base::Connexion& c) {
    std::map<std::string, std::string> m;
    CacheColonnes cache;
    for (const auto& e : journal_synchro(c)) {
        const auto l = ligne_a_envoyer(c, e.uid, cache);
        std::string t = l->tab + (l->valeurs ? ":" : ": effacée");
        if (l->valeurs)
            for (const auto& [nom, v] : *l->valeurs) {
                t += " " + nom + "=";
                if (const auto* i = std::get_if<std::int64_t>(&v)) t += std::to_string(*i);
                else if (const auto* r = std::get_if<double>(&v)) t += std::to_string(*r);
                else if (const auto* x = std::get_if<std::string>(&v)) t += "'" + *x + "'";
                else if (const auto* o = std::get_if<Octets>(&v)) t += std::to_string(o->octets.size()) + " octets";
                else if (const auto* u = std::get_if<Reference>(&v)) t += "->" + u->uid;
                else t += "NULL";
            }
        m[e.uid] = t;
    }
    return m;
}

TEST(ConvergenceSynchro, TwoDevicesChangedAtRandomEndWithTheSameRowsAndLog) {
    for (unsigned graine : {1u, 2u, 3u}) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        Appareil a("a.sqlite"), b("b.sqlite");
        Hasard h(graine);
        for (int tour = 0; tour < 3; ++tour) {
            for (auto* x : {&a, &b}) {
                x->c().executer("BEGIN");
                for (int i = 0; i < 150; ++i) changer(x->c(), h);
                x->c().executer("COMMIT");
            }
            // As a session does: the server's rows to the client, then the client's to the server.
            for (int echange = 0; echange < 4; ++echange) {
                envoyer(b, a);
                envoyer(a, b);
            }
        }
        const auto ja = journal_synchro(a.c()), jb = journal_synchro(b.c());
        ASSERT_EQ(ja.size(), jb.size());
        for (std::size_t i = 0; i < ja.size(); ++i) {
            SCOPED_TRACE(ja[i].uid);
            EXPECT_EQ(std::tuple(ja[i].uid, ja[i].tab, ja[i].lamport, ja[i].appareil, ja[i].effacee),
                      std::tuple(jb[i].uid, jb[i].tab, jb[i].lamport, jb[i].appareil, jb[i].effacee));
        }
        const auto la = lignes_par_uid(a.c()), lb = lignes_par_uid(b.c());
        for (const auto& [uid, t] : la) {
            const auto autre = lb.find(uid);
            EXPECT_EQ(t, autre == lb.end() ? "<absente>" : autre->second) << uid;
        }
        EXPECT_GT(foyer::test::entier(a.c(), "SELECT count(DISTINCT tab) FROM synchro_lignes WHERE rid IS NOT NULL"), 25);

        const std::string verification = "PRAGMA key = \"" + chiffrement::cle_sqlcipher_hex(cle_appareils()) +
                                         "\";\nPRAGMA integrity_check;\nPRAGMA foreign_key_check;\n";
        for (auto* x : {&a, &b}) {
            x->etat.installer(base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation));
            EXPECT_EQ(foyer::test::sqlcipher(x->chemin, verification, x->dossier), "ok\nok\n");  // the key's answer, then the check's
        }
    }
}

}  // namespace
}  // namespace tarvik::synchro_foyer
