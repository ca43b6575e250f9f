// Radio listening through tarvik-commande, as the interface drives it: the
// audio double plays a WAV that sox assembles from espeak-ng speech, tones
// at known levels and silences; the fake whisper-cli records what each run
// was given. The scenarios run side by side (each plays in real time), one
// data root each, over a vault whose key sits in coffre.cle, so that the
// radio folder is protected and python3-cryptography reads what is kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <regex>

#include "app/coffre/coffre.h"
#include "app/ecoute/ecoute.h"
#include "app/ecoute/journal_radio.h"
#include "app/voix/moteur_tts.h"
#include "moteur/commun/fichiers.h"
#include "moteur/parole/reconnaissance.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/parole_reelle.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tarvik::test::guillemets;

// stderr is merged into the returned text because sox's stat effect prints its figures there. A
// failing command fails the test without stopping it, so the text still comes back and a caller's
// std::stod may then throw on it.
std::string executer(const std::string& commande) {
    const auto s = tarvik::test::lancer(commande + " 2>&1");
    EXPECT_EQ(s.code, 0) << commande << ": " << s.texte;
    return s.texte;
}

// A sound assembled piece by piece at 16 kHz, 16-bit mono.
class Son {
public:
    // Each call to silence, ton or parole writes one numbered WAV in this folder. The pieces share
    // one rate, width and channel count, which sox needs in order to join them.
    explicit Son(fs::path dossier) : dossier_(std::move(dossier)) { fs::create_directories(dossier_); }
    // A sine at volume 0 gives silence of an exact length in the same format as the other pieces.
    Son& silence(double s) { return piece("synth " + std::to_string(s) + " sine 440 vol 0"); }
    // A square tone of amplitude `a` (its RMS is `a`).
    Son& ton(double s, double a) { return piece("synth " + std::to_string(s) + " square 400 vol " + std::to_string(a)); }
    // espeak-ng writes at its own rate, so its raw file is converted to 16 kHz mono before it
    // joins the list. The norm -6 step puts the peak at -6 dBFS, well over the threshold whatever
    // level the synthesiser used.
    Son& parole(const std::string& phrase) {
        const fs::path brut = dossier_ / ("p" + std::to_string(pieces_.size()) + "-brut.wav");
        executer("espeak-ng -v fr -w " + guillemets(brut.string()) + " " + guillemets(phrase));
        const fs::path p = prochain();
        executer("sox " + guillemets(brut.string()) + " -r 16000 -c 1 -b 16 " + guillemets(p.string()) + " norm -6");
        pieces_.push_back(p);
        return *this;
    }
    // Joins the pieces in the order they were added and returns the length soxi measures, since
    // the length of the spoken pieces is not known beforehand. Callers derive their --pause from
    // it.
    double ecrire(const fs::path& wav) {
        std::string c = "sox";
        for (const auto& p : pieces_) c += " " + guillemets(p.string());
        executer(c + " " + guillemets(wav.string()));
        return std::stod(executer("soxi -D " + guillemets(wav.string())));
    }

private:
    // The number is the count of pieces so far, so a path must be pushed into pieces_ before the
    // next one is asked for; otherwise the next piece would overwrite it.
    fs::path prochain() { return dossier_ / ("p" + std::to_string(pieces_.size()) + ".wav"); }
    Son& piece(const std::string& synth) {
        const fs::path p = prochain();
        executer("sox -n -r 16000 -c 1 -b 16 " + guillemets(p.string()) + " " + synth);
        pieces_.push_back(p);
        return *this;
    }
    fs::path dossier_;
    std::vector<fs::path> pieces_;
};

double duree(const fs::path& wav) { return std::stod(executer("soxi -D " + guillemets(wav.string()))); }

// The RMS of `longueur` seconds from `debut`, as sox's stat measures it.
double rms(const fs::path& wav, double debut, double longueur) {
    // The statistics go to stderr, and reach this string through the redirection in executer.
    const std::string s = executer("sox " + guillemets(wav.string()) + " -n trim " + std::to_string(debut) + " " +
                                   std::to_string(longueur) + " stat");
    std::smatch m;
    static const std::regex motif("RMS\\s+amplitude:\\s+([0-9.eE+-]+)");
    EXPECT_TRUE(std::regex_search(s, m, motif)) << s;
    // The -1 of a missing figure would satisfy the tests' upper bounds; the expectation above is
    // what makes such a case fail.
    return m.empty() ? -1 : std::stod(m[1]);
}

// 10^(-38/20) = 0.012589. The tones at 0.3 and 0.1 are above it, the one at 0.005 (about -46 dBFS)
// is below.
constexpr double seuil = 0.012589;  // -38 dBFS

// One data root, its sound and its fake recogniser; runs of tarvik-commande.
struct Poste {
    // Held by shared pointer so that a Poste can travel inside an Issue from the thread that built
    // it and still name the same folder. It must stay declared first, as the paths below are
    // initialised from it.
    std::shared_ptr<tarvik::test::DossierTemporaire> racine = std::make_shared<tarvik::test::DossierTemporaire>();
    fs::path audio = *racine / "audio", appels = *racine / "appels", tmp = *racine / "tmp";
    fs::path donnees = *racine / "donnees";
    std::string reel;  // a real whisper-cli behind the fake
    std::string langue;  // the language it is given, when not the program's own

    // Lays out what a run needs: a model file, which is six bytes of text until a scenario
    // replaces it, a 32-byte key beside the vault, and a vault in the mode that reads its key from
    // that file. The key bytes count up from 0x40, and cle_hex must follow the same rule.
    Poste() {
        fs::create_directories(appels);
        fs::create_directories(tmp);
        fs::create_directories(audio);
        racine->ecrire("donnees/modeles/ggml-base.bin", "modele");
        std::array<std::uint8_t, 32> cle{};
        for (std::size_t i = 0; i < cle.size(); ++i) cle[i] = static_cast<std::uint8_t>(0x40 + i);
        racine->ecrire("donnees/coffre.cle", std::string(reinterpret_cast<const char*>(cle.data()), cle.size()));
        ecrire_coffre(donnees, Enregistre{1, "00112233445566ff", Scelle{ModeProtection::fichier, {}, 0, 0, {}}, {}, {}});
    }
    // The constructor's key as 64 hex digits for the Python script: byte 0 is 0x40 and gives "40",
    // byte 31 is 0x5f and gives "5f".
    static std::string cle_hex() {
        std::string hex;
        for (int i = 0; i < 32; ++i) {
            hex += "0123456789abcdef"[(0x40 + i) >> 4];
            hex += "0123456789abcdef"[(0x40 + i) & 15];
        }
        return hex;
    }
    // Call it before lancer, which looks for the file at each run and passes the variable to the
    // fake when the file exists.
    void scenario(const json& runs) { racine->ecrire("scenario.json", json{{"runs", runs}}.dump()); }
    // The code stays -1 when a scenario returns without launching anything. The lines are the
    // standard output, the events come from stderr.
    struct Run {
        int code = -1;
        std::vector<std::string> lignes;
        std::vector<std::pair<std::string, json>> evenements;
    };
    // Runs one process over this root with `suite` as its commands. What the process saved stays
    // in the root for the next call, while listening ends with the process. The stderr file is
    // rewritten each time, so two runs of one Poste must not overlap.
    Run lancer(const std::string& suite) const {
        const fs::path erreurs = *racine / "stderr.txt";
        // env's options before its assignments.
        std::string env = "env -u PELMUN_MODELE_DICTEE";
        // Variables this run does not set are removed, so that values from the developer's own
        // shell cannot change what the fake does.
        if (!fs::exists(*racine / "scenario.json")) env += " -u FAKE_WHISPER_SCENARIO";
        if (reel.empty()) env += " -u FAKE_WHISPER_REEL";
        if (langue.empty()) env += " -u FAKE_WHISPER_LANGUE";
        // A TMPDIR of its own lets a test check that no temporary recording is left behind.
        env += " TARVIK_AUDIO_ESSAI=" + guillemets(audio.string()) +
               " PELMUN_WHISPER=" + guillemets(tarvik::test::programme_faux_whisper()) +
               " FAKE_WHISPER_RECORD=" + guillemets(appels.string()) + " TMPDIR=" + guillemets(tmp.string());
        if (fs::exists(*racine / "scenario.json"))
            env += " FAKE_WHISPER_SCENARIO=" + guillemets((*racine / "scenario.json").string());
        if (!reel.empty()) env += " FAKE_WHISPER_REEL=" + guillemets(reel);
        if (!langue.empty()) env += " FAKE_WHISPER_LANGUE=" + langue;
        // stderr goes to a file rather than into the text, which keeps the events apart from the
        // commands' answers.
        const auto s = tarvik::test::lancer(env + " " + tarvik::test::programme_commande() + " --racine " +
                                            guillemets(racine->chemin().string()) + " " + suite + " 2>" +
                                            guillemets(erreurs.string()));
        Run r;
        r.code = s.code;
        // A line counts once its newline is there: "null\n[]\n" gives "null" and "[]", and
        // trailing text without a newline is dropped.
        for (std::size_t debut = 0, fin; (fin = s.texte.find('\n', debut)) != std::string::npos; debut = fin + 1)
            r.lignes.push_back(s.texte.substr(debut, fin - debut));
        std::ifstream f(erreurs);
        for (std::string l; std::getline(f, l);) {
            // An event line is the prefix, a name, a space and a JSON payload. Other stderr output
            // is passed over.
            if (!l.starts_with("événement ")) continue;
            // The size is taken from the string itself because it counts bytes: in UTF-8 each é
            // takes two, so the ten characters make twelve.
            const std::string reste = l.substr(std::string("événement ").size());
            const auto espace = reste.find(' ');
            // The name has no space, so the first one ends it; the payload may hold more.
            r.evenements.emplace_back(reste.substr(0, espace), json::parse(reste.substr(espace + 1)));
        }
        return r;
    }
    // The settings with `transcription` merged in, saved, then `suite`.
    Run ecouter(const json& transcription, const std::string& suite) const {
        // The save command takes the whole settings object, so the current one is read first, by a
        // process of its own. If that printed nothing, at(0) throws.
        const Run lus = lancer("lire_parametres '{}'");
        EXPECT_EQ(lus.code, 0);
        json p = json::parse(lus.lignes.at(0));
        // Keys are laid over one at a time, so the transcription settings a scenario does not name
        // keep their values.
        for (const auto& [cle, valeur] : transcription.items()) p["transcription"][cle] = valeur;
        // Saving runs in the same process, ahead of `suite`, and prints "null" first: the answers
        // to `suite` therefore begin at lignes[1].
        return lancer("enregistrer_parametres " + guillemets(json{{"valeur", p}}.dump()) + " " + suite);
    }
    // The fake's record, one JSON object per line in the order of the calls. With no file, the
    // loop reads nothing and the list is empty, which is how a run without any transcription
    // shows.
    std::vector<json> les_appels() const {
        std::vector<json> v;
        std::ifstream f(appels / "appels.jsonl");
        for (std::string l; std::getline(f, l);) v.push_back(json::parse(l));
        return v;
    }
    // The start time the worker put in the temporary file's name.
    static std::uint64_t debut_de(const json& appel) {
        // Argument 3 is the WAV's path. The stem drops the extension and the digits after the last
        // dash are the time in milliseconds, so a name ending in "-1500.wav" gives 1500.
        const std::string nom = fs::path(appel["argv"][3].get<std::string>()).stem().string();
        return std::stoull(nom.substr(nom.rfind('-') + 1));
    }
};

// Seconds to whole milliseconds, cut rather than rounded: 12.3456 gives "--pause 12345". The audio
// plays in real time, so a run has to wait out its sound before it stops listening.
std::string pause(double secondes) { return "--pause " + std::to_string(static_cast<int>(secondes * 1000)); }

// What a scenario leaves for its test. When a tool is absent the scenario returns early, and the
// empty `reel`, the zero length or the code of -1 tells the test how far it got.
struct Issue {
    Poste poste;
    Poste::Run run;
    double duree_son = 0;
};

using Lanceur = std::function<Issue()>;

// One map for the whole suite: SetUpTestSuite fills it, issue reads it and TearDownTestSuite
// empties it.
std::map<std::string, std::shared_future<Issue>>& issues() {
    static std::map<std::string, std::shared_future<Issue>> m;
    return m;
}

// Looks at TARVIK_WHISPER_DOSSIER first, then XDG_CACHE_HOME, then .cache under HOME. With none of
// them set the path lies under /nonexistent, so the caller's existence check simply fails.
fs::path whisper_reel() {
    if (const char* d = std::getenv("TARVIK_WHISPER_DOSSIER")) return fs::path(d) / "bin/whisper-cli";
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // The division binds tighter than the conditional, so ".cache" is added to the home folder and
    // not to XDG_CACHE_HOME.
    const fs::path base = cache ? fs::path(cache) : fs::path(home ? home : "/nonexistent") / ".cache";
    return base / "tarvik/whisper-cli-1.9.1/bin/whisper-cli";
}

constexpr std::string_view transmission_anglaise = "Base, this is Alpha. We need clean water and two blankets.";

// Our natural voice (a real Piper voice) says `texte` into a 16 kHz mono
// WAV, with half a second of silence before and 1.5 s after; its length in
// seconds, 0 when the voice gave nothing.
double dire(const tarvik::test::OutilsParole& o, std::string_view texte, const fs::path& brut, const fs::path& wav) {
    const fs::path voix = o.voix("en_US-ljspeech-medium");
    const auto moteur = MoteurTts::creer(BibliothequeTts::charger(o.sherpa / "libsherpa-onnx-c-api.so"),
                                         FichiersVits{voix / "model.onnx", voix / "tokens.txt", o.espeak()}, 2);
    // synthetiser takes a cancellation flag; nothing sets this one, so the sentence is spoken to
    // its end.
    const std::atomic<bool> annulation{false};
    const auto a = moteur->synthetiser(std::string(texte), {1.0f, 0, 8, "en"}, annulation);
    if (!a || a->echantillons.empty() || a->frequence == 0) return 0;
    {
        std::ofstream f(brut, std::ios::binary);
        // The samples are written as bare 32-bit floats without a header, which is why sox is told
        // the type, rate and channel count below.
        f.write(reinterpret_cast<const char*>(a->echantillons.data()),
                static_cast<std::streamsize>(a->echantillons.size() * sizeof(float)));
    }
    executer("sox -t f32 -r " + std::to_string(a->frequence) + " -c 1 " + guillemets(brut.string()) +
             " -r 16000 -c 1 -b 16 " + guillemets(wav.string()) + " pad 0.5 1.5");
    return duree(wav);
}

// Building the map runs nothing; each function builds its own Issue, and so its own data root,
// when called. That independence is what lets them all run at once. The keys are the names that
// the tests pass to issue.
const std::map<std::string, Lanceur>& scenarios() {
    static const std::map<std::string, Lanceur> s = {
        {"coupes", [] {
             Issue i;
             // On the sound's clock: a tone from 0.5 to 0.8 s, one from 2.3 to 2.8 s, the faint
             // one from 4.3 to 4.9 s, another from 5.3 to 5.9 s, then speech from 7.4 s. Changing
             // a length moves everything after it, and the test expects the two kept tones to
             // start 3 s apart.
             i.duree_son = Son(*i.poste.racine / "pieces")
                               .silence(0.5).ton(0.3, 0.3)    // dropped
                               .silence(1.5).ton(0.5, 0.3)    // kept, at 2.3 s
                               .silence(1.5).ton(0.6, 0.005)  // under the threshold
                               .silence(0.4).ton(0.6, 0.1)    // kept, at 5.3 s
                               .silence(1.5).parole("Ici Alpha, je répète, point de rendez-vous au pont.")
                               .silence(1.6)
                               .ecrire(i.poste.audio / "entree.wav");
             // The spaces around the channel and the vocabulary are deliberate: the log must keep
             // the channel as typed, while the prompt must carry the vocabulary trimmed.
             i.run = i.poste.ecouter({{"entree", "Entrée d'essai"}, {"canal", " Canal 3  "}, {"vocabulaire", " F4ABC "}},
                                     "commencer_ecoute '{}' " + pause(i.duree_son + 0.3) +
                                         " etat_ecoute '{}' arreter_ecoute '{}' --attendre transmission-radio 3 journal_radio '{\"limite\":10}'");
             return i;
         }},
        {"longueur", [] {
             Issue i;
             // 70 s of unbroken tone outlasts two maximum lengths, so the test sees two full cuts
             // and a remainder.
             i.duree_son = Son(*i.poste.racine / "pieces").silence(1).ton(70, 0.3).silence(1.5).ecrire(i.poste.audio / "entree.wav");
             i.run = i.poste.ecouter({{"duree_max_s", 30}}, "commencer_ecoute '{}' " + pause(i.duree_son + 0.3) +
                                                               " arreter_ecoute '{}' --attendre transmission-radio 3 journal_radio '{\"limite\":10}'");
             return i;
         }},
        {"plancher", [] {
             Issue i;
             i.duree_son = Son(*i.poste.racine / "pieces").silence(1).ton(12, 0.3).silence(1.5).ecrire(i.poste.audio / "entree.wav");
             // The maximum asked for is 2 s; 12 s of tone is long enough to show from the pieces
             // which maximum was really applied.
             i.run = i.poste.ecouter({{"duree_max_s", 2}}, "commencer_ecoute '{}' " + pause(i.duree_son + 0.3) +
                                                              " arreter_ecoute '{}' --attendre transmission-radio 3 journal_radio '{\"limite\":10}'");
             return i;
         }},
        {"stereo", [] {
             Issue i;
             const fs::path gauche = *i.poste.racine / "gauche.wav", droite = *i.poste.racine / "droite.wav";
             Son(*i.poste.racine / "pieces").silence(0.5).parole("Alpha Bravo Charlie").silence(0.5).ecrire(gauche);
             // The right channel is the left one with its sign reversed, so averaging the two
             // cancels the speech. A recogniser fed from one channel alone would hear it.
             executer("sox " + guillemets(gauche.string()) + " " + guillemets(droite.string()) + " vol -1");
             executer("sox -M " + guillemets(gauche.string()) + " " + guillemets(droite.string()) + " " +
                      guillemets((i.poste.audio / "entree.wav").string()));
             i.duree_son = duree(i.poste.audio / "entree.wav");
             // No transmission is expected, so there is nothing to wait for with --attendre. The
             // half second after the stop leaves time for an unwanted one to show up in the log.
             i.run = i.poste.ecouter(json::object(), "commencer_ecoute '{}' " + pause(i.duree_son + 1.5) +
                                                        " arreter_ecoute '{}' --pause 500 journal_radio '{\"limite\":10}'");
             return i;
         }},
        {"arret", [] {
             Issue i;
             i.duree_son = Son(*i.poste.racine / "pieces").silence(0.5).ton(10, 0.3).ecrire(i.poste.audio / "entree.wav");
             // The 1.5 s sleep keeps the transcription going when the stop returns, so the first
             // reading of the log comes before the entry and the second, after the wait, comes
             // with it.
             i.poste.scenario({{{"dormir_s", 1.5}, {"stdout", " Reçu, terminé.\n"}}});
             i.run = i.poste.ecouter(json::object(), "commencer_ecoute '{}' --pause 2000 arreter_ecoute '{}' journal_radio "
                                                     "'{\"limite\":10}' --attendre transmission-radio 1 journal_radio '{\"limite\":10}'");
             return i;
         }},
        {"file", [] {
             Issue i;
             Son son(*i.poste.racine / "pieces");
             // Eighteen bursts, one a second. The 0.4 s gaps separate them because silence_ms is
             // lowered to 200 below.
             for (int n = 0; n < 18; ++n) son.silence(0.4).ton(0.6, 0.3);
             i.duree_son = son.silence(1).ecrire(i.poste.audio / "entree.wav");
             // The first transcription sleeps 24 s while the whole sound lasts 19 s, so none
             // finishes before the last burst is cut. Shortening the sleep or lengthening the
             // sound would free a place and the refusal would not come.
             i.poste.scenario({{{"dormir_s", 24}, {"stdout", " Un\n"}}, {{"stdout", " Deux\n"}}});
             i.run = i.poste.ecouter({{"silence_ms", 200}}, "commencer_ecoute '{}' --pause 20000 arreter_ecoute '{}' "
                                                             "--attendre transmission-radio 17 journal_radio '{\"limite\":100}'");
             return i;
         }},
        {"reel", [] {
             // The real program (scripts/whisper-cli) and the tiny model
             // (scripts/modele-whisper-essai) behind the recording fake.
             Issue i;
             // Without the program the scenario ends here with `reel` still empty, which the test
             // reads as a reason to skip, or to fail under CI.
             if (!fs::exists(whisper_reel())) return i;
             i.poste.reel = whisper_reel().string();
             // The real program needs a real model, so the script is given the path where the
             // constructor wrote its six bytes of text.
             executer(tarvik::test::programme_python() + " " +
                      guillemets(tarvik::test::dossier_scripts() + "/modele-whisper-essai") + " " +
                      guillemets((i.poste.donnees / "modeles/ggml-base.bin").string()));
             i.duree_son = Son(*i.poste.racine / "pieces")
                               .silence(0.5).parole("Ici Alpha, à vous.").silence(1.5)
                               .parole("Reçu, rendez-vous au pont.").silence(1.5)
                               .ecrire(i.poste.audio / "entree.wav");
             i.run = i.poste.ecouter(json::object(), "commencer_ecoute '{}' " + pause(i.duree_son + 0.3) +
                                                        " arreter_ecoute '{}' --attendre transmission-radio 2 journal_radio '{\"limite\":10}'");
             return i;
         }},
        {"anglais", [] {
             // An English transmission in our own voice, heard by the real
             // program and whisper tiny told it is English.
             Issue i;
             const auto& o = tarvik::test::outils_parole();
             // `reel` stays empty here too, but this test asserts on it instead of skipping.
             if (!o) return i;
             i.poste.reel = o->whisper.string();
             i.poste.langue = "en";
             // create_symlink fails when the path exists, so the constructor's file has to go
             // first.
             fs::remove(i.poste.donnees / "modeles/ggml-base.bin");
             fs::create_symlink(o->modele("tiny"), i.poste.donnees / "modeles/ggml-base.bin");
             i.duree_son = dire(*o, transmission_anglaise, *i.poste.racine / "voix.f32", i.poste.audio / "entree.wav");
             // A voice that gave nothing leaves the length at 0, which the test reports by itself
             // before looking at the run.
             if (i.duree_son == 0) return i;
             i.run = i.poste.ecouter(json::object(), "commencer_ecoute '{}' " + pause(i.duree_son + 0.3) +
                                                        " arreter_ecoute '{}' --attendre transmission-radio 1 journal_radio '{\"limite\":10}'");
             return i;
         }},
        {"garde", [] {
             Issue i;
             i.duree_son = Son(*i.poste.racine / "pieces")
                               .silence(0.5).parole("Ici Bravo, position au carrefour, à vous.").silence(1.5)
                               .ecrire(i.poste.audio / "entree.wav");
             // With conserver_audio on, the recording must outlive its transcription; the test
             // then finds it in the radio folder.
             i.run = i.poste.ecouter({{"conserver_audio", true}}, "commencer_ecoute '{}' " + pause(i.duree_son + 0.3) +
                                                                     " arreter_ecoute '{}' --attendre transmission-radio 1 journal_radio '{\"limite\":10}'");
             return i;
         }},
    };
    return s;
}

// Blocks until the scenario has finished, and rethrows what it threw. A name absent from the map
// throws too. The reference lasts until TearDownTestSuite clears the map.
const Issue& issue(const std::string& nom) { return issues().at(nom).get(); }

class EcouteParCommande : public ::testing::Test {
protected:
    // Each scenario starts on its own thread at once, so the suite takes about as long as the
    // longest one rather than their sum. All are started even when a filter selects a single test.
    static void SetUpTestSuite() {
        for (const auto& [nom, lanceur] : scenarios())
            issues().emplace(nom, std::async(std::launch::async, lanceur).share());
    }
    static void TearDownTestSuite() {
        // wait does not rethrow a scenario's exception, as get would, so one failure cannot cut
        // the teardown short.
        for (auto& [nom, f] : issues()) f.wait();
        issues().clear();
    }
};

// The payloads of one event, in the order they were emitted.
std::vector<json> evenements_de(const Poste::Run& r, const std::string& nom) {
    std::vector<json> v;
    for (const auto& [n, charge] : r.evenements)
        if (n == nom) v.push_back(charge);
    return v;
}

TEST_F(EcouteParCommande, BurstsCutWithTheirPreRollAndTail) {
    const Issue& i = issue("coupes");
    ASSERT_EQ(i.run.code, 0);
    // One line per command: the save, the start, the state, the stop and the log. The pause and
    // the wait print nothing.
    ASSERT_EQ(i.run.lignes.size(), 5u) << i.run.lignes.back();
    EXPECT_EQ(i.run.lignes[2], R"({"disponible":true,"active":true})");
    EXPECT_EQ(i.run.lignes[3], "null");
    const auto appels = i.poste.les_appels();
    // Three calls for five sounds: the 0.3 s tone is too short and the one at 0.005 too quiet.
    ASSERT_EQ(appels.size(), 3u);
    EXPECT_EQ(appels[0]["argv"][13], std::string(invite_radio) + " Indicatifs et lieux : F4ABC.");
    const fs::path un = i.poste.appels / appels[0]["wav"].get<std::string>();
    const fs::path deux = i.poste.appels / appels[1]["wav"].get<std::string>();
    const fs::path parole = i.poste.appels / appels[2]["wav"].get<std::string>();
    // 0.3 s of pre-roll, the 0.5 s burst, 0.2 s of its silence.
    EXPECT_NEAR(duree(un), 1.0, 1e-6);
    EXPECT_LT(rms(un, 0, 0.3), seuil);
    EXPECT_NEAR(rms(un, 0.3, 0.5), 0.3, 0.01);
    EXPECT_LT(rms(un, 0.8, 0.2), seuil);
    // 0.3 s of pre-roll, the 0.6 s burst and 0.2 s of tail.
    EXPECT_NEAR(duree(deux), 1.1, 1e-6);
    EXPECT_NEAR(rms(deux, 0.3, 0.6), 0.1, 0.005);
    // The two bursts 3 s apart: so are their starts, to the clock's jitter.
    const auto ecart = static_cast<std::int64_t>(Poste::debut_de(appels[1]) - Poste::debut_de(appels[0]));
    EXPECT_NEAR(static_cast<double>(ecart), 3000.0, 150.0);
    // Speech: quiet pre-roll, a loud first window, a quiet tail.
    EXPECT_LT(rms(parole, 0, 0.3), seuil);
    EXPECT_GE(rms(parole, 0.3, 0.05), seuil);
    EXPECT_LT(rms(parole, duree(parole) - 0.2, 0.2), seuil);
    // The log, newest first, the channel as typed.
    const json journal = json::parse(i.run.lignes[4]);
    ASSERT_EQ(journal.size(), 3u);
    // The oldest entry is last. Both sides are dumped from objects with sorted keys, so key order
    // does not matter here, but 1000 and 1000.0 would differ, which a comparison of the JSON
    // values would let pass.
    EXPECT_EQ(journal[2].dump(), json::parse(R"({"debut_ms":)" + std::to_string(Poste::debut_de(appels[0])) +
                                             R"(,"duree_ms":1000,"canal":" Canal 3  ","texte":"Bonjour","audio":null})")
                                     .dump());
    EXPECT_EQ(journal[0]["debut_ms"], Poste::debut_de(appels[2]));
    // Level events: at most ten a second, each with its three keys in order.
    const auto niveaux = evenements_de(i.run, "niveau-ecoute");
    EXPECT_GT(niveaux.size(), 10u);
    // The 0.4 s covers the pause beyond the sound, and the 2 leaves room at both ends: a 12 s
    // sound allows 124 + 2 = 126 events.
    EXPECT_LE(niveaux.size(), static_cast<std::size_t>((i.duree_son + 0.4) * 10) + 2);
    std::size_t en_emission = 0;
    for (const auto& n : niveaux) {
        EXPECT_EQ(n.size(), 3u);
        // A bool adds 0 or 1, so this counts the events sent while a transmission was on.
        en_emission += n["emission"].get<bool>();
    }
    EXPECT_GT(en_emission, 0u);
    EXPECT_EQ(evenements_de(i.run, "transmission-radio").size(), 3u);
    EXPECT_TRUE(fs::is_empty(i.poste.tmp));
}

// Measured on the copies the fake kept, as the temporary files are gone once the run ends.
std::vector<double> durees(const Issue& i) {
    std::vector<double> d;
    for (const auto& a : i.poste.les_appels()) d.push_back(duree(i.poste.appels / a["wav"].get<std::string>()));
    return d;
}

TEST_F(EcouteParCommande, LongSoundCutAtThirtySeconds) {
    const Issue& i = issue("longueur");
    ASSERT_EQ(i.run.code, 0);
    const auto d = durees(i);
    ASSERT_EQ(d.size(), 3u);
    // The pre-roll counts towards the maximum: the first piece holds 0.3 s of it and 29.7 s of
    // tone, the second 30 s more, which leaves 70 - 59.7 = 10.3 s for the third.
    EXPECT_NEAR(d[0], 30.0, 1e-6);
    EXPECT_NEAR(d[1], 30.0, 1e-6);
    EXPECT_NEAR(d[2], 10.5, 1e-6);  // 10.3 s of sound and the 0.2 s tail
    const auto a = i.poste.les_appels();
    // Starts exactly one piece length apart mean that no sound is lost or repeated at a cut; the
    // 150 ms is for the clock.
    EXPECT_NEAR(static_cast<double>(Poste::debut_de(a[1]) - Poste::debut_de(a[0])), 30000.0, 150.0);
    EXPECT_NEAR(static_cast<double>(Poste::debut_de(a[2]) - Poste::debut_de(a[1])), 30000.0, 150.0);
}

TEST_F(EcouteParCommande, AMaximumOfTwoSecondsCountsAsFive) {
    const Issue& i = issue("plancher");
    ASSERT_EQ(i.run.code, 0);
    const auto d = durees(i);
    ASSERT_EQ(d.size(), 3u);
    // With 5 s in force, the pieces hold 4.7 s and 5 s of the tone; the remaining 2.3 s and the
    // 0.2 s tail make 2.5 s.
    EXPECT_NEAR(d[0], 5.0, 1e-6);
    EXPECT_NEAR(d[1], 5.0, 1e-6);
    EXPECT_NEAR(d[2], 2.5, 1e-6);
}

TEST_F(EcouteParCommande, OppositeStereoChannelsAreSilence) {
    const Issue& i = issue("stereo");
    ASSERT_EQ(i.run.code, 0);
    EXPECT_TRUE(i.poste.les_appels().empty());
    EXPECT_EQ(i.run.lignes.back(), "[]");
    const auto niveaux = evenements_de(i.run, "niveau-ecoute");
    // Without this the loop below would pass on an empty list, even if listening had never
    // started.
    ASSERT_FALSE(niveaux.empty());
    for (const auto& n : niveaux) {
        EXPECT_LT(n["niveau"].get<double>(), 1e-4);  // sox's dither only
        EXPECT_FALSE(n["emission"].get<bool>());
    }
}

TEST_F(EcouteParCommande, TheStopConcludesAndTheEntryComesAfterIt) {
    const Issue& i = issue("arret");
    ASSERT_EQ(i.run.code, 0);
    ASSERT_EQ(i.run.lignes.size(), 5u);
    EXPECT_EQ(i.run.lignes[3], "[]");  // still being transcribed when the stop returned
    const json journal = json::parse(i.run.lignes[4]);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0]["texte"], "Reçu, terminé.");
    // 0.3 s of pre-roll and about 1.5 s of the tone, no tail cut away.
    EXPECT_GT(journal[0]["duree_ms"].get<int>(), 1600);
    EXPECT_LT(journal[0]["duree_ms"].get<int>(), 2400);
}

TEST_F(EcouteParCommande, SeventeenWaitingRefuseTheNext) {
    const Issue& i = issue("file");
    ASSERT_EQ(i.run.code, 0);
    const auto erreurs = evenements_de(i.run, "erreur-ecoute");
    // Eighteen bursts less the seventeen accepted: one refusal, reported once.
    ASSERT_EQ(erreurs.size(), 1u);
    EXPECT_EQ(erreurs[0], message_file_pleine);
    std::uint64_t plus_haut = 0;
    for (const auto& n : evenements_de(i.run, "niveau-ecoute")) plus_haut = std::max(plus_haut, n["en_attente"].get<std::uint64_t>());
    // The count includes the transmission being transcribed, since the first one is still asleep
    // when the seventeenth arrives.
    EXPECT_EQ(plus_haut, 17u);
    // The worker went on after the stop: seventeen entries.
    EXPECT_EQ(json::parse(i.run.lignes.back()).size(), 17u);
    EXPECT_EQ(i.poste.les_appels().size(), 17u);
    EXPECT_TRUE(fs::is_empty(i.poste.tmp));
}

// Reads a protected file without the program's own code. The AES-GCM key is derived from the vault
// key by HKDF-SHA256. The file is a 17-byte header, a 12-byte nonce, then the ciphertext with its
// tag. The header is passed as associated data, so a change to any part makes decrypt raise and
// the script exit with an error, which executer reports.
constexpr const char* dechiffrer = R"(import sys
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
cle = AESGCM(HKDF(hashes.SHA256(), 32, b"tarvik", b"tarvik-fichiers-v1").derive(bytes.fromhex(sys.argv[1])))
d = open(sys.argv[2], "rb").read()
assert d[:17] == b"TARVIK-CHIFFRE-1\n", d[:17]
sys.stdout.buffer.write(cle.decrypt(d[17:29], d[29:], d[:17]))
)";

TEST_F(EcouteParCommande, AKeptRecordingIsStoredEncryptedAndTheLogToo) {
    tarvik::test::exiger_python_cryptography();
    const Issue& i = issue("garde");
    ASSERT_EQ(i.run.code, 0);
    const json journal = json::parse(i.run.lignes.back());
    ASSERT_EQ(journal.size(), 1u);
    const auto appels = i.poste.les_appels();
    ASSERT_EQ(appels.size(), 1u);
    // A kept recording is named after its start time, the same number that the temporary file
    // carried.
    const std::string nom = std::to_string(Poste::debut_de(appels[0])) + ".wav";
    EXPECT_EQ(journal[0]["audio"], nom);
    const fs::path script = i.poste.racine->ecrire("dechiffrer.py", dechiffrer);
    const fs::path garde = i.poste.donnees / "radio/enregistrements" / nom;
    const fs::path clair = *i.poste.racine / "clair.wav";
    // The shell sends the decrypted bytes to a file, because a WAV is binary and is compared whole
    // below.
    executer(tarvik::test::programme_python() + " " + guillemets(script.string()) + " " + Poste::cle_hex() + " " +
             guillemets(garde.string()) + " > " + guillemets(clair.string()));
    // The very recording whisper-cli was given from the private folder.
    EXPECT_EQ(lire_fichier(clair), lire_fichier(i.poste.appels / appels[0]["wav"].get<std::string>()));
    const std::string log = executer(tarvik::test::programme_python() + " " + guillemets(script.string()) +
                                     " " + Poste::cle_hex() + " " +
                                     guillemets((i.poste.donnees / "radio/transcriptions.jsonl").string()));
    const std::string& ligne = i.run.lignes.back();
    // With a single entry, the answer without its brackets is the stored line, to which the file
    // adds a newline. Comparing text also checks that both have the same key order.
    EXPECT_EQ(log, ligne.substr(1, ligne.size() - 2) + "\n");
    EXPECT_TRUE(fs::is_empty(i.poste.tmp));
    // Erased with its recordings.
    const auto efface = i.poste.lancer("effacer_journal_radio '{}' journal_radio '{\"limite\":5}'");
    EXPECT_EQ(efface.lignes, (std::vector<std::string>{"null", "[]"}));
    EXPECT_FALSE(fs::exists(i.poste.donnees / "radio/enregistrements"));
    EXPECT_FALSE(fs::exists(i.poste.donnees / "radio/transcriptions.jsonl"));
}

TEST_F(EcouteParCommande, TheRealWhisperCliTranscribesEachItemOnce) {
    const Issue& i = issue("reel");
    if (i.poste.reel.empty()) {
        const std::string absent = "no whisper-cli build at " + whisper_reel().string() + " (run scripts/whisper-cli)";
        // A developer without the build gets a skip; under CI the same absence is a failure, so
        // the check cannot drop out unnoticed.
        if (std::getenv("CI")) FAIL() << absent;
        GTEST_SKIP() << absent;
    }
    ASSERT_EQ(i.run.code, 0) << i.run.lignes.back();
    const auto appels = i.poste.les_appels();
    ASSERT_EQ(appels.size(), 2u);
    const json journal = json::parse(i.run.lignes.back());
    ASSERT_EQ(journal.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        // Its own answer on the same recording, cleaned as ours is.
        std::vector<std::string> argv = appels[n]["argv"].get<std::vector<std::string>>();
        // The temporary file named in the recorded arguments no longer exists, so the fake's copy
        // takes its place; every other argument is replayed as given.
        argv[3] = (i.poste.appels / appels[n]["wav"].get<std::string>()).string();
        std::string commande = guillemets(i.poste.reel);
        for (const auto& a : argv) commande += " " + guillemets(a);
        // The expected text comes from the real program itself, so the test does not depend on
        // what the tiny model makes of synthetic speech. stderr is dropped to keep its messages
        // out of the text.
        const std::string propre =
            parole::filtrer_repetitions(parole::joindre_lignes_whisper(tarvik::test::lancer(commande + " 2>/dev/null").texte));
        ASSERT_FALSE(propre.empty());
        // Calls are in order of time and the log is newest first, so with two entries call 0
        // matches entry 1.
        EXPECT_EQ(journal[1 - n]["texte"], propre);
        EXPECT_EQ(journal[1 - n]["debut_ms"], Poste::debut_de(appels[n]));
    }
    EXPECT_TRUE(fs::is_empty(i.poste.tmp));
}

// A real spoken transmission: the log's entry is what was said, give or
// take a word (a cut burst, a wrong rate or lost audio lose far more).
TEST_F(EcouteParCommande, AnEnglishTransmissionInOurVoiceIsWrittenDown) {
    const Issue& i = issue("anglais");
    ASSERT_FALSE(i.poste.reel.empty()) << "scripts/whisper-cli, scripts/modeles-parole and scripts/sherpa-onnx must run";
    ASSERT_GT(i.duree_son, 1.0) << "the natural voice said nothing";
    ASSERT_EQ(i.run.code, 0) << (i.run.lignes.empty() ? "" : i.run.lignes.back());
    const json journal = json::parse(i.run.lignes.back());
    ASSERT_EQ(journal.size(), 1u) << journal.dump();
    const std::string texte = journal[0]["texte"].get<std::string>();
    const double taux = tarvik::test::taux_erreur_mots(transmission_anglaise, texte);
    std::cout << "an English transmission in our voice, logged through whisper tiny: WER " << taux << " (" << texte
              << ")\n";
    // The sentence has eleven words: three word errors give 0.27 and pass, four give 0.36 and
    // fail.
    EXPECT_LE(taux, 0.35) << texte;
}

TEST_F(EcouteParCommande, StartRefusalsAndTheErasureStop) {
    Poste p;
    Son(*p.racine / "pieces").silence(3).ecrire(p.audio / "entree.wav");
    // The name differs from the device's by its first letter's case alone, which shows that names
    // are matched exactly. The refusal is printed as the command's line and the process exits with
    // 1.
    auto r = p.ecouter({{"entree", "entrée d'essai"}}, "entrees_audio '{}' commencer_ecoute '{}'");
    EXPECT_EQ(r.lignes, (std::vector<std::string>{"null", R"(["Entrée d'essai"])",
                                                  "Entrée audio « entrée d'essai » introuvable : branchez-la ou "
                                                  "choisissez-en une autre."}));
    EXPECT_EQ(r.code, 1);
    // The name saved by the previous run is still in the settings, so it is emptied here for the
    // first start to succeed and the second to be the one refused.
    r = p.ecouter({{"entree", ""}}, "commencer_ecoute '{}' commencer_ecoute '{}'");
    EXPECT_EQ(r.lignes, (std::vector<std::string>{"null", "null", "L'écoute est déjà en cours."}));
    // A new process, so the listening begun in the previous run is over and this start is
    // accepted.
    r = p.lancer("commencer_ecoute '{}' effacer_donnees_personnelles '{\"confirmation\":\"EFFACER\"}' etat_ecoute '{}'");
    ASSERT_EQ(r.lignes.size(), 3u) << r.lignes.back();
    EXPECT_NE(r.lignes[2].find(R"("active":false)"), std::string::npos) << r.lignes[2];
    // A transmission being transcribed when the erasure comes is dropped,
    // neither written into the fresh data folder nor reported.
    Poste q;
    Son(*q.racine / "pieces").silence(0.5).ton(1, 0.3).silence(3).ecrire(q.audio / "entree.wav");
    q.scenario({{{"dormir_s", 2}, {"stdout", " Alpha\n"}}});
    // The tone ends at 1.5 s and 600 ms of silence closes it at about 2.1 s. The 2 s transcription
    // is thus under way when the erasure comes at 2.6 s, and the last pause runs past the moment
    // it would have ended.
    r = q.ecouter({{"silence_ms", 600}}, "commencer_ecoute '{}' --pause 2600 effacer_donnees_personnelles "
                                         "'{\"confirmation\":\"EFFACER\"}' --pause 3000 journal_radio '{\"limite\":5}'");
    ASSERT_EQ(r.code, 0) << r.lignes.back();
    EXPECT_EQ(r.lignes.back(), "[]");
    // The recogniser was really called, so the empty log comes from the erasure and not from a
    // burst that was missed.
    EXPECT_EQ(q.les_appels().size(), 1u);
    EXPECT_TRUE(evenements_de(r, "transmission-radio").empty());
    EXPECT_TRUE(evenements_de(r, "erreur-ecoute").empty());
    EXPECT_FALSE(fs::exists(q.donnees / "radio/transcriptions.jsonl"));
    EXPECT_TRUE(fs::is_empty(q.tmp));
    // remove does not throw when the file is absent, so this holds whether or not the erasure
    // above kept the model.
    fs::remove(p.donnees / "modeles/ggml-base.bin");
    r = p.lancer("etat_ecoute '{}' commencer_ecoute '{}'");
    EXPECT_EQ(r.lignes, (std::vector<std::string>{R"({"disponible":false,"active":false})",
                                                  "Aucun modèle Whisper dans donnees/modeles."}));
}

}  // namespace
}  // namespace tarvik::app
