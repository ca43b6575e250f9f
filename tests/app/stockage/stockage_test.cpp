/*
 * Checks where packs are kept: the card that stockage.json names, the folder a pack goes to, the
 * links from the data folder to a card's files, and the answers of the storage commands. The
 * fixture places the data folder and the card side by side in one temporary folder. It creates
 * only the first, so the card is absent until a test makes it. The choice passes through the file
 * itself, which the code under test reads again at each call.
 */
#include "app/stockage/stockage.h"

#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::lire_texte;

class Packs : public ::testing::Test {
protected:
    Packs() {
        fs::create_directories(donnees);
        chemins = Chemins{dossier.chemin(), donnees};
    }
    void choisir(const std::string& texte) { dossier.ecrire("donnees/stockage.json", texte); }
    // Going through json escapes the path as the file format requires.
    std::string carte_json() const { return json{{"carte", carte.string()}}.dump(); }

    // Must stay the first member: the two paths below are built from it.
    tarvik::test::DossierTemporaire dossier;
    fs::path donnees = dossier / "donnees";
    fs::path carte = dossier / "carte";
    Chemins chemins;
};

TEST_F(Packs, ReadingTheChoice) {
    struct Cas {
        const char* texte;
        std::optional<std::string> carte;
    };
    // Whatever is not one clear choice reads as no choice, without an error. A repeated key is
    // rejected even when both values agree, and so is text after the object. An array is read as
    // the record's fields in order, so one element is accepted and two are too many.
    const Cas cas[] = {
        {R"({"carte": null})", std::nullopt},
        {"{}", std::nullopt},
        {"[]", std::nullopt},
        {R"(["/a", "/b"])", std::nullopt},
        {R"({"carte": 3})", std::nullopt},
        {R"({"carte": "/a", "carte": "/a"})", std::nullopt},
        {R"({"carte": "/a"} x)", std::nullopt},
        {"pas du json", std::nullopt},
        {R"(["/media/sd"])", "/media/sd"},
        {R"({"autre": 1, "carte": "/media/sd"})", "/media/sd"},
    };
    for (const Cas& c : cas) {
        choisir(c.texte);
        EXPECT_EQ(lire_stockage(donnees), c.carte) << c.texte;
    }
    fs::remove(donnees / "stockage.json");
    EXPECT_EQ(lire_stockage(donnees), std::nullopt);
}

TEST_F(Packs, WhereAPackGoes) {
    auto pair = dossier_packs(chemins, false);
    EXPECT_EQ(pair.donnees, donnees) << "no card: the data folder";

    choisir(carte_json());
    // An absent card is an error and not a silent return to internal memory; the message gives the
    // path so that the user knows which card to insert.
    try {
        dossier_packs(chemins, false);
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()), "La carte microSD choisie pour les packs est absente (" + carte.string() +
                                             "). Insérez-la, ou choisissez la mémoire interne dans Packs et terminaux.");
    }
    // Asked while the card is still missing, so this also shows that a free pack does not fail
    // because of it.
    EXPECT_EQ(dossier_packs(chemins, true).donnees, donnees) << "a free pack never goes to the card";

    // Only the card's root is made here; the call itself creates donnees on it.
    fs::create_directories(carte);
    pair = dossier_packs(chemins, false);
    EXPECT_EQ(pair.racine, carte);
    EXPECT_EQ(pair.donnees, carte / "donnees");
    EXPECT_TRUE(fs::is_directory(carte / "donnees"));
}

TEST_F(Packs, CardFilesAreLinkedWhereNothingStands) {
    const auto sur_carte = [&](const std::string& relatif) { dossier.ecrire("carte/donnees/" + relatif, relatif); };
    for (const char* f : {"stockage.json", "telechargements/x.part", "mises-a-jour.jsonl", "droits.json",
                          "identifiant-appareil", ".cache/y", "zim/.cache", "wikipedia/fr.zim",
                          "sous/stockage.json", "carte/tuiles/europe.pmtiles", "modeles/a.gguf", "modeles/b.gguf"})
        sur_carte(f);
    dossier.ecrire("donnees/modeles/a.gguf", "local");                      // a real file stays
    fs::create_directories(donnees / "carte/tuiles");
    fs::create_symlink("/nulle/part", donnees / "carte/tuiles/europe.pmtiles");  // a dangling link is replaced
    choisir(carte_json());

    // Twelve files are on the card. Seven are left out as reserved or hidden names, and a.gguf
    // gives way to the local file, which leaves four: fr.zim, sous/stockage.json, europe.pmtiles
    // and b.gguf.
    EXPECT_EQ(relier_packs_carte(donnees), 4u);
    EXPECT_EQ(fs::read_symlink(donnees / "wikipedia/fr.zim"), carte / "donnees/wikipedia/fr.zim");
    EXPECT_EQ(lire_texte(donnees / "carte/tuiles/europe.pmtiles"), "carte/tuiles/europe.pmtiles");
    EXPECT_EQ(lire_texte(donnees / "sous/stockage.json"), "sous/stockage.json") << "reserved only at the top";
    EXPECT_EQ(lire_texte(donnees / "modeles/b.gguf"), "modeles/b.gguf");
    EXPECT_EQ(lire_texte(donnees / "modeles/a.gguf"), "local");
    EXPECT_EQ(lire_texte(donnees / "stockage.json"), carte_json()) << "the choice itself is untouched";
    // symlink_status does not follow links, so even a dangling one would be noticed. zim held only
    // a hidden file, so not even its folder may appear.
    for (const char* absent : {"telechargements", "mises-a-jour.jsonl", "droits.json", "identifiant-appareil",
                               ".cache", "zim"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(donnees / absent))) << absent;

    EXPECT_EQ(relier_packs_carte(donnees), 0u) << "a second run finds everything in place";
    // The links made above now lead nowhere, and the call must still return 0 without throwing.
    fs::remove_all(carte);
    EXPECT_EQ(relier_packs_carte(donnees), 0u) << "an absent card is no failure";
}

TEST_F(Packs, StorageCommands) {
    test::BancCommandes banc;
    banc.etats.enregistrer(std::make_shared<Chemins>(chemins));
    banc.etats.enregistrer(std::make_shared<Stockage>());

    // The answer as sent: its keys in their fixed order.
    const auto attendu = [](const nlohmann::ordered_json& choisie, bool absente) {
        return nlohmann::ordered_json{{"interne", nullptr},
                                      {"cartes", nlohmann::ordered_json::array()},
                                      {"choisie", choisie},
                                      {"choisie_absente", absente},
                                      {"indisponible", message_carte_android}}
            .dump();
    };
    auto r = banc.appeler("emplacements_stockage");
    EXPECT_EQ(r.texte, attendu(nullptr, false));
    choisir(carte_json());
    r = banc.appeler("emplacements_stockage");
    EXPECT_EQ(r.texte, attendu(carte.string(), true));
    // A plain file at the chosen path is not a card, so it still counts as absent. It has to be
    // removed before a folder can take its name.
    dossier.ecrire("carte", "un fichier");
    EXPECT_EQ((*banc.appeler("emplacements_stockage").resultat)["choisie_absente"], true);
    fs::remove(carte);
    fs::create_directories(carte);
    EXPECT_EQ((*banc.appeler("emplacements_stockage").resultat)["choisie_absente"], false);

    // Naming a card is refused here, and the refusal must come before anything is written, so the
    // earlier choice survives.
    for (const json& carte_donnee : {json("/media/sd"), json("")}) {
        r = banc.appeler("choisir_emplacement_packs", {{"carte", carte_donnee}});
        EXPECT_EQ(r.erreur, std::string(message_carte_android));
        EXPECT_EQ(lire_texte(donnees / "stockage.json"), carte_json()) << "left as it was";
    }
    // A null card and a missing argument mean the same: back to internal memory. The file is
    // rewritten with an explicit null rather than deleted.
    for (const json& arguments : {json{{"carte", nullptr}}, json::object()}) {
        r = banc.appeler("choisir_emplacement_packs", arguments);
        EXPECT_EQ(*r.resultat, 0);
        EXPECT_EQ(lire_texte(donnees / "stockage.json"), "{\n  \"carte\": null\n}");
    }

    EXPECT_EQ(banc.appeler("importer_pack").erreur, std::string(message_importer_pack));
}

}  // namespace
}  // namespace tarvik::app
