// The pack server's folder read over real HTTP (nginx, python3's
// http.server, a trickling cpp-httplib server, all on the loopback), the
// downloads folder's clearing and needs, and the download estimate.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <thread>

#include "app/packs/agent_http.h"
#include "app/packs/estimation.h"
#include "app/packs/telechargements.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/packs/serveur_scripte.h"
#include "tests/app/packs/serveurs_essai.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;
using tarvik::test::guillemets;
using tarvik::test::lancer;

std::string octets_en_texte(const Octets& o) { return std::string(o.begin(), o.end()); }
// The span points into the text and copies nothing, so the text must outlive its use. A temporary
// passed within one call, as in the purge tests, lasts until that call has returned.
std::span<const std::uint8_t> octets_de_texte(std::string_view t) {
    return {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()};
}

// A given seed yields the same bytes on every run, which lets a test compare contents, while
// different seeds give different files of one size. Random bytes also leave a compressor nothing
// to gain.
std::string aleatoire(std::size_t n, unsigned graine) {
    std::mt19937 g(graine);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(g());
    return s;
}

// ---- what needs no server

TEST(ServeurPacks, TaillesDesMessages) {
    // Units are decimal and halves round up: 499,999 bytes give 0 Mo and 500,000 give 1 Mo. The
    // unit is chosen on the byte count before rounding, so 999,999,999 reads "1000 Mo" and one
    // byte more reads "1,0 Go".
    const std::vector<std::pair<std::uint64_t, std::string>> cas = {
        {0, "0 Mo"},           {499'999, "0 Mo"},         {500'000, "1 Mo"},           {1'500'000, "2 Mo"},
        {999'999'999, "1000 Mo"}, {1'000'000'000, "1,0 Go"}, {2'360'000'000, "2,4 Go"}, {2'350'000'000, "2,4 Go"},
        {52'700'000'000, "52,7 Go"}};
    for (const auto& [n, attendu] : cas) EXPECT_EQ(taille_en_mo(n), attendu) << n;
}

TEST(ServeurPacks, IndexDesCopiesCompressees) {
    // An entry comes in two forms: an object, whose unknown keys are skipped, or an array of
    // exactly size and digest.
    const auto lu = lire_texte_index_zst(octets_de_texte(
        R"( {"a": {"octets": 5, "sha256": "AB", "autre": 1}, "b c": [7, ""]} )"));
    ASSERT_EQ(lu.size(), 2u);
    EXPECT_EQ(lu.at("a").octets, 5u);
    EXPECT_EQ(lu.at("a").sha256, "AB");
    EXPECT_EQ(lu.at("b c").octets, 7u);
    // The strict side of the reader: a repeated key, an array too short or too long, a negative or
    // fractional size, and anything after the closing brace all throw.
    for (const char* refuse : {R"({"a": {"octets": 5}})", R"({"a": {"octets": 5, "sha256": "x", "octets": 6}})",
                               R"({"a": [5]})", R"({"a": [5, "x", 1]})", R"({"a": {"octets": -1, "sha256": ""}})",
                               R"({"a": {"octets": 1.5, "sha256": ""}})", R"({"a": [5, 6]})", R"({"a": 5})", "[]",
                               R"({"a": [5, ""]} x)", "{"})
        EXPECT_THROW(lire_texte_index_zst(octets_de_texte(refuse)), Erreur) << refuse;
}

TEST(ServeurPacks, EntreeUtilisableSeulementPlusPetiteQueLeFichier) {
    // A compressed copy must be strictly smaller than its file to be worth fetching: 100 bytes
    // serve a file of 101 but not one of 100. A listed size of zero is refused whatever the file's
    // size.
    const IndexZst index = {{"f", {100, ""}}, {"nul", {0, ""}}};
    struct Cas {
        std::string chemin;
        std::uint64_t octets;
        bool utilisable;
    };
    for (const Cas& c : std::vector<Cas>{{"f", 101, true}, {"f", 100, false}, {"f", 50, false}, {"nul", 10, false},
                                         {"absent", 10, false}})
        EXPECT_EQ(entree_zst_utilisable(index, FichierPaquet{c.chemin, c.octets, ""}).has_value(), c.utilisable)
            << c.chemin << " " << c.octets;
}

TEST(ServeurPacks, CheminsEncodesElementParElement) {
    // Slashes stay, since they separate the elements, and so do letters, digits and "-", "_", ".",
    // "~". Other bytes are escaped one by one, so the two UTF-8 bytes of é give %C3%A9. A '%' is
    // escaped as well, so encoding a path twice would change it.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"donnees/a b.txt", "donnees/a%20b.txt"},
        {"donnees/c#d?e%f.txt", "donnees/c%23d%3Fe%25f.txt"},
        {"donnees/\xc3\xa9t\xc3\xa9.txt", "donnees/%C3%A9t%C3%A9.txt"},
        {"outils/x-1_2.~y", "outils/x-1_2.~y"},
        {"a+b&c=d:e@f", "a%2Bb%26c%3Dd%3Ae%40f"}};
    for (const auto& [chemin, attendu] : cas) EXPECT_EQ(chemin_en_url(chemin), attendu);
}

// ---- small files over HTTP

class FichiersDistants : public ::testing::Test {
protected:
    FichiersDistants() {
        dossier.ecrire("www/p/cinq.bin", cinq_mio);
        dossier.ecrire("www/p/donnees/a b.txt", "espace");
        dossier.ecrire("www/p/donnees/c#d.txt", "dièse");
        dossier.ecrire("www/p/donnees/e?f%g.txt", "question");
        dossier.ecrire("www/p/donnees/\xc3\xa9t\xc3\xa9.txt", "accents");
        // The last argument is where the /saut/ redirections end, already encoded as a URL path.
        serveur = std::make_unique<tarvik::test::ServeurNginx>(dossier / "www", dossier / "nginx", "/p/donnees/a%20b.txt");
    }
    // The path is appended unchanged, so it must already be a valid URL path; names with special
    // characters go through adresse_fichier_pack instead.
    std::string lire(const std::string& chemin) {
        return octets_en_texte(lire_fichier_distant(agent_estimation, serveur->adresse() + chemin));
    }

    const std::string cinq_mio = aleatoire(5 << 20, 1);
    DossierTemporaire dossier;
    // Members are destroyed in reverse order, so the server goes before the folder it serves.
    std::unique_ptr<tarvik::test::ServeurNginx> serveur;
};

TEST_F(FichiersDistants, UnCorpsDeCinqMioDonneSesPremiers4194304Octets) {
    // The body has 5,242,880 bytes and the reader stops at 4,194,304, without an error. A caller
    // therefore cannot tell a cut body from a whole one by the absence of an exception.
    EXPECT_EQ(lire("/p/cinq.bin"), cinq_mio.substr(0, 4'194'304));
}

TEST_F(FichiersDistants, LesNomsSpeciauxSontDemandesTelsQuels) {
    const std::vector<std::pair<std::string, std::string>> cas = {{"donnees/a b.txt", "espace"},
                                                                  {"donnees/c#d.txt", "dièse"},
                                                                  {"donnees/e?f%g.txt", "question"},
                                                                  {"donnees/\xc3\xa9t\xc3\xa9.txt", "accents"}};
    // Left raw, the '#' of "c#d.txt" would begin a fragment and the '?' of "e?f%g.txt" a query,
    // and the server would look for "c" and "e". Distinct contents show that the right file came
    // back.
    const std::string pack = adresse_pack(serveur->adresse(), "p");
    for (const auto& [chemin, contenu] : cas)
        EXPECT_EQ(octets_en_texte(lire_fichier_distant(agent_estimation, adresse_fichier_pack(pack, chemin))), contenu)
            << chemin;
    // The request must carry the program's name and version; this literal has to follow the
    // version when it changes.
    EXPECT_EQ(serveur->journal().back().find("Tarvik/0.1.63") != std::string::npos, true) << serveur->journal().back();
}

TEST_F(FichiersDistants, UnRefusNommeLAdresseEtLaCause) {
    const std::string adresse = serveur->adresse() + "/p/absent.json";
    // The exception is caught by hand because its text and its status are both examined, which
    // EXPECT_THROW does not allow.
    try {
        (void)lire_fichier_distant(agent_estimation, adresse);
        FAIL() << "404 accepté";
    } catch (const EchecRequete& e) {
        const std::string texte = e.what();
        EXPECT_EQ(texte.rfind(adresse + " : ", 0), 0u) << texte;
        EXPECT_NE(texte.find("404"), std::string::npos) << texte;
        EXPECT_EQ(e.statut, 404);
    }
}

TEST_F(FichiersDistants, CinqRedirectionsSuiviesPasSix) {
    // The number in the path is how many redirections come before the file: after five the
    // contents arrive, while a sixth goes over the limit and throws.
    EXPECT_EQ(lire("/saut/5"), "espace");
    EXPECT_THROW(lire("/saut/6"), Erreur);
}

TEST_F(FichiersDistants, UnIndexAbsentOuMalFormeEstVide) {
    const std::string pack = serveur->adresse() + "/p";
    EXPECT_TRUE(lire_index_zst(agent_estimation, pack).empty());  // 404
    // The text parser throws on such input; this reader turns the failure into an empty index,
    // because compressed copies are optional and a pack can be fetched without them.
    for (const char* texte : {R"({"a": [3, ""]} {})", "pas du json", R"({"a": {"octets": 3}})"}) {
        dossier.ecrire("www/p/zst.json", texte);
        EXPECT_TRUE(lire_index_zst(agent_estimation, pack).empty()) << texte;
    }
    // Blanks and a line break around the object are accepted, unlike the second object in the
    // first text above.
    dossier.ecrire("www/p/zst.json", " {\"a\": [3, \"\"]}\n");
    EXPECT_EQ(lire_index_zst(agent_estimation, pack).at("a").octets, 3u);
}

// ---- the downloads folder

const std::string empreinte_a(64, 'a');
// Two digests of the right length that belong to no file here. The tests need just "the same" and
// "another", because the code under test compares listed digests with each other.
const std::string empreinte_b(64, 'b');

// Builds the text of a manifest from a list of entries. The same form serves as what the server
// publishes and as what the downloads folder kept, so a test can make the two differ by one entry.
std::string manifeste(const std::vector<FichierPaquet>& fichiers) {
    nlohmann::ordered_json j = {{"format", 1}, {"nom", "essai"}, {"version", "1"}, {"fichiers", nlohmann::json::array()}};
    for (const auto& f : fichiers) j["fichiers"].push_back({{"chemin", f.chemin}, {"octets", f.octets}, {"sha256", f.sha256}});
    return j.dump();
}

TEST(PurgeTelechargement, GardeCeQuiNaPasChange) {
    DossierTemporaire d;
    const fs::path dl = d / "dl";
    const fs::path dehors = d.ecrire("dehors/garde.txt", "à moi");
    const std::vector<FichierPaquet> anciens = {{"donnees/a", 3, empreinte_a},
                                                {"donnees/b", 3, empreinte_a},
                                                {"donnees/c", 3, empreinte_a},
                                                {"donnees/d", 3, empreinte_a},
                                                {"donnees/s/e", 3, empreinte_b},
                                                {"donnees/s/e", 3, empreinte_a}};  // the last listing counts
    std::string majuscules = empreinte_a;
    for (auto& c : majuscules) c = 'A';
    // Against the old list, a is unchanged, b differs in letter case alone, c has a new size, d is
    // gone, and s/e matches its last old listing.
    const std::vector<FichierPaquet> nouveaux = {{"donnees/a", 3, empreinte_a},
                                                 {"donnees/b", 3, majuscules},  // only the case changed
                                                 {"donnees/c", 4, empreinte_a},
                                                 {"donnees/s/e", 3, empreinte_a},
                                                 {"donnees/lien", 3, empreinte_a}};
    // The contents are the same everywhere and match no digest: what is kept follows from
    // comparing the two lists, not from reading the files.
    for (const char* nom : {"a", "a.zst", "b", "b.zst", "c", "c.zst", "d", "s/e", "s/vieux", "vide/x", "b.decomp"})
        d.ecrire(std::string("dl/donnees/") + nom, "xyz");
    fs::create_directories(dl / "donnees/vide2");
    d.ecrire("dl/manifeste-pelmun.json", "ancien");
    d.ecrire("dl/manifeste-pelmun.sig", "sig");
    fs::create_symlink(dehors.parent_path(), dl / "donnees/lien");
    // The copy a.zst stays because 2 is less than 3. The copy b.zst goes because 5 is not, and
    // c.zst goes, although it is smaller, because the file it belongs to has changed.
    const IndexZst index = {{"donnees/a", {2, ""}}, {"donnees/b", {5, ""}}, {"donnees/c", {2, ""}}};

    purger_telechargement(dl, octets_de_texte(manifeste(anciens)), nouveaux, index);

    // The two manifest files are in no list and must still survive, since the next purge compares
    // against the one kept here.
    for (const char* reste : {"donnees/a", "donnees/a.zst", "donnees/b", "donnees/s/e", "manifeste-pelmun.json",
                              "manifeste-pelmun.sig"})
        EXPECT_TRUE(fs::exists(dl / reste)) << reste;
    // Folders left without a file go too: vide once its x is removed, and vide2, which was empty
    // from the start.
    for (const char* parti : {"donnees/b.zst", "donnees/c", "donnees/c.zst", "donnees/d", "donnees/s/vieux", "donnees/vide",
                              "donnees/vide2", "donnees/b.decomp"})
        EXPECT_FALSE(fs::exists(dl / parti)) << parti;
    // A link to a folder outside: removed as a link, never walked into.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dl / "donnees/lien")));
    EXPECT_EQ(octets_en_texte(lire_fichier(dehors)), "à moi");
}

TEST(PurgeTelechargement, UnManifesteGardeIllisibleVideLeDossier) {
    DossierTemporaire d;
    d.ecrire("dl/donnees/a", "abc");
    // The file matches the new list, yet it goes with the folder: without a readable old manifest
    // nothing says which version the bytes on disk belong to.
    purger_telechargement(d / "dl", octets_de_texte("{pas un manifeste"), {{"donnees/a", 3, empreinte_a}}, {});
    EXPECT_FALSE(fs::exists(d / "dl"));

    // A link standing for the folder goes as a link.
    d.ecrire("ailleurs/garde", "abc");
    fs::create_symlink(d / "ailleurs", d / "dl");
    purger_telechargement(d / "dl", octets_de_texte(""), {}, {});
    // symlink_status looks at the link itself and does not follow it, so a link left behind would
    // be seen even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(d / "dl")));
    EXPECT_TRUE(fs::exists(d / "ailleurs/garde"));
}

TEST(PlaceNecessaire, CeQuiResteAEcrireEtLaPlusGrandeCopie) {
    DossierTemporaire d;
    const fs::path dl = d / "dl";
    // Needs on the final files: none for complet, none for trop (10 - 12 must not wrap around), 6
    // for partiel, and 100 each for z1, z2 and the refused path.
    d.ecrire("dl/donnees/complet", std::string(10, 'x'));
    d.ecrire("dl/donnees/trop", std::string(12, 'x'));  // larger than listed: needs nothing
    d.ecrire("dl/donnees/partiel", std::string(4, 'x'));
    d.ecrire("dl/donnees/z1.zst", std::string(30, 'x'));
    d.ecrire("gros", std::string(100, 'x'));  // reachable by "../gros", never looked at
    const std::vector<FichierPaquet> fichiers = {{"donnees/complet", 10, ""}, {"donnees/trop", 10, ""},
                                                 {"donnees/partiel", 10, ""}, {"donnees/z1", 100, ""},
                                                 {"donnees/z2", 100, ""},     {"../gros", 100, ""}};
    const IndexZst index = {{"donnees/z1", {50, ""}}, {"donnees/z2", {40, ""}}, {"donnees/complet", {5, ""}}};
    // 6 + 100 + 100 + 100 written, plus the larger of 50 - 30 and 40.
    EXPECT_EQ(place_necessaire(dl, fichiers, index), 6u + 100 + 100 + 100 + 40);
    // With no folder yet, z1 needs its 100 bytes and the whole 50 of its copy.
    EXPECT_EQ(place_necessaire(d / "absent", {{"donnees/z1", 100, ""}}, index), 150u);
    // Sizes a server chose so that the sum wraps to zero need all the space there is.
    const std::uint64_t moitie = std::uint64_t{1} << 63;
    EXPECT_EQ(place_necessaire(d / "absent", {{"donnees/a", moitie, ""}, {"donnees/b", moitie, ""}}, {}),
              std::numeric_limits<std::uint64_t>::max());
    // Unchecked, the sum of the sizes would wrap to 99 and the need would look tiny; the result
    // stays at the maximum instead.
    EXPECT_EQ(place_necessaire(d / "absent", {{"donnees/a", ~std::uint64_t{0}, ""}, {"donnees/z1", 100, ""}}, index),
              std::numeric_limits<std::uint64_t>::max());
}

// ---- the estimate

constexpr std::size_t taille_aleatoire = 8u << 20;

// The order counts as well as the names, which is why the JSON is read back into ordered_json; the
// plain json type would sort the keys.
const std::vector<std::string> cles_estimation = {"octets", "reste", "telechargement", "reste_telechargement", "libre", "debit"};

std::vector<std::string> cles(const nlohmann::ordered_json& j) {
    std::vector<std::string> liste;
    for (const auto& [cle, valeur] : j.items()) liste.push_back(cle);
    return liste;
}

class EstimationPack : public ::testing::Test {
protected:
    // Sets up both sides within one folder: www/essai is what the server publishes, racine is the
    // program's own area. A test alters one side or the other, then calls estimer.
    EstimationPack() {
        // A compressible text with a usable copy, two random files of one size
        // (the later is measured), an empty one and an awkward name.
        std::string texte;
        while (texte.size() < (3u << 20)) texte += "Une ligne de texte qui se répète. ";
        poser("donnees/texte.txt", texte);
        poser("donnees/hasard1.bin", aleatoire(taille_aleatoire, 2));
        poser("donnees/hasard2.bin", aleatoire(taille_aleatoire, 3));
        poser("donnees/vide.txt", "");
        poser("donnees/a b#c.txt", "nom");
        const auto sortie = lancer("zstd -q -19 -o " + guillemets((pack / "donnees/texte.txt.zst").string()) + " " +
                                   guillemets((pack / "donnees/texte.txt").string()));
        EXPECT_EQ(sortie.code, 0) << "zstd (scripts/installer l'installe)";
        // Measured from the file, since the compressed size depends on the zstd program installed.
        taille_zst = fs::file_size(pack / "donnees/texte.txt.zst");
        // The sizes are true but the digests are not computed from the files. The estimate
        // compares them with those of the kept manifest, so a test simulates a changed file by
        // changing a digest.
        fichiers = {{"donnees/texte.txt", texte.size(), empreinte_a},
                    {"donnees/hasard1.bin", taille_aleatoire, empreinte_a},
                    {"donnees/hasard2.bin", taille_aleatoire, empreinte_b},
                    {"donnees/vide.txt", 0, empreinte_a},
                    {"donnees/a b#c.txt", 3, empreinte_a}};
        publier();
        // The inner braces give the array form of an entry. This is the one file with a compressed
        // copy, so it alone can make the download smaller than the pack.
        dossier.ecrire("www/essai/zst.json", nlohmann::json{{"donnees/texte.txt", {taille_zst, ""}}}.dump());
        // The server must be started before the state is made, because the catalogue needs its
        // address.
        serveur = std::make_unique<tarvik::test::ServeurNginx>(dossier / "www", dossier / "nginx");
        etat = std::make_unique<EtatPacks>(Chemins{dossier / "racine", dossier / "racine/donnees"}, catalogue(serveur->adresse()));
        fs::create_directories(dossier / "racine/donnees");
    }
    static Catalogue catalogue(const std::string& adresse) {
        Catalogue c;
        // The extra slashes make every estimate here go through the trimming of the address; the
        // request path expected in the server's log shows no doubled slash.
        c.adresse = adresse + "//";
        Pack p;
        // The id is also the folder name on both sides, under www and under telechargements.
        p.id = "essai";
        c.packs.push_back(p);
        return c;
    }
    void poser(const std::string& chemin, const std::string& contenu) { dossier.ecrire("www/essai/" + chemin, contenu); }
    // Has to be called again after a test changes fichiers, or the server goes on publishing the
    // previous list.
    void publier() { poser("manifeste-pelmun.json", manifeste(fichiers)); }
    fs::path telechargements() const { return dossier / "racine/donnees/telechargements/essai"; }
    // Writes the manifest of an earlier download. Without it, files placed by deposer count for
    // nothing.
    void garder(const std::vector<FichierPaquet>& gardes) {
        dossier.ecrire("racine/donnees/telechargements/essai/manifeste-pelmun.json", manifeste(gardes));
    }
    // Only the length matters: the estimate goes by the sizes on disk and does not check the
    // contents.
    void deposer(const std::string& chemin, std::size_t n) {
        dossier.ecrire("racine/donnees/telechargements/essai/" + chemin, std::string(n, 'x'));
    }
    EstimationTelechargement estimer(std::string_view id = "essai", std::string_view adresse = "") {
        return estimer_telechargement_pack(*etat, id, adresse, "fr");
    }
    std::uint64_t somme_octets() const {
        std::uint64_t s = 0;
        for (const auto& f : fichiers) s += f.octets;
        return s;
    }

    // Declared before pack, whose initial value uses it, and before the server and the state,
    // which are therefore destroyed while the folder still exists.
    DossierTemporaire dossier;
    const fs::path pack = dossier / "www/essai";
    std::uint64_t taille_zst = 0;
    std::vector<FichierPaquet> fichiers;
    std::unique_ptr<tarvik::test::ServeurNginx> serveur;
    std::unique_ptr<EtatPacks> etat;
};

TEST_F(EstimationPack, JamaisTelechargeToutReste) {
    const auto e = estimer();
    EXPECT_EQ(e.octets, somme_octets());
    // What travels differs from what is written: the text counts for the size of its compressed
    // copy, the other files for their own.
    EXPECT_EQ(e.telechargement, somme_octets() - fichiers[0].octets + taille_zst);
    EXPECT_EQ(e.reste, e.octets);
    EXPECT_EQ(e.reste_telechargement, e.telechargement);
    EXPECT_TRUE(e.libre.has_value());
    ASSERT_TRUE(e.debit.has_value());
    EXPECT_EQ(cles(estimation_en_json(e)), cles_estimation);
}

TEST_F(EstimationPack, CeQueLeDossierTientDeja) {
    auto gardes = fichiers;
    // The kept digest no longer equals the published one, so the 5,000 bytes placed below belong
    // to another version and save nothing.
    gardes[2].sha256 = empreinte_a;  // hasard2 changed on the server: counts whole
    for (auto& c : gardes[1].sha256) c = 'A';  // only the case: unchanged
    garder(gardes);
    deposer("donnees/hasard1.bin", 1000);
    deposer("donnees/hasard2.bin", 5000);
    // The plain file is empty while its copy holds 100 bytes: the bytes left to write stay whole,
    // and the bytes left to fetch drop by 100.
    deposer("donnees/texte.txt", 0);
    deposer("donnees/texte.txt.zst", 100);
    deposer("donnees/a b#c.txt", 3);       // complete
    deposer("donnees/a b#c.txt.zst", 2);   // a leftover copy changes nothing
    const auto e = estimer();
    // The random files leave 8,388,608 - 1,000 and 8,388,608 bytes; the finished and the empty
    // file add nothing.
    EXPECT_EQ(e.reste, fichiers[0].octets + (taille_aleatoire - 1000) + taille_aleatoire);
    EXPECT_EQ(e.reste_telechargement, (taille_zst - 100) + (taille_aleatoire - 1000) + taille_aleatoire);
}

TEST_F(EstimationPack, SansManifesteGardeLisibleNiIndexToutCompteEntier) {
    dossier.ecrire("racine/donnees/telechargements/essai/manifeste-pelmun.json", "{abîmé");
    // The file has its full size, yet it counts as missing because the kept manifest cannot be
    // read. With the index gone as well, the four figures are all equal.
    deposer("donnees/hasard1.bin", taille_aleatoire);
    fs::remove(pack / "zst.json");
    const auto e = estimer();
    EXPECT_EQ(e.telechargement, e.octets);
    EXPECT_EQ(e.reste, e.octets);
    EXPECT_EQ(e.reste_telechargement, e.octets);
}

TEST_F(EstimationPack, UnCheminRefuseResteEtNEstPasCherche) {
    // Complete where "../" would lead, were it followed.
    fichiers.push_back({"../../dehors.bin", 7, empreinte_a});
    publier();
    // The kept manifest is the same as the published one, so an unchanged digest cannot be what
    // keeps the file in the count; the refused path is.
    garder(fichiers);
    // From telechargements/essai, two steps up lead to racine/donnees, where this file has exactly
    // the 7 listed bytes. Following the path would make reste 7 less than octets.
    dossier.ecrire("racine/donnees/dehors.bin", "7 octet");
    const auto e = estimer();
    EXPECT_EQ(e.reste, e.octets);
}

TEST_F(EstimationPack, LeDebitSeMesureSurLaPlusGrandeEntreeAvecUnePlage) {
    const auto e = estimer();
    ASSERT_TRUE(e.debit.has_value());
    // Both ends of a range are included, so a whole file of 8,388,608 bytes is bytes=0-8388607.
    // The status 206 shows that the server honoured it.
    const std::string attendu = "/essai/donnees/hasard2.bin 206 bytes=0-" + std::to_string(taille_aleatoire - 1);
    const auto journal = serveur->journal();
    // The log also holds the requests for the manifest and the index, so the line is searched for
    // by its beginning and not by its place.
    EXPECT_NE(std::find_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(attendu, 0) == 0; }),
              journal.end())
        << journal.back();

    // curl's own figure on the same file in the same run.
    const auto sortie = lancer("curl -s -o /dev/null -r 0-" + std::to_string(taille_aleatoire - 1) +
                               " -w '%{speed_download}' " + serveur->adresse() + "/essai/donnees/hasard2.bin");
    ASSERT_EQ(sortie.code, 0);
    // curl gives speed_download in bytes per second, the unit of debit.
    const double curl = std::stod(sortie.texte);
    std::cerr << "debit " << *e.debit << " o/s, curl " << curl << " o/s, rapport " << *e.debit / curl << "\n";
    // Speeds on the loopback vary a lot from one run to the next; a factor of ten either way still
    // catches a rate wrong by a thousand.
    EXPECT_GT(*e.debit, curl / 10);
    EXPECT_LT(*e.debit, curl * 10);
}

TEST_F(EstimationPack, UnePlusGrandeEntreeVideNeMesureRien) {
    fichiers = {{"donnees/vide.txt", 0, empreinte_a}};
    publier();
    const auto e = estimer();
    EXPECT_EQ(e.octets, 0u);
    // An empty file gives no rate at all, and the field stays without a value instead of holding
    // zero.
    EXPECT_FALSE(e.debit.has_value());
}

TEST_F(EstimationPack, LesPhrases) {
    std::string parti;
    {
        // The server lives for this block only. Its address is kept after it has stopped, to get a
        // connection that nobody answers.
        tarvik::test::ServeurScripte s;
        parti = s.adresse();
    }
    struct Cas {
        // Run just before the estimate of its case, most often to replace etat with one whose
        // catalogue points elsewhere.
        std::function<void()> preparer;
        std::string id;
        std::string phrase;                  // the start of the French text, or all of it with `anglais`
        std::optional<std::string> anglais;  // a server's failure: the sentence in both languages, the rest in the log
        std::string journal;
    };
    const std::vector<Cas> cas = {
        {[] {}, "autre", "pack inconnu : autre"},
        {[&] { etat = std::make_unique<EtatPacks>(Chemins{}, catalogue("")); }, "essai",
         "Aucun serveur de packs n'est encore en service."},
        {[&] { etat = std::make_unique<EtatPacks>(Chemins{}, catalogue(serveur->adresse() + "/absent")); }, "essai",
         "Le serveur de packs répond par une erreur (statut HTTP 404) : le téléchargement n'est pas lancé. Réessayez "
         "plus tard.",
         "The pack server answers with an error (HTTP status 404): the download was not started. Try again later.",
         serveur->adresse() + "/absent/essai/manifeste-pelmun.json : "},
        {[&] { etat = std::make_unique<EtatPacks>(Chemins{}, catalogue(parti)); }, "essai",
         "Le serveur de packs ne répond pas : le téléchargement n'est pas lancé. Vérifiez la connexion, puis réessayez.",
         "The pack server does not answer: the download was not started. Check the connection, then try again.",
         parti + "/essai/manifeste-pelmun.json : "},
        {[&] { poser("manifeste-pelmun.json", "[]"); etat = std::make_unique<EtatPacks>(Chemins{}, catalogue(serveur->adresse())); },
         "essai", "manifeste du pack illisible: "}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.phrase);
        c.preparer();
        ::testing::internal::CaptureStderr();
        try {
            (void)estimer(c.id);
            // Records the failure and goes on. FAIL would leave the test here with stderr still
            // captured.
            ADD_FAILURE() << c.phrase;
        } catch (const Erreur& e) {
            // With an English text, both sentences are compared whole. Otherwise the phrase has to
            // match just the beginning, which leaves room for details such as a parser's message.
            if (c.anglais) {
                EXPECT_EQ(e.texte(Langue::francais), c.phrase);
                EXPECT_EQ(e.texte(Langue::anglais), *c.anglais);
            } else {
                EXPECT_EQ(std::string(e.what()).rfind(c.phrase, 0), 0u) << e.what();
            }
        }
        // The capture is ended on every turn, even when no log text is expected, because Google
        // Test accepts one capture of stderr at a time.
        const std::string journal = ::testing::internal::GetCapturedStderr();
        if (!c.journal.empty()) {
            // The full address belongs in the log, while the sentence shown to the user gives the
            // cause without it.
            EXPECT_NE(journal.find(c.journal), std::string::npos) << journal;
        }
    }
}

TEST_F(EstimationPack, LaCommandePrendLAdresseDesReglages) {
    const fs::path donnees = dossier / "racine/donnees";
    test::BancCommandes banc;
    // This catalogue gives no usable address, so the one that makes the second call succeed can
    // come from the settings alone.
    banc.etats.enregistrer(std::make_shared<EtatPacks>(Chemins{dossier / "racine", donnees}, catalogue("")));
    banc.etats.enregistrer(std::make_shared<foyer::EtatFoyer>());
    const auto parametres = creer_etat_parametres(donnees);
    banc.etats.enregistrer(parametres);
    const auto sans = banc.appeler("estimer_telechargement_pack", {{"id", "essai"}});
    ASSERT_TRUE(sans.erreur);
    EXPECT_EQ(*sans.erreur, "Aucun serveur de packs n'est encore en service.");

    // The current settings are copied, changed in one field and stored again, so the others keep
    // their values.
    Parametres p = parametres_courants(*parametres);
    // The blanks and the slash must be trimmed before use, as for an address taken from the
    // catalogue.
    p.packs.adresse = " " + serveur->adresse() + "/ ";
    enregistrer_reglages(*parametres, p);
    const auto r = banc.appeler("estimer_telechargement_pack", {{"id", "essai"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    const auto lu = nlohmann::ordered_json::parse(r.texte);
    EXPECT_EQ(cles(lu), cles_estimation);
    EXPECT_EQ(lu["octets"], somme_octets());
    EXPECT_TRUE(lu["debit"].is_number_float());
}

// ---- the rate measurement on other servers

TEST(MesureDebit, UnServeurSansPlageEnvoieToutEtToutEstCompte) {
    DossierTemporaire d;
    d.ecrire("f.bin", aleatoire(3u << 20, 4));
    tarvik::test::ServeurPython serveur(d.chemin());
    // Python's http.server ignores the range and sends all 3,145,728 bytes although 1,048,576 were
    // asked for. The time covers the whole body, so counting just the part asked for would give a
    // third of the real rate.
    const auto m = mesurer_debit(agent_estimation, serveur.adresse() + "/f.bin", 1u << 20);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->octets, 3u << 20);
    // A failed request gives no measurement instead of an exception, unlike lire_fichier_distant.
    EXPECT_FALSE(mesurer_debit(agent_estimation, serveur.adresse() + "/absent.bin", 10).has_value());
}

TEST(MesureDebit, LaLectureSArreteApresSaDuree) {
    httplib::Server serveur;
    serveur.Get("/lent", [](const httplib::Request&, httplib::Response& r) {
        // Sends at most 1,000 bytes every 50 ms and never declares the end, so the 16 MiB asked
        // for would take about 14 minutes. Passing on the result of write ends the response once
        // the client has gone.
        r.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& puits) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string bloc(1000, 'x');
            return puits.write(bloc.data(), bloc.size());
        });
    });
    // Binding comes before the thread so that the port, picked by the system, is known here; the
    // loop below then waits until the server accepts requests.
    const int port = serveur.bind_to_any_port("127.0.0.1");
    std::thread fil([&] { serveur.listen_after_bind(); });
    while (!serveur.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto debut = std::chrono::steady_clock::now();
    const auto m = mesurer_debit(agent_estimation, "http://127.0.0.1:" + std::to_string(port) + "/lent", 1u << 24,
                                 std::chrono::milliseconds(800));
    const auto duree = std::chrono::steady_clock::now() - debut;
    // Stop and join come before the assertions: a failed ASSERT leaves the test at once, and
    // destroying a thread that was not joined ends the whole program.
    serveur.stop();
    fil.join();
    ASSERT_TRUE(m.has_value());
    EXPECT_GT(m->octets, 0u);
    // The reading lasts at least the 0.8 s allowed. The upper bound leaves room for a block that
    // arrives just after the limit.
    EXPECT_GE(m->secondes, 0.8);
    EXPECT_LT(m->secondes, 1.5);
    EXPECT_LT(duree, std::chrono::seconds(3));
}

}  // namespace
}  // namespace tarvik::app
