// The paper commands through the real registry, on an encrypted household
// file: the framed page upload, the raw page responses, and the pages read
// back by real tools.
#include <gtest/gtest.h>

#include <mutex>

#include "app/commandes/langue.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/commun/fichiers.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/images.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;

Cle32 cle_essai() {
    Cle32 c;
    for (std::size_t i = 0; i < c.taille; ++i) c.data()[i] = static_cast<std::uint8_t>(i * 5 + 3);
    return c;
}

// 32-bit little-endian header length, header, then the payload.
Octets encadre(const std::string& entete, const Octets& charge, std::optional<std::uint32_t> longueur = std::nullopt) {
    const std::uint32_t n = longueur.value_or(static_cast<std::uint32_t>(entete.size()));
    Octets o{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
             static_cast<std::uint8_t>(n >> 24)};
    o.insert(o.end(), entete.begin(), entete.end());
    o.insert(o.end(), charge.begin(), charge.end());
    return o;
}

Octets concat(Octets a, const Octets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CommandesPapiers : public ::testing::Test {
protected:
    void SetUp() override {
        auto c = chiffrement::ouvrir_base_chiffree(d / "foyer" / "foyer.sqlite", cle_essai());
        foyer::preparer_base_foyer(c);
        c.executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Léa', 'adulte')");
        etat = std::make_shared<foyer::EtatFoyer>(std::move(c));
        banc.etats.enregistrer(etat);
    }

    std::int64_t nouveau_papier() {
        const auto r = banc.appeler("enregistrer_papier", {{"papier", {{"membre_id", 1}, {"genre", "identite"},
                                                                       {"intitule", " Passeport "}}}});
        EXPECT_FALSE(r.erreur) << *r.erreur;
        return r.resultat ? r.resultat->get<std::int64_t>() : -1;
    }

    test::RepondeurOctets televerser(std::int64_t papier, const Octets& page, const Octets& miniature) {
        const std::string entete = R"({"papier_id":)" + std::to_string(papier) + R"(,"contenu":)" +
                                   std::to_string(page.size()) + "}";
        return banc.envoyer("ajouter_fichier_papier", Corps::depuis_octets(encadre(entete, concat(page, miniature))));
    }

    Octets page_brute(const char* commande, std::int64_t id) {
        return banc.envoyer(commande, Corps::depuis_json(R"({"id":)" + std::to_string(id) + "}")).octets.value_or(Octets{});
    }

    DossierTemporaire d;
    test::BancCommandes banc;
    std::shared_ptr<foyer::EtatFoyer> etat;
};

TEST_F(CommandesPapiers, UploadFramingIsCheckedBeforeThePage) {
    const auto id = nouveau_papier();
    const Octets png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2};
    const std::string bon = R"({"papier_id":)" + std::to_string(id) + R"(,"contenu":10})";
    struct Cas {
        const char* nom;
        Corps corps;
        std::string attendu;  // the start of the sentence
    };
    const Cas cas[] = {
        {"JSON arguments", Corps::depuis_json(R"({"papier_id":1})"), "Le fichier doit être envoyé en binaire."},
        {"three bytes", Corps::depuis_octets({1, 0, 0}), "envoi du fichier incomplet"},
        {"length past the end", Corps::depuis_octets(encadre(bon, concat(png, png), 500)), "envoi du fichier incomplet"},
        {"page longer than the rest",
         Corps::depuis_octets(encadre(R"({"papier_id":1,"contenu":30})", concat(png, png))), "envoi du fichier incomplet"},
        {"page is all the rest", Corps::depuis_octets(encadre(bon, png)), "Miniature vide."},
        {"key given twice",
         Corps::depuis_octets(encadre(R"({"papier_id":1,"papier_id":2,"contenu":10})", concat(png, png))), ""},
        {"text after the header", Corps::depuis_octets(encadre(bon + " x", concat(png, png))), ""},
        {"negative length", Corps::depuis_octets(encadre(R"({"papier_id":1,"contenu":-1})", concat(png, png))), ""},
    };
    for (const auto& k : cas) {
        const auto r = banc.envoyer("ajouter_fichier_papier", Corps(k.corps));
        ASSERT_TRUE(r.erreur) << k.nom;
        if (!k.attendu.empty()) {
            EXPECT_EQ(*r.erreur, k.attendu) << k.nom;
        }
    }
    std::lock_guard v(etat->verrou);
    EXPECT_EQ(foyer::test::entier(etat->connexion, "SELECT count(*) FROM papiers_images"), 0);
}

TEST_F(CommandesPapiers, RealPagesComeBackWholeAndTheReturnedPdfIsReadable) {
    const auto id = nouveau_papier();
    const auto miniature = tarvik::test::image_dessinee(d, "jpg");
    const auto ps = d.ecrire("page.ps", "%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto "
                                        "(Passeport de Lea) show showpage\n");
    const auto sortie = tarvik::test::lancer("/usr/bin/ps2pdf " + tarvik::test::guillemets(ps.string()) + " " +
                                             tarvik::test::guillemets((d / "page.pdf").string()) + " 2>&1");
    ASSERT_EQ(sortie.code, 0) << "ghostscript missing (run scripts/installer): " << sortie.texte;
    const auto pdf = lire_fichier(d / "page.pdf");

    std::vector<std::pair<std::int64_t, Octets>> pages;
    for (const Octets& page : {pdf, tarvik::test::image_dessinee(d, "png", "30x20")}) {
        const auto r = televerser(id, page, miniature);
        ASSERT_FALSE(r.erreur) << *r.erreur;
        pages.emplace_back(std::stoll(*r.json), page);
    }
    for (const auto& [page_id, page] : pages) {
        EXPECT_EQ(page_brute("fichier_papier", page_id), page);
        EXPECT_EQ(page_brute("miniature_papier", page_id), miniature);
    }
    const auto relu = d.ecrire("relu.pdf", [&] {
        const auto o = page_brute("fichier_papier", pages[0].first);
        return std::string(o.begin(), o.end());
    }());
    EXPECT_NE(tarvik::test::lancer("/usr/bin/pdftotext " + tarvik::test::guillemets(relu.string()) + " -").texte.find(
                  "Passeport de Lea"),
              std::string::npos);

    const auto liste = banc.appeler("papiers", {{"membreId", nullptr}});
    ASSERT_FALSE(liste.erreur) << *liste.erreur;
    const auto& fichiers = liste.resultat->at(0).at("fichiers");
    EXPECT_EQ(fichiers.dump(), R"([{"id":)" + std::to_string(pages[0].first) + R"(,"pdf":true},{"id":)" +
                                   std::to_string(pages[1].first) + R"(,"pdf":false}])");
    EXPECT_EQ(liste.resultat->at(0).at("intitule"), "Passeport");

    EXPECT_FALSE(banc.appeler("supprimer_fichier_papier", {{"id", pages[0].first}}).erreur);
    EXPECT_FALSE(banc.appeler("supprimer_fichier_papier", {{"id", pages[0].first}}).erreur);
    EXPECT_EQ(banc.envoyer("fichier_papier", Corps::depuis_json(R"({"id":)" + std::to_string(pages[0].first) + "}")).erreur,
              "fichier introuvable : " + std::to_string(pages[0].first));
    EXPECT_FALSE(banc.appeler("supprimer_papier", {{"id", id}}).erreur);
    EXPECT_EQ(banc.appeler("papiers", {{"membreId", 1}}).texte, "[]");
}

TEST_F(CommandesPapiers, RefusalsReadInTheInterfaceLanguage) {
    const auto id = nouveau_papier();
    const nlohmann::json date_fausse = {{"papier", {{"membre_id", 1}, {"genre", "identite"}, {"intitule", "Visa"},
                                                    {"expire_le", "2023-02-29"}}}};
    regler_langue_interface(Langue::anglais);
    const auto en = banc.appeler("enregistrer_papier", date_fausse);
    const auto page = televerser(id, {'G', 'I', 'F', '8', '9', 'a'}, {0xFF, 0xD8, 0xFF});
    regler_langue_interface(Langue::francais);
    EXPECT_EQ(en.erreur, "Invalid expiration date: 2023-02-29 (expected YYYY-MM-DD).");
    EXPECT_EQ(page.erreur, "Unrecognized format: JPEG, PNG, or WebP photo, or PDF.");
    EXPECT_EQ(banc.appeler("enregistrer_papier", date_fausse).erreur,
              "Date de fin de validité invalide : 2023-02-29 (attendu AAAA-MM-JJ).");
    const auto manquant = banc.appeler("enregistrer_papier", {{"papier", {{"membre_id", 1}, {"genre", "identite"}}}});
    ASSERT_TRUE(manquant.erreur);
    EXPECT_NE(manquant.erreur->find("intitule"), std::string::npos) << *manquant.erreur;
}

}  // namespace
}  // namespace tarvik::app
