// The ZIM reader against libzim: archives written by libzim's own writer
// (python3-libzim) and by zimwriterfs, read entry for entry as
// python3-libzim reads them; then the archives no Debian writer makes
// (fabrique_zim.py) for the versions, compressions and damaged files.
#include "moteur/zim/zim.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/zim/decompression.h"
#include "tests/kit/images.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"
#include "tests/kit/zim.h"

namespace tarvik::zim {
namespace {

using nlohmann::json;

const fs::path scripts = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/zim";
constexpr const char* doc_python = "/usr/share/doc/python3.11/html";

// The JSON lines of a command's output (libzim's writer chatters on stdout too).
std::vector<json> lignes_json(const std::string& commande) {
    const test::Sortie s = test::lancer(commande);
    EXPECT_EQ(s.code, 0) << commande << "\n" << s.texte;
    std::vector<json> lignes;
    std::istringstream flux(s.texte);
    for (std::string l; std::getline(flux, l);)
        if (l.starts_with("{")) lignes.push_back(json::parse(l));
    return lignes;
}

std::string sha256(const std::string& octets) {
    unsigned char d[32];
    unsigned int n = 0;
    EVP_Digest(octets.data(), octets.size(), d, &n, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += {hex[d[i] >> 4], hex[d[i] & 15]};
    return s;
}

std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais);
    }
    return "(pas d'erreur)";
}

// Every archive of the suite, made once: libzim's, zimwriterfs's and ours.
class Zim : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dossier_ = new test::DossierTemporaire;
        ASSERT_EQ(test::lancer(test::programme_python() + " -c 'import libzim' 2>&1").code, 0)
            << "python3-libzim missing: run scripts/installer";
        for (const json& l : lignes_json(test::programme_python() + " " +
                                         test::guillemets((scripts / "ecrire_libzim.py").string()) + " " +
                                         test::guillemets(dossier_->chemin().string())))
            devant_[l["nom"]] = l["devant"].get<std::vector<std::string>>();
        for (const json& l : lignes_json(test::programme_python() + " " +
                                         test::guillemets((scripts / "fabrique_zim.py").string()) + " " +
                                         test::guillemets(dossier_->chemin().string())))
            if (l["valide"]) valides_.push_back(l["nom"]);
        // A realistic archive: part of python3.11-doc's HTML packed by zimwriterfs.
        ASSERT_TRUE(fs::exists(doc_python)) << "python3.11-doc missing: run scripts/installer";
        const fs::path pages = *dossier_ / "doc";
        fs::create_directories(pages);
        for (const char* d : {"tutorial", "_static"})
            fs::copy(fs::path(doc_python) / d, pages / d, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const auto png = test::image_dessinee(*dossier_, "png", "48x48");
        std::ofstream(pages / "illustration.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                          static_cast<std::streamsize>(png.size()));
        const auto s = test::lancer("/usr/bin/zimwriterfs -j -w tutorial/index.html -I illustration.png -l eng -t Doc "
                                    "-d Doc -c Python -p Python " +
                                    test::guillemets(pages.string()) + " " +
                                    test::guillemets((*dossier_ / "doc_python.zim").string()) + " 2>&1");
        ASSERT_EQ(s.code, 0) << s.texte;
    }
    static void TearDownTestSuite() {
        delete dossier_;
        dossier_ = nullptr;
    }
    static fs::path zim(const std::string& nom) { return *dossier_ / (nom + ".zim"); }

    static inline test::DossierTemporaire* dossier_ = nullptr;
    static inline std::map<std::string, std::vector<std::string>> devant_;
    static inline std::vector<std::string> valides_;
};

// Every entry's path, title, kind, MIME type, redirect target and content
// equal libzim's; the listing gives libzim's front articles in title byte order.
void comparer_a_libzim(const fs::path& chemin, const std::vector<std::string>* devant) {
    SCOPED_TRACE(chemin.filename().string());
    const auto reference = lignes_json(test::programme_python() + " " +
                                       test::guillemets((scripts / "reference_libzim.py").string()) + " " +
                                       test::guillemets(chemin.string()));
    ASSERT_FALSE(reference.empty());
    const json fin = reference.back();
    const ArchiveZim a = ouvrir_zim(chemin);
    ASSERT_EQ(a.entete().nombre_entrees, reference.size() - 1);
    for (std::size_t i = 0; i + 1 < reference.size(); ++i) {
        const json& r = reference[i];
        const EntreeZim e = lire_entree_zim(a, static_cast<std::uint32_t>(i));
        SCOPED_TRACE(e.chemin);
        const std::string chemin_entree = fin["ancien"] ? std::string(1, e.espace) + "/" + e.chemin : e.chemin;
        EXPECT_EQ(chemin_entree, r["chemin"]);
        EXPECT_EQ(e.titre, r["titre"]);
        if (r["genre"] == "redirection") {
            ASSERT_EQ(e.genre, GenreEntree::redirection);
            EXPECT_EQ(e.cible, r["cible"]);
        } else {
            ASSERT_EQ(e.genre, GenreEntree::contenu);
            ASSERT_LT(e.type_mime, a.types_mime().size());
            EXPECT_EQ(a.types_mime()[e.type_mime], r["type_mime"]);
            EXPECT_EQ(sha256(contenu_entree_zim(a, e)), r["sha256"]);
        }
    }
    const std::uint32_t n = a.liste_titres().positions();
    EXPECT_EQ(n, fin["articles"]);
    std::vector<std::string> titres, chemins;
    for (std::uint32_t p = 0; p < n; ++p) {
        const EntreeZim e = lire_entree_zim(a, entree_par_titre(a, p));
        EXPECT_EQ(e.espace, a.espace_contenu());
        titres.push_back(e.titre);
        chemins.push_back(e.chemin);
    }
    EXPECT_TRUE(std::is_sorted(titres.begin(), titres.end()));  // std::string orders by bytes
    if (devant) {
        EXPECT_EQ(std::set<std::string>(chemins.begin(), chemins.end()),
                  std::set<std::string>(devant->begin(), devant->end()));
    }
}

TEST_F(Zim, LuCommeLibzimLitLesArchivesDeLibzimEtDeZimwriterfs) {
    for (const std::string nom : {"libzim_zstd", "libzim_brut"}) comparer_a_libzim(zim(nom), &devant_.at(nom));
    comparer_a_libzim(zim("doc_python"), nullptr);
    for (const std::string nom : {"libzim_zstd", "libzim_brut"}) {
        const ArchiveZim a = ouvrir_zim(zim(nom));
        EXPECT_EQ(a.entete().version_majeure, 6);
        EXPECT_EQ(a.espace_contenu(), 'C');
        EXPECT_EQ(a.liste_titres().forme, ListeTitres::Forme::blob);
        EXPECT_FALSE(a.liste_titres().v0);
        EXPECT_EQ(metadonnee_zim(a, "Title"), "Essai libzim");
        EXPECT_EQ(metadonnee_zim(a, "Description"), "Archive d'essai");
        EXPECT_EQ(metadonnee_zim(a, "Absente"), std::nullopt);
        EXPECT_EQ(metadonnee_zim(a, "Titl"), std::nullopt);
        // The 600-byte title needs the second, larger read.
        const auto long_ = chercher_entree_zim(a, 'C', "Long");
        ASSERT_TRUE(long_);
        EXPECT_EQ(lire_entree_zim(a, *long_).titre, std::string(600, 'L'));
        const auto lutece = chercher_entree_zim(a, 'C', "Capitale");
        ASSERT_TRUE(lutece);
        EXPECT_EQ(suivre_redirections_zim(a, lire_entree_zim(a, *lutece)).chemin, "A00_Paris");
        EXPECT_EQ(chercher_entree_zim(a, 'A', "A00_Paris"), std::nullopt);
    }
}

TEST_F(Zim, NosArchivesPassentZimcheckEtSeLisentCommeLibzim) {
    ASSERT_GE(valides_.size(), 10u);
    for (const std::string& nom : valides_) {
        const auto s = test::lancer("/usr/bin/zimcheck -I " + test::guillemets(zim(nom).string()) + " 2>&1");
        EXPECT_EQ(s.code, 0) << nom << "\n" << s.texte;
        comparer_a_libzim(zim(nom), nullptr);
    }
}

TEST_F(Zim, VersionsEspacesEtListes) {
    struct Cas {
        std::string nom;
        std::uint16_t majeure;
        char espace;
        ListeTitres::Forme forme;
        bool v0;
        std::uint32_t positions;
    };
    using F = ListeTitres::Forme;
    for (const Cas& c : {Cas{"v5_xz", 5, 'A', F::blob, false, 4}, Cas{"v60_zstd_larges", 6, 'A', F::blob, false, 4},
                         Cas{"v61_xz_larges", 6, 'C', F::blob, false, 4},
                         // v1 compressed: v0's content slice (the image included), not its M and X entries.
                         Cas{"sans_v1", 6, 'C', F::blob, true, 5},
                         // both listings compressed: the header list, content namespace only
                         Cas{"listes_compressees", 6, 'C', F::entete, false, 5},
                         Cas{"sans_liste", 6, 'C', F::aucune, false, 0}}) {
        SCOPED_TRACE(c.nom);
        const ArchiveZim a = ouvrir_zim(zim(c.nom));
        EXPECT_EQ(a.entete().version_majeure, c.majeure);
        EXPECT_EQ(a.espace_contenu(), c.espace);
        EXPECT_EQ(a.liste_titres().forme, c.forme);
        EXPECT_EQ(a.liste_titres().v0, c.v0);
        ASSERT_EQ(a.liste_titres().positions(), c.positions);
        for (std::uint32_t p = 0; p < c.positions; ++p)
            EXPECT_EQ(lire_entree_zim(a, entree_par_titre(a, p)).espace, c.espace);
        EXPECT_EQ(message([&] { entree_par_titre(a, c.positions); }),
                  "titre " + std::to_string(c.positions) + " hors de la liste");
        EXPECT_EQ(metadonnee_zim(a, "Title"), "Essai");
        EXPECT_TRUE(a.entete().page_principale);
    }
}

TEST_F(Zim, CasLimitesEtLeursMessages) {
    const auto ouvrir = [](const std::string& nom) { return [nom] { ouvrir_zim(zim(nom)); }; };
    const auto contenu = [](const std::string& nom, const std::string& chemin) {
        return [nom, chemin] {
            const ArchiveZim a = ouvrir_zim(zim(nom));
            const auto i = chercher_entree_zim(a, a.espace_contenu(), chemin);
            if (!i) throw Erreur("introuvable : " + chemin);
            contenu_entree_zim(a, suivre_redirections_zim(a, lire_entree_zim(a, *i)));
        };
    };
    const auto avec = [](const std::string& nom, std::function<void(const ArchiveZim&)> f) {
        return [nom, f] { f(ouvrir_zim(zim(nom))); };
    };
    struct Cas {
        std::string quoi;
        std::function<void()> action;
        std::string attendu;
    };
    const std::vector<Cas> cas{
        {"absente", ouvrir("absente"), "ouverture de " + zim("absente").string() + ": No such file or directory"},
        {"dossier", [] { ouvrir_zim(dossier_->chemin()); }, dossier_->chemin().string() + " n'est pas un fichier ZIM"},
        {"magique", ouvrir("magique"), zim("magique").string() + " n'est pas un fichier ZIM"},
        {"version 4", ouvrir("version_4"), "version ZIM 4 non prise en charge"},
        {"version 7", ouvrir("version_7"), "version ZIM 7 non prise en charge"},
        {"en-tête court", ouvrir("entete_court"), "en-tête ZIM: fin de fichier inattendue à l'octet 50"},
        {"MIME hors du fichier", ouvrir("mimes_hors"), "en-tête ZIM incohérent (fichier tronqué ?)"},
        {"MIME sans fin", ouvrir("mimes_sans_fin"), "liste des types MIME illisible"},
        {"clusters annoncés", ouvrir("clusters_annonces"),
         "en-tête ZIM incohérent : 100000 clusters annoncés (fichier tronqué ?)"},
        {"zlib", contenu("code_2", "Refuse"), "cluster 2: compression zlib ou bzip2 abandonnée par le format ZIM"},
        {"bzip2", contenu("code_3", "Refuse"), "cluster 2: compression zlib ou bzip2 abandonnée par le format ZIM"},
        {"code 6", contenu("code_6", "Refuse"), "cluster 2: compression 6 inconnue"},
        {"code 15", contenu("code_15", "Refuse"), "cluster 2: compression 15 inconnue"},
        {"xz abîmé", contenu("xz_abime", "Accueil"), "cluster 0: décompression xz : données corrompues"},
        {"zstd abîmé", contenu("zstd_abime", "Accueil"), "cluster 0: décompression zstd : Restored data doesn't match checksum"},
        {"zstd vide", contenu("zstd_vide", "Accueil"), "cluster 0: cluster zstd vide ou illisible"},
        {"zstd annonçant 600 Mo", contenu("zstd_bombe", "Bombe"), "cluster 2: cluster 2 trop grand une fois décompressé"},
        {"cluster stocké trop grand", contenu("cluster_trop_grand", "Gros"), "cluster 2 trop grand (536870913 octets)"},
        {"entrée coupée", avec("entree_coupee", [](const ArchiveZim& a) { lire_entree_zim(a, 0); }), "entrée 0 illisible"},
        {"entrée hors", avec("v61_brut", [](const ArchiveZim& a) { lire_entree_zim(a, a.entete().nombre_entrees); }),
         "entrée 9 hors de l'archive"},
        {"fichier tronqué", contenu("tronquee", "Fin"),
         "fin de fichier inattendue à l'octet " + std::to_string(fs::file_size(zim("tronquee")))},
        {"16 redirections", contenu("redirections", "R16_00"), "trop de redirections depuis « Article_0 »"},
        {"redirection sans contenu",
         avec("redirections", [](const ArchiveZim& a) { contenu_entree_zim(a, lire_entree_zim(a, 4)); }),
         "« R15_00 » n'a pas de contenu propre"},
        {"métadonnée sans contenu", avec("meta_autre", [](const ArchiveZim& a) { metadonnee_zim(a, "Creator"); }),
         "« Creator » n'a pas de contenu propre"},
        {"cluster absent", avec("v61_brut", [](const ArchiveZim& a) { lire_blob_zim(a, 2, 0); }), "cluster 2 absent"},
        {"blob absent, compressé", avec("v60_zstd_larges", [](const ArchiveZim& a) { lire_blob_zim(a, 0, 99); }),
         "blob 99 absent du cluster (7 blobs)"},
        {"blob absent, stocké", avec("v61_brut", [](const ArchiveZim& a) { lire_blob_zim(a, 0, 99); }),
         "blob 99 absent du cluster 0"},
        {"sans blobs, stocké", avec("sans_blobs_brut", [](const ArchiveZim& a) { lire_blob_zim(a, 0, 0); }),
         "blob 0 absent du cluster 0"},
        {"sans blobs, décompressé", [] { extraire_blob(std::string("\x02\0\0\0", 4), 4, 0); },
         "blob 0 absent du cluster (0 blobs)"},
        {"cluster vide", [] { extraire_blob("abc", 4, 0); }, "cluster vide"},
        {"décalages inversés, compressé", contenu("inverse_zstd", "Inverse"), "blob 0 hors du cluster"},
        {"décalages inversés, stocké", contenu("inverse_brut", "Inverse"), "blob 0 absent du cluster 2"},
        {"plage d'un cluster compressé", avec("v60_zstd_larges", [](const ArchiveZim& a) { plage_blob_direct(a, 0, 0); }),
         "cluster 0 compressé"},
        // Known from the information byte: the bomb is never decoded.
        {"plage d'une bombe", avec("zstd_bombe", [](const ArchiveZim& a) { plage_blob_direct(a, 2, 0); }),
         "cluster 2 compressé"},
        {"titre hors de la liste", avec("v61_brut", [](const ArchiveZim& a) { entree_par_titre(a, 4); }),
         "titre 4 hors de la liste"},
    };
    for (const Cas& c : cas) EXPECT_EQ(message(c.action), c.attendu) << c.quoi;
}

TEST_F(Zim, CeQuiSeLitSansErreur) {
    // 15 redirects resolve; a 16th is refused whatever it leads to.
    const ArchiveZim r = ouvrir_zim(zim("redirections"));
    EXPECT_EQ(suivre_redirections_zim(r, lire_entree_zim(r, *chercher_entree_zim(r, 'C', "R15_00"))).chemin, "Article_0");
    // Two zstd frames then bytes that are not one: the frames joined.
    const ArchiveZim z = ouvrir_zim(zim("zstd_deux_trames"));
    EXPECT_EQ(contenu_entree_zim(z, lire_entree_zim(z, *chercher_entree_zim(z, 'C', "Article_2"))),
              "<p>article 2</p><p>article 2</p><p>article 2</p>");
    // Equal offsets: an empty blob, stored or compressed.
    for (const std::string nom : {"vides_brut", "vides_zstd"}) {
        const ArchiveZim a = ouvrir_zim(zim(nom));
        EXPECT_EQ(contenu_entree_zim(a, lire_entree_zim(a, *chercher_entree_zim(a, 'C', "Vide"))), "") << nom;
    }
    // The MIME list crossing 4,096 bytes is read whole.
    const ArchiveZim m = ouvrir_zim(zim("mimes_longs"));
    ASSERT_EQ(m.types_mime().size(), 3u + 1 + 60);
    EXPECT_EQ(m.types_mime().back(), "application/x-essai-59-" + std::string(60, 'm'));
    // The cluster list, the bornes and a stored blob's range in place.
    const auto [debut, fin] = plage_blob_direct(m, 1, 0);
    EXPECT_LT(debut, fin);
    EXPECT_TRUE(std::is_sorted(m.bornes().begin(), m.bornes().end()));
    EXPECT_EQ(m.bornes().back(), m.taille());
}

TEST_F(Zim, UnCheminQuiNEstPasUnFichierEstRefuseSansAttendre) {
    const fs::path fifo = *dossier_ / "tube.zim";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto avant = std::chrono::steady_clock::now();
    EXPECT_EQ(message([&] { ouvrir_zim(fifo); }), fifo.string() + " n'est pas un fichier ZIM");
    EXPECT_EQ(message([&] { ouvrir_zim("/dev/zero"); }), "/dev/zero n'est pas un fichier ZIM");
    EXPECT_LT(std::chrono::steady_clock::now() - avant, std::chrono::seconds(5));
}

// Overwrites the start of cluster `c`'s stored data in the file: a later
// decompression of it fails, a cached copy is still served.
void abimer_cluster(const ArchiveZim& a, std::uint32_t c) {
    std::fstream f(a.chemin(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(a.pointeurs_clusters()[c] + 1));
    f.write("\0\0\0\0", 4);
}

TEST_F(Zim, LeCacheGardeTousLesClustersQuiTiennentDansSonBudget) {
    const fs::path copie = *dossier_ / "cache.zim";
    fs::copy_file(zim("neuf_clusters"), copie, fs::copy_options::overwrite_existing);
    const ArchiveZim a = ouvrir_zim(copie);
    ASSERT_EQ(a.entete().nombre_clusters, 11u);  // stored text, listings, then nine zstd clusters
    const std::string premier = lire_blob_zim(a, 2, 0);
    abimer_cluster(a, 2);
    // Read twice: decompressed once (the damaged file is not read again).
    EXPECT_EQ(lire_blob_zim(a, 2, 0), premier);
    for (std::uint32_t c = 3; c <= 10; ++c)
        EXPECT_TRUE(lire_blob_zim(a, c, 0).starts_with("<p>cluster " + std::to_string(c - 2) + "</p>")) << c;
    // Nine small clusters read in turn: all kept, the first still served
    // from the cache, so the damaged file is not read again.
    EXPECT_EQ(lire_blob_zim(a, 2, 0), premier);
    // The indexing walk neither uses nor fills the cache.
    abimer_cluster(a, 10);
    EXPECT_EQ(message([&] { lire_cluster_zim(a, 10); }), "cluster 10: cluster zstd vide ou illisible");
    EXPECT_TRUE(lire_blob_zim(a, 10, 0).starts_with("<p>cluster 8</p>"));
}

TEST_F(Zim, LeCacheTientDansSonBudgetDOctets) {
    const ArchiveZim a = ouvrir_zim(zim("grands_clusters"));
    const auto cluster_de = [&](const std::string& chemin) {
        return lire_entree_zim(a, *chercher_entree_zim(a, 'C', chemin)).cluster;
    };
    const std::uint64_t mio = 1 << 20;
    for (int i = 0; i < 3; ++i) {
        const std::string chemin = "Grand_" + std::to_string(i);
        EXPECT_EQ(lire_blob_zim(a, cluster_de(chemin), 0).size(), 50 * mio) << chemin;
        EXPECT_LE(octets_cache_zim(a), BUDGET_CACHE_CLUSTERS) << chemin;
    }
    EXPECT_GE(octets_cache_zim(a), 100 * mio);  // the last two read
    // Over the budget alone: read, and not kept, nor pushing the others out.
    EXPECT_EQ(lire_blob_zim(a, cluster_de("Grand_3"), 0).size(), 129 * mio);
    EXPECT_GE(octets_cache_zim(a), 100 * mio);
    EXPECT_LE(octets_cache_zim(a), BUDGET_CACHE_CLUSTERS);
}

TEST_F(Zim, LesEntreesTropLonguesSontRefuseesAvantDEtreLues) {
    const ArchiveZim a = ouvrir_zim(zim("trop_longs"));
    EXPECT_EQ(metadonnee_zim(a, "Title"), "Essai");
    EXPECT_EQ(message([&] { metadonnee_zim(a, "Description"); }),
              "« M/Description » : contenu de 1048576 octets, plus que " + std::to_string(TAILLE_MAX_METADONNEE));
    // Refused from the cluster's offset table, before its 100 MiB are decoded.
    EXPECT_EQ(message([&] { metadonnee_zim(a, "Creator"); }),
              "« M/Creator » : contenu de 104857600 octets, plus que " + std::to_string(TAILLE_MAX_METADONNEE));
    const auto longue = lire_entree_zim(a, *chercher_entree_zim(a, 'C', "Long"));
    EXPECT_EQ(message([&] { contenu_entree_zim(a, longue, TAILLE_MAX_ARTICLE); }),
              "« C/Long » : contenu de " + std::to_string((9 << 20) + 7) + " octets, plus que " +
                  std::to_string(TAILLE_MAX_ARTICLE));
    EXPECT_EQ(contenu_entree_zim(a, longue).size(), (9u << 20) + 7);  // no cap asked
}

TEST_F(Zim, HuitFilsLisentLesOctetsQuUnSeulLit) {
    for (const std::string nom : {"libzim_zstd", "neuf_clusters", "v61_xz_larges"}) {
        const ArchiveZim a = ouvrir_zim(zim(nom));
        const auto tout_lire = [&a] {
            std::vector<std::string> blobs;
            for (std::uint32_t i = 0; i < a.entete().nombre_entrees; ++i) {
                const EntreeZim e = lire_entree_zim(a, i);
                blobs.push_back(e.genre == GenreEntree::contenu ? contenu_entree_zim(a, e) : e.chemin);
            }
            return blobs;
        };
        const auto attendu = tout_lire();
        std::vector<std::vector<std::string>> lus(8);
        std::vector<std::thread> fils;
        for (auto& l : lus)
            fils.emplace_back([&] {
                for (int tour = 0; tour < 5; ++tour) l = tout_lire();
            });
        for (auto& f : fils) f.join();
        for (const auto& l : lus) EXPECT_EQ(l, attendu) << nom;
    }
}

TEST_F(Zim, TarvikZimDepuisLeShell) {
    const std::string outil = tarvik::test::programme_zim() + " ";
    const std::string f = test::guillemets(zim("libzim_zstd").string());
    const ArchiveZim a = ouvrir_zim(zim("libzim_zstd"));

    const auto entete = lignes_json(outil + "entete " + f);
    ASSERT_EQ(entete.size(), 1u);
    const auto dans_l_ordre = nlohmann::ordered_json::parse(test::lancer(outil + "entete " + f).texte);
    std::vector<std::string> cles;
    for (const auto& [cle, _] : dans_l_ordre.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"version_majeure", "version_mineure", "uuid", "entrees", "clusters",
                                              "espace_contenu", "page_principale", "types_mime", "liste", "positions"}));
    EXPECT_EQ(entete[0]["uuid"].get<std::string>().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(entete[0]["uuid"].get<std::string>().size(), 32u);
    EXPECT_EQ(entete[0]["liste"], "v1");
    EXPECT_EQ(entete[0]["positions"], 14);
    EXPECT_EQ(entete[0]["entrees"], a.entete().nombre_entrees);

    EXPECT_EQ(lignes_json(outil + "entrees " + f).size(), a.entete().nombre_entrees);
    const auto lutece = lignes_json(outil + "entree " + f + " 13");
    ASSERT_EQ(lutece.size(), 1u);
    EXPECT_EQ(test::lancer(outil + "entree " + f + " 13").texte,
              R"({"index":13,"espace":"C","chemin":"Lutece","titre":"Lutèce","genre":"redirection","type_mime":null,)"
              R"("cluster":null,"blob":null,"cible":0})" "\n");
    EXPECT_EQ(lignes_json(outil + "suivre " + f + " 13")[0]["chemin"], "A00_Paris");
    EXPECT_EQ(test::lancer(outil + "chercher " + f + " C Lutece").texte, "13\n");
    EXPECT_EQ(test::lancer(outil + "chercher " + f + " C Lutec").texte, "null\n");
    EXPECT_EQ(test::lancer(outil + "meta " + f + " Title").texte, "\"Essai libzim\"\n");
    EXPECT_EQ(test::lancer(outil + "meta " + f + " Absente").texte, "null\n");
    EXPECT_EQ(test::lancer(outil + "titre " + f + " 0").texte, std::to_string(entree_par_titre(a, 0)) + "\n");
    const auto titres = test::lancer(outil + "titres " + f).texte;
    EXPECT_EQ(std::count(titres.begin(), titres.end(), '\n'), 14);
    const EntreeZim paris = lire_entree_zim(a, 0);
    EXPECT_EQ(test::lancer(outil + "contenu " + f + " 0").texte, contenu_entree_zim(a, paris));
    EXPECT_EQ(test::lancer(outil + "blob " + f + " " + std::to_string(paris.cluster) + " " + std::to_string(paris.blob)).texte,
              contenu_entree_zim(a, paris));

    // A failure: the whole text as the last line, status 1.
    const auto hors = test::lancer(outil + "entree " + f + " 999");
    EXPECT_EQ(hors.code, 1);
    EXPECT_EQ(hors.texte, "entrée 999 hors de l'archive\n");
    const auto zlib = test::lancer(outil + "contenu " + test::guillemets(zim("code_2").string()) + " " +
                                   std::to_string(*chercher_entree_zim(ouvrir_zim(zim("code_2")), 'C', "Refuse")));
    EXPECT_EQ(zlib.code, 1);
    EXPECT_EQ(zlib.texte, "cluster 2: compression zlib ou bzip2 abandonnée par le format ZIM\n");
    // The text subcommands answer beside the reader's.
    const auto texte = test::lancer("printf '<p>Paris</p>' | " + outil + "texte");
    EXPECT_EQ(texte.code, 0);
    EXPECT_NE(texte.texte.find("Paris"), std::string::npos);
    // Bad arguments: usage on standard error, nothing on standard output, status 2.
    for (const std::string& args : {std::string("inconnu ") + f, "entree " + f + " x", "entree " + f, std::string(""),
                                    "chercher " + f + " CC Lutece", "blob " + f + " 1"}) {
        const auto s = test::lancer(outil + args + " 2>/dev/null");
        EXPECT_EQ(s.code, 2) << args;
        EXPECT_EQ(s.texte, "") << args;
    }
}

TEST_F(Zim, LesBlobsLusEnPartieSontCeuxDuClusterEntier) {
    for (const std::string nom :
         {"libzim_zstd", "doc_python", "v5_xz", "v61_xz_larges", "neuf_clusters", "zstd_deux_trames", "vides_zstd"}) {
        SCOPED_TRACE(nom);
        const ArchiveZim a = ouvrir_zim(zim(nom));
        std::map<std::uint32_t, std::vector<std::uint32_t>> par_cluster;
        for (std::uint32_t i = 0; i < a.entete().nombre_entrees; ++i) {
            const EntreeZim e = lire_entree_zim(a, i);
            if (e.genre == GenreEntree::contenu) par_cluster[e.cluster].push_back(e.blob);
        }
        ASSERT_FALSE(par_cluster.empty());
        for (auto& [cluster, blobs] : par_cluster) {
            // Any order, repeats included: each blob as the whole cluster gives it.
            std::reverse(blobs.begin(), blobs.end());
            blobs.push_back(blobs.front());
            const auto lus = lire_blobs_zim(a, cluster, blobs);
            ASSERT_EQ(lus.size(), blobs.size());
            for (std::size_t k = 0; k < blobs.size(); ++k) EXPECT_EQ(lus[k], lire_blob_zim(a, cluster, blobs[k]));
        }
    }
    const ArchiveZim v = ouvrir_zim(zim("v60_zstd_larges"));
    EXPECT_EQ(message([&] { lire_blobs_zim(v, 0, {0, 99}); }), message([&] { lire_blob_zim(v, 0, 99); }));
    EXPECT_EQ(message([&] { lire_blobs_zim(v, 99999, {0}); }), message([&] { lire_blob_zim(v, 99999, 0); }));
    const ArchiveZim z = ouvrir_zim(zim("zstd_vide"));
    EXPECT_EQ(message([&] { lire_blobs_zim(z, 0, {0}); }), "cluster 0: cluster zstd vide ou illisible");
}

TEST(ZimBlobs, LaDecompressionSArreteALaFinDuBlobDemande) {
    // A small first blob, then 400 KB that compress badly, the stream cut
    // short (the checksum position, where the cluster ends, moved back):
    // the first blob reads without decoding as far. Through the cache too
    // for Zstandard, where a read that needs the missing end fails, and
    // the cluster is not kept: the next read decodes it again.
    std::string bruit;
    for (std::uint32_t x = 1; bruit.size() < 400000; x = x * 1103515245u + 12345u)
        bruit += static_cast<char>('a' + (x >> 16) % 26);
    for (const auto compression : {test::CompressionZim::zstd, test::CompressionZim::xz}) {
        std::string octets = test::archive_faite_main({{'C', "Debut", "<p>premier</p>"}, {'C', "Suite", bruit}},
                                                      compression);
        std::uint64_t somme = 0;
        for (int i = 7; i >= 0; --i) somme = (somme << 8) | static_cast<unsigned char>(octets[72 + i]);
        somme -= 2000;
        for (int i = 0; i < 8; ++i) octets[72 + i] = static_cast<char>((somme >> (8 * i)) & 0xFF);
        test::DossierTemporaire d;
        const ArchiveZim a = ouvrir_zim(d.ecrire("abime.zim", octets));
        if (compression == test::CompressionZim::zstd) {
            EXPECT_EQ(lire_blob_zim(a, 0, 0), "<p>premier</p>");
            EXPECT_EQ(message([&] { lire_blob_zim(a, 0, 1); }), "cluster 0: décompression zstd : données tronquées");
            EXPECT_EQ(octets_cache_zim(a), 0u);
            EXPECT_EQ(lire_blob_zim(a, 0, 0), "<p>premier</p>");
            EXPECT_GT(octets_cache_zim(a), 0u);
        } else {
            EXPECT_THROW(lire_blob_zim(a, 0, 0), Erreur);
        }
        EXPECT_EQ(lire_blobs_zim(a, 0, {0}), std::vector<std::string>{"<p>premier</p>"});
        EXPECT_THROW(lire_blobs_zim(a, 0, {0, 1}), Erreur);
    }
}

// A cluster body as a writer makes it: the offset table, then the blobs.
std::string corps_cluster(const std::vector<std::string>& blobs) {
    std::string corps;
    const auto le32 = [&](std::uint64_t v) {
        for (int i = 0; i < 4; ++i) corps.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::uint64_t decalage = 4 * (blobs.size() + 1);
    for (const auto& b : blobs) {
        le32(decalage);
        decalage += b.size();
    }
    le32(decalage);
    for (const auto& b : blobs) corps += b;
    return corps;
}

// Compressed as libzim's writer streams it: without a declared size.
std::string zstd_sans_taille(const std::string& octets) {
    test::DossierTemporaire d;
    const fs::path source = d.ecrire("corps", octets);
    return test::lancer("cat " + test::guillemets(source.string()) + " | zstd -q -c").texte;
}

TEST(ZimDecompression, UnClusterGardeSeDecodeAuFurEtAMesureDesLectures) {
    std::string bruit;
    for (std::uint32_t x = 7; bruit.size() < 1200000; x = x * 1103515245u + 12345u)
        bruit += static_cast<char>('a' + (x >> 16) % 26);
    // 40 blobs of 30 KB that compress badly (the guess from the stored size
    // is cut down), and the same number of repeated text, which compresses
    // a hundredfold (the guess is short: decoding starts again at its size).
    for (const bool repete : {false, true}) {
        SCOPED_TRACE(repete);
        std::vector<std::string> blobs;
        for (int i = 0; i < 40; ++i) {
            std::string b = "<p>blob " + std::to_string(i) + "</p>";
            while (b.size() < 30000) b += repete ? std::string("une phrase qui revient ") : bruit.substr(b.size() + 30000u * i, 977);
            blobs.push_back(b.substr(0, 30000));
        }
        const std::string corps = corps_cluster(blobs);
        const std::string stocke = zstd_sans_taille(corps);
        std::string donnees = stocke;
        const auto c = detail::ClusterPartiel::ouvrir(donnees, taille_max_cluster(), BUDGET_CACHE_CLUSTERS, 4);
        ASSERT_TRUE(c);
        EXPECT_TRUE(donnees.empty());  // taken
        EXPECT_GE(c->octets(), corps.size());
        EXPECT_LE(c->octets(), corps.size() + (256u << 10));
        // The table and little more: the first blocks only.
        const std::string_view debut = c->jusqua(0);
        EXPECT_GE(debut.size(), 4u * 41);
        EXPECT_LT(debut.size(), corps.size() / 4);
        EXPECT_EQ(debut, std::string_view(corps).substr(0, debut.size()));
        const std::size_t fin_blob_3 = 4 * 41 + 4 * 30000;
        const std::string_view trois = c->jusqua(fin_blob_3);
        EXPECT_GE(trois.size(), fin_blob_3);
        EXPECT_LT(trois.size(), corps.size() / 2);
        EXPECT_EQ(c->jusqua(1u << 30), corps);
        // Eight threads at once on a cluster not yet decoded, each asking
        // the blobs in another order: every byte as the whole cluster has it.
        std::string copie = stocke;
        const auto partage = detail::ClusterPartiel::ouvrir(copie, taille_max_cluster(), BUDGET_CACHE_CLUSTERS, 4);
        std::vector<std::thread> fils;
        std::vector<int> fautes(8);
        for (int f = 0; f < 8; ++f)
            fils.emplace_back([&, f] {
                for (int k = 0; k < 40; ++k) {
                    const int i = (f % 2 ? 39 - k : k * 7 + f) % 40;
                    if (extraire_blob(partage->jusqua(4 * 41 + 30000u * (i + 1)), 4, i) != blobs[i]) ++fautes[f];
                }
            });
        for (auto& f : fils) f.join();
        EXPECT_EQ(fautes, std::vector<int>(8, 0));
    }
}

TEST(ZimDecompression, UnClusterTropGrandPourSonTampon) {
    // A table naming an offset past the limit, or a buffer past the budget:
    // not kept partly decoded, the stored data left for a whole decoding.
    std::string corps = corps_cluster({"<p>un</p>", "<p>deux</p>"});
    const std::string stocke = zstd_sans_taille(corps);
    std::string donnees = stocke;
    EXPECT_FALSE(detail::ClusterPartiel::ouvrir(donnees, 16, BUDGET_CACHE_CLUSTERS, 4));
    EXPECT_EQ(donnees, stocke);
    EXPECT_FALSE(detail::ClusterPartiel::ouvrir(donnees, taille_max_cluster(), 1024, 4));
    EXPECT_EQ(donnees, stocke);
    // Its offset table announcing more than the data holds: what there is, no more.
    corps[8] = '\x7F';
    std::string menteur = zstd_sans_taille(corps);
    const auto c = detail::ClusterPartiel::ouvrir(menteur, taille_max_cluster(), BUDGET_CACHE_CLUSTERS, 4);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->jusqua(0x7F000), corps);
    EXPECT_EQ(message([&] { extraire_blob(c->jusqua(0x7F000), 4, 1); }), "blob 1 hors du cluster");
    EXPECT_EQ(message([&] { std::string vide = zstd_sans_taille(""); detail::ClusterPartiel::ouvrir(vide, 1 << 20, 1 << 20, 4); }),
              "cluster zstd vide ou illisible");
}

TEST(ZimDecompression, LaSortieEstBorneeAuFilDesOctets) {
    // No declared size (streamed): the limit is met while decoding.
    const std::string zeros(100000, '\0');
    const auto compresser = [&](const std::string& commande) {
        test::DossierTemporaire d;
        const fs::path source = d.ecrire("zeros", zeros);
        return test::lancer("cat " + test::guillemets(source.string()) + " | " + commande).texte;
    };
    const std::string zstd = compresser("zstd -q -c");
    const std::string xz = compresser("xz -q -c");
    EXPECT_THROW(detail::decompresser_zstd(zstd, 99999), detail::TropGrand);
    EXPECT_EQ(detail::decompresser_zstd(zstd, 100000).vue(), zeros);
    EXPECT_THROW(detail::decompresser_xz(xz, 99999), detail::TropGrand);
    EXPECT_EQ(detail::decompresser_xz(xz, 100000).vue(), zeros);
    // A declared size over the limit is refused before any output: even a
    // frame cut short, which decoding would find truncated.
    const std::string annonce = compresser("zstd -q -c --stream-size=100000");
    EXPECT_THROW(detail::decompresser_zstd(annonce, 99999), detail::TropGrand);
    EXPECT_THROW(detail::decompresser_zstd(annonce.substr(0, annonce.size() / 2), 99999), detail::TropGrand);
    EXPECT_EQ(message([&] { detail::decompresser_zstd(annonce.substr(0, annonce.size() / 2), 100000); }),
              "décompression zstd : données tronquées");
    // The progressive decoder: bounded alike, and short of the end when asked for less.
    for (const auto& [code, flux] : {std::pair<unsigned, std::string>{5, zstd}, {4, xz}, {5, annonce}}) {
        SCOPED_TRACE(code);
        detail::DecodeurProgressif debut(code, flux, 100000);
        EXPECT_EQ(debut.jusqua(10), std::string_view(zeros).substr(0, debut.jusqua(10).size()));
        EXPECT_GE(debut.jusqua(10).size(), 10u);
        EXPECT_EQ(debut.jusqua(1u << 30), zeros);
        detail::DecodeurProgressif borne(code, flux, 99999);
        EXPECT_THROW(borne.jusqua(1u << 30), detail::TropGrand);
    }
    EXPECT_EQ(message([&] { detail::DecodeurProgressif(5, annonce.substr(0, annonce.size() / 2), 100000).jusqua(1u << 30); }),
              "décompression zstd : données tronquées");
    // A frame that declares its size is decoded into a buffer of that size.
    EXPECT_EQ(detail::decompresser_zstd(annonce, 100000).vue(), zeros);
}

TEST(ZimDecompression, LeDecodeurPasseDesOctetsSansLesGarder) {
    test::DossierTemporaire d;
    std::string octets(3u << 20, '\0');
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = static_cast<char>((i * 7919) >> 9);
    const fs::path source = d.ecrire("motif", octets);
    constexpr std::size_t debut = 2'500'000;
    for (const auto& [code, commande] : {std::pair<unsigned, std::string>{5, "zstd -q -c"}, {4, "xz -q -c"}}) {
        SCOPED_TRACE(code);
        const std::string flux = test::lancer("cat " + test::guillemets(source.string()) + " | " + commande).texte;
        detail::DecodeurProgressif decodeur(code, flux, octets.size());
        decodeur.passer(debut);
        EXPECT_EQ(decodeur.debut(), debut);
        const std::string_view v = decodeur.jusqua(debut + 100);
        EXPECT_LT(v.size(), 2u << 20) << "what came before is not held";
        EXPECT_EQ(v.substr(0, 100), std::string_view(octets).substr(debut, 100));
        EXPECT_EQ(decodeur.jusqua(1u << 30), std::string_view(octets).substr(debut));
        // The dropped bytes count towards the limit.
        detail::DecodeurProgressif borne(code, flux, octets.size() - 1);
        borne.passer(debut);
        EXPECT_THROW(borne.jusqua(1u << 30), detail::TropGrand);
    }
}

}  // namespace
}  // namespace tarvik::zim
