/*
 * Builds throwaway data roots, checks what inventaire() reports about them, then runs the update
 * commands through a command bench. The first tests pass inventaire() a root and a data folder and
 * compare its components as flat text made by lignes(). The later ones share a fixture that
 * registers the states the commands look up, so that an installation can be seen to stop the
 * servers, send progress events, enter the history and replace relief already looked at. The order
 * of the components is checked too, and several tests reach one by its index, so a new row in the
 * inventory shifts them.
 */
#include "app/mises_a_jour/inventaire.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "app/assistant/etat_assistant.h"
#include "moteur/carte/itineraires.h"
#include "moteur/carte/relief.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;
using namespace tarvik::app::test;

// "categorie|nom|chemin|present|octets" for each component.
std::vector<std::string> lignes(const nlohmann::ordered_json& inventaire) {
    // One string per component lets a whole inventory be compared at once, order included.
    // modifie_le is left out because it changes from run to run. "present" must be a real boolean,
    // as get<bool>() throws on another type.
    std::vector<std::string> r;
    for (const auto& c : inventaire["composants"])
        r.push_back(c["categorie"].get<std::string>() + "|" + c["nom"].get<std::string>() + "|" +
                    c["chemin"].get<std::string>() + "|" + (c["present"].get<bool>() ? "oui" : "non") + "|" +
                    std::to_string(c["octets"].get<std::uint64_t>()));
    return r;
}

TEST(Inventaire, DonneesNeuvesSeulementLesLignesFixesAbsentes) {
    DossierTemporaire d;
    // Nothing is written under the root, so the six rows left are those listed whether or not
    // their file exists. Models and map tiles have a row only when a file is found, as the next
    // test shows.
    const auto inv = inventaire({d.chemin(), d / "donnees"}, "0.1.63");
    EXPECT_EQ(inv["version"], "0.1.63");
    // With no registre.csv in the data folder the row names sources/registre.csv; once the next
    // test writes one there, the same row names donnees/registre.csv.
    EXPECT_EQ(lignes(inv), (std::vector<std::string>{
                               "Bibliothèque|Index de recherche|donnees/index/pelmun.sqlite|non|0",
                               "Bibliothèque|Registre des sources|sources/registre.csv|non|0",
                               "Carte|Index des lieux|donnees/carte/lieux.sqlite|non|0",
                               "Outils|Moteur de l'IA (llama-server)|outils/llama/llama-server|non|0",
                               "Outils|Reconnaissance vocale (whisper-cli)|outils/whisper/whisper-cli|non|0",
                               "Outils|Calcul d'itinéraires (Valhalla)|outils/valhalla/bin/valhalla_service|non|0",
                           }));
    // An absent component has a null date, a present one an unsigned number.
    EXPECT_TRUE(inv["composants"][0]["modifie_le"].is_null());
    EXPECT_EQ(inv["historique"], nlohmann::ordered_json::array());
    std::vector<std::string> cles;
    // ordered_json keeps the order of insertion, so this fixes the order of the keys in the JSON
    // text as well as their names.
    for (const auto& [cle, v] : inv["composants"][0].items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"categorie", "nom", "chemin", "present", "octets", "modifie_le"}));
}

TEST(Inventaire, ComposantsTrouvesEtiquettesEtTailles) {
    DossierTemporaire d;
    const fs::path donnees = d / "donnees";
    // The contents are chosen for their length: 5 bytes here and 3 for the register, so each size
    // expected below can be traced to its file.
    d.ecrire("donnees/index/pelmun.sqlite", "12345");
    d.ecrire("donnees/registre.csv", "id\n");
    // Two of the six names make a row, sorted although b.bin is written first. The hidden file,
    // the upper-case extension, the .txt and the bare "gguf", which has no extension, are left
    // out.
    for (const char* nom : {"b.bin", "a.gguf", ".cache.gguf", "C.GGUF", "notes.txt", "gguf"})
        d.ecrire(std::string("donnees/modeles/") + nom, "m");
    d.ecrire("donnees/carte/tuiles/france.pmtiles", "pm");
    d.ecrire("donnees/carte/tuiles/FRANCE.PMTILES", "pm");
    d.ecrire("donnees/carte/lieux.sqlite", "l");
    // The label in quotes is what follows "lieux-" in the file name; plain lieux.sqlite keeps the
    // fixed label.
    d.ecrire("donnees/carte/lieux-bretagne.sqlite", "lb");
    d.ecrire("donnees/carte/itineraires/france/valhalla.json", "{}");
    // The graph's size is the sum of the files under tuiles/: 4 + 3 = 7. The hidden .cache would
    // bring it to 14, and valhalla.json lies outside the folder measured.
    d.ecrire("donnees/carte/itineraires/france/tuiles/0/a.gph", "1234");
    d.ecrire("donnees/carte/itineraires/france/tuiles/1/b.gph", "123");
    d.ecrire("donnees/carte/itineraires/france/tuiles/.cache", "1234567");
    // A link back up the tree: the measure must end, and counts no link.
    fs::create_directory_symlink(donnees / "carte/itineraires/france", donnees / "carte/itineraires/france/tuiles/1/boucle");
    d.ecrire("outils/llama/llama-server", "exe");
    const auto inv = inventaire({d.chemin(), donnees}, "0.1.63");
    EXPECT_EQ(lignes(inv), (std::vector<std::string>{
                               "Bibliothèque|Index de recherche|donnees/index/pelmun.sqlite|oui|5",
                               "Bibliothèque|Registre des sources|donnees/registre.csv|oui|3",
                               "Modèles|a.gguf|donnees/modeles/a.gguf|oui|1",
                               "Modèles|b.bin|donnees/modeles/b.bin|oui|1",
                               "Carte|Fond de carte « france »|donnees/carte/tuiles/france.pmtiles|oui|2",
                               "Carte|Index des lieux|donnees/carte/lieux.sqlite|oui|1",
                               "Carte|Index des lieux « bretagne »|donnees/carte/lieux-bretagne.sqlite|oui|2",
                               "Carte|Graphe d'itinéraires|donnees/carte/itineraires/france/tuiles|oui|7",
                               "Outils|Moteur de l'IA (llama-server)|outils/llama/llama-server|oui|3",
                               "Outils|Reconnaissance vocale (whisper-cli)|outils/whisper/whisper-cli|non|0",
                               "Outils|Calcul d'itinéraires (Valhalla)|outils/valhalla/bin/valhalla_service|non|0",
                           }));
    EXPECT_TRUE(inv["composants"][0]["modifie_le"].is_number_unsigned());

    // A data folder apart from the root still names its files from "donnees/".
    DossierTemporaire ailleurs;
    ailleurs.ecrire("donnees/index/pelmun.sqlite", "x");
    const auto separe = inventaire({d.chemin(), ailleurs / "donnees"}, "0.1.63");
    EXPECT_EQ(separe["composants"][0]["chemin"], "donnees/index/pelmun.sqlite");
    // This data folder has no model and no tile, so the rows close up: index, register, places,
    // then llama-server at 3. Its path still comes from the first root.
    EXPECT_EQ(separe["composants"][3]["chemin"], "outils/llama/llama-server");
}

// The recogniser's line names the program dictation would run.
TEST(Inventaire, LaReconnaissanceVocaleQueLaDicteeTrouve) {
    DossierTemporaire d;
    // Takes the inventory again at each call, so it sees the files and variables of that moment.
    // With no such row it gives an empty string, and the comparison fails cleanly.
    const auto ligne_whisper = [&] {
        for (const auto& l : lignes(inventaire({d.chemin(), d / "donnees"}, "0.1.63")))
            if (l.starts_with("Outils|Reconnaissance vocale")) return l;
        return std::string();
    };
    d.ecrire("ailleurs/whisper-cli", "exe");
    DossierTemporaire chemin;  // outside the root: shown whole
    chemin.ecrire("whisper-cli", "exe12");
    // With PELMUN_WHISPER unset the program is looked for under the root and on PATH. A value left
    // in the environment would win over both, as the end of this test shows.
    tarvik::test::VariableTemporaire sans{"PELMUN_WHISPER", std::nullopt};
    {
        tarvik::test::VariableTemporaire path{"PATH", chemin.chemin().string() + ":/usr/bin:/bin"};
        EXPECT_EQ(ligne_whisper(),
                  "Outils|Reconnaissance vocale (whisper-cli)|" + (chemin / "whisper-cli").string() + "|oui|5");
        // Each copy has its own length, so the size tells which one was found: the 4 bytes under
        // the root win over the 5 bytes on PATH.
        d.ecrire("outils/whisper/whisper-cli", "exe1");
        EXPECT_EQ(ligne_whisper(), "Outils|Reconnaissance vocale (whisper-cli)|outils/whisper/whisper-cli|oui|4");
    }
    // The variable wins over the copy in outils/whisper, which is still there. The file it names
    // lies under the root, so its path is shown relative.
    tarvik::test::VariableTemporaire reglage{"PELMUN_WHISPER", (d / "ailleurs/whisper-cli").string()};
    EXPECT_EQ(ligne_whisper(), "Outils|Reconnaissance vocale (whisper-cli)|ailleurs/whisper-cli|oui|3");
    // A setting that names no file is reported absent with size 0; there is no falling back to
    // outils/whisper.
    tarvik::test::VariableTemporaire absent{"PELMUN_WHISPER", (d / "nulle-part/whisper-cli").string()};
    EXPECT_EQ(ligne_whisper(), "Outils|Reconnaissance vocale (whisper-cli)|nulle-part/whisper-cli|non|0");
}

TEST(Inventaire, HistoriqueLePlusRecentDabordLignesAbimeesSautees) {
    DossierTemporaire d;
    // Entries 1, 3 and 4 survive. The empty line, entry 2 without "octets", the line that is not
    // JSON and entry 5, cut short as by an interrupted write, are skipped without losing their
    // neighbours.
    d.ecrire("donnees/mises-a-jour.jsonl",
             R"({"le":1,"nom":"A","version":"1","fichiers":1,"octets":10})" "\n"
             "\n"
             R"({"le":2,"nom":"B","version":"1","fichiers":0})" "\n"
             R"({"le":3,"nom":"C","version":"2","fichiers":2,"octets":20})" "\n"
             "pas du JSON\n"
             R"({"le":4,"nom":"D","version":"3","fichiers":3,"octets":30})" "\n"
             R"({"le":5,"nom":"E","vers)");
    const auto h = inventaire({d.chemin(), d / "donnees"}, "0.1.63")["historique"];
    EXPECT_EQ(h.dump(), R"([{"le":4,"nom":"D","version":"3","fichiers":3,"octets":30},)"
                        R"({"le":3,"nom":"C","version":"2","fichiers":2,"octets":20},)"
                        R"({"le":1,"nom":"A","version":"1","fichiers":1,"octets":10}])");
}

// A routing server standing in: a child that sleeps until it is killed.
pid_t routage_endormi() {
    // Returns 0 when the child cannot be started, which demarrer_serveurs() refuses. A 0 must not
    // reach kill(), where it means the caller's whole process group.
    const char* argv[] = {"sleep", "60", nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    return pid;
}

// Registers the paths, the assistant and the routing state with a command bench, and keeps its own
// pointers to the last two so that a test can set them before a command and look at them after.
// Members are initialised in the order they are declared: d must stay first, since the later ones
// build their paths from it.
struct CommandesMisesAJour : ::testing::Test {
    DossierTemporaire d;
    BancCommandes banc;
    pid_t routage = 0;
    std::shared_ptr<EtatAssistant> assistant = std::make_shared<EtatAssistant>(d / "racine/donnees", std::nullopt, nullptr);
    std::shared_ptr<carte::EtatItineraires> itineraires =
        std::make_shared<carte::EtatItineraires>(d / "racine", d / "racine/donnees");

    CommandesMisesAJour() {
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{d / "racine", d / "racine/donnees"}));
        banc.etats.enregistrer(assistant);
        banc.etats.enregistrer(itineraires);
    }
    void demarrer_serveurs() {
        // The assistant is marked as running by a model name and a tier alone, while routing gets
        // a real child, whose end can be checked from its pid.
        assistant->serveurs = ServeursAssistant{"m.gguf", Palier::complet};
        routage = routage_endormi();
        // ASSERT_GT needs a function that returns void. On failure it leaves before processus is
        // set.
        ASSERT_GT(routage, 0);
        itineraires->processus = carte::ProcessusEnfant{d / "valhalla.log", routage, std::nullopt};
    }
    // The cast is unchecked: it holds as long as the bench's pont is a PontEnregistreur.
    PontEnregistreur& pont() { return static_cast<PontEnregistreur&>(*banc.pont); }
};

TEST_F(CommandesMisesAJour, ServeursArretesMemeQuandLePaquetEstRefuse) {
    demarrer_serveurs();
    Paquet p(d / "cle/p");
    // ecrire(false) leaves the package unsigned. The servers are stopped all the same, so stopping
    // them does not wait for the package to be accepted.
    p.fichier("donnees/x", "x").ecrire(false);
    const auto r = banc.appeler("installer_mise_a_jour", {{"dossier", p.dossier.string()}});
    EXPECT_EQ(r.erreur, "Paquet non signé : rien ne garantit son origine, il est refusé.");
    EXPECT_FALSE(assistant->serveurs);
    EXPECT_FALSE(itineraires->processus);
    // Signal 0 sends nothing and only asks whether the pid exists. A killed child not yet waited
    // for would still answer, so failure here proves both steps.
    EXPECT_NE(::kill(routage, 0), 0) << "the routing child is killed and reaped";
}

TEST_F(CommandesMisesAJour, InstallationEnJsonProgressionEtInventaire) {
    demarrer_serveurs();
    Paquet p(d / "cle/p");
    // 17 MiB is 17825792 bytes, just over 16 MiB, so progress is told twice: at 16777216 and at
    // the total.
    p.fichier("donnees/modeles/m.gguf", std::string(17u << 20, 'm')).ecrire();
    const auto r = banc.appeler("installer_mise_a_jour", {{"dossier", p.dossier.string()}});
    // The message is evaluated only when the assertion fails, that is when erreur holds a value to
    // dereference.
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // "le" differs at each run, so it is read back from the result and the rest of the text is
    // compared exactly.
    const std::string le = std::to_string((*r.resultat)["le"].get<std::uint64_t>());
    EXPECT_EQ(r.texte, R"({"le":)" + le + R"(,"nom":"Cartes","version":"2026.1","fichiers":1,"octets":17825792})");
    EXPECT_EQ(pont().textes_evenements,
              (std::vector<std::string>{R"({"fichier":"donnees/modeles/m.gguf","fait":16777216,"total":17825792})",
                                        R"({"fichier":"donnees/modeles/m.gguf","fait":17825792,"total":17825792})"}));
    EXPECT_EQ(pont().evenements.at(0).first, "progression-mise-a-jour");

    const auto inv = banc.appeler("inventaire");
    ASSERT_FALSE(inv.erreur) << *inv.erreur;
    EXPECT_EQ((*inv.resultat)["version"], "0.1.63");
    EXPECT_EQ((*inv.resultat)["composants"][2]["nom"], "m.gguf");
    // The history entry is, byte for byte, the text the installation returned, and "historique" is
    // the last key.
    EXPECT_TRUE(inv.texte.ends_with(R"(,"historique":[)" + r.texte + "]}")) << inv.texte;
    // The publishers the build trusts come apart: the tests preset's key.
    EXPECT_EQ(banc.appeler("editeurs_de_confiance").texte, R"x(["Équipe Tarvik (2026)"])x");
}

// A cell looked at before its tile was installed is read again at once.
TEST_F(CommandesMisesAJour, TuileDeReliefLueDesSonInstallation) {
    auto relief = std::make_shared<carte::Relief>(d / "racine/donnees/carte/relief");
    banc.etats.enregistrer(relief);
    // This first look finds no tile and gives no altitude. It must come before the installation,
    // or the test would not show that an earlier miss is forgotten.
    EXPECT_FALSE(carte::LecteurRelief(*relief).altitude(46.5, 2.5));
    Paquet p(d / "cle/p");
    // Heights in this format are 16-bit, high byte first: 0x012c is 300. The 8 bytes make a 2 by 2
    // grid with 300 at each corner, so the middle of the cell is 300 too.
    p.fichier("donnees/carte/relief/N46/N46E002.hgt", std::string("\x01\x2c\x01\x2c\x01\x2c\x01\x2c", 8)).ecrire();
    const auto r = banc.appeler("installer_mise_a_jour", {{"dossier", p.dossier.string()}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(carte::LecteurRelief(*relief).altitude(46.5, 2.5), 300.0);
}

}  // namespace
}  // namespace tarvik::app
