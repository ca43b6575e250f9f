// The status command through the real registry: answer shape and key
// order, tiers, base maps, the encyclopaedia's language, routing, relief
// and dictation, each from files laid out in a temporary data root.
#include "app/statut/statut.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/commandes/langue.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/zim.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

constexpr std::uint64_t GIO = 1ull << 30;

// A complete installation in a temporary folder: programs go under racine, data under donnees, and
// banc holds the registry in which the command finds its states. Members are built in the order
// they are declared, so racine must stay before donnees, path and appareil, which take their paths
// from it.
struct Installation {
    tarvik::test::DossierTemporaire racine;
    fs::path donnees = racine / "donnees";
    // No program or model may come from the machine running the tests.
    tarvik::test::VariableTemporaire modele{"PELMUN_MODELE", std::nullopt};
    tarvik::test::VariableTemporaire whisper{"PELMUN_WHISPER", std::nullopt};
    tarvik::test::VariableTemporaire modele_dictee{"PELMUN_MODELE_DICTEE", std::nullopt};
    // PATH holds the temporary bin folder alone, so a program is found there only once a test has
    // written it.
    tarvik::test::VariableTemporaire path{"PATH", (racine / "bin").string()};
    // Shared with the registry, so a change made through this pointer shows in the next call of
    // the command.
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>();
    std::shared_ptr<EtatAppareil> appareil = std::make_shared<EtatAppareil>(donnees / "appareil.json", ReglagesAppareil{});
    std::shared_ptr<EtatAssistant> assistant;
    test::BancCommandes banc;

    // Without an argument the memory size is unknown, which the status reports as a null
    // memoire_octets; it is not the same as a size of 0.
    explicit Installation(std::optional<std::uint64_t> memoire = std::nullopt) {
        fs::create_directories(donnees);
        assistant = std::make_shared<EtatAssistant>(donnees, memoire, appareil);
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{racine.chemin(), donnees}));
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(assistant);
        banc.etats.enregistrer(std::make_shared<carte::EtatItineraires>(racine.chemin(), donnees));
        banc.etats.enregistrer(std::make_shared<carte::Relief>(donnees / "carte/relief"));
        banc.etats.enregistrer(std::make_shared<EtatDictee>(racine.chemin(), donnees));
    }
    // racine.ecrire counts from the root while callers give a path within the data folder:
    // "modeles/a.gguf" becomes "donnees/modeles/a.gguf".
    void ecrire(const std::string& relatif, const std::string& contenu = "x") const {
        racine.ecrire(fs::relative(donnees / relatif, racine.chemin()).string(), contenu);
    }
    // Writes the setting straight into the household's database under its lock, with no command in
    // between; nullopt stands for a household that has no territory.
    void territoire(std::optional<std::string> valeur) {
        std::lock_guard verrou(foyer->verrou);
        foyer::ecrire_reglage(foyer->connexion, "territoire", valeur);
    }
    // Starts from default settings, so each call replaces the whole record, and nullopt leaves no
    // tier chosen.
    void palier_appareil(std::optional<Palier> palier) {
        ReglagesAppareil r;
        r.palier_ia = palier;
        enregistrer_reglages_appareil(*appareil, r);
    }
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one. After an error the caller gets a null json, in which its lookups find null.
    json statut() {
        const auto r = banc.appeler("statut");
        EXPECT_FALSE(r.erreur) << r.erreur.value_or("");
        return r.resultat.value_or(json());
    }
};

TEST(Statut, RacineVideDonneTousLesAbsents) {
    Installation inst;
    const auto r = inst.banc.appeler("statut");
    ASSERT_FALSE(r.erreur) << *r.erreur;
    const nlohmann::ordered_json chemins{{"racine", inst.racine.chemin().string()}, {"donnees", inst.donnees.string()}};
    // Compares the raw text, since nlohmann::json sorts its keys and a parsed answer would hide a
    // change of order. With no model on disk the tier in force is extraits-seuls, while
    // palier_auto depends on the memory alone and says complet.
    EXPECT_EQ(r.texte, "{\"chemins\":" + chemins.dump() +
                           ",\"assistant\":{\"actif\":false,\"modele\":null,\"index_present\":false,"
                           "\"modele_recherche\":false,\"wikipedia\":false,\"palier\":\"extraits-seuls\","
                           "\"palier_auto\":\"complet\",\"memoire_octets\":null},\"fonds_de_carte\":[],"
                           "\"itineraires\":false,\"relief\":false,\"dictee\":false}");
}

// Whether llama-server can be started is its own command, not a key of the
// status record.
TEST(Statut, LeProgrammeDeLAssistantSeDemandeAPart) {
    Installation inst;
    tarvik::test::VariableTemporaire serveur{"PELMUN_LLAMA_SERVER", std::nullopt};
    EXPECT_EQ(inst.banc.appeler("programme_assistant").texte, "false");
    inst.racine.ecrire("bin/llama-server", "#!/bin/sh\n");
    EXPECT_EQ(inst.banc.appeler("programme_assistant").texte, "false") << "not executable";
    // The same file becomes startable through its permissions alone, and the next call sees it:
    // the answer is worked out afresh and not kept from the calls before.
    fs::permissions(inst.racine / "bin/llama-server", fs::perms::owner_all);
    EXPECT_EQ(inst.banc.appeler("programme_assistant").texte, "true");
    EXPECT_FALSE(inst.statut()["assistant"].contains("programme"));
}

TEST(Statut, PalierSelonLaMemoire) {
    // Each bound is tried on both sides: 7 GiB gives complet and one byte less leger, 5 GiB gives
    // leger and one byte less minimal. An unknown memory gets the highest tier, but a known size
    // of 0 the lowest.
    const std::vector<std::pair<std::optional<std::uint64_t>, std::string>> cas = {
        {std::nullopt, "complet"},         {7 * GIO, "complet"},       {7 * GIO - 1, "leger"},
        {5 * GIO, "leger"},                {5 * GIO - 1, "minimal"},   {3'543'348'020ull, "minimal"},
        {3'543'348'019ull, "extraits-seuls"}, {0, "extraits-seuls"},
    };
    for (const auto& [memoire, attendu] : cas) {
        SCOPED_TRACE(memoire.value_or(0));
        EXPECT_EQ(serialiser_palier(palier_selon_memoire(memoire)), attendu);
    }
    // The same rule seen through the command. The size, 5,368,709,119 bytes, does not fit in 32
    // bits and must come back exact.
    Installation inst(5 * GIO - 1);
    const json a = inst.statut()["assistant"];
    EXPECT_EQ(a["palier_auto"], "minimal");
    EXPECT_EQ(a["memoire_octets"], 5 * GIO - 1);
}

TEST(Statut, ModeleEtPalierDeLAssistant) {
    Installation inst(8 * GIO);
    // The largest candidate is over half the memory (a sparse file): the next one is taken.
    inst.ecrire("modeles/gemma-4-12b-it-qat-q4_0.gguf");
    // Half of 8 GiB is 4 GiB, so this file is too large by a single byte.
    fs::resize_file(inst.donnees / "modeles/gemma-4-12b-it-qat-q4_0.gguf", 4 * GIO + 1);
    inst.ecrire("modeles/Qwen3.5-9B-Q4_K_M.gguf");
    // The index and the search model contain a single letter: the status reports that they are
    // present without opening them as what their names say.
    inst.ecrire("index/pelmun.sqlite");
    inst.ecrire("modeles/bge-m3-Q8_0.gguf");
    json a = inst.statut()["assistant"];
    // No server is running, so modele names the file that would be loaded, without its folder and
    // extension.
    EXPECT_EQ(a["actif"], false);
    EXPECT_EQ(a["modele"], "Qwen3.5-9B-Q4_K_M");
    EXPECT_EQ(a["palier"], "complet");
    EXPECT_EQ(a["index_present"], true);
    EXPECT_EQ(a["modele_recherche"], true);

    // A tier chosen on the device replaces the automatic one. extraits-seuls uses no model, hence
    // the null although a suitable file is there; palier_auto still shows what the memory allows.
    inst.palier_appareil(Palier::extraits_seuls);
    a = inst.statut()["assistant"];
    EXPECT_EQ(a["palier"], "extraits-seuls");
    EXPECT_EQ(a["modele"], nullptr);
    EXPECT_EQ(a["palier_auto"], "complet");

    inst.palier_appareil(Palier::minimal);
    EXPECT_EQ(inst.statut()["assistant"]["palier"], "minimal");

    {
        // Stands in for running servers by filling in their record, so no process is started. What
        // runs wins over the settings: the device asks for extraits-seuls below, yet the status
        // gives the running model and its tier.
        std::lock_guard verrou(inst.assistant->serveurs_verrou);
        inst.assistant->serveurs = ServeursAssistant{"gemma-4-E4B_q4_0-it", Palier::leger};
    }
    inst.palier_appareil(Palier::extraits_seuls);
    a = inst.statut()["assistant"];
    EXPECT_EQ(a["actif"], true);
    EXPECT_EQ(a["modele"], "gemma-4-E4B_q4_0-it");
    EXPECT_EQ(a["palier"], "leger");

    // PELMUN_MODELE wins even when its file does not exist.
    tarvik::test::VariableTemporaire force("PELMUN_MODELE", "ailleurs/perso.v2.gguf");
    // Both have to go before the variable can show: running servers would impose their own model,
    // and extraits-seuls would give null.
    inst.assistant->serveurs.reset();
    inst.palier_appareil(std::nullopt);
    // Only the last extension is dropped, so the dot inside the name survives.
    EXPECT_EQ(inst.statut()["assistant"]["modele"], "perso.v2");
}

TEST(Statut, FondsDeCarte) {
    Installation inst;
    // The suffix must match exactly, lower case included, which rules out corse.PMTILES and
    // alpes.pmtile. The "._" companion file is skipped, but a leading dot alone does not exclude a
    // name: ".pmtiles" is listed.
    for (const char* nom : {"france.pmtiles", "._france.pmtiles", "corse.PMTILES", "alpes.pmtile", ".pmtiles"})
        inst.ecrire(std::string("carte/tuiles/") + nom);
    // A folder counts as well as a file, but a link must lead to something that exists.
    fs::create_directories(inst.donnees / "carte/tuiles/dossier.pmtiles");
    fs::create_symlink(inst.donnees / "nulle-part", inst.donnees / "carte/tuiles/lien-mort.pmtiles");
    auto fonds = inst.statut()["fonds_de_carte"].get<std::vector<std::string>>();
    // Directory iteration has no fixed order, so the names are sorted before the comparison.
    std::sort(fonds.begin(), fonds.end());
    EXPECT_EQ(fonds, (std::vector<std::string>{".pmtiles", "dossier.pmtiles", "france.pmtiles"}));
}

TEST(Statut, UnNomQuiNEstPasUtf8EstDitEnMots) {
    Installation inst;
    // A data root whose name is not UTF-8: the answer names it, so it cannot go out as text.
    inst.banc.etats.chercher<Chemins>()->racine = inst.racine / "\xff\xfe";
    // The bytes FF and FE occur nowhere in valid UTF-8. The command has to answer with a sentence
    // in the interface language instead of letting the JSON writer's exception through.
    for (const auto& [langue, phrase] :
         {std::pair{Langue::francais, "Un nom de fichier ou de dossier des données n'est pas un texte UTF-8 valide : "
                                      "l'état ne peut pas être affiché."},
          std::pair{Langue::anglais, "A file or folder name in the data is not valid UTF-8 text: the status cannot be shown."}}) {
        regler_langue_interface(langue);
        const auto r = inst.banc.appeler("statut");
        // The language belongs to no Installation, so it is put back at each turn; otherwise later
        // tests would inherit English.
        regler_langue_interface(Langue::francais);
        EXPECT_EQ(r.erreur, phrase);
    }
}

TEST(Statut, WikipediaDansLaLangueDuFoyer) {
    tarvik::test::DossierTemporaire sources;
    tarvik::test::archive_zimwriterfs(sources, sources / "eng.zim", "eng");
    tarvik::test::archive_zimwriterfs(sources, sources / "fra.zim", "fra");
    // This archive has a title but no language entry, for the case where the language cannot be
    // told.
    const std::string sans_langue =
        tarvik::test::archive_faite_main({{'M', "Title", "Essai"}}, tarvik::test::CompressionZim::zstd);
    struct Cas {
        std::optional<std::string> territoire;
        std::vector<std::pair<std::string, std::string>> archives;  // name in wikipedia/, source
        bool attendu;
    };
    // One readable archive in the household's language is enough: uk and US want English, fr wants
    // French. An archive of unknown language is accepted without a territory, and the unknown
    // territory zz accepts French. Hidden names, unfinished .part files and an upper-case .ZIM are
    // ignored, and a damaged archive does not stop the search from reaching the good one.
    const std::vector<Cas> cas = {
        {"uk", {{"en.zim", "eng"}}, true},
        {"uk", {{"fr.zim", "fra"}}, false},
        {"US", {{"fr.zim", "fra"}, {"en.zim", "eng"}}, true},
        {"fr", {{"en.zim", "eng"}}, false},
        {"fr", {{"fr.zim", "fra"}}, true},
        {std::nullopt, {{"sans.zim", "sans"}}, true},
        {"zz", {{"fr.zim", "fra"}}, true},
        {"uk", {{".cache.zim", "eng"}, {"en.zim.part", "eng"}}, false},
        {"uk", {{"abimee.zim", "texte"}, {"en.zim", "eng"}}, true},
        {"uk", {{"en.ZIM", "eng"}}, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.territoire.value_or("(aucun)") + " " + c.archives.front().first);
        // A new installation for each case, so that archives from one do not count in the next.
        Installation inst;
        inst.territoire(c.territoire);
        fs::create_directories(inst.donnees / "wikipedia");
        for (const auto& [nom, source] : c.archives) {
            // "sans" and "texte" mark contents written here; any other source is the name of an
            // archive prepared in sources.
            if (source == "sans") inst.ecrire("wikipedia/" + nom, sans_langue);
            else if (source == "texte") inst.ecrire("wikipedia/" + nom, "pas une archive");
            else fs::copy_file(sources / (source + ".zim"), inst.donnees / "wikipedia" / nom);
        }
        EXPECT_EQ(inst.statut()["assistant"]["wikipedia"], c.attendu);
    }
}

TEST(Statut, ItinerairesReliefEtDictee) {
    Installation inst;
    inst.ecrire("carte/itineraires/france/valhalla.json", "{}");
    fs::create_directories(inst.donnees / "carte/itineraires/france/tuiles");
    inst.ecrire("modeles/ggml-small.bin");
    inst.ecrire("carte/relief/N46E002.hgt");  // not in a sub-folder
    // In a proper sub-folder this time, but the upper-case extension keeps it from counting.
    inst.ecrire("carte/relief/N45/N45E002.HGT");
    json s = inst.statut();
    EXPECT_EQ(s["itineraires"], false);  // no routing server program
    EXPECT_EQ(s["dictee"], false);       // no speech-recognition program
    EXPECT_EQ(s["relief"], false);

    // The data was already in place, so adding the programs is what turns routing and dictation
    // on. Neither file is made executable: unlike for llama-server, their presence is enough here.
    inst.racine.ecrire("outils/valhalla/bin/valhalla_service", "#!/bin/sh\n");
    inst.racine.ecrire("bin/whisper-cli", "#!/bin/sh\n");  // found on PATH
    inst.ecrire("carte/relief/N46/N46E002.hgt");
    s = inst.statut();
    EXPECT_EQ(s["itineraires"], true);
    EXPECT_EQ(s["dictee"], true);
    EXPECT_EQ(s["relief"], true);

    // The other half of the rule: the programs remain, but without the model or the routing
    // configuration each feature is off again.
    fs::remove(inst.donnees / "modeles/ggml-small.bin");
    fs::remove(inst.donnees / "carte/itineraires/france/valhalla.json");
    s = inst.statut();
    EXPECT_EQ(s["dictee"], false);
    EXPECT_EQ(s["itineraires"], false);
}

TEST(Statut, EtatManquantEstUneErreur) {
    // An empty registry: the command must answer with an error that names the missing state.
    test::BancCommandes banc;
    const auto r = banc.appeler("statut");
    // ASSERT, because the next line dereferences the error.
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("chemins"), std::string::npos) << *r.erreur;
}

}  // namespace
}  // namespace tarvik::app
