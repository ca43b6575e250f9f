// Speech recognition: the WAV read back by python3's wave and soxi, the
// resampler beside sox, the audio-context table, the cleaning of the
// program's output, the finders' environment rules, and runs of the fake
// whisper-cli for the command line and every failure sentence.
#include "moteur/parole/reconnaissance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/programme_externe.h"
#include "moteur/parole/dictee.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"

namespace tarvik::parole {
namespace {

using test::DossierTemporaire;
using test::VariableTemporaire;

std::string executer(const std::string& programme, const std::vector<std::string>& arguments) {
    LimitesProgramme l;
    l.delai = std::chrono::seconds(60);
    const auto r = executer_programme(programme, arguments, {}, l);
    EXPECT_EQ(r.statut, 0) << programme;
    return r.sortie;
}

std::vector<float> flottants(const std::string& octets) {
    std::vector<float> v(octets.size() / 4);
    std::memcpy(v.data(), octets.data(), v.size() * 4);
    return v;
}

// Mono float samples of any WAV, as sox decodes it.
std::vector<float> lire_par_sox(const fs::path& wav) {
    return flottants(executer("sox", {wav.string(), "-t", "f32", "-c", "1", "-"}));
}

TEST(WavDictee, ReadBackByPythonWaveAndSoxi) {
    DossierTemporaire d;
    const std::vector<float> e = {0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 1.0f, -1.0f, 0.99999f, 3e-5f, -3e-5f};
    const fs::path wav = d / "d.wav";
    ecrire_wav_dictee(wav, e);
    EXPECT_EQ(fs::file_size(wav), 44u + 2 * e.size());
    struct stat info {};
    ASSERT_EQ(::stat(wav.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string python = executer(test::programme_python(), {"-c", R"(
import sys, wave, struct
w = wave.open(sys.argv[1])
n = w.getnframes()
print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n, w.getcomptype())
print(*struct.unpack('<%dh' % n, w.readframes(n)))
)", wav.string()});
    // ±1.5 clamp to ±32767; 0.5 × 32767 = 16383.5 truncates toward zero.
    EXPECT_EQ(python, "1 2 16000 10 NONE\n0 16383 -16383 32767 -32767 32767 -32767 32766 0 0\n");
    EXPECT_EQ(executer("soxi", {"-r", wav.string()}), "16000\n");
    EXPECT_EQ(executer("soxi", {"-c", wav.string()}), "1\n");
    EXPECT_EQ(executer("soxi", {"-b", wav.string()}), "16\n");
    EXPECT_EQ(executer("soxi", {"-s", wav.string()}), "10\n");
    EXPECT_EQ(executer("soxi", {"-e", wav.string()}), "Signed Integer PCM\n");
}

TEST(WavDictee, AnExistingFileOrLinkIsReplacedNotFollowed) {
    DossierTemporaire d;
    const fs::path cible = d.ecrire("autre", "à garder");
    fs::create_symlink(cible, d / "d.wav");
    ecrire_wav_dictee(d / "d.wav", std::vector<float>{0.25f});
    EXPECT_FALSE(fs::is_symlink(d / "d.wav"));
    EXPECT_EQ(fs::file_size(d / "d.wav"), 46u);
    EXPECT_EQ(lire_fichier(cible).size(), std::string("à garder").size());
}

TEST(WavDictee, AFailedWriteIsTheSentenceWithItsCause) {
    try {
        ecrire_wav_dictee("/nonexistent-folder/d.wav", std::vector<float>{0.0f});
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()), "écriture du son dicté: No such file or directory");
    }
}

TEST(Reechantillonner, TheWorkedCases) {
    const std::vector<float> e48 = {0, 3, 6, 1, 1, 1, 9, 0, 0, 5};
    // 48 kHz to 16 kHz: the mean of each run of three; floor(10 / 3) outputs.
    EXPECT_EQ(reechantillonner(e48, 48000, 16000), (std::vector<float>{3, 1, 3}));
    // 8 kHz to 16 kHz: twice the length, midpoints between, the last repeated.
    EXPECT_EQ(reechantillonner(std::vector<float>{0, 1, -1}, 8000, 16000),
              (std::vector<float>{0, 0.5f, 1, 0, -1, -1}));
    EXPECT_EQ(reechantillonner(std::vector<float>{0.25f, 1}, 16000, 16000), (std::vector<float>{0.25f, 1}));
    EXPECT_TRUE(reechantillonner({}, 48000, 16000).empty());
    // 44.1 kHz down: every output averages at least one sample.
    const auto r = reechantillonner(std::vector<float>(441, 1.0f), 44100, 16000);
    EXPECT_EQ(r.size(), 160u);
    for (const float x : r) EXPECT_FLOAT_EQ(x, 1.0f);
}

// Ours is a box filter, sox's a steep low-pass: on speech, whose energy
// lies mostly below 4 kHz, the two agree within a small part of the signal.
TEST(Reechantillonner, BesideSoxOnSpeech) {
    DossierTemporaire d;
    const fs::path parole = d / "parole.wav", p48 = d / "p48.wav", p16 = d / "p16.wav";
    executer("espeak-ng", {"-v", "fr", "-w", parole.string(), "Il faut de l'eau potable et un abri."});
    executer("sox", {parole.string(), "-r", "48000", "-e", "floating-point", "-b", "32", p48.string()});
    executer("sox", {p48.string(), "-r", "16000", "-e", "floating-point", "-b", "32", p16.string()});
    const std::vector<float> source = lire_par_sox(p48);
    const std::vector<float> sox = lire_par_sox(p16);
    const std::vector<float> nous = reechantillonner(source, 48000, 16000);
    ASSERT_NEAR(static_cast<double>(nous.size()), static_cast<double>(sox.size()), 2.0);
    const std::size_t n = std::min(nous.size(), sox.size());
    double ecart = 0, signal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ecart += (nous[i] - sox[i]) * (nous[i] - sox[i]);
        signal += sox[i] * sox[i];
    }
    const double rms_ecart = std::sqrt(ecart / n), rms_signal = std::sqrt(signal / n);
    std::cout << "RMS sox " << rms_signal << ", RMS of the difference " << rms_ecart << " ("
              << 100 * rms_ecart / rms_signal << " %)\n";
    EXPECT_LT(rms_ecart, 0.2 * rms_signal);
}

TEST(ContexteAudio, TheTable) {
    auto secondes = [](double s) { return std::optional<std::uint64_t>(44 + 2 * static_cast<std::uint64_t>(s * 16000)); };
    EXPECT_EQ(contexte_audio(std::nullopt), 0u);  // no metadata
    EXPECT_EQ(contexte_audio(0), 384u);
    EXPECT_EQ(contexte_audio(44), 384u);
    EXPECT_EQ(contexte_audio(secondes(6.68)), 384u);  // 334 frames + 50 = 384
    EXPECT_EQ(contexte_audio(secondes(6.70)), 448u);
    EXPECT_EQ(contexte_audio(secondes(7)), 448u);  // not 384: 350 + 50 rounds up to 448
    EXPECT_EQ(contexte_audio(secondes(10)), 576u);
    EXPECT_EQ(contexte_audio(secondes(20)), 1088u);
    EXPECT_EQ(contexte_audio(secondes(28.44)), 1472u);
    EXPECT_EQ(contexte_audio(secondes(28.45)), 0u);
    EXPECT_EQ(contexte_audio(secondes(120)), 0u);
}

TEST(SortieWhisper, UsefulLines) {
    EXPECT_EQ(lignes_utiles_whisper("\n Bonjour \r\n[Musique]\n(bruit)\n  \nla base\n"),
              (std::vector<std::string>{"Bonjour", "la base"}));
    EXPECT_EQ(joindre_lignes_whisper(" [Musique]\n(bruit)\n[ Rires ]\n"), "");
    EXPECT_EQ(joindre_lignes_whisper("ici\nSous-titrage ST' 501\nsous-titres réalisés par\nSOUS-TITRÉ\nfin"), "ici fin");
    EXPECT_EQ(joindre_lignes_whisper("Merci\nTraduction amara.org\nAMARA.ORG\n"), "Merci");
    // Brackets only count around the whole line.
    EXPECT_EQ(joindre_lignes_whisper("(oui) et puis [non]\n"), "(oui) et puis [non]");
}

TEST(SortieWhisper, RepetitionFilter) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"oui oui oui", ""},
        {"il faut il faut il faut partir", "il faut partir"},
        {"alors alors on y va", "alors alors on y va"},
        {"Allô, allô, allô… ici la base", "Allô, ici la base"},
        {"au secours vite au secours vite au secours vite", "au secours vite"},
        {"merci merci merci merci", ""},
        {"merci beaucoup merci beaucoup", "merci beaucoup merci beaucoup"},
        {"nous avons besoin d'eau nous avons besoin d'eau", "nous avons besoin d'eau"},
        {"  un\n deux\t trois  ", "un deux trois"},
        {"", ""},
        {"seul", "seul"},
        {"-- -- -- fin", "-- fin"},  // keys all empty: equal
        {"a b a b a b", ""},
        {"a b a b a b c", "a b c"},
    };
    for (const auto& [entree, attendu] : cas) EXPECT_EQ(filtrer_repetitions(entree), attendu) << entree;
}

struct Installation {
    DossierTemporaire racine;
    fs::path donnees = racine / "donnees";
    fs::path journal = racine / "appels";
    VariableTemporaire whisper{"PELMUN_WHISPER", test::programme_faux_whisper()};
    VariableTemporaire modele{"PELMUN_MODELE_DICTEE", std::nullopt};
    VariableTemporaire enregistrement{"FAKE_WHISPER_RECORD", journal.string()};
    VariableTemporaire scenario{"FAKE_WHISPER_SCENARIO", (racine / "scenario.json").string()};
    fs::path wav = racine / "d.wav";

    Installation() {
        fs::create_directories(journal);
        racine.ecrire("donnees/modeles/ggml-base.bin", "modele");
        ecrire_wav_dictee(wav, std::vector<float>(16000, 0.1f));
    }
    void scenario_de(const nlohmann::json& runs) { racine.ecrire("scenario.json", nlohmann::json{{"runs", runs}}.dump()); }
    std::vector<nlohmann::json> appels() const {
        std::vector<nlohmann::json> v;
        std::ifstream f(journal / "appels.jsonl");
        for (std::string l; std::getline(f, l);) v.push_back(nlohmann::json::parse(l));
        return v;
    }
    std::string echec(const std::function<void()>& f) const {
        try {
            f();
        } catch (const Erreur& e) {
            return e.what();
        }
        return "pas d'erreur";
    }
};

TEST(LancerWhisper, TheFourteenArgumentsAndTheOutputAsUtf8) {
    Installation inst;
    // "\n Bonjour \xff la base\n": a byte that is not UTF-8.
    inst.scenario_de({{{"stdout_hex", "0a20426f6e6a6f757220ff206c6120626173650a"}}});
    const std::string invite = "l'eau ; $(touch /tmp/x) \"guillemets\"";
    const std::string sortie = lancer_whisper(inst.racine.chemin(), inst.donnees, inst.wav, invite, 384);
    EXPECT_EQ(sortie, "\n Bonjour \xEF\xBF\xBD la base\n");
    const auto appels = inst.appels();
    ASSERT_EQ(appels.size(), 1u);
    const std::vector<std::string> attendus = {"-m", (inst.donnees / "modeles/ggml-base.bin").string(),
                                               "-f", inst.wav.string(), "-l", "fr", "-nt", "-np", "-t",
                                               std::to_string(fils_whisper()), "-ac", "384", "--prompt", invite};
    EXPECT_EQ(appels[0]["argv"].get<std::vector<std::string>>(), attendus);
    EXPECT_GE(fils_whisper(), 1u);
    EXPECT_LE(fils_whisper(), 8u);
    // An empty prompt is still passed.
    lancer_whisper(inst.racine.chemin(), inst.donnees, inst.wav, "", 0);
    EXPECT_EQ(inst.appels()[1]["argv"].back(), "");
    EXPECT_EQ(inst.appels()[1]["argv"][11], "0");
}

TEST(LancerWhisper, FailureSentences) {
    Installation inst;
    auto lancer = [&] { lancer_whisper(inst.racine.chemin(), inst.donnees, inst.wav, "p", 384); };
    inst.scenario_de({{{"stderr", "un\ndeux\r\ntrois\nquatre\n"}, {"statut", 3}, {"stdout", "partiel"}}});
    EXPECT_EQ(inst.echec(lancer), "La transcription a échoué : deux trois quatre");
    inst.scenario_de({{{"statut", 1}}});
    EXPECT_EQ(inst.echec(lancer), "La transcription a échoué : ");
    inst.scenario_de({{{"dormir_s", 30}}});
    EXPECT_EQ(inst.echec([&] {
        lancer_whisper(inst.racine.chemin(), inst.donnees, inst.wav, "p", 384, std::chrono::milliseconds(500));
    }), "La transcription a échoué : délai dépassé");
    {
        // Set to a path that does not exist, the variable is still taken.
        VariableTemporaire absent{"PELMUN_WHISPER", (inst.racine / "absent/whisper-cli").string()};
        EXPECT_EQ(inst.echec(lancer),
                  "impossible de lancer " + (inst.racine / "absent/whisper-cli").string() + ": No such file or directory");
    }
    {
        // The program is looked up first: missing with the model, it is what is told.
        VariableTemporaire sans{"PELMUN_WHISPER", std::nullopt};
        VariableTemporaire path{"PATH", (inst.racine / "bin").string()};
        fs::remove(inst.donnees / "modeles/ggml-base.bin");
        EXPECT_EQ(inst.echec(lancer), "whisper-cli est introuvable dans outils/whisper.");
    }
    EXPECT_EQ(inst.echec(lancer), "Aucun modèle de dictée dans donnees/modeles.");
}

// Gone, or a zombie waiting for whoever inherited it: no longer running.
bool processus_fini(const std::string& pid) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream f("/proc/" + pid + "/stat");
        std::string etat;
        if (!std::getline(f, etat)) return true;
        const auto parenthese = etat.rfind(')');
        if (parenthese != std::string::npos && etat.substr(parenthese + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A program that writes without end is stopped at the bound, well before
// its deadline; one that leaves a process behind (holding its pipes or
// not) gets its answer read and the process killed.
TEST(LancerWhisper, EndlessOutputAndLeftoverProcesses) {
    struct Cas {
        const char* nom;
        nlohmann::json run;
        std::chrono::milliseconds delai;
        std::string attendu;  // the output, or the failure sentence
    };
    const std::vector<Cas> cas = {
        {"sortie sans fin", {{"sans_fin", "stdout"}}, std::chrono::seconds(30),
         "La transcription a échoué : sortie trop longue"},
        {"erreurs sans fin", {{"sans_fin", "stderr"}}, std::chrono::seconds(30),
         "La transcription a échoué : sortie trop longue"},
        {"reste, tubes gardés", {{"petit_enfant", {{"dormir_s", 60}, {"garde_sorties", true}}}, {"stdout", "\n Bonjour\n"}},
         std::chrono::seconds(30), "\n Bonjour\n"},
        {"reste, tubes fermés", {{"petit_enfant", {{"dormir_s", 60}, {"garde_sorties", false}}}, {"stdout", "\n Bonjour\n"}},
         std::chrono::seconds(30), "\n Bonjour\n"},
        {"reste au délai", {{"petit_enfant", {{"dormir_s", 60}, {"garde_sorties", false}}}, {"dormir_s", 60}},
         std::chrono::seconds(2), "La transcription a échoué : délai dépassé"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Installation inst;
        inst.scenario_de(nlohmann::json::array({c.run}));
        const auto debut = std::chrono::steady_clock::now();
        std::string obtenu;
        try {
            obtenu = lancer_whisper(inst.racine.chemin(), inst.donnees, inst.wav, "p", 384, c.delai);
        } catch (const Erreur& e) {
            obtenu = e.what();
        }
        EXPECT_EQ(obtenu, c.attendu);
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
        if (c.run.contains("petit_enfant")) {
            const auto pid = lire_fichier(inst.journal / "petit-enfant.pid");
            EXPECT_TRUE(processus_fini(std::string(pid.begin(), pid.end())));
        }
    }
}

TEST(LancerWhisper, TheDeadlineGrowsWithTheRecording) {
    EXPECT_EQ(delai_whisper(std::nullopt), std::chrono::milliseconds(60'000));
    EXPECT_EQ(delai_whisper(44), std::chrono::milliseconds(60'000));
    EXPECT_EQ(delai_whisper(44 + 2 * 16000 * 10), std::chrono::milliseconds(100'000));
    EXPECT_EQ(delai_whisper(44 + 2 * 16000 * 120), std::chrono::milliseconds(540'000));
}

TEST(TranscrireWav, OneFullContextRerunWhenTheFilterRemovedWords) {
    Installation inst;
    inst.scenario_de({{{"stdout", " merci merci merci merci de venir\n"}}, {{"stdout", " [Musique]\n Merci de venir\n"}}});
    EXPECT_EQ(transcrire_wav(inst.racine.chemin(), inst.donnees, inst.wav, "p"), "Merci de venir");
    const auto appels = inst.appels();
    ASSERT_EQ(appels.size(), 2u);
    EXPECT_EQ(appels[0]["argv"][11], "384");
    EXPECT_EQ(appels[1]["argv"][10], "-ac");
    EXPECT_EQ(appels[1]["argv"][11], "0");
}

TEST(TranscrireWav, NoRerunWithoutRepetitionNorAtFullContext) {
    Installation inst;
    inst.scenario_de({{{"stdout", " Sous-titres par X\n Il faut  partir.\n"}}});
    EXPECT_EQ(transcrire_wav(inst.racine.chemin(), inst.donnees, inst.wav, "p"), "Il faut partir.");
    EXPECT_EQ(inst.appels().size(), 1u);
    // 30 s of audio: full context from the start, so a loop is only filtered.
    ecrire_wav_dictee(inst.wav, std::vector<float>(16000 * 30, 0.1f));
    inst.scenario_de({{{"stdout", " oui oui oui d'accord\n"}}});
    EXPECT_EQ(transcrire_wav(inst.racine.chemin(), inst.donnees, inst.wav, "p"), "oui d'accord");
    const auto appels = inst.appels();
    ASSERT_EQ(appels.size(), 2u);
    EXPECT_EQ(appels[1]["argv"][11], "0");
}

TEST(TranscrireWav, TheRerunsFailureIsTheResult) {
    Installation inst;
    inst.scenario_de({{{"stdout", " a a a\n"}}, {{"statut", 2}, {"stderr", "panne\n"}}});
    EXPECT_EQ(inst.echec([&] { transcrire_wav(inst.racine.chemin(), inst.donnees, inst.wav, "p"); }),
              "La transcription a échoué : panne");
}

TEST(ChercherWhisper, EnvironmentToolsFolderThenAbsolutePathEntries) {
    DossierTemporaire d;
    VariableTemporaire sans{"PELMUN_WHISPER", std::nullopt};
    const fs::path dans_path = d.ecrire("bin/whisper-cli", "#!/bin/sh\n");
    d.ecrire("ici/whisper-cli", "#!/bin/sh\n");
    {
        VariableTemporaire path{"PATH", "/nonexistent:" + (d / "bin").string()};
        EXPECT_EQ(chercher_whisper(d / "racine"), dans_path);
    }
    {
        // An empty or relative entry would run a program of the current folder.
        const fs::path avant = fs::current_path();
        fs::current_path(d / "ici");
        VariableTemporaire path{"PATH", ":.:ici:/nonexistent"};
        const auto trouve = chercher_whisper(d / "racine");
        fs::current_path(avant);
        EXPECT_FALSE(trouve.has_value());
    }
    const fs::path outil = d.ecrire("racine/outils/whisper/whisper-cli", "#!/bin/sh\n");
    {
        VariableTemporaire path{"PATH", (d / "bin").string()};
        EXPECT_EQ(chercher_whisper(d / "racine"), outil);
        VariableTemporaire force{"PELMUN_WHISPER", "/nulle/part/whisper"};
        EXPECT_EQ(chercher_whisper(d / "racine"), fs::path("/nulle/part/whisper"));
    }
}

TEST(ChoisirModeleDictee, VariableThenTheListInOrder) {
    DossierTemporaire d;
    const fs::path donnees = d / "donnees";
    VariableTemporaire sans{"PELMUN_MODELE_DICTEE", std::nullopt};
    EXPECT_FALSE(choisir_modele_dictee(donnees).has_value());
    d.ecrire("donnees/modeles/ggml-base.bin", "b");
    EXPECT_EQ(choisir_modele_dictee(donnees), donnees / "modeles/ggml-base.bin");
    d.ecrire("donnees/modeles/ggml-large-v3-turbo.bin", "t");
    EXPECT_EQ(choisir_modele_dictee(donnees), donnees / "modeles/ggml-large-v3-turbo.bin");
    {
        // Relative to the data folder; missing, it hides the list.
        VariableTemporaire relatif{"PELMUN_MODELE_DICTEE", "autres/m.bin"};
        EXPECT_FALSE(choisir_modele_dictee(donnees).has_value());
        d.ecrire("donnees/autres/m.bin", "m");
        EXPECT_EQ(choisir_modele_dictee(donnees), donnees / "autres/m.bin");
    }
    const fs::path ailleurs = d.ecrire("ailleurs/m.bin", "m");
    VariableTemporaire absolu{"PELMUN_MODELE_DICTEE", ailleurs.string()};
    EXPECT_EQ(choisir_modele_dictee(donnees), ailleurs);
}

}  // namespace
}  // namespace tarvik::parole
