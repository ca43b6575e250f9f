// Radio listening in process: the detector's cuts on synthetic sound with
// a clock of its own, the queue and its counter, the mono mix, and the
// worker run on the test's thread over the fake whisper-cli, with the log
// it writes (plain and in a protected folder) read back and erased.
#include "app/ecoute/ecoute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "app/ecoute/journal_radio.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/parole/reconnaissance.h"
#include "tests/app/doubles.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::DossierTemporaire;
using tarvik::test::VariableTemporaire;

TEST(DetecteurEcoute, QuantitiesAt48kHz) {
    const QuantitesDetecteur q = quantites_detecteur(48000, Transcription{});
    EXPECT_EQ(q.fenetre, 2400u);
    EXPECT_EQ(q.pre_roll, 14400u);
    EXPECT_EQ(q.son_min, 28800u);
    EXPECT_EQ(q.queue, 9600u);
    EXPECT_EQ(q.silence_fin, 57600u);
    EXPECT_EQ(q.longueur_max, 1440000u);
    EXPECT_NEAR(q.seuil, 0.012589f, 1e-6);
    for (const std::uint32_t d : {0u, 2u, 5u}) {
        Transcription t;
        t.duree_max_s = d;
        EXPECT_EQ(quantites_detecteur(48000, t).longueur_max, 240000u) << d;
    }
}

// Sound fed to a detector in 10 ms chunks at 16 kHz, its clock moving with
// the samples fed; conclusions go through conclure_emission to a queue.
struct Ecoute {
    static constexpr std::uint32_t R = 16000;
    Transcription reglages;
    QuantitesDetecteur q;
    std::uint64_t fournis = 0;
    DetecteurEmissions detecteur;
    FileEmissions file{places_file_emissions};
    std::atomic<std::uint64_t> compteur{0};
    std::vector<Conclusion> conclusions;

    explicit Ecoute(Transcription t = {})
        : reglages(t), q(quantites_detecteur(R, t)), detecteur(q, R, [this] { return 1'000'000 + fournis * 1000 / R; }) {}
    void jouer(double secondes, float amplitude) {
        const auto n = static_cast<std::size_t>(secondes * R + 0.5);
        std::vector<float> s(n);
        for (std::size_t i = 0; i < n; ++i) s[i] = amplitude * (i % 2 ? 1.0f : -1.0f);
        for (std::size_t i = 0; i < n; i += 160) {
            const std::size_t m = std::min<std::size_t>(160, n - i);
            std::vector<EnregistrementEmission> closes;
            fournis += m;  // the clock when the chunk has arrived
            detecteur.ajouter(std::span<const float>(s.data() + i, m), closes);
            for (auto& e : closes) conclusions.push_back(conclure_emission(std::move(e), q, R, file, compteur));
        }
    }
    void arreter() {
        if (auto e = detecteur.terminer()) conclusions.push_back(conclure_emission(std::move(*e), q, R, file, compteur));
    }
    std::vector<EmissionEnAttente> vider() {
        std::vector<EmissionEnAttente> v;
        EmissionEnAttente e;
        while (file.recevoir(std::chrono::milliseconds(0), e) == Reception::recu) v.push_back(std::move(e));
        return v;
    }
};

TEST(DetecteurEcoute, ShortBurstsDroppedLongerKeptWithPreRollAndTail) {
    Ecoute e;
    e.jouer(0.5, 0.0f);
    e.jouer(0.3, 0.1f);  // 0.3 + 0.3 + 0.2 = 0.8 s: dropped
    e.jouer(1.5, 0.0f);
    e.jouer(0.5, 0.1f);  // 1.0 s: kept
    e.jouer(1.5, 0.0f);
    EXPECT_EQ(e.conclusions, (std::vector<Conclusion>{Conclusion::ecartee, Conclusion::en_file}));
    const auto v = e.vider();
    ASSERT_EQ(v.size(), 1u);
    ASSERT_EQ(v[0].echantillons.size(), 16000u);
    // Its first loud window (2.3 s to 2.35 s) is judged when it has come
    // in; the start is that moment less the 0.3 s of pre-roll.
    EXPECT_EQ(v[0].debut_ms, 1'000'000u + 2050u);
    EXPECT_EQ(v[0].echantillons[4799], 0.0f);
    EXPECT_EQ(std::fabs(v[0].echantillons[4800]), 0.1f);
    EXPECT_EQ(std::fabs(v[0].echantillons[12799]), 0.1f);
    EXPECT_EQ(v[0].echantillons[12800], 0.0f);
    EXPECT_EQ(e.compteur.load(), 1u);
    // Quiet under the threshold (-38 dB is 0.0126) never starts one.
    e.jouer(2.0, 0.01f);
    EXPECT_FALSE(e.detecteur.en_emission());
    EXPECT_NEAR(e.detecteur.niveau(), 0.01f, 1e-6);
}

TEST(DetecteurEcoute, LongSoundCutAtTheMaximumLength) {
    Transcription t;
    t.duree_max_s = 2;  // counts as 5
    Ecoute e(t);
    e.jouer(1.0, 0.0f);
    e.jouer(12.0, 0.2f);
    e.jouer(1.5, 0.0f);
    const auto v = e.vider();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].echantillons.size(), 5u * 16000);
    EXPECT_EQ(v[1].echantillons.size(), 5u * 16000);
    EXPECT_EQ(v[2].echantillons.size(), 40000u);  // 2.3 s left and the 0.2 s tail
    EXPECT_EQ(v[0].debut_ms, 1'000'750u);
    // Later pieces have no pre-roll: they start at their first window.
    EXPECT_EQ(v[1].debut_ms, 1'000'750u + 5000);
    EXPECT_EQ(v[2].debut_ms, 1'000'750u + 10000);
    // Right after a cut the pre-roll is empty: 0.5 s more is dropped, 0.7 s kept.
    for (const auto& [suite, attendu] : {std::pair{0.5, Conclusion::ecartee}, std::pair{0.7, Conclusion::en_file}}) {
        Ecoute f(t);
        f.jouer(5.0 + suite, 0.2f);
        f.jouer(1.5, 0.0f);
        EXPECT_EQ(f.conclusions, (std::vector<Conclusion>{Conclusion::en_file, attendu})) << suite;
    }
}

TEST(DetecteurEcoute, TheStopConcludesAndAFullQueueRefusesTheSeventeenth) {
    Ecoute e;
    e.jouer(0.5, 0.0f);
    e.jouer(1.0, 0.3f);
    EXPECT_TRUE(e.detecteur.en_emission());
    e.arreter();
    auto v = e.vider();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].echantillons.size(), 4800u + 16000u);
    Transcription t;
    t.silence_ms = 200;
    Ecoute g(t);
    g.compteur = 1;  // the one being transcribed
    for (int i = 0; i < 17; ++i) {
        g.jouer(0.4, 0.0f);
        g.jouer(0.6, 0.3f);
    }
    g.jouer(0.3, 0.0f);
    ASSERT_EQ(g.conclusions.size(), 17u);
    EXPECT_EQ(g.conclusions.back(), Conclusion::refusee);
    EXPECT_EQ(g.compteur.load(), 17u);
    EXPECT_EQ(g.vider().size(), 16u);
}

TEST(MelangeEcoute, OppositeChannelsGiveSilence) {
    const std::vector<std::int16_t> stereo = {1000, -1000, -20000, 20000, 5};
    EXPECT_EQ(melanger_mono(stereo.data(), stereo.size(), FormatEchantillon::i16, 2),
              (std::vector<float>{0.0f, 0.0f, 5.0f / 32768.0f}));
}

// Inputs that fail where they are told to, or deliver nothing at all.
class EntreePiegee final : public PeripheriqueAudio {
public:
    enum class Panne { aucune, configuration, format, construction, demarrage, muette };
    EntreePiegee(std::string nom, Panne p) : nom_(std::move(nom)), panne_(p) {}
    std::string nom() const override { return nom_; }
    bool offre_entree() const override { return true; }
    bool offre_sortie() const override { return false; }
    ConfigurationAudio configuration_entree() const override {
        if (panne_ == Panne::configuration) throw Erreur("Device unavailable");
        return {2, 16000, panne_ == Panne::format ? FormatEchantillon::f64 : FormatEchantillon::f32};
    }
    ConfigurationAudio configuration_sortie() const override { throw Erreur("non"); }
    std::vector<PlageConfigurations> configurations_sortie() const override { throw Erreur("non"); }
    std::unique_ptr<FluxAudio> ouvrir_entree(const ConfigurationAudio&, RappelEntree, RappelErreurAudio) override {
        if (panne_ == Panne::construction) throw Erreur("Invalid number of channels");
        class Flux final : public FluxAudio {
        public:
            explicit Flux(bool refuse) : refuse_(refuse) {}
            void demarrer() override {
                if (refuse_) throw Erreur("Device busy");
            }

        private:
            bool refuse_;
        };
        return std::make_unique<Flux>(panne_ == Panne::demarrage);
    }
    std::unique_ptr<FluxAudio> ouvrir_sortie(const ConfigurationAudio&, RappelSortie, RappelErreurAudio) override {
        throw Erreur("non");
    }

private:
    std::string nom_;
    Panne panne_;
};

class AudioPiege final : public Audio {
public:
    std::optional<EntreePiegee::Panne> panne;  // none: the device list cannot be read
    bool sans_defaut = false;
    std::shared_ptr<PeripheriqueAudio> entree_par_defaut() override {
        if (sans_defaut) return nullptr;
        return std::make_shared<EntreePiegee>("Récepteur", panne.value_or(EntreePiegee::Panne::aucune));
    }
    std::shared_ptr<PeripheriqueAudio> sortie_par_defaut() override { return nullptr; }
    std::vector<std::shared_ptr<PeripheriqueAudio>> peripheriques() override {
        if (!panne) throw Erreur("bus audio perdu");
        return {std::make_shared<EntreePiegee>("Récepteur", *panne)};
    }
};

TEST(CommencerEcoute, EveryOpeningFailureBehindItsSentence) {
    DossierTemporaire racine;
    VariableTemporaire whisper{"PELMUN_WHISPER", tarvik::test::programme_faux_whisper()};
    VariableTemporaire modele{"PELMUN_MODELE_DICTEE", std::nullopt};
    racine.ecrire("donnees/modeles/ggml-base.bin", "modele");
    EtatEcoute etat(racine.chemin(), racine / "donnees");
    auto audio = std::make_shared<AudioPiege>();
    auto pont = std::make_shared<test::PontEnregistreur>();
    auto echec = [&](const std::string& entree) -> std::string {
        Transcription t;
        t.entree = entree;
        try {
            commencer_ecoute(etat, t, audio, pont);
        } catch (const Erreur& e) {
            // A failed start leaves no session behind.
            if (std::string(e.what()) != "L'écoute est déjà en cours.") {
                EXPECT_FALSE(etat.active());
            }
            return e.what();
        }
        return "pas d'erreur";
    };
    using P = EntreePiegee::Panne;
    EXPECT_EQ(echec("Récepteur"), "Les entrées audio sont inaccessibles.: bus audio perdu");
    audio->panne = P::aucune;
    EXPECT_EQ(echec("récepteur"), "Entrée audio « récepteur » introuvable : branchez-la ou choisissez-en une autre.");
    audio->panne = P::configuration;
    EXPECT_EQ(echec("Récepteur"), "L'entrée audio refuse de s'ouvrir.: Device unavailable");
    audio->panne = P::format;
    EXPECT_EQ(echec(""), "Format audio non pris en charge : f64");
    audio->panne = P::construction;
    EXPECT_EQ(echec(""), "Invalid number of channels");
    audio->panne = P::demarrage;
    EXPECT_EQ(echec("Récepteur"), "L'entrée audio refuse de démarrer.: Device busy");
    audio->sans_defaut = true;
    EXPECT_EQ(echec(""), "Aucune entrée audio détectée.");
    EXPECT_TRUE(fs::is_directory(racine / "donnees/radio/enregistrements"));
    // An input that opens and then says nothing: listening, no level event.
    audio->sans_defaut = false;
    audio->panne = P::aucune;
    EXPECT_EQ(echec(""), "pas d'erreur");
    EXPECT_TRUE(etat.active());
    EXPECT_EQ(echec(""), "L'écoute est déjà en cours.");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    arreter_ecoute_en_cours(etat);
    EXPECT_FALSE(etat.active());
    arreter_ecoute_en_cours(etat);  // nothing left to stop
    std::lock_guard v(pont->mutex_);
    EXPECT_TRUE(pont->evenements.empty());
}

// The worker over the fake recogniser, on this thread: the queue is closed
// before it runs, so it returns once every item is done.
struct Travail {
    DossierTemporaire racine;
    fs::path donnees = racine / "donnees";
    fs::path tmp = racine / "tmp";
    fs::path appels = racine / "appels";
    VariableTemporaire whisper{"PELMUN_WHISPER", tarvik::test::programme_faux_whisper()};
    VariableTemporaire modele{"PELMUN_MODELE_DICTEE", std::nullopt};
    VariableTemporaire enregistrement{"FAKE_WHISPER_RECORD", appels.string()};
    VariableTemporaire scenario{"FAKE_WHISPER_SCENARIO", (racine / "scenario.json").string()};
    VariableTemporaire reel{"FAKE_WHISPER_REEL", std::nullopt};
    VariableTemporaire dossier_tmp{"TMPDIR", tmp.string()};
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    ParametresTravail parametres{racine.chemin(), donnees, invite_ecoute(""), "canal  7 ", false};

    Travail() {
        fs::create_directories(tmp);
        fs::create_directories(appels);
        racine.ecrire("donnees/modeles/ggml-base.bin", "modele");
        textes({"Ici Alpha, à vous."});
    }
    void textes(const std::vector<std::string>& sorties) {
        json runs = json::array();
        for (const auto& s : sorties) runs.push_back({{"stdout", " " + s + "\n"}});
        racine.ecrire("scenario.json", json{{"runs", runs}}.dump());
    }
    // Runs the worker over `n` one-second items starting at `debut`.
    void traiter(int n, std::uint64_t debut = 1'700'000'000'000) {
        auto file = std::make_shared<FileEmissions>(places_file_emissions);
        auto compteur = std::make_shared<std::atomic<std::uint64_t>>(static_cast<std::uint64_t>(n));
        for (int i = 0; i < n; ++i) {
            EmissionEnAttente e{debut + static_cast<std::uint64_t>(i) * 1000, std::vector<float>(16000 + i, 0.25f)};
            ASSERT_TRUE(file->offrir(e));
        }
        file->fermer();
        transcrire_emissions(file, compteur, parametres, pont);
        EXPECT_EQ(compteur->load(), 0u);
        EXPECT_TRUE(fs::is_empty(tmp)) << "a temporary recording was left";
    }
    std::string journal() const { return tarvik::test::lire_texte(chemin_journal_radio(donnees)); }
    std::vector<std::pair<std::string, std::string>> evenements() {
        std::lock_guard v(pont->mutex_);
        std::vector<std::pair<std::string, std::string>> e;
        for (std::size_t i = 0; i < pont->evenements.size(); ++i)
            e.emplace_back(pont->evenements[i].first, pont->textes_evenements[i]);
        pont->evenements.clear();
        pont->textes_evenements.clear();
        return e;
    }
};

TEST(TravailEcoute, EntriesWrittenCompactInKeyOrderThenAnnounced) {
    Travail t;
    t.textes({"Ici Alpha, à vous.", "[Musique]", "...", "Reçu 5 sur 5"});
    t.traiter(4);
    const std::string l1 = R"({"debut_ms":1700000000000,"duree_ms":1000,"canal":"canal  7 ","texte":"Ici Alpha, à vous.","audio":null})";
    const std::string l4 = R"({"debut_ms":1700000003000,"duree_ms":1000,"canal":"canal  7 ","texte":"Reçu 5 sur 5","audio":null})";
    EXPECT_EQ(t.journal(), l1 + "\n" + l4 + "\n");
    // The bracketed note is dropped by the recogniser's cleaning, "..." has
    // no letter: neither is logged nor announced.
    EXPECT_EQ(t.evenements(), (std::vector<std::pair<std::string, std::string>>{{"transmission-radio", l1},
                                                                               {"transmission-radio", l4}}));
    const auto appels = tarvik::test::lire_texte(t.appels / "appels.jsonl");
    const json premier = json::parse(appels.substr(0, appels.find('\n')));
    EXPECT_EQ(premier["argv"][13], std::string(invite_radio));
    EXPECT_EQ(premier["mode_wav"], "0o600");
    EXPECT_EQ(premier["mode_dossier"], "0o700");
    const std::string nom = fs::path(premier["argv"][3].get<std::string>()).filename().string();
    EXPECT_EQ(nom, "pelmun-radio-" + std::to_string(::getpid()) + "-1700000000000.wav");
    // Read back newest first.
    const auto lus = journal_radio(t.donnees, 10);
    ASSERT_EQ(lus.size(), 2u);
    EXPECT_EQ(lus[0].texte, "Reçu 5 sur 5");
    EXPECT_EQ(lus[1].canal, "canal  7 ");
}

TEST(TravailEcoute, PromptWithTheVocabulary) {
    EXPECT_EQ(invite_ecoute("   \t"), std::string(invite_radio));
    EXPECT_EQ(invite_ecoute("  F4ABC, Valence "), std::string(invite_radio) + " Indicatifs et lieux : F4ABC, Valence.");
    EXPECT_EQ(nombre_alphanumeriques("« 5 »"), 1u);
    EXPECT_EQ(nombre_alphanumeriques("é9"), 2u);
}

TEST(TravailEcoute, RecognitionFailureReportedAndTheNextItemGoesOn) {
    Travail t;
    t.racine.ecrire("scenario.json",
                    json{{"runs", {{{"statut", 2}, {"stderr", "boom\n"}}, {{"stdout", " Bravo deux\n"}}}}}.dump());
    t.traiter(2);
    const auto e = t.evenements();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], (std::pair<std::string, std::string>{"erreur-ecoute", "\"La transcription a échoué : boom\""}));
    EXPECT_EQ(e[1].first, "transmission-radio");
    EXPECT_EQ(journal_radio(t.donnees, 5).size(), 1u);
}

TEST(JournalRadio, LimitNewestFirstDamagedLinesSkipped) {
    DossierTemporaire d;
    EXPECT_TRUE(journal_radio(d.chemin(), 10).empty());  // no log
    std::string texte;
    for (int i = 0; i < 250; ++i) {
        Transmission t{static_cast<std::uint64_t>(i), 10, "c", "texte " + std::to_string(i), std::nullopt};
        if (i == 7) t.audio = "7.wav";
        ecrire_ligne_transcription(t, texte);
        texte += i == 100 ? "\r\n" : "\n";
        if (i == 120) texte += "{\"debut_ms\":1,\"duree_ms\":1,\"canal\":\"c\",\"texte\":\"x\",\"texte\":\"y\"}\n\n";
        if (i == 121) texte += "{\"debut_ms\":1,\"duree_ms\":1,\"canal\":\"c\"}\n{\"debut_ms\":";
    }
    ecrire_fichier_atomique(chemin_journal_radio(d.chemin()), octets_de(texte));
    const auto lus = journal_radio(d.chemin(), 200);
    ASSERT_EQ(lus.size(), 200u);
    EXPECT_EQ(lus.front().debut_ms, 249u);
    EXPECT_EQ(lus.back().debut_ms, 49u);  // 122 is gone (below)
    EXPECT_EQ(journal_radio(d.chemin(), 0).size(), 0u);
    const auto tous = journal_radio(d.chemin(), 1000);
    // Line 121's cut tail swallowed line 122: 249 left.
    ASSERT_EQ(tous.size(), 249u);
    EXPECT_EQ(tous[249 - 8].audio, std::optional<std::string>("7.wav"));
}

TEST(JournalRadio, LineReaderCases) {
    struct Cas {
        const char* ligne;
        bool lue;
    };
    const std::vector<Cas> cas = {
        {R"({"debut_ms":1,"duree_ms":2,"canal":"","texte":"t"})", true},
        {R"( {"audio":null,"texte":"t","canal":"","duree_ms":2,"debut_ms":1,"autre":[1]}  )", true},
        {R"({"debut_ms":1,"duree_ms":2,"canal":"","texte":"t","audio":3})", false},
        {R"({"debut_ms":-1,"duree_ms":2,"canal":"","texte":"t"})", false},
        {R"({"debut_ms":1.5,"duree_ms":2,"canal":"","texte":"t"})", false},
        {R"({"debut_ms":1,"duree_ms":2,"canal":"","texte":"t"} x)", false},
        {R"({"debut_ms":1,"duree_ms":2,"canal":"","texte":"t","canal":""})", false},
        {R"([1,2])", false},
        {"", false},
    };
    for (const auto& c : cas) EXPECT_EQ(lire_ligne_transcription(c.ligne).has_value(), c.lue) << c.ligne;
}

// A log that exists but cannot be read is never replaced: the entry waits
// and goes in with the next once the log reads again.
TEST(JournalRadio, AnUnreadableLogIsLeftAsItWasAndTheEntryWaits) {
    Travail t;
    const fs::path journal = chemin_journal_radio(t.donnees);
    const std::string abime = "{\"debut_ms\":1}\n\xff\xfe pas de l'UTF-8\n";
    t.racine.ecrire("donnees/radio/transcriptions.jsonl", abime);
    t.textes({"Un", "Deux deux"});
    t.traiter(1);
    EXPECT_EQ(t.journal(), abime);
    auto e = t.evenements();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].first, "erreur-ecoute");
    EXPECT_NE(e[0].second.find("ne peut pas être lu"), std::string::npos) << e[0].second;
    EXPECT_EQ(entrees_en_attente(journal), 1u);
    EXPECT_TRUE(journal_radio(t.donnees, 5).empty());
    // Mended: the waiting entry and the next one are written, in order.
    t.racine.ecrire("donnees/radio/transcriptions.jsonl", "{\"debut_ms\":1}\n");
    t.traiter(1, 1'800'000'000'000);
    const auto lus = journal_radio(t.donnees, 5);
    ASSERT_EQ(lus.size(), 2u);
    EXPECT_EQ(lus[1].texte, "Un");
    EXPECT_EQ(lus[0].texte, "Deux deux");
    EXPECT_EQ(entrees_en_attente(journal), 0u);
    EXPECT_EQ(t.evenements().size(), 2u);
}

TEST(JournalRadio, ProtectedFolderLockedThenOpen) {
    Travail t;
    Cle32 cle;
    for (std::size_t i = 0; i < 32; ++i) cle.data()[i] = static_cast<std::uint8_t>(i + 1);
    chiffrement::enregistrer_dossier_protege(t.donnees, nullptr);
    t.parametres.conserver_audio = true;
    t.traiter(1);
    auto e = t.evenements();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].second, json(chiffrement::message_verrouille).dump());
    EXPECT_FALSE(fs::exists(chemin_journal_radio(t.donnees)));
    EXPECT_TRUE(!fs::exists(dossier_enregistrements(t.donnees)) || fs::is_empty(dossier_enregistrements(t.donnees)));
    chiffrement::enregistrer_dossier_protege(t.donnees, &cle);
    t.traiter(1, 1'800'000'000'000);
    const Octets chiffre = lire_fichier(chemin_journal_radio(t.donnees));
    EXPECT_TRUE(est_contenu_chiffre(chiffre));
    const auto lus = journal_radio(t.donnees, 5);
    ASSERT_EQ(lus.size(), 2u);
    // The one written while locked kept no recording; the second did, encrypted.
    EXPECT_EQ(lus[1].audio, std::nullopt);
    EXPECT_EQ(lus[0].audio, std::optional<std::string>("1800000000000.wav"));
    const Octets enregistre = lire_fichier(dossier_enregistrements(t.donnees) / "1800000000000.wav");
    EXPECT_EQ(chiffrement::dechiffrer_contenu(cle, enregistre),
              parole::octets_wav_dictee(std::vector<float>(16000, 0.25f)));
    effacer_journal_radio(t.donnees);
    EXPECT_FALSE(fs::exists(chemin_journal_radio(t.donnees)));
    EXPECT_FALSE(fs::exists(dossier_enregistrements(t.donnees)));
    effacer_journal_radio(t.donnees);  // nothing left: no error
    chiffrement::enregistrer_dossier_protege(t.donnees, nullptr);
}

}  // namespace
}  // namespace tarvik::app
