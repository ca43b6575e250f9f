#include "moteur/wikipedia/recherche_texte.h"

#include <unicode/utf8.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <variant>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/wikipedia/index_wikipedia.h"
#include "moteur/wikipedia/recherche_titres.h"
#include "moteur/wikipedia/texte_html.h"

namespace tarvik::wikipedia {

namespace {

constexpr std::size_t EXTRAIT_OCTETS = 260;
constexpr std::size_t AVANT_MOT = 86;
// Threads beside the caller's that decompress a query's clusters.
constexpr std::size_t FILS_EXTRAITS_MAX = 3;

constexpr const char* SQL_RECHERCHE =
    "SELECT a.id, a.chemin, a.titre FROM textes JOIN articles a ON a.id = textes.rowid\n"
    "WHERE textes MATCH ?1 ORDER BY bm25(textes, 8.0, 1.0) LIMIT ?2";
constexpr const char* SQL_MEILLEURS =
    "SELECT rowid FROM textes WHERE textes MATCH ?1 ORDER BY bm25(textes, 8.0, 1.0) LIMIT ?2";

enum class Longueur { caracteres, octets };

// Maximal runs of letters and digits at least `minimum` long; anything
// else, invalid bytes included, separates them.
std::vector<std::string> runs_alphanumeriques(std::string_view texte, std::size_t minimum, Longueur longueur) {
    std::vector<std::string> mots;
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    std::int32_t debut = -1;
    std::size_t caracteres = 0;
    const auto finir = [&](std::int32_t fin) {
        if (debut < 0) return;
        const std::size_t n = longueur == Longueur::octets ? static_cast<std::size_t>(fin - debut) : caracteres;
        if (n >= minimum)
            mots.emplace_back(texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(fin - debut)));
        debut = -1;
        caracteres = 0;
    };
    for (std::int32_t i = 0; i < taille;) {
        const std::int32_t ici = i;
        UChar32 c = 0;
        U8_NEXT(octets, i, taille, c);
        if (c >= 0 && est_alphanumerique(static_cast<char32_t>(c))) {
            if (debut < 0) debut = ici;
            ++caracteres;
        } else {
            finir(ici);
        }
    }
    finir(taille);
    return mots;
}

bool suite_utf8(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// What motif_sans_accents makes of each one-byte character (one byte each).
const std::array<char, 128>& plis_ascii() {
    static const std::array<char, 128> plis = [] {
        std::array<char, 128> p{};
        for (std::size_t b = 0; b < p.size(); ++b) {
            const std::string m = motif_sans_accents(std::string(1, static_cast<char>(b)));
            p[b] = m.size() == 1 ? m[0] : static_cast<char>(b);
        }
        return p;
    }();
    return plis;
}

// `texte` folded one character at a time, as far as asked, with, for each
// byte of the folded text, the offset in `texte` of the character it comes
// from. The folded text only grows: what is folded stays as it is.
class PliProgressif {
public:
    explicit PliProgressif(std::string_view texte) : texte_(texte) {}
    bool fini() const { return lu_ >= texte_.size(); }
    const std::string& plie() const { return plie_; }
    std::size_t origine(std::size_t octet) const { return origines_[octet]; }

    // Folds at least `octets` more bytes of the text (all that is left when fewer).
    void avancer(std::size_t octets) {
        const auto& ascii = plis_ascii();
        const auto* o = reinterpret_cast<const std::uint8_t*>(texte_.data());
        const auto taille = static_cast<std::int32_t>(texte_.size());
        const std::size_t but = std::min(texte_.size(), lu_ + octets);
        if (plie_.capacity() < but + 16) {
            const std::size_t place = std::max(but + 16, 2 * plie_.capacity());
            plie_.reserve(place);
            origines_.reserve(place);
        }
        auto i = static_cast<std::int32_t>(lu_);
        while (static_cast<std::size_t>(i) < but) {
            const auto debut = static_cast<std::uint32_t>(i);
            if (o[debut] < 0x80) {
                plie_.push_back(ascii[o[debut]]);
                origines_.push_back(debut);
                ++i;
                continue;
            }
            UChar32 c = 0;
            U8_NEXT(o, i, taille, c);
            const std::string morceau = motif_sans_accents(texte_.substr(debut, static_cast<std::size_t>(i) - debut));
            plie_ += morceau;
            origines_.insert(origines_.end(), morceau.size(), debut);
        }
        lu_ = static_cast<std::size_t>(i);
    }

    static constexpr std::size_t PAS_PLI = 4096;

private:
    std::string_view texte_;
    std::size_t lu_ = 0;
    std::string plie_;
    // Texts are at most zim::TAILLE_MAX_ARTICLE long.
    std::vector<std::uint32_t> origines_;
};

// position_mot from `depuis` on: the first occurrence at or after it.
std::optional<std::size_t> position_mot_depuis(std::string_view texte, std::string_view mot, std::size_t depuis) {
    if (mot.empty()) return std::nullopt;
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    for (std::size_t p = texte.find(mot, depuis); p != std::string_view::npos; p = texte.find(mot, p + 1)) {
        if (p == 0) return p;
        auto avant = static_cast<std::int32_t>(p);
        UChar32 c = 0;
        U8_PREV(octets, 0, avant, c);
        if (c < 0 || !est_alphanumerique(static_cast<char32_t>(c))) return p;
    }
    return std::nullopt;
}

// The offset in `texte` of the earliest occurrence, at the start of a word,
// of any of the folded `mots` in the folded text. The text is folded only
// as far as that answer needs: no word may start before the best found.
std::optional<std::size_t> premiere_occurrence(std::string_view texte, const std::vector<std::string>& mots) {
    if (mots.empty()) return std::nullopt;
    PliProgressif pli(texte);
    // Per word: where its search goes on, or its first occurrence.
    std::vector<std::size_t> depuis(mots.size(), 0);
    std::vector<std::optional<std::size_t>> trouve(mots.size());
    while (true) {
        pli.avancer(PliProgressif::PAS_PLI);
        const std::string_view plie = pli.plie();
        std::optional<std::size_t> meilleur;
        for (std::size_t k = 0; k < mots.size(); ++k) {
            if (!trouve[k]) {
                trouve[k] = position_mot_depuis(plie, mots[k], depuis[k]);
                // An occurrence not found yet starts where it would not fit in what is folded.
                if (!trouve[k]) depuis[k] = plie.size() >= mots[k].size() ? plie.size() - mots[k].size() + 1 : 0;
            }
            if (trouve[k] && (!meilleur || *trouve[k] < *meilleur)) meilleur = trouve[k];
        }
        bool sur = pli.fini();
        if (!sur && meilleur) {
            sur = true;
            for (std::size_t k = 0; k < mots.size(); ++k) sur = sur && (trouve[k] || depuis[k] >= *meilleur);
        }
        if (sur) return meilleur ? std::optional(pli.origine(*meilleur)) : std::nullopt;
    }
}

// The rows of SQL_RECHERCHE. The join there reads the article of every
// match before the best are kept, thousands for a common word: the best
// rowids come first, in the same order (the same scan, the same sort), and
// only their articles are read. A rowid without its article (never written
// so by the index job) would let the join take the next match: the join
// itself answers then.
std::vector<LigneTexte> lignes(base::Connexion& db, const std::string& expression) {
    std::vector<LigneTexte> sortie;
    {
        auto r = db.preparer(SQL_MEILLEURS);
        r.lier(1, expression);
        r.lier(2, RESULTATS_TEXTE_MAX);
        while (r.pas()) sortie.push_back({static_cast<std::uint32_t>(r.entier(0)), {}, {}});
    }
    bool complet = true;
    {
        auto a = db.preparer("SELECT chemin, titre FROM articles WHERE id = ?1");
        for (LigneTexte& l : sortie) {
            a.lier(1, static_cast<std::int64_t>(l.id));
            if (!a.pas()) {
                complet = false;
                break;
            }
            l.chemin = a.texte(0);
            l.titre = a.texte(1);
            a.reinitialiser();
        }
    }
    if (complet) return sortie;
    sortie.clear();
    auto r = db.preparer(SQL_RECHERCHE);
    r.lier(1, expression);
    r.lier(2, RESULTATS_TEXTE_MAX);
    while (r.pas()) sortie.push_back({static_cast<std::uint32_t>(r.entier(0)), r.texte(1), r.texte(2)});
    return sortie;
}

// The texts the index job kept, one Zstandard frame each with its size,
// made with the index's dictionary when it has one.
class DecompresseurContenus {
public:
    explicit DecompresseurContenus(base::Connexion& index) : dctx_(ZSTD_createDCtx()) {
        if (!dctx_) throw std::bad_alloc();
        auto r = index.preparer("SELECT octets FROM dictionnaire WHERE id = 1");
        if (r.pas() && !r.vue_octets(0).empty()) {
            const std::string_view d = r.vue_octets(0);
            ddict_.reset(ZSTD_createDDict(d.data(), d.size()));
            if (!ddict_) throw std::bad_alloc();
        }
    }
    // Nothing when the bytes are no such frame, or announce more than an article may hold.
    std::optional<std::string> texte(std::string_view octets) {
        const unsigned long long taille = ZSTD_getFrameContentSize(octets.data(), octets.size());
        if (taille == ZSTD_CONTENTSIZE_UNKNOWN || taille == ZSTD_CONTENTSIZE_ERROR || taille > zim::TAILLE_MAX_ARTICLE)
            return std::nullopt;
        std::string sortie(static_cast<std::size_t>(taille), '\0');
        const std::size_t n =
            ddict_ ? ZSTD_decompress_usingDDict(dctx_.get(), sortie.data(), sortie.size(), octets.data(), octets.size(),
                                                ddict_.get())
                   : ZSTD_decompressDCtx(dctx_.get(), sortie.data(), sortie.size(), octets.data(), octets.size());
        if (ZSTD_isError(n) || n != sortie.size()) return std::nullopt;
        return sortie;
    }

private:
    struct Liberer {
        void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
        void operator()(ZSTD_DDict* c) const { ZSTD_freeDDict(c); }
    };
    std::unique_ptr<ZSTD_DCtx, Liberer> dctx_;
    std::unique_ptr<ZSTD_DDict, Liberer> ddict_;
};

}  // namespace

nlohmann::ordered_json resultat_texte_json(const ResultatTexte& r) {
    nlohmann::ordered_json j;
    j["chemin"] = r.chemin;
    j["titre"] = r.titre;
    j["extrait"] = r.extrait;
    return j;
}

std::vector<std::string> mots_requete(std::string_view texte) {
    return runs_alphanumeriques(texte, 2, Longueur::caracteres);
}

std::string expression_match(const std::vector<std::string>& mots, FormeExpression forme) {
    std::string expression;
    for (std::size_t i = 0; i < mots.size(); ++i) {
        if (i > 0) expression += forme == FormeExpression::toutes ? " AND " : " OR ";
        expression += '"' + replier_ligatures(mots[i]) + '"';
    }
    if (forme == FormeExpression::toutes && !mots.empty()) expression += '*';
    return expression;
}

std::optional<std::size_t> position_mot(std::string_view texte, std::string_view mot) {
    return position_mot_depuis(texte, mot, 0);
}

std::string extrait_texte(std::string_view texte, std::string_view requete) {
    const std::size_t m =
        premiere_occurrence(texte, runs_alphanumeriques(motif_sans_accents(requete), 2, Longueur::octets)).value_or(0);

    std::size_t debut = 0;
    if (m > AVANT_MOT) {
        debut = m - AVANT_MOT;
        while (debut > 0 && suite_utf8(texte[debut])) --debut;
        // Start on a word when one begins between there and the match.
        if (const std::size_t espace = texte.find(' ', debut); espace != std::string_view::npos && espace + 1 <= m)
            debut = espace + 1;
    }
    std::size_t fin = std::min(debut + EXTRAIT_OCTETS, texte.size());
    while (fin < texte.size() && suite_utf8(texte[fin])) ++fin;
    if (fin > 0)
        if (const std::size_t espace = texte.rfind(' ', fin - 1); espace != std::string_view::npos && espace > m)
            fin = espace;

    std::string extrait = debut > 0 ? "…" : "";
    for (std::size_t i = debut; i < fin; ++i) {
        if (texte[i] == '\n') extrait += " · ";
        else extrait += texte[i];
    }
    if (fin < texte.size()) extrait += "…";
    return extrait;
}

std::vector<ResultatTexte> resultats_texte(const zim::ArchiveZim& archive, std::string_view requete,
                                           const std::vector<LigneTexte>& lignes) {
    std::vector<zim::EntreeZim> entrees;
    entrees.reserve(lignes.size());
    for (const LigneTexte& l : lignes) {
        zim::EntreeZim e = zim::lire_entree_zim(archive, l.id);
        if (e.genre != zim::GenreEntree::contenu) throw Erreur("« " + e.chemin + " » n'a pas de contenu propre");
        entrees.push_back(std::move(e));
    }
    // Rows of one cluster share one decompression, as far as the last of them.
    std::vector<std::pair<std::uint32_t, std::vector<std::size_t>>> clusters;
    std::vector<std::size_t> groupe(lignes.size());
    for (std::size_t i = 0; i < entrees.size(); ++i) {
        auto c = std::find_if(clusters.begin(), clusters.end(), [&](const auto& x) { return x.first == entrees[i].cluster; });
        if (c == clusters.end()) c = clusters.insert(clusters.end(), {entrees[i].cluster, {}});
        c->second.push_back(i);
        groupe[i] = static_cast<std::size_t>(c - clusters.begin());
    }
    // Clusters are decompressed side by side, by this thread and a few
    // others: the query waits on its slowest cluster, not on their sum.
    std::vector<ResultatTexte> resultats(lignes.size());
    std::vector<std::exception_ptr> erreurs(clusters.size());
    std::atomic<std::size_t> suivant{0};
    const auto travailler = [&] {
        for (std::size_t g; (g = suivant.fetch_add(1)) < clusters.size();) {
            try {
                const auto& [cluster, rangs] = clusters[g];
                std::vector<std::uint32_t> blobs;
                for (const std::size_t i : rangs) blobs.push_back(entrees[i].blob);
                const std::vector<std::string> lus = zim::lire_blobs_zim(archive, cluster, blobs);
                for (std::size_t k = 0; k < rangs.size(); ++k) {
                    const LigneTexte& l = lignes[rangs[k]];
                    zim::verifier_taille_blob(lus[k].size(), zim::TAILLE_MAX_ARTICLE,
                                              std::string(1, entrees[rangs[k]].espace) + "/" + entrees[rangs[k]].chemin);
                    const std::string texte = texte_de_html(utf8_avec_remplacement(lus[k]));
                    resultats[rangs[k]] = ResultatTexte{l.chemin, l.titre, extrait_texte(texte, requete)};
                }
            } catch (...) {
                erreurs[g] = std::current_exception();
            }
        }
    };
    {
        const std::size_t coeurs = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t aides_voulus =
            clusters.size() < 2 ? 0 : std::min({FILS_EXTRAITS_MAX, coeurs - 1, clusters.size() - 1});
        std::vector<std::jthread> aides;
        try {
            for (std::size_t i = 0; i < aides_voulus; ++i) aides.emplace_back(travailler);
        } catch (const std::system_error&) {
            // Fewer helpers: this thread does the rest.
        }
        travailler();
    }
    // The error of the first row that failed, as when the rows are read in turn.
    for (std::size_t i = 0; i < lignes.size(); ++i)
        if (erreurs[groupe[i]]) std::rethrow_exception(erreurs[groupe[i]]);
    return resultats;
}

std::vector<ResultatTexte> resultats_index(base::Connexion& index, const zim::ArchiveZim& archive,
                                           std::string_view requete, const std::vector<LigneTexte>& lignes) {
    std::vector<ResultatTexte> resultats(lignes.size());
    std::vector<LigneTexte> sans_texte;
    std::vector<std::size_t> rangs_sans_texte;
    {
        DecompresseurContenus decompresseur(index);
        auto r = index.preparer("SELECT texte FROM contenus WHERE id = ?1");
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            r.lier(1, static_cast<std::int64_t>(lignes[i].id));
            std::optional<std::string> texte;
            if (r.pas()) texte = decompresseur.texte(r.vue_octets(0));
            r.reinitialiser();
            if (!texte) {
                sans_texte.push_back(lignes[i]);
                rangs_sans_texte.push_back(i);
                continue;
            }
            resultats[i] = ResultatTexte{lignes[i].chemin, lignes[i].titre, extrait_texte(*texte, requete)};
        }
    }
    if (!sans_texte.empty()) {
        std::vector<ResultatTexte> lus = resultats_texte(archive, requete, sans_texte);
        for (std::size_t k = 0; k < lus.size(); ++k) resultats[rangs_sans_texte[k]] = std::move(lus[k]);
    }
    return resultats;
}

std::vector<ResultatTexte> chercher_texte_index(const zim::ArchiveZim& archive, const fs::path& index,
                                                std::string_view texte) {
    // Row ids are entry indexes of the archive the index was made for: an
    // index left by another archive of the same name would answer
    // unrelated articles.
    if (std::holds_alternative<IndexAbsent>(ouvrir_index_wikipedia(index, archive)))
        throw Erreur("index plein texte absent");
    std::optional<base::Connexion> db;
    try {
        db.emplace(base::Connexion::ouvrir(index, base::Connexion::Acces::lecture_seule));
    } catch (const Erreur& e) {
        throw e.avec_contexte("index plein texte absent");
    }
    const std::vector<std::string> mots = mots_requete(texte);
    if (mots.empty()) return {};
    std::vector<LigneTexte> trouvees = lignes(*db, expression_match(mots, FormeExpression::toutes));
    if (trouvees.empty()) trouvees = lignes(*db, expression_match(mots, FormeExpression::une));
    return resultats_index(*db, archive, texte, trouvees);
}

std::vector<ResultatTexte> chercher_texte_zim(EtatWikipedia& etat, std::string_view fichier, std::string_view texte) {
    const auto archive = ouvrir_archive_wikipedia(etat, fichier);
    return chercher_texte_index(*archive, chemin_index_wikipedia(etat.dossier_donnees / "index", archive->chemin()),
                                texte);
}

}  // namespace tarvik::wikipedia
