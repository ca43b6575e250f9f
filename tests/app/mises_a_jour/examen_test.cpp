/*
 * Checks what reading a package folder reports before anything is installed: the state of the
 * signature, the signer, each listed file as an addition or a replacement, and the first problem.
 * Tests build a real folder with Paquet and compare the result with exact texts. The order of
 * calls matters: files are added before ecrire(), because the signature covers the manifest as it
 * lies on disk, and a signature file touched after ecrire() gives the invalid cases. A problem
 * comes back as a value in the result, whereas a manifest that cannot be read makes the call
 * throw, which message_de turns into text.
 */
#include "app/mises_a_jour/examen.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;
using tarvik::test::message_de;
using namespace tarvik::app::test;

// Expected for a signature of 63 bytes and for one of 65: a wrong length counts as invalid, not as
// absent.
const std::string signature_invalide =
    "Signature invalide : le paquet a été modifié après sa signature, ou ne vient pas d'un éditeur de confiance.";

// The temporary folder must stay the first member, since the roots and the package build their
// paths from it during construction.
struct Examen : ::testing::Test {
    DossierTemporaire d;
    // Only paths are set here. A test that needs a file already installed writes it itself,
    // otherwise every destination is missing.
    RacinesPaquet racines{d / "racine", d / "racine/donnees"};
    Paquet paquet{d / "cle/paquet"};

    // Reads the folder again at each call, so a test can change the manifest on disk between two
    // calls.
    PaquetExamine examiner() { return lire_manifeste_paquet(racines, paquet.dossier, editeurs_essai()); }
    std::optional<std::string> probleme() { return examiner().probleme; }
};

TEST_F(Examen, PaquetSigneEtSainSansProbleme) {
    // An old file at the destination is what turns the first entry into a "remplacement"; the two
    // others are additions.
    d.ecrire("racine/donnees/carte/a.pmtiles", "ancienne");
    fs::create_directories(d / "racine/outils");
    // A link counts by what it points to: this one points nowhere.
    fs::create_symlink(d / "absent", d / "racine/outils/lien");
    paquet.fichier("donnees/carte/a.pmtiles", "carte").fichier("outils/lien", "l").fichier("donnees/modeles/m.gguf", "mm");
    paquet.manifeste["publie_le"] = "18 décembre 2026";
    paquet.ecrire();
    const auto p = examiner();
    EXPECT_EQ(p.signature, EtatSignature::valide);
    EXPECT_EQ(p.signataire, "Éditeur d'essai");
    EXPECT_EQ(p.probleme, std::nullopt);
    const auto json = paquet_examine_en_json(p);
    EXPECT_EQ(json["fichiers"].dump(),
              R"([{"chemin":"donnees/carte/a.pmtiles","octets":5,"action":"remplacement"},)"
              R"({"chemin":"outils/lien","octets":1,"action":"ajout"},)"
              R"({"chemin":"donnees/modeles/m.gguf","octets":2,"action":"ajout"}])");
    // The order of the keys is part of what is checked, so they are gathered by iterating instead
    // of being looked up by name.
    std::vector<std::string> cles;
    for (const auto& [cle, valeur] : json.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"dossier", "manifeste", "fichiers", "octets", "signature", "signataire",
                                              "probleme"}));
    EXPECT_EQ(json["dossier"], paquet.dossier.string());
    // The sum of the three contents: "carte" 5, "l" 1 and "mm" 2.
    EXPECT_EQ(json["octets"], 8);
    EXPECT_EQ(json["manifeste"]["publie_le"], "18 décembre 2026");
    // Nothing set notes, yet the key must be there with null: json is const, and operator[] on a
    // const object requires an existing key.
    EXPECT_TRUE(json["manifeste"]["notes"].is_null());
}

// A missing signature is a state and not a problem at this stage; it is installer_paquet that
// refuses such a package.
TEST_F(Examen, NonSigneListeSansProbleme) {
    paquet.fichier("donnees/carte/a.pmtiles", "carte").ecrire(false);
    const auto p = examiner();
    EXPECT_EQ(p.signature, EtatSignature::absente);
    EXPECT_EQ(p.signataire, std::nullopt);
    EXPECT_EQ(p.probleme, std::nullopt);
}

// Problems rank: signature, format, then each file in order (its path,
// then its presence), then the empty list.
TEST_F(Examen, LePremierProblemeGagne) {
    // Each preparer fills a fresh package and must end with a manifest on disk, or the reading
    // would throw instead of giving a problem.
    struct Cas {
        const char* nom;
        std::function<void(Paquet&)> preparer;
        std::string attendu;
    } cas[] = {
        {"signature fausse et format 2",
         [](Paquet& p) {
             // Three faults at once: the format, a path outside the two folders, and the
             // signature, which has to win.
             p.manifeste["format"] = 2;
             p.fichier("carte/x", "x").ecrire();
             // Opening without append truncates, so the real 64-byte signature gives way to 63
             // bytes.
             std::ofstream(p.dossier / std::string(nom_signature), std::ios::binary) << std::string(63, 'a');
         },
         signature_invalide},
        {"format 2 signé",
         [](Paquet& p) {
             p.manifeste["format"] = 2;
             p.fichier("carte/x", "x").ecrire();
         },
         "Format de paquet 2 : cette version de Tarvik ne lit que le format 1."},
        {"données personnelles",
         [](Paquet& p) { p.fichier("donnees/carte/a", "a").fichier("donnees/foyer/foyer.sqlite", "f").ecrire(); },
         "le paquet veut remplacer des données personnelles (donnees/foyer/foyer.sqlite) : refusé"},
        {"dossier parent",
         [](Paquet& p) {
             p.fichier("donnees/carte/a", "a");
             // Pushed by hand because fichier() would really write the file, here outside the
             // package's donnees folder.
             p.manifeste["fichiers"].push_back({{"chemin", "../donnees/x"}, {"octets", 1}, {"sha256", "00"}});
             p.ecrire();
         },
         "chemin refusé dans le manifeste : ../donnees/x"},
        {"hors des deux dossiers", [](Paquet& p) { p.fichier("carte/x", "x").ecrire(); },
         "seuls les dossiers donnees/ et outils/ peuvent être mis à jour : carte/x"},
        {"un octet de moins",
         [](Paquet& p) {
             // "abc" is 3 bytes and the manifest is made to say 4, so the file is there but counts
             // as incomplete. Changing the size before ecrire() keeps the signature valid.
             p.fichier("donnees/carte/a", "abc").fichier("outils/b", "b");
             p.manifeste["fichiers"][0]["octets"] = 4;
             p.ecrire();
         },
         "donnees/carte/a est absent du paquet ou incomplet."},
        {"absent, puis un chemin refusé",
         [](Paquet& p) {
             // The missing file is entry 0 and the refused path entry 1. The first entry's problem
             // wins, so paths are not all checked before presence is.
             p.manifeste["fichiers"].push_back({{"chemin", "donnees/manque"}, {"octets", 1}, {"sha256", "00"}});
             p.fichier("carte/x", "x").ecrire();
         },
         "donnees/manque est absent du paquet ou incomplet."},
        {"un dossier à la place du fichier",
         [](Paquet& p) {
             fs::create_directories(p.dossier / "donnees/d");
             // 4096 is a size many Linux file systems report for a folder, so comparing sizes
             // alone could take it for the file.
             p.manifeste["fichiers"].push_back({{"chemin", "donnees/d"}, {"octets", 4096}, {"sha256", "00"}});
             p.ecrire();
         },
         "donnees/d est absent du paquet ou incomplet."},
        {"deux fois le même fichier",
         [](Paquet& p) {
             p.fichier("donnees/carte/a", "a").fichier("donnees/carte/b", "b");
             // The copy of entry 0 lands at index 2, after b, so comparing neighbours would not be
             // enough to find it.
             p.manifeste["fichiers"].push_back(p.manifeste["fichiers"][0]);
             p.ecrire();
         },
         "donnees/carte/a figure deux fois dans le manifeste."},
        {"deux écritures d'une destination",
         [](Paquet& p) {
             p.fichier("donnees/carte/a", "a");
             p.manifeste["fichiers"].push_back(p.manifeste["fichiers"][0]);
             // The system resolves this spelling to the same file, so presence passes and only the
             // destination gives the duplicate away. The message quotes the second spelling.
             p.manifeste["fichiers"][1]["chemin"] = "donnees/./carte//a";
             p.ecrire();
         },
         "donnees/./carte//a figure deux fois dans le manifeste."},
        {"liste vide", [](Paquet& p) { p.ecrire(); }, "Le paquet ne contient aucun fichier."},
        {"liste vide non signée", [](Paquet& p) { p.ecrire(false); }, "Le paquet ne contient aucun fichier."},
        {"liste vide, signature fausse",
         [](Paquet& p) {
             p.ecrire();
             // Appending makes the signature 65 bytes long; the list is empty too, but the
             // signature ranks first.
             std::ofstream(p.dossier / std::string(nom_signature), std::ios::app) << "x";
         },
         signature_invalide},
    };
    for (const auto& c : cas) {
        DossierTemporaire ici;
        Paquet p(ici / "p");
        c.preparer(p);
        const auto examen = lire_manifeste_paquet(racines, p.dossier, editeurs_essai());
        EXPECT_EQ(examen.probleme, c.attendu) << c.nom;
        // Every entry is listed whatever the problem; a refused path is an addition.
        EXPECT_EQ(examen.fichiers.size(), p.manifeste["fichiers"].size()) << c.nom;
    }
}

// The personal file exists at the destination, yet its entry is not marked as a replacement
// because its path is refused.
TEST_F(Examen, FichierPersonnelListeCommeAjoutAvecSonRefus) {
    d.ecrire("racine/donnees/foyer/foyer.sqlite", "base");
    paquet.fichier("donnees/foyer/foyer.sqlite", "f").ecrire();
    const auto p = examiner();
    EXPECT_FALSE(p.fichiers[0].remplacement);
    EXPECT_EQ(p.probleme, "le paquet veut remplacer des données personnelles (donnees/foyer/foyer.sqlite) : refusé");
}

TEST_F(Examen, SansManifesteLisibleLExamenEchoue) {
    // rfind with position 0 tests for a prefix; the rest of the message, after the colon, is left
    // free.
    EXPECT_EQ(message_de([&] { examiner(); }).rfind("aucun manifeste-pelmun.json dans " + paquet.dossier.string() + ": ", 0), 0u)
        << message_de([&] { examiner(); });
    fs::create_directory(paquet.dossier / std::string(nom_manifeste));
    EXPECT_EQ(message_de([&] { examiner(); }).rfind("aucun manifeste-pelmun.json dans ", 0), 0u);
    fs::remove(paquet.dossier / std::string(nom_manifeste));
    // Opening a FIFO to read normally waits for a writer, so a reader that did not guard against
    // it would hang here instead of failing.
    tarvik::test::creer_fifo(paquet.dossier / std::string(nom_manifeste));
    EXPECT_EQ(message_de([&] { examiner(); }).rfind("aucun manifeste-pelmun.json dans ", 0), 0u);
    fs::remove(paquet.dossier / std::string(nom_manifeste));

    // A complete JSON object followed by " x": text after the end of the object makes the manifest
    // unreadable.
    d.ecrire("cle/paquet/manifeste-pelmun.json", R"({"format":1,"nom":"n","version":"v","fichiers":[]} x)");
    EXPECT_EQ(message_de([&] { examiner(); }).rfind("manifeste illisible: JSON invalide", 0), 0u)
        << message_de([&] { examiner(); });

    // A folder name from a volume is quoted on one line.
    const fs::path bizarre = d / "cle/a\nb";
    fs::create_directories(bizarre);
    const std::string m = message_de([&] { lire_manifeste_paquet(racines, bizarre, editeurs_essai()); });
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    EXPECT_NE(m.find("a\uFFFDb: "), std::string::npos) << m;
}

// Refused from its size alone: the text is a valid manifest padded with spaces.
TEST_F(Examen, ManifesteDeCinqMioRefuseSansEtreLu) {
    std::string texte = R"({"format":1,"nom":"n","version":"v","fichiers":[]})";
    // 5 << 20 is 5242880 bytes, above the limit of 4194304. Spaces after the object are legal
    // JSON, so only the size can explain the refusal.
    texte.resize(5 << 20, ' ');
    d.ecrire("cle/paquet/manifeste-pelmun.json", texte);
    EXPECT_EQ(message_de([&] { examiner(); }), "manifeste illisible: fichier de plus de 4194304 octets");
    // Exactly the limit is still accepted: the manifest is read and its empty list becomes the
    // problem.
    texte.resize(taille_max_manifeste);
    d.ecrire("cle/paquet/manifeste-pelmun.json", texte);
    EXPECT_EQ(examiner().probleme, "Le paquet ne contient aucun fichier.");
}

}  // namespace
}  // namespace tarvik::app
