/*
 * Builds, resumes and reports on one SQLite full-text index per archive. indexer_archive takes the
 * single job slot, then works through the HTML articles in cluster order, feeding titles and
 * trimmed text to FTS5 and the whole text, compressed, to `contenus`. Progress is kept in the
 * `etat` table and committed together with the rows it describes, so a stopped or failed job goes
 * on after its last committed cluster. ouvrir_index_wikipedia reads the same table to tell an
 * absent, partial or complete index apart.
 */
#include "moteur/wikipedia/index_wikipedia.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <span>

#include <zdict.h>
#include <zstd.h>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/wikipedia/texte_html.h"

namespace tarvik::wikipedia {

namespace {

using Horloge = std::chrono::steady_clock;

// 4: titles and texts are given to the index with their ligatures written
// out (replier_ligatures), as the queries are. 5: each article's whole plain
// text is kept compressed in `contenus`, for the search's excerpts.
constexpr std::string_view FORMAT_INDEX = "5";
constexpr int ATTENTE_LECTEURS_MS = 10000;
// Reading back is as fast at any level; 6 keeps within 3 % of 9's size
// at twice its speed.
constexpr int NIVEAU_CONTENUS = 6;
// With this size, sampling stops once it reaches 11,264,000 bytes, and under 450,560 bytes no
// dictionary is trained.
constexpr std::size_t DICTIONNAIRE_OCTETS = 112640;
// About a hundred times the dictionary, as libzstd advises.
constexpr std::size_t ECHANTILLONS_OCTETS = 100 * DICTIONNAIRE_OCTETS;
// Below this a dictionary gains next to nothing.
constexpr std::size_t ECHANTILLONS_MIN = 4 * DICTIONNAIRE_OCTETS;

// Bumped with FORMAT_INDEX: an index of another format is rebuilt.
constexpr const char* SCHEMA_ARTICLES =
    "CREATE TABLE IF NOT EXISTS articles (id INTEGER PRIMARY KEY, chemin TEXT NOT NULL, titre TEXT NOT NULL);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS textes USING fts5(titre, texte, content = '', "
    "tokenize = 'unicode61 remove_diacritics 2');"
    "CREATE TABLE IF NOT EXISTS contenus (id INTEGER PRIMARY KEY, texte BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS dictionnaire (id INTEGER PRIMARY KEY, octets BLOB NOT NULL);";

// The whole text must be a number: "12.5" is read, while "12.5s" or an empty text gives nothing.
std::optional<double> lire_reel(const std::optional<std::string>& texte) {
    if (!texte || texte->empty()) return std::nullopt;
    double valeur = 0.0;
    const char* fin = texte->data() + texte->size();
    auto [p, ec] = std::from_chars(texte->data(), fin, valeur);
    if (ec != std::errc{} || p != fin) return std::nullopt;
    return valeur;
}

// Writes the shortest digits that lire_reel reads back as the same value. The buffer is wide
// because the largest double has 309 digits before the point in fixed notation.
std::string ecrire_reel(double valeur) {
    std::array<char, 400> tampon{};
    auto [p, ec] = std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur, std::chars_format::fixed);
    return ec == std::errc{} ? std::string(tampon.data(), p) : "0";
}

// Unicode white space at the end of a UTF-8 line (ASCII and the usual
// multi-byte spaces).
std::string_view sans_blancs_finaux(std::string_view ligne) {
    static constexpr std::array<std::string_view, 19> blancs{
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
        "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    // Takes one blank off the end per pass until a pass finds none, so mixed runs go too: "See
    // also \r\n" loses the newline, the carriage return, then the space.
    for (bool retire = true; retire && !ligne.empty();) {
        retire = false;
        const char c = ligne.back();
        if (c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1C' && c <= '\x1F')) {
            ligne.remove_suffix(1);
            retire = true;
            continue;
        }
        // Whole sequences are compared, so a letter that merely shares its last byte with a blank
        // is not cut in half.
        for (std::string_view b : blancs)
            if (ligne.ends_with(b)) {
                ligne.remove_suffix(b.size());
                retire = true;
                break;
            }
    }
    return ligne;
}

// BEGIN DEFERRED .. COMMIT, rolled back when left by an exception.
class TransactionDifferee {
public:
    explicit TransactionDifferee(base::Connexion& c) : c_(c) { c_.executer("BEGIN DEFERRED"); }
    ~TransactionDifferee() {
        // A destructor that throws while another exception unwinds ends the program, so a failed
        // ROLLBACK is swallowed.
        if (ouverte_) try {
                c_.executer("ROLLBACK");
            } catch (...) {
            }
    }
    void valider() {
        c_.executer("COMMIT");
        // Cleared only once COMMIT has succeeded; if it throws, the destructor still rolls back.
        ouverte_ = false;
    }

private:
    base::Connexion& c_;
    bool ouverte_ = true;
};

void signaler(const SortiesIndexation& sorties, const std::string& fichier, std::uint64_t fait, std::uint64_t total,
              bool termine, std::optional<std::string> erreur = std::nullopt) {
    if (!sorties.signaler) return;
    // Progress is only information: an exception from the listener must not stop the job.
    try {
        sorties.signaler(EvenementIndexation{fichier, fait, total, termine, std::move(erreur)});
    } catch (...) {
    }
}

std::string texte_chaine(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const Erreur& erreur) {
        return erreur.texte(Langue::francais);
    } catch (const std::exception& erreur) {
        return erreur.what();
    } catch (...) {
        return "erreur inconnue";
    }
}

// A blob's bytes, or nothing when it is over zim::TAILLE_MAX_ARTICLE.
std::optional<std::string> blob_article(const zim::ClusterZim& cluster, std::uint32_t numero,
                                        const zim::ArchiveZim& archive, std::uint32_t blob) {
    if (!cluster.compresse()) {
        // An uncompressed blob is measured from its bounds before it is read, so an oversized one
        // is never loaded. In a compressed cluster the bytes are already unpacked, and the check
        // only spares the copy.
        const auto [debut, fin] = zim::plage_blob_direct(archive, numero, blob);
        if (fin - debut > zim::TAILLE_MAX_ARTICLE) return std::nullopt;
        return zim::lire_blob_zim(archive, numero, blob);
    }
    const std::string_view vue = zim::extraire_blob(cluster.donnees->vue(), cluster.largeur, blob);
    if (vue.size() > zim::TAILLE_MAX_ARTICLE) return std::nullopt;
    return std::string(vue);
}

// A dictionary trained on the plain texts of the archive's first articles:
// a text of a few kilobytes alone compresses poorly, and the texts of one
// archive share their words. Empty when there is too little to train on.
std::string dictionnaire_des_textes(const zim::ArchiveZim& archive, const std::vector<ArticleAIndexer>& liste) {
    std::string echantillons;
    // The trainer wants the samples end to end in one buffer with their lengths in a parallel
    // list, so both grow together.
    std::vector<std::size_t> tailles;
    // The limit is tested between clusters, so the last cluster is sampled whole and the total may
    // pass it.
    for (std::size_t i = 0; i < liste.size() && echantillons.size() < ECHANTILLONS_OCTETS;) {
        std::size_t j = i;
        while (j < liste.size() && liste[j].cluster == liste[i].cluster) ++j;
        const auto [cluster, numero] = zim::lire_cluster_zim(archive, liste[i].cluster);
        for (; i < j; ++i)
            if (const auto blob = blob_article(cluster, numero, archive, liste[i].blob)) {
                const std::string texte = texte_de_html(utf8_avec_remplacement(*blob));
                if (texte.empty()) continue;
                echantillons += texte;
                tailles.push_back(texte.size());
            }
    }
    if (echantillons.size() < ECHANTILLONS_MIN) return {};
    std::string dictionnaire(DICTIONNAIRE_OCTETS, '\0');
    const std::size_t n = ZDICT_trainFromBuffer(dictionnaire.data(), dictionnaire.size(), echantillons.data(),
                                                tailles.data(), static_cast<unsigned>(tailles.size()));
    // A failed training is not an error for the job: the texts are then compressed without a
    // dictionary.
    if (ZDICT_isError(n)) return {};
    dictionnaire.resize(n);
    return dictionnaire;
}

// The index's dictionary, trained and stored at the job's first start.
std::string dictionnaire_index(base::Connexion& db, const zim::ArchiveZim& archive,
                               const std::vector<ArticleAIndexer>& liste) {
    {
        // A resumed job must take the stored dictionary, since the frames already in `contenus`
        // can be read back only with the one they were written with.
        auto r = db.preparer("SELECT octets FROM dictionnaire WHERE id = 1");
        if (r.pas()) return std::string(r.vue_octets(0));
    }
    const std::string d = dictionnaire_des_textes(archive, liste);
    // Stored even when empty, so that a later start finds the row and does not sample the archive
    // again. This runs before the job's transaction opens, so the dictionary is committed ahead of
    // any text that depends on it.
    auto r = db.preparer("INSERT INTO dictionnaire (id, octets) VALUES (1, ?1)");
    r.lier(1, std::span(reinterpret_cast<const std::uint8_t*>(d.data()), d.size()));
    r.pas();
    return d;
}

// One Zstandard frame per text (its size in the frame header), one context
// and the index's dictionary for the whole job.
class CompresseurContenus {
public:
    explicit CompresseurContenus(std::string_view dictionnaire) : cctx_(ZSTD_createCCtx()) {
        if (!cctx_) throw std::bad_alloc();
        if (!dictionnaire.empty()) {
            // A prepared dictionary carries its own compression level, which is why the level is
            // set on the context only in the other branch. libzstd copies the bytes here, so the
            // caller's string may be a temporary.
            cdict_.reset(ZSTD_createCDict(dictionnaire.data(), dictionnaire.size(), NIVEAU_CONTENUS));
            if (!cdict_) throw std::bad_alloc();
            // The context only refers to the dictionary, so `cdict_` has to live as long as the
            // context is used.
            ZSTD_CCtx_refCDict(cctx_.get(), cdict_.get());
        } else {
            ZSTD_CCtx_setParameter(cctx_.get(), ZSTD_c_compressionLevel, NIVEAU_CONTENUS);
        }
    }
    std::string compresser(std::string_view texte) {
        // Sized for the worst case, so the output cannot run out of room; the string is cut to the
        // real length afterwards. The dictionary or level set on the context stays in force from
        // one call to the next.
        std::string sortie(ZSTD_compressBound(texte.size()), '\0');
        const std::size_t n = ZSTD_compress2(cctx_.get(), sortie.data(), sortie.size(), texte.data(), texte.size());
        if (ZSTD_isError(n)) throw Erreur(std::string("compression zstd : ") + ZSTD_getErrorName(n));
        sortie.resize(n);
        return sortie;
    }

private:
    struct Liberer {
        void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
        void operator()(ZSTD_CDict* c) const { ZSTD_freeCDict(c); }
    };
    std::unique_ptr<ZSTD_CCtx, Liberer> cctx_;
    std::unique_ptr<ZSTD_CDict, Liberer> cdict_;
};

// Steps after the running-job slot was taken.
EtatIndex indexer_dans_le_creneau(EtatWikipedia& etat, const SortiesIndexation& sorties, const std::string& fichier,
                                  const zim::ArchiveZim& archive) {
    const fs::path index = chemin_index_wikipedia(etat.dossier_donnees / "index", archive.chemin());
    const auto debut = Horloge::now();
    const auto depuis_debut = [&] { return std::chrono::duration<double>(Horloge::now() - debut).count(); };

    std::error_code ec;
    fs::create_directories(index.parent_path(), ec);
    if (ec) throw Erreur::systeme("création de " + index.parent_path().string(), ec.value());
    base::Connexion db = base::Connexion::ouvrir(index, base::Connexion::Acces::lecture_ecriture_creation);
    // The listing and the search read this file while the job runs: a write
    // waits for their read to end instead of failing the job.
    db.attente_occupee(ATTENTE_LECTEURS_MS);
    db.executer("PRAGMA journal_mode = DELETE; PRAGMA synchronous = NORMAL;");
    // Created before anything else, because the identity check below already reads it.
    db.executer("CREATE TABLE IF NOT EXISTS etat (cle TEXT PRIMARY KEY, valeur TEXT NOT NULL);");

    const std::string identite = identite_archive(archive);
    // The identity joins the archive's UUID and the index format, so a change in either discards
    // all rows and progress. A new file has no identity yet and also comes through here, with
    // nothing to drop.
    if (lire_etat_index(db, "uuid") != identite)
        db.executer(
            "DROP TABLE IF EXISTS articles; DROP TABLE IF EXISTS textes; DROP TABLE IF EXISTS contenus; "
            "DROP TABLE IF EXISTS dictionnaire; "
            "DELETE FROM etat;");
    db.executer(SCHEMA_ARTICLES);
    // Written after the old tables are gone and the new ones exist. An interruption in between
    // leaves no identity, and the next start clears everything again.
    ecrire_etat_index(db, "uuid", identite);

    if (lire_etat_index(db, "termine")) {
        { base::Connexion fermee = std::move(db); }
        // A finished index is not built again; its writing connection is closed before the file is
        // reopened read-only.
        return ouvrir_index_wikipedia(index, archive);
    }

    // Time spent by earlier runs is carried over: 40 s stored and 15 s in this run are saved as
    // 55.
    const double secondes_avant = lire_reel(lire_etat_index(db, "secondes")).value_or(0.0);
    const auto liste = articles_a_indexer(archive);
    const std::uint64_t total = liste.size();
    ecrire_etat_index(db, "total", std::to_string(total));

    // -1 stands for no cluster done, since 0 is a valid cluster number; the signed 64-bit type
    // holds both it and any 32-bit number.
    std::int64_t dernier = -1;
    if (auto d = lire_etat_index(db, "dernier_cluster")) {
        std::int64_t v = 0;
        auto [p, e] = std::from_chars(d->data(), d->data() + d->size(), v);
        if (e == std::errc{} && p == d->data() + d->size()) dernier = v;
    }
    std::uint64_t fait = 0;
    {
        // Rows are counted rather than trusting the stored figure; they were committed together
        // with `dernier_cluster`, so they cover the clusters skipped below.
        auto r = db.preparer("SELECT count(*) FROM articles");
        if (r.pas()) fait = static_cast<std::uint64_t>(r.entier(0));
    }
    signaler(sorties, fichier, fait, total, false);

    auto inserer_article = db.preparer("INSERT OR REPLACE INTO articles (id, chemin, titre) VALUES (?1, ?2, ?3)");
    auto inserer_texte = db.preparer("INSERT INTO textes (rowid, titre, texte) VALUES (?1, ?2, ?3)");
    auto inserer_contenu = db.preparer("INSERT OR REPLACE INTO contenus (id, texte) VALUES (?1, ?2)");
    CompresseurContenus compresseur(dictionnaire_index(db, archive, liste));

    // Held by pointer so that it can be closed and opened again at each save point. An exception
    // loses only the work done since the last one.
    auto transaction = std::make_unique<TransactionDifferee>(db);
    auto minuteur = Horloge::now();
    for (std::size_t i = 0; i < liste.size();) {
        const std::uint32_t c = liste[i].cluster;
        std::size_t j = i;
        while (j < liste.size() && liste[j].cluster == c) ++j;
        // With `dernier` at 7, the groups of clusters 0 to 7 are passed over without being read.
        // This is valid only because the list is sorted by cluster.
        if (dernier >= static_cast<std::int64_t>(c)) {
            i = j;
            continue;
        }
        // One read serves all the articles of the cluster, so a compressed cluster is unpacked
        // once and not once per article.
        const auto [cluster, numero] = zim::lire_cluster_zim(archive, c);
        for (std::size_t k = i; k < j; ++k) {
            const ArticleAIndexer& a = liste[k];
            const std::optional<std::string> blob = blob_article(cluster, numero, archive, a.blob);
            // An article over the size limit goes in with an empty text, so it can still be found
            // by its title and still counts as done.
            const std::string texte = texte_de_html(utf8_avec_remplacement(blob.value_or(std::string())));
            inserer_article.lier(1, static_cast<std::int64_t>(a.index)).lier(2, a.chemin).lier(3, a.titre);
            inserer_article.pas();
            inserer_article.reinitialiser();
            // The entry's index in the archive is the key in all three tables and links a match to
            // its path and its stored text. The FTS table keeps no copy of the text (content =
            // ''), and the closing sections are left out of it so that their words do not match.
            inserer_texte.lier(1, static_cast<std::int64_t>(a.index))
                .lier(2, replier_ligatures(a.titre))
                .lier(3, replier_ligatures(texte_sans_annexes(texte)));
            inserer_texte.pas();
            inserer_texte.reinitialiser();
            // An article too large to read has no excerpt text: the search
            // reports it from the archive.
            if (blob) {
                // The whole text is stored here, closing sections included, unlike the text given
                // to the full-text table.
                const std::string compresse = compresseur.compresser(texte);
                inserer_contenu.lier(1, static_cast<std::int64_t>(a.index))
                    .lier(2, std::span(reinterpret_cast<const std::uint8_t*>(compresse.data()), compresse.size()));
                inserer_contenu.pas();
                inserer_contenu.reinitialiser();
            }
        }
        fait += j - i;
        // Written in the same transaction as the rows, so the recorded position can never run
        // ahead of what is stored.
        ecrire_etat_index(db, "dernier_cluster", std::to_string(c));
        ecrire_etat_index(db, "fait", std::to_string(fait));
        const bool dernier_groupe = j == liste.size();
        // Looked at once per cluster, so a stop request takes effect when the current group is
        // done. The flag carries no other data, so relaxed ordering is enough.
        const bool arret = etat.arret->load(std::memory_order_relaxed);
        i = j;
        // Saves on the last group, on a stop, or when the interval has run out. With an interval
        // of 5 s, groups ending at 2 s and 4 s go on without a commit, and one ending at 6 s
        // commits all three.
        if (!dernier_groupe && !arret &&
            std::chrono::duration<double>(Horloge::now() - minuteur).count() <= sorties.intervalle_points)
            continue;
        ecrire_etat_index(db, "secondes", ecrire_reel(secondes_avant + depuis_debut()));
        transaction->valider();
        transaction.reset();
        signaler(sorties, fichier, fait, total, false);
        // Returned after the commit, so the next start resumes at the following cluster. A stop
        // during the last group also ends here, with `fait` equal to `total`; the next start then
        // skips every group and goes straight to the final steps.
        if (arret) return IndexPartiel{fait, total};
        transaction = std::make_unique<TransactionDifferee>(db);
        minuteur = Horloge::now();
    }
    // The last group was committed inside the loop, so this transaction holds no articles. It
    // still has to end, because VACUUM cannot run inside one.
    if (transaction) transaction->valider();
    transaction.reset();

    // Merges the FTS5 index's segments into one, which makes later queries faster.
    db.executer("INSERT INTO textes (textes) VALUES ('optimize');");
    ecrire_etat_index(db, "fait", std::to_string(fait));
    ecrire_etat_index(db, "secondes", ecrire_reel(secondes_avant + depuis_debut()));
    // Written last: an interruption before this point leaves the index partial, and the next start
    // repeats the final steps.
    ecrire_etat_index(db, "termine", "1");

    // The index is complete and searchable from here: compacting is a bonus.
    // VACUUM writes a full copy, so it runs only with that much room.
    const auto taille = fs::file_size(index, ec);
    const auto libres = sorties.octets_libres ? sorties.octets_libres(index.parent_path()) : std::nullopt;
    // When the file's size or the free space is unknown, compacting is skipped, as it is when room
    // is short.
    if (ec || !libres || *libres < taille) {
        if (sorties.noter)
            sorties.noter("index de " + fichier + " non compacté : place insuffisante dans " +
                          index.parent_path().string());
    } else {
        try {
            // Not worth waiting for a reader: the index is complete already.
            db.attente_occupee(0);
            db.executer("VACUUM;");
        } catch (...) {
            // The failure is only noted: the index was marked complete before, and a failed VACUUM
            // leaves its contents as they were.
            if (sorties.noter) sorties.noter("index de " + fichier + " non compacté : " + texte_chaine(std::current_exception()));
        }
    }
    { base::Connexion fermee = std::move(db); }
    // Reopened so that the reported size is the one after compacting.
    return ouvrir_index_wikipedia(index, archive);
}

}  // namespace

// Only the last extension is replaced: "wiki.fr.zim" gives "wiki.fr.sqlite", and a name whose only
// dot comes first is kept whole. The archive's folder plays no part, so archives of the same name
// share an index file and are told apart by identite_archive.
fs::path chemin_index_wikipedia(const fs::path& dossier_index, const fs::path& archive) {
    const std::string nom = utf8_avec_remplacement(archive.filename().native());
    const auto point = nom.rfind('.');
    const std::string tige = (point == std::string::npos || point == 0) ? nom : nom.substr(0, point);
    return dossier_index / "wikipedia" / (tige + ".sqlite");
}

std::string identite_archive(const zim::ArchiveZim& archive) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string texte;
    // Two hexadecimal digits per byte, high half first: 0xA7 becomes "a7". The format number after
    // the slash makes a format change look like another archive.
    for (std::uint8_t o : archive.entete().uuid) {
        texte += hex[o >> 4];
        texte += hex[o & 0xF];
    }
    return texte + "/" + std::string(FORMAT_INDEX);
}

// A missing key gives nothing, while a missing `etat` table is an error that the caller must
// expect.
std::optional<std::string> lire_etat_index(base::Connexion& connexion, std::string_view cle) {
    auto r = connexion.preparer("SELECT valeur FROM etat WHERE cle = ?1");
    r.lier(1, cle);
    if (!r.pas()) return std::nullopt;
    return r.texte(0);
}

// Anything that is not a plain count reads as 0: "+42" gives 42, while "-3", "4 2", an empty value
// or a number too large for 64 bits gives 0.
std::uint64_t lire_nombre_etat(base::Connexion& connexion, std::string_view cle) {
    const auto valeur = lire_etat_index(connexion, cle);
    if (!valeur) return 0;
    std::string_view v = *valeur;
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    std::uint64_t nombre = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), nombre);
    return ec == std::errc{} && p == v.data() + v.size() ? nombre : 0;
}

// Replaces the key's former value. It opens no transaction itself, so inside the job's transaction
// it is committed or rolled back with the rows.
void ecrire_etat_index(base::Connexion& connexion, std::string_view cle, std::string_view valeur) {
    auto r = connexion.preparer("INSERT OR REPLACE INTO etat (cle, valeur) VALUES (?1, ?2)");
    r.lier(1, cle).lier(2, valeur);
    r.pas();
}

// Never throws for a bad index: a missing file, another identity, a damaged database or one that
// cannot be read all come back as IndexAbsent. Without the `termine` key the result is partial,
// with the counts saved at the last commit.
EtatIndex ouvrir_index_wikipedia(const fs::path& index, const zim::ArchiveZim& archive) {
    try {
        std::error_code ec;
        if (!fs::is_regular_file(index, ec)) return IndexAbsent{};
        auto db = base::Connexion::ouvrir(index, base::Connexion::Acces::lecture_seule);
        if (lire_etat_index(db, "uuid") != identite_archive(archive)) return IndexAbsent{};
        if (!lire_etat_index(db, "termine"))
            return IndexPartiel{lire_nombre_etat(db, "fait"), lire_nombre_etat(db, "total")};
        const double secondes = lire_reel(lire_etat_index(db, "secondes")).value_or(0.0);
        const std::uint64_t fait = lire_nombre_etat(db, "fait");
        const auto octets = fs::file_size(index, ec);
        if (ec) return IndexAbsent{};
        return IndexComplet{fait, octets, secondes};
    } catch (...) {
        return IndexAbsent{};
    }
}

std::vector<ArticleAIndexer> articles_a_indexer(const zim::ArchiveZim& archive) {
    std::vector<ArticleAIndexer> liste;
    const std::uint32_t n = archive.liste_titres().positions();
    const auto& mimes = archive.types_mime();
    const bool espace_c = archive.espace_contenu() == 'C';
    for (std::uint32_t position = 0; position < n; ++position) {
        const zim::EntreeZim e = zim::lire_entree_zim(archive, zim::entree_par_titre(archive, position));
        // Redirects are left out here, so an article is indexed under its own title only.
        if (e.genre != zim::GenreEntree::contenu) continue;
        const std::string_view mime =
            e.type_mime < mimes.size() ? std::string_view(mimes[e.type_mime]) : "application/octet-stream";
        if (!mime.starts_with("text/html")) continue;
        // The same path form as article_zim returns and accepts, so a search result can be opened
        // directly.
        std::string chemin = espace_c ? e.chemin : std::string(1, e.espace) + "/" + e.chemin;
        liste.push_back(ArticleAIndexer{e.index, std::move(chemin), e.titre, e.cluster, e.blob});
    }
    // The job depends on this order twice: articles of one cluster must be neighbours to be read
    // together, and clusters must rise for a single number to mark where to resume.
    std::stable_sort(liste.begin(), liste.end(), [](const ArticleAIndexer& a, const ArticleAIndexer& b) {
        return a.cluster != b.cluster ? a.cluster < b.cluster : a.blob < b.blob;
    });
    return liste;
}

// Cuts the text at the first line that consists only of one of these headings: "Intro\nSee
// also\nLink" becomes "Intro\n". A heading's words inside a sentence do not cut, and neither does
// another capitalisation. A heading on the first line leaves nothing.
std::string texte_sans_annexes(std::string_view texte) {
    static constexpr std::array<std::string_view, 12> annexes{
        "See also",     "Footnotes",     "Voir aussi",     "References",     "Références",      "Bibliography",
        "Bibliographie", "Liens externes", "External links", "Further reading", "Articles connexes",
        "Notes et références"};
    std::size_t debut = 0;
    while (debut < texte.size()) {
        const auto nl = texte.find('\n', debut);
        const std::size_t fin = nl == std::string_view::npos ? texte.size() : nl + 1;
        const std::string_view ligne = sans_blancs_finaux(texte.substr(debut, fin - debut));
        if (std::find(annexes.begin(), annexes.end(), ligne) != annexes.end()) return std::string(texte.substr(0, debut));
        debut = fin;
    }
    return std::string(texte);
}

std::string lire_blob_article(const zim::ClusterZim& cluster, std::uint32_t numero, const zim::ArchiveZim& archive,
                              std::uint32_t blob) {
    // An oversized blob and an empty one both come back as an empty string, so the caller cannot
    // tell them apart.
    return blob_article(cluster, numero, archive, blob).value_or(std::string());
}

EtatIndex indexer_archive(EtatWikipedia& etat, const SortiesIndexation& sorties, const std::string& fichier) {
    const auto archive = ouvrir_archive_wikipedia(etat, fichier);
    // Checked before the slot is taken, so a refusal here neither touches a running job nor sends
    // an event.
    if (archive->taille() > TAILLE_MAX_INDEXABLE)
        throw message_bilingue("archive trop grande pour l'index plein texte : recherche par titre seulement",
                               "archive too large for the full-text index: title search only");
    {
        std::lock_guard verrou(etat.verrou_en_cours);
        // The test and the assignment stand under one lock, so two callers cannot both find the
        // slot free.
        if (etat.en_cours)
            throw message_bilingue("une indexation est déjà en cours", "an indexing job is already running");
        etat.en_cours = fichier;
    }
    // Cleared only once the slot is held: a stop left over from an earlier job must not end this
    // one, and clearing it sooner could cancel a stop meant for the job still running.
    etat.arret->store(false, std::memory_order_relaxed);
    const auto liberer = [&] {
        std::lock_guard verrou(etat.verrou_en_cours);
        etat.en_cours.reset();
    };
    EtatIndex resultat;
    try {
        resultat = indexer_dans_le_creneau(etat, sorties, fichier, *archive);
    } catch (...) {
        // The slot is freed before the final event, so a listener that reacts by starting another
        // job finds it free. The lock is not held during the callback either.
        liberer();
        signaler(sorties, fichier, 0, 0, true, texte_chaine(std::current_exception()));
        throw;
    }
    liberer();
    std::uint64_t fait = 0, total = 0;
    // For an IndexAbsent result both counts stay 0; a complete index reports its article count as
    // both done and total.
    if (auto* p = std::get_if<IndexPartiel>(&resultat)) fait = p->fait, total = p->total;
    if (auto* c = std::get_if<IndexComplet>(&resultat)) fait = total = c->articles;
    signaler(sorties, fichier, fait, total, true);
    return resultat;
}

}  // namespace tarvik::wikipedia
