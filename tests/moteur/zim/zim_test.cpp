// The ZIM reader against archives written by zimwriterfs and against
// hand-built ones for the cluster kinds and versions that tool does not write.
#include "moteur/zim/zim.h"

#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/zim.h"

namespace tarvik::zim {
namespace {

using test::CompressionZim;

TEST(Zim, LitLaLangueDesArchivesDeZimwriterfs) {
    test::DossierTemporaire d;
    for (const std::string langue : {"eng", "fra"}) {
        const fs::path chemin = d / (langue + ".zim");
        test::archive_zimwriterfs(d, chemin, langue);
        const ArchiveZim archive = ouvrir_zim(chemin);
        EXPECT_EQ(archive.entete().version_majeure, 6);
        EXPECT_EQ(metadonnee_zim(archive, "Language"), langue);
        EXPECT_EQ(metadonnee_zim(archive, "Title"), "Essai");
        EXPECT_EQ(metadonnee_zim(archive, "Absente"), std::nullopt);
        EXPECT_EQ(metadonnee_zim(archive, "Languag"), std::nullopt);
    }
}

TEST(Zim, ToutesLesSortesDeGrappes) {
    struct Cas {
        CompressionZim compression;
        bool larges;
        std::uint16_t version;
    };
    for (const Cas c : {Cas{CompressionZim::aucune, false, 6}, Cas{CompressionZim::aucune, true, 5},
                        Cas{CompressionZim::xz, false, 5}, Cas{CompressionZim::xz, true, 6},
                        Cas{CompressionZim::zstd, false, 6}, Cas{CompressionZim::zstd, true, 6}}) {
        SCOPED_TRACE(testing::Message() << int(c.compression) << " larges=" << c.larges << " v" << c.version);
        test::DossierTemporaire d;
        // A same URL in the content namespace must not be taken for the metadata.
        const auto chemin = d.ecrire("a.zim", test::archive_faite_main({{'C', "Language", "mauvais"},
                                                                         {'M', "Creator", "x"},
                                                                         {'M', "Language", "fra"},
                                                                         {'M', "Title", std::string(70000, 't')}},
                                                                        c.compression, c.larges, c.version));
        const ArchiveZim archive = ouvrir_zim(chemin);
        EXPECT_EQ(metadonnee_zim(archive, "Language"), "fra");
        EXPECT_EQ(metadonnee_zim(archive, "Title"), std::string(70000, 't'));
        EXPECT_EQ(metadonnee_zim(archive, "Publisher"), std::nullopt);
    }
}

TEST(Zim, AnciennesMetadonneesDansLEspaceTiret) {
    test::DossierTemporaire d;
    const auto chemin = d.ecrire("a.zim", test::archive_faite_main({{'-', "Language", "eng"}}, CompressionZim::aucune,
                                                                   false, 5));
    EXPECT_EQ(metadonnee_zim(ouvrir_zim(chemin), "Language"), "eng");
}

TEST(Zim, RefuseCeQuiNEstPasUneArchive) {
    test::DossierTemporaire d;
    const std::string bonne = test::archive_faite_main({{'M', "Language", "eng"}}, CompressionZim::aucune);
    std::string version7 = bonne;
    version7[4] = 7;
    std::string mimes_hors = bonne;
    mimes_hors[62] = '\x7f';  // MIME list far beyond the end
    for (const auto& [nom, contenu] : std::vector<std::pair<std::string, std::string>>{
             {"vide.zim", ""},
             {"texte.zim", std::string(200, 'a')},
             {"tronquee.zim", bonne.substr(0, 100)},
             {"version7.zim", version7},
             {"mimes.zim", mimes_hors}}) {
        SCOPED_TRACE(nom);
        EXPECT_THROW(ouvrir_zim(d.ecrire(nom, contenu)), Erreur);
    }
    EXPECT_THROW(ouvrir_zim(d / "absente.zim"), Erreur);
    EXPECT_THROW(ouvrir_zim(d.chemin()), Erreur);  // a folder
}

std::uint64_t lire_le64(const std::string& s, std::size_t position) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[position + static_cast<std::size_t>(i)]);
    return v;
}

TEST(Zim, GrappeEndommageeEstUneErreur) {
    test::DossierTemporaire d;
    for (const CompressionZim c : {CompressionZim::aucune, CompressionZim::xz, CompressionZim::zstd}) {
        SCOPED_TRACE(int(c));
        const std::string bonne = test::archive_faite_main({{'M', "Language", std::string(5000, 'e')}}, c);
        const std::size_t grappe = static_cast<std::size_t>(lire_le64(bonne, lire_le64(bonne, 48)));
        std::vector<std::string> abimees;
        abimees.push_back(bonne.substr(0, grappe + 3));  // cut inside the cluster
        std::string inconnue = bonne;
        inconnue[grappe] = 2;  // zlib clusters are not read
        abimees.push_back(inconnue);
        if (c != CompressionZim::aucune) {
            std::string magique = bonne;
            for (std::size_t i = grappe + 1; i < grappe + 5; ++i) magique[i] = 'Z';
            abimees.push_back(magique);
        } else {
            std::string decalages = bonne;  // first offset beyond the cluster
            decalages[grappe + 2] = '\x7f';
            abimees.push_back(decalages);
        }
        for (const auto& octets : abimees) {
            const ArchiveZim archive = ouvrir_zim(d.ecrire("abimee.zim", octets));
            EXPECT_THROW(metadonnee_zim(archive, "Language"), Erreur);
        }
    }
}

}  // namespace
}  // namespace tarvik::zim
