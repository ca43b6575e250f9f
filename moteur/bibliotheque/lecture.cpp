/*
 * Opens the library index read-only, lays the personal base over it when it can, and answers
 * listings, searches and targeted reads from that one connection. Attaching creates temporary
 * views named `passages` and `documents`, which SQLite resolves ahead of the main tables, so the
 * unqualified queries cover both bases, or the library alone, unchanged. The targeted reads select
 * ids first and hand them as candidates to lire_passages, which loads the text and document
 * fields. Full-text search instead names each base's own FTS table, and asks perso_attachee which
 * statement fits.
 */
#include "moteur/bibliotheque/lecture.h"

#include <limits>
#include <system_error>

#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/secret.h"

namespace tarvik::bibliotheque {

namespace {

// Used both as the SQL LIMIT and as the limit of lire_passages, so neither stage cuts what the
// other kept.
constexpr std::int64_t resultats_recherche = 30;

// The ids the statement selects, as score-0 candidates.
std::vector<Candidat> candidats_des_ids(base::Requete& requete) {
    std::vector<Candidat> candidats;
    while (requete.pas()) candidats.push_back({requete.entier(0), 0.0f});
    return candidats;
}

// The limit is the number of candidates and there is no per-document cap, so every id that still
// has a row comes back, in the order given. An empty list gives an empty result.
std::vector<Passage> lire_tous(base::Connexion& connexion, const std::vector<Candidat>& candidats) {
    return lire_passages(connexion, candidats, std::max<std::size_t>(candidats.size(), 1), std::nullopt);
}

// The article text as a LIKE pattern matching itself only.
std::string echapper_like(std::string_view texte) {
    std::string sortie;
    for (char c : texte) {
        // The backslash is escaped too, because it is the ESCAPE character of the query in
        // lire_source: "5_1" becomes "5\_1", whose underscore no longer matches any character.
        if (c == '\\' || c == '%' || c == '_') sortie += '\\';
        sortie += c;
    }
    return sortie;
}

// The destructor does the wiping, so the key text is erased on every way out of the scope,
// exceptions included.
struct TexteEfface {
    std::string texte;
    ~TexteEfface() { effacer_memoire(texte.data(), texte.size()); }
};

}  // namespace

void attacher_base_personnelle(base::Connexion& connexion, const fs::path& donnees) {
    auto cle = chiffrement::cle_du_chemin(donnees);
    if (cle.etat != chiffrement::CleDossier::Etat::Ouverte || !cle.cle) return;
    const fs::path chemin = chemin_index_personnel(donnees);
    std::error_code ec;
    // With the error_code overload a path that cannot be examined yields false instead of
    // throwing, and is handled like an absent base.
    if (!fs::is_regular_file(chemin, ec) || perso_attachee(connexion)) return;
    const auto illisible = [](const Erreur& e) {
        return Erreur("Index des documents personnels illisible : " + std::string(e.what()));
    };
    try {
        // The key text is bound in place, not copied, and wiped once the
        // statement is gone: no copy of it is left in freed memory.
        TexteEfface hex{chiffrement::cle_sqlcipher_hex(*cle.cle)};
        // Declared after hex on purpose: locals are destroyed in reverse order, so the statement
        // goes before the buffer it is bound to.
        auto attache = connexion.preparer("ATTACH DATABASE ?1 AS perso KEY ?2");
        // SQLCipher often refuses a wrong key at the attachment already.
        attache.lier(1, chemin.string()).lier_sans_copie(2, hex.texte).pas();
    } catch (const Erreur& e) {
        throw illisible(e);
    }
    try {
        // An attachment can succeed with a wrong key; reading the schema forces a page to be
        // decrypted, which shows whether the key fits.
        connexion.preparer("SELECT count(*) FROM perso.sqlite_master").pas();
    } catch (const Erreur& e) {
        // Left attached, an unreadable perso would make perso_attachee answer yes and send later
        // searches to it. A failure to detach is swallowed so that the first cause is the one
        // reported.
        try {
            connexion.executer("DETACH DATABASE perso");
        } catch (const Erreur&) {
        }
        throw illisible(e);
    }
    // Only a temporary view may span several databases, and the temporary schema stays writable on
    // a read-only connection. UNION ALL pairs columns by position, so both halves must list them
    // in the same order.
    connexion.executer(
        "CREATE TEMP VIEW IF NOT EXISTS passages AS "
        "SELECT id, document_id, page, repere, texte, vecteur FROM main.passages UNION ALL "
        "SELECT id, document_id, page, repere, texte, vecteur FROM perso.passages;"
        "CREATE TEMP VIEW IF NOT EXISTS documents AS "
        "SELECT id, titre, editeur, edition, annee, licence, langue, domaine, redistribuable FROM main.documents "
        "UNION ALL "
        "SELECT id, titre, editeur, edition, annee, licence, langue, domaine, redistribuable FROM perso.documents;");
}

base::Connexion ouvrir_index_bibliotheque(const fs::path& donnees) {
    const fs::path chemin = donnees / "index" / "pelmun.sqlite";
    // Without a library pack the index is made empty, so that the personal
    // documents attached to it are still listed and found.
    std::error_code ec;
    // An error while testing is not taken for absence, hence the check of ec. The connection
    // returned here is dropped at once, before the file is reopened read-only.
    if (!fs::exists(chemin, ec) && !ec) (void)ouvrir_index_passages(chemin);
    auto connexion = base::Connexion::ouvrir(chemin, base::Connexion::Acces::lecture_seule);
    connexion.attente_occupee(10000);
    try {
        attacher_base_personnelle(connexion, donnees);
    } catch (const Erreur&) {
        // The library is then searched and read alone.
    }
    return connexion;
}

std::vector<ResumeDocument> resumes_documents(base::Connexion& connexion) {
    // The LEFT JOIN keeps documents without passages, and count(p.id) gives them 0, where count(*)
    // would count their empty joined row as 1.
    auto requete = connexion.preparer(
        "SELECT d.id, d.titre, d.editeur, d.annee, d.langue, d.domaine, count(p.id) "
        "FROM documents d LEFT JOIN passages p ON p.document_id = d.id GROUP BY d.id ORDER BY d.domaine, d.titre");
    std::vector<ResumeDocument> resumes;
    while (requete.pas()) {
        ResumeDocument r;
        r.id = requete.texte(0);
        r.titre = requete.texte(1);
        r.editeur = requete.texte_ou_rien(2).value_or("");
        if (const auto annee = requete.entier_ou_rien(3)) r.annee = static_cast<std::int32_t>(*annee);
        r.langue = requete.texte_ou_rien(4).value_or("");
        r.domaine = requete.texte_ou_rien(5).value_or("");
        r.passages = requete.entier(6);
        resumes.push_back(std::move(r));
    }
    return resumes;
}

nlohmann::ordered_json resumes_documents_json(const std::vector<ResumeDocument>& resumes) {
    auto liste = nlohmann::ordered_json::array();
    for (const auto& r : resumes) {
        nlohmann::ordered_json o;
        o["id"] = r.id;
        o["titre"] = r.titre;
        o["editeur"] = r.editeur;
        // Both arms are wrapped because the conditional needs a single type; an unknown year is
        // written as null, so the key is present for every document.
        o["annee"] = r.annee ? nlohmann::ordered_json(*r.annee) : nlohmann::ordered_json(nullptr);
        o["langue"] = r.langue;
        o["domaine"] = r.domaine;
        o["passages"] = r.passages;
        liste.push_back(std::move(o));
    }
    return liste;
}

std::vector<Passage> rechercher_bibliotheque(base::Connexion& connexion, std::string_view texte,
                                             const std::optional<std::string>& document) {
    const auto expression = expression_fts(texte);
    if (!expression) return {};
    // FTS5's bm25 is lower for a better match, so the order is ascending and the score negated:
    // -7.2 comes before -3.1 and scores 7.2. With perso attached, bm25 is computed inside each
    // half, where its FTS table is being matched, and the outer query merges on that value.
    auto requete = connexion.preparer(
        perso_attachee(connexion)
            ? "SELECT id, -rang FROM ("
              "SELECT f.rowid AS id, bm25(passages_fts) AS rang FROM main.passages_fts f "
              "JOIN main.passages p ON p.id = f.rowid "
              "WHERE passages_fts MATCH ?1 AND (?2 IS NULL OR p.document_id = ?2) UNION ALL "
              "SELECT f.rowid, bm25(passages_fts) FROM perso.passages_fts f JOIN perso.passages p ON p.id = f.rowid "
              "WHERE passages_fts MATCH ?1 AND (?2 IS NULL OR p.document_id = ?2)) ORDER BY rang LIMIT ?3"
            : "SELECT f.rowid, -bm25(passages_fts) FROM passages_fts f JOIN passages p ON p.id = f.rowid "
              "WHERE passages_fts MATCH ?1 AND (?2 IS NULL OR p.document_id = ?2) "
              "ORDER BY bm25(passages_fts) LIMIT ?3");
    requete.lier(1, *expression);
    if (document)
        requete.lier(2, *document);
    else
        requete.lier_nul(2);
    requete.lier(3, resultats_recherche);
    std::vector<Candidat> candidats;
    while (requete.pas()) candidats.push_back({requete.entier(0), static_cast<float>(requete.reel(1))});
    return lire_passages(connexion, candidats, static_cast<std::size_t>(resultats_recherche), std::nullopt);
}

std::vector<Passage> lire_source(base::Connexion& connexion, std::string_view document,
                                 std::optional<std::int64_t> page, const std::optional<std::string>& article) {
    if (article) {
        auto requete = connexion.preparer(
            "SELECT id FROM passages WHERE document_id = ?1 AND repere LIKE ?2 ESCAPE '\\' ORDER BY id");
        // The comma closes the article number: "12" gives the pattern "art. 12,%", which matches
        // "art. 12, al. 2" but not "art. 123, al. 2".
        requete.lier(1, document).lier(2, "art. " + echapper_like(*article) + ",%");
        return lire_tous(connexion, candidats_des_ids(requete));
    }
    if (page) {
        auto requete = connexion.preparer("SELECT id FROM passages WHERE document_id = ?1 AND page = ?2 ORDER BY id");
        requete.lier(1, document).lier(2, *page);
        return lire_tous(connexion, candidats_des_ids(requete));
    }
    throw Erreur("Indiquez une page ou un article.");
}

// Neighbours are found by id, not by page: passage 10 reads those of ids 7 to 13 that belong to
// the document. Near either end of a document, or across a gap in the ids, fewer come back.
std::vector<Passage> lire_suite(base::Connexion& connexion, std::string_view document, std::int64_t passage) {
    // Saturated so that an id at either end of the range cannot overflow.
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t debut = passage < min + 3 ? min : passage - 3;
    const std::int64_t fin = passage > max - 3 ? max : passage + 3;
    auto requete = connexion.preparer(
        "SELECT p.id FROM passages p WHERE p.document_id = ?1 AND p.id BETWEEN ?2 AND ?3 ORDER BY p.id");
    requete.lier(1, document).lier(2, debut).lier(3, fin);
    return lire_tous(connexion, candidats_des_ids(requete));
}

// Scores are not written out, so the order of the array is all that remains of a ranking.
nlohmann::ordered_json passages_lus_json(const std::vector<Passage>& passages) {
    auto liste = nlohmann::ordered_json::array();
    for (const auto& p : passages) {
        nlohmann::ordered_json o;
        o["id"] = p.id;
        o["document_id"] = p.document_id;
        o["reference"] = reference_source(p);
        o["page"] = p.page ? nlohmann::ordered_json(*p.page) : nlohmann::ordered_json(nullptr);
        o["langue"] = p.langue;
        o["texte"] = p.texte;
        liste.push_back(std::move(o));
    }
    return liste;
}

}  // namespace tarvik::bibliotheque
