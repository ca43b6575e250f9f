// Dictation: the input block handler, the level event, the recording's
// lifecycle in process over the WAV double, and whole dictations through
// tarvik-commande with espeak-ng speech, the fake whisper-cli for every
// failure sentence, and the real whisper-cli with its tiny model.
#include "app/parole/dictee.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>

#include "app/demarrage/arret.h"
#include "app/demarrage/assemblage.h"
#include "app/plateforme/trousseau_memoire.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/programme_externe.h"
#include "moteur/parole/reconnaissance.h"
#include "tests/app/doubles.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/parole_reelle.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::DossierTemporaire;
using tarvik::test::VariableTemporaire;

// Returns the status and both output streams without judging them, so tests can also run programs
// that are expected to fail. The delay of 120 seconds keeps a hung program from blocking the whole
// run.
SortieProgramme lancer(const std::string& programme, const std::vector<std::string>& arguments) {
    LimitesProgramme l;
    l.delai = std::chrono::seconds(120);
    l.erreurs_max = 1 << 20;
    return executer_programme(programme, arguments, {}, l);
}

// For helper programs that must succeed. EXPECT does not stop the test, so the output is returned
// even after a failure, and the program's error text goes into the report.
std::string sortie_de(const std::string& programme, const std::vector<std::string>& arguments) {
    const auto r = lancer(programme, arguments);
    EXPECT_EQ(r.statut, 0) << programme << ": " << r.erreurs;
    return r.sortie;
}

// Copies the raw memory of the samples, in the byte order of the machine, as a sound device would
// hand them over. T must be trivially copyable for memcpy.
template <class T>
std::vector<std::uint8_t> octets_de(const std::vector<T>& v) {
    std::vector<std::uint8_t> o(v.size() * sizeof(T));
    std::memcpy(o.data(), v.data(), o.size());
    return o;
}

TEST(BlocDictee, FourFormatsToTheSameFloat) {
    struct Cas {
        FormatEchantillon format;
        std::vector<std::uint8_t> octets;
    };
    // Each row encodes 0.5, -0.25 and 0. For i16 the divisor is 32768: 16384 / 32768 = 0.5. For
    // u16, silence sits at 32768, so 49152 - 32768 = 16384 gives 0.5 again and 24576 gives -0.25.
    // For i32 the divisor is 2^31, so 1 << 30 is one half.
    const std::vector<Cas> cas = {
        {FormatEchantillon::f32, octets_de(std::vector<float>{0.5f, -0.25f, 0.0f})},
        {FormatEchantillon::i16, octets_de(std::vector<std::int16_t>{16384, -8192, 0})},
        {FormatEchantillon::u16, octets_de(std::vector<std::uint16_t>{49152, 24576, 32768})},
        {FormatEchantillon::i32, octets_de(std::vector<std::int32_t>{1 << 30, -(1 << 29), 0})},
    };
    for (const auto& c : cas) {
        CaptureDictee capture;
        recevoir_bloc_dictee(c.octets.data(), 3, c.format, 1, 100, capture);
        // Exact comparison is possible because these values are powers of two or zero, which a
        // float holds without rounding.
        EXPECT_EQ(capture.echantillons, (std::vector<float>{0.5f, -0.25f, 0.0f})) << nom_format(c.format);
        // The level is the root mean square of the block: the squares 0.25, 0.0625 and 0 average
        // to about 0.104, whose root is about 0.323.
        EXPECT_FLOAT_EQ(capture.lire_niveau(), std::sqrt((0.25f + 0.0625f) / 3)) << nom_format(c.format);
    }
}

TEST(BlocDictee, MonoMixCapAndLevel) {
    CaptureDictee capture;
    // Stereo with the signal on the left only: half amplitude; the last,
    // one-sample frame is its own mean.
    const std::vector<float> stereo = {0.8f, 0.0f, -0.4f, 0.0f, 0.3f};
    // The count is in samples across channels, not in frames: 5 samples on 2 channels make two
    // full frames and a partial one. The means are (0.8 + 0) / 2 = 0.4 and (-0.4 + 0) / 2 = -0.2.
    // The fifth argument caps the mono samples kept.
    recevoir_bloc_dictee(stereo.data(), stereo.size(), FormatEchantillon::f32, 2, 4, capture);
    EXPECT_EQ(capture.echantillons, (std::vector<float>{0.4f, -0.2f, 0.3f}));
    // The cap of 4 leaves room for one more; the level follows the block all the same.
    const std::vector<float> suite = {0.6f, 0.6f, 0.6f, 0.6f};
    recevoir_bloc_dictee(suite.data(), suite.size(), FormatEchantillon::f32, 1, 4, capture);
    EXPECT_EQ(capture.echantillons, (std::vector<float>{0.4f, -0.2f, 0.3f, 0.6f}));
    EXPECT_FLOAT_EQ(capture.lire_niveau(), 0.6f);
    const std::vector<float> fort = {1.0f};
    // The buffer is already full at 4 samples, so nothing is added, yet the level must move from
    // 0.6 to 1.0.
    recevoir_bloc_dictee(fort.data(), 1, FormatEchantillon::f32, 1, 4, capture);
    EXPECT_EQ(capture.echantillons.size(), 4u);
    EXPECT_FLOAT_EQ(capture.lire_niveau(), 1.0f);
    // No channel count reads as one.
    CaptureDictee zero;
    // A count of zero would otherwise be a divisor in the mono mix.
    recevoir_bloc_dictee(fort.data(), 1, FormatEchantillon::f32, 0, 4, zero);
    EXPECT_EQ(zero.echantillons, (std::vector<float>{1.0f}));
}

TEST(NiveauDictee, ShortestFloatFormOrNull) {
    EXPECT_EQ(charge_niveau_dictee(0.0f).dump(), "0");
    // Widened to double, 0.1f would print as 0.10000000149011612. The payload must use the
    // shortest digits that identify the float, which can take up to nine, as in the next case.
    EXPECT_EQ(charge_niveau_dictee(0.1f).dump(), "0.1");
    EXPECT_EQ(charge_niveau_dictee(0.109896645f).dump(), "0.109896645");
    // JSON cannot express NaN or infinity, so the listener gets null in their place.
    EXPECT_EQ(charge_niveau_dictee(std::nanf("")).dump(), "null");
    EXPECT_EQ(charge_niveau_dictee(INFINITY).dump(), "null");
}

// A WAV in the folder of the double, written by sox from raw floats.
void ecrire_wav(const fs::path& chemin, const std::vector<float>& mono, std::uint32_t frequence,
                const std::string& bits = "16", const std::string& codage = "signed-integer") {
    // The intermediate file sits next to the target with ".f32" added, as in entree.wav.f32, and
    // is removed at the end so that only the WAV stays in the folder.
    const fs::path brut = chemin.string() + ".f32";
    ecrire_fichier_atomique(brut, octets_de(mono));
    // Raw floats carry no header, so the type, rate and channel count are given before the input
    // name. The options after it apply to the output, whose type sox takes from the .wav
    // extension.
    sortie_de("sox", {"-t", "f32", "-r", std::to_string(frequence), "-c", "1", brut.string(), "-e", codage, "-b", bits,
                      chemin.string()});
    fs::remove(brut);
}

// The phase advances by 0.05 radian per sample whatever the rate, so the pitch depends on the
// rate: about 127 Hz at 16000 and 382 Hz at 48000. The level over a long stretch is the amplitude
// divided by the square root of 2.
std::vector<float> sinus(double secondes, std::uint32_t frequence, float amplitude = 0.5f) {
    std::vector<float> v(static_cast<std::size_t>(secondes * frequence));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = amplitude * static_cast<float>(std::sin(i * 0.05));
    return v;
}

TEST(DoubleAudio, TheInputPlaysTheFileInTenMillisecondBlocks) {
    DossierTemporaire d;
    auto audio = audio_fichiers(d.chemin());
    // The double looks for entree.wav at each request: without the file there is no microphone,
    // and the same object finds one once the file is written.
    EXPECT_EQ(audio->entree_par_defaut(), nullptr);
    ecrire_wav(d / "entree.wav", sinus(0.2, 22050), 22050);
    const auto micro = audio->entree_par_defaut();
    ASSERT_NE(micro, nullptr);
    EXPECT_EQ(micro->nom(), "Entrée d'essai");
    const ConfigurationAudio c = micro->configuration_entree();
    EXPECT_EQ(c.frequence, 22050u);
    EXPECT_EQ(c.canaux, 1u);
    EXPECT_EQ(c.format, FormatEchantillon::i16);
    // The callback may run on a thread of the stream, so the mutex guards the list of block sizes.
    std::mutex m;
    std::vector<std::size_t> blocs;
    const auto debut = std::chrono::steady_clock::now();
    {
        auto flux = micro->ouvrir_entree(c, [&](const void*, std::size_t n) {
            std::lock_guard v(m);
            blocs.push_back(n);
        }, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(blocs.empty());  // nothing before the start
        // The stream is destroyed at the end of this scope, so no block can arrive while the
        // counts below are being checked.
        flux->demarrer();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const auto duree = std::chrono::steady_clock::now() - debut;
    std::lock_guard v(m);
    // Paced by the clock: about 30 blocks in 300 ms, the file's 20 then silence.
    EXPECT_GE(blocs.size(), 20u);
    // The bound uses the time really elapsed, measured from before the stream was opened, so a
    // slow machine does not break it: 350 ms allow 35 blocks plus 2 of margin.
    EXPECT_LE(blocs.size(), static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::milliseconds>(duree).count() / 10 + 2));
    // Ten milliseconds at 22050 Hz are 220.5 samples, truncated to 220. The file's 4410 samples
    // thus fill 20 whole blocks, and the blocks of silence that follow have the same size.
    for (const auto n : blocs) EXPECT_EQ(n, 220u);
}

// Hostile headers of entree.wav: a data size past the end plays what is
// there; counts no sound card has are refused before any block is made.
TEST(DoubleAudio, HostileHeaders) {
    // Builds a 44-byte PCM header followed by four zero bytes, whatever data size is declared. The
    // fields that depend on one another are derived from the arguments, so each case is wrong only
    // in the number it sets out to test.
    auto en_tete = [](std::uint16_t canaux, std::uint32_t frequence, std::uint32_t taille_donnees) {
        Octets o;
        // WAV numbers are little-endian, so the low byte goes first; u32 is built from two of
        // these, low half first.
        auto u16 = [&](std::uint16_t v) { o.insert(o.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); };
        auto u32 = [&](std::uint32_t v) { u16(static_cast<std::uint16_t>(v)); u16(static_cast<std::uint16_t>(v >> 16)); };
        auto texte = [&](std::string_view t) { o.insert(o.end(), t.begin(), t.end()); };
        texte("RIFF");
        // The RIFF size counts what follows its own field: 36 more bytes of header and the 4 bytes
        // of data.
        u32(36 + 4);
        texte("WAVEfmt ");
        u32(16);
        u16(1);
        u16(canaux);
        u32(frequence);
        // Unsigned arithmetic wraps, so the extreme rate gives a defined, if meaningless, byte
        // rate. The block size below is cut to 16 bits in the same way: 2 * 65535 = 131070 becomes
        // 65534.
        u32(frequence * 2u * canaux);
        u16(static_cast<std::uint16_t>(2 * canaux));
        u16(16);
        texte("data");
        u32(taille_donnees);
        o.insert(o.end(), 4, 0);
        return o;
    };
    struct Cas {
        const char* quoi;
        Octets wav;
        bool refuse;
    };
    const std::vector<Cas> cas = {
        {"4 GiB of data declared", en_tete(1, 16000, 0xFFFFFFFF), false},
        {"a rate of 4 GHz", en_tete(1, 0xFFFFFFFF, 4), true},
        {"65535 channels", en_tete(65535, 48000, 4), true},
        {"no channel", en_tete(0, 48000, 4), true},
    };
    for (const auto& c : cas) {
        DossierTemporaire d;
        ecrire_fichier_atomique(d / "entree.wav", c.wav);
        auto audio = audio_fichiers(d.chemin());
        std::shared_ptr<PeripheriqueAudio> micro;
        try {
            micro = audio->entree_par_defaut();
            // Reaching this line means the header was accepted, which is a failure for the cases
            // marked refuse. The catch checks the opposite, so either outcome is judged.
            EXPECT_FALSE(c.refuse) << c.quoi;
        } catch (const Erreur& e) {
            EXPECT_TRUE(c.refuse) << c.quoi;
            EXPECT_EQ(std::string(e.what()), (d / "entree.wav").string() + " : en-tête WAV invalide") << c.quoi;
            // A refused file gives no microphone to open, so the playback part is skipped.
            continue;
        }
        std::atomic<std::size_t> recus{0};
        auto flux = micro->ouvrir_entree(micro->configuration_entree(), [&](const void*, std::size_t n) { recus += n; }, {});
        flux->demarrer();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Ending the stream first stops the callbacks, so the count is final when it is read.
        flux.reset();
        EXPECT_GT(recus.load(), 0u) << c.quoi;
    }
}

TEST(DoubleAudio, TheOutputIsWrittenToAWavSoxReads) {
    DossierTemporaire d;
    auto audio = audio_fichiers(d.chemin());
    const auto haut_parleur = audio->sortie_par_defaut();
    ASSERT_NE(haut_parleur, nullptr);
    const ConfigurationAudio c = haut_parleur->configuration_sortie();
    EXPECT_EQ(c.frequence, 48000u);
    EXPECT_EQ(c.canaux, 2u);
    {
        // The count passed is in samples across both channels, so the loop fills left and right
        // alike with a constant that is easy to find again in the file.
        auto flux = haut_parleur->ouvrir_sortie(c, [](void* donnees, std::size_t n) {
            auto* f = static_cast<float*>(donnees);
            for (std::size_t i = 0; i < n; ++i) f[i] = 0.25f;
        }, {});
        // The stream is closed at the end of this scope, before soxi and sox open the file it
        // wrote.
        flux->demarrer();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(sortie_de("soxi", {"-r", (d / "sortie.wav").string()}), "48000\n");
    EXPECT_EQ(sortie_de("soxi", {"-c", (d / "sortie.wav").string()}), "2\n");
    // The stat effect of sox reports on standard error, hence the use of lancer and its erreurs.
    // The -n gives sox no output file to write.
    const std::string stat = lancer("sox", {(d / "sortie.wav").string(), "-n", "stat"}).erreurs;
    EXPECT_NE(stat.find("Maximum amplitude:     0.250000"), std::string::npos) << stat;
}

// The in-process road: EtatDictee over the double and the fake recogniser.
struct Banc {
    // Declared first because the paths and variables below are built from it, and therefore
    // destroyed last: the dictation state and the environment variables go before the folder is
    // removed.
    DossierTemporaire racine;
    fs::path audio_dossier = racine / "audio";
    fs::path journal = racine / "appels";
    VariableTemporaire whisper{"PELMUN_WHISPER", tarvik::test::programme_faux_whisper()};
    VariableTemporaire modele{"PELMUN_MODELE_DICTEE", std::nullopt};
    VariableTemporaire enregistrement{"FAKE_WHISPER_RECORD", journal.string()};
    VariableTemporaire scenario{"FAKE_WHISPER_SCENARIO", std::nullopt};
    // A temporary folder of its own lets a test check that the recording left nothing behind
    // simply by finding it empty.
    VariableTemporaire tmp{"TMPDIR", (racine / "tmp").string()};
    std::shared_ptr<Audio> audio = audio_fichiers(audio_dossier);
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    EtatDictee etat{racine.chemin(), racine / "donnees"};

    // The members only computed paths; the folders are created here, before a test uses them. The
    // model file holds just a word, which is enough because the fake recogniser stands in for the
    // real program.
    Banc() {
        fs::create_directories(journal);
        fs::create_directories(racine / "tmp");
        fs::create_directories(audio_dossier);
        racine.ecrire("donnees/modeles/ggml-small.bin", "modele");
    }
    // Turns the outcome into one string to compare, with a fixed text when nothing was thrown. An
    // exception other than Erreur is not caught and fails the test.
    std::string echec(const std::function<void()>& f) {
        try {
            f();
        } catch (const Erreur& e) {
            return e.what();
        }
        return "pas d'erreur";
    }
    // The fake recogniser adds one line to its journal per run. A missing file simply yields no
    // line, so zero means it was not run.
    std::size_t appels() const {
        std::ifstream f(journal / "appels.jsonl");
        std::size_t n = 0;
        for (std::string l; std::getline(f, l);) ++n;
        return n;
    }
};

TEST(Dictee, ASecondStartIsRefusedAndTheFirstGoesOn) {
    Banc b;
    ecrire_wav(b.audio_dossier / "entree.wav", sinus(1.0, 16000), 16000);
    demarrer_dictee(b.etat, b.audio, b.pont);
    EXPECT_EQ(b.echec([&] { demarrer_dictee(b.etat, b.audio, b.pont); }), "Une dictée est déjà en cours.");
    // Long enough for a valid dictation and for several level events. The first recording must
    // have gone on in spite of the refused second start.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(conclure_dictee(b.etat), "Bonjour");
    EXPECT_EQ(b.appels(), 1u);
    // Level events every 100 ms: 0 before the first block, then the sine's RMS.
    std::lock_guard v(b.pont->mutex_);
    // 900 ms at one event per 100 ms would give about nine; six leaves room for a slow machine.
    // ASSERT is needed because the fourth event is read by index below.
    ASSERT_GE(b.pont->evenements.size(), 6u);
    for (const auto& [nom, charge] : b.pont->evenements) {
        EXPECT_EQ(nom, "niveau-dictee");
        EXPECT_TRUE(charge.is_number());
    }
    // The fourth event falls well after the first block. A sine of amplitude 0.5 has a level of
    // 0.5 / 1.414, about 0.354.
    EXPECT_NEAR(b.pont->evenements[3].second.get<double>(), 0.5 / std::sqrt(2.0), 0.02);
    // Nothing of the recording is left in the temporary folder.
    EXPECT_TRUE(fs::is_empty(b.racine / "tmp"));
}

TEST(Dictee, CancelThenStartAndStopsWithoutARecording) {
    Banc b;
    // With nothing recording, the three ways to end differ: concluding throws a sentence,
    // cancelling does nothing, and stopping returns an empty optional.
    EXPECT_EQ(b.echec([&] { conclure_dictee(b.etat); }), "Aucune dictée en cours.");
    annuler_dictee(b.etat);  // nothing running: nothing to say
    EXPECT_FALSE(arreter_dictee_en_cours(b.etat).has_value());
    ecrire_wav(b.audio_dossier / "entree.wav", sinus(2.0, 48000), 48000);
    demarrer_dictee(b.etat, b.audio, b.pont);
    // Cancelling right after the start must free the slot at once, or the next start would be
    // refused as a second dictation.
    annuler_dictee(b.etat);
    EXPECT_FALSE(b.etat.en_cours.has_value());
    demarrer_dictee(b.etat, b.audio, b.pont);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Stops and hands back the samples without going through the recogniser, which the journal
    // confirms at the end.
    const auto echantillons = arreter_dictee_en_cours(b.etat);
    ASSERT_TRUE(echantillons.has_value());
    // 48 kHz resampled to 16 kHz: about 0.7 s of it.
    EXPECT_GT(echantillons->size(), 9000u);
    // 0.7 s is 11200 samples at 16 kHz but 33600 at 48 kHz, so this bound also catches a recording
    // that was not resampled.
    EXPECT_LT(echantillons->size(), 20000u);
    EXPECT_EQ(b.appels(), 0u);
}

TEST(Dictee, MicrophoneFailures) {
    Banc b;
    EXPECT_EQ(b.echec([&] { demarrer_dictee(b.etat, b.audio, b.pont); }), "Aucun micro détecté.");
    // Rewriting entree.wav changes the microphone's format for the next start. Eight-bit unsigned
    // and, further down, 64-bit float are refused by name, while 32-bit integers are accepted.
    ecrire_wav(b.audio_dossier / "entree.wav", sinus(0.5, 16000), 16000, "8", "unsigned-integer");
    EXPECT_EQ(b.echec([&] { demarrer_dictee(b.etat, b.audio, b.pont); }), "Format de micro non pris en charge : u8");
    // A refused start must leave no dictation registered, or the good start at the end would be
    // rejected.
    EXPECT_FALSE(b.etat.en_cours.has_value());
    ecrire_wav(b.audio_dossier / "entree.wav", sinus(0.5, 16000), 16000, "64", "floating-point");
    EXPECT_EQ(b.echec([&] { demarrer_dictee(b.etat, b.audio, b.pont); }), "Format de micro non pris en charge : f64");
    // After a failed start, a good one goes.
    ecrire_wav(b.audio_dossier / "entree.wav", sinus(0.5, 16000), 16000, "32", "signed-integer");
    demarrer_dictee(b.etat, b.audio, b.pont);
    annuler_dictee(b.etat);
}

// A capture that fails once recording (here its first level event cannot
// go out) ends in the interrupted-recording sentence at the stop; the next
// dictation starts afresh.
TEST(Dictee, ACaptureThatFailsMidwayIsToldAsInterrupted) {
    struct PontEnPanne : PontInterface {
        // Throwing from emettre makes the capture fail after the start has already succeeded, so
        // the failure can only be reported at the stop.
        void emettre(std::string_view, const nlohmann::ordered_json&) override { throw std::runtime_error("pont coupé"); }
        bool envoyer_canal(std::uint64_t, const nlohmann::json&) override { return false; }
    };
    Banc b;
    ecrire_wav(b.audio_dossier / "entree.wav", sinus(1.0, 16000), 16000);
    demarrer_dictee(b.etat, b.audio, std::make_shared<PontEnPanne>());
    // Level events go out every 100 ms, so this wait covers the first one and its exception.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(b.echec([&] { conclure_dictee(b.etat); }), "l'enregistrement s'est interrompu");
    // The failed dictation must be cleared even though concluding it threw; otherwise the restart
    // below would be refused.
    EXPECT_FALSE(b.etat.en_cours.has_value());
    EXPECT_EQ(b.appels(), 0u) << "nothing handed to the recogniser";
    demarrer_dictee(b.etat, b.audio, b.pont);
    EXPECT_TRUE(arreter_dictee_en_cours(b.etat).has_value());
}

// The core's exit clean-up stops a recording under way; the sound devices
// given to the core are the ones it uses.
TEST(Dictee, TheExitStopsARecording) {
    Banc b;
    ecrire_wav(b.audio_dossier / "entree.wav", sinus(1.0, 16000), 16000);
    // The core receives the double and owns a dictation state of its own, distinct from b.etat,
    // which this test leaves unused.
    auto noyau = assembler_noyau({b.racine.chemin(), b.racine / "donnees"}, b.pont, "cle",
                                 std::make_shared<TrousseauMemoire>(), bureau_sans_fenetre(), b.audio);
    EXPECT_EQ(noyau->etats().chercher<Audio>(), b.audio);
    const auto etat = noyau->etats().chercher<EtatDictee>();
    ASSERT_TRUE(etat);
    demarrer_dictee(*etat, b.audio, b.pont);
    ASSERT_TRUE(etat->en_cours.has_value());
    arreter_services(noyau->etats());
    EXPECT_FALSE(etat->en_cours.has_value());
    // A stop after the exit finds nothing, so the clean-up leaves no samples for a later caller.
    EXPECT_FALSE(arreter_dictee_en_cours(*etat).has_value());
}

// A microphone that fails where it is told to.
class MicroEnPanne final : public PeripheriqueAudio {
public:
    // The values follow the order in which a microphone is opened: its configuration is read, the
    // stream is built, then started. Each one makes a single step throw, and the steps before it
    // succeed.
    enum class Panne { configuration, construction, demarrage };
    explicit MicroEnPanne(Panne p) : panne_(p) {}
    std::string nom() const override { return "panne"; }
    bool offre_entree() const override { return true; }
    bool offre_sortie() const override { return false; }
    ConfigurationAudio configuration_entree() const override {
        if (panne_ == Panne::configuration) throw Erreur("Device unavailable");
        return {1, 16000, FormatEchantillon::f32};
    }
    // The output side throws as well, so a dictation that touched it would show up as the
    // unexpected message "non".
    ConfigurationAudio configuration_sortie() const override { throw Erreur("non"); }
    std::vector<PlageConfigurations> configurations_sortie() const override { throw Erreur("non"); }
    std::unique_ptr<FluxAudio> ouvrir_entree(const ConfigurationAudio&, RappelEntree, RappelErreurAudio) override {
        if (panne_ == Panne::construction) throw Erreur("Invalid number of channels");
        class Flux final : public FluxAudio {
        public:
            // The stream itself is built normally and only its start fails, which separates this
            // case from a failed construction.
            void demarrer() override { throw Erreur("Device busy"); }
        };
        return std::make_unique<Flux>();
    }
    std::unique_ptr<FluxAudio> ouvrir_sortie(const ConfigurationAudio&, RappelSortie, RappelErreurAudio) override {
        throw Erreur("non");
    }

private:
    Panne panne_;
};

class AudioEnPanne final : public Audio {
public:
    std::optional<MicroEnPanne::Panne> panne;  // none: the lookup itself throws, not as an Erreur
    std::shared_ptr<PeripheriqueAudio> entree_par_defaut() override {
        // A plain runtime_error differs from the Erreur thrown by the other failures, so its text
        // must not reach the user; the start then gives only a general sentence.
        if (!panne) throw std::runtime_error("bus audio perdu");
        return std::make_shared<MicroEnPanne>(*panne);
    }
    std::shared_ptr<PeripheriqueAudio> sortie_par_defaut() override { return nullptr; }
    std::vector<std::shared_ptr<PeripheriqueAudio>> peripheriques() override { return {}; }
};

TEST(Dictee, TheFacilitysFailuresBehindTheirSentences) {
    Banc b;
    auto audio = std::make_shared<AudioEnPanne>();
    auto demarrer = [&] { demarrer_dictee(b.etat, audio, b.pont); };
    using P = MicroEnPanne::Panne;
    audio->panne = P::configuration;
    // Failures of the configuration and of the start get a sentence in front of the device's own
    // message, joined by ": ". A failure to build the stream passes its message through unchanged.
    EXPECT_EQ(b.echec(demarrer), "Le micro refuse de s'ouvrir.: Device unavailable");
    audio->panne = P::construction;
    EXPECT_EQ(b.echec(demarrer), "Invalid number of channels");
    audio->panne = P::demarrage;
    EXPECT_EQ(b.echec(demarrer), "Le micro refuse de démarrer.: Device busy");
    // The thread ended without a word.
    audio->panne.reset();
    EXPECT_EQ(b.echec(demarrer), "Le micro n'a pas pu s'ouvrir.");
    // None of the four failed starts may leave a dictation registered.
    EXPECT_FALSE(b.etat.en_cours.has_value());
}

// Whole dictations through tarvik-commande, the double fed from a folder.
struct ParCommande {
    DossierTemporaire racine;
    fs::path audio = racine / "audio";
    fs::path journal = racine / "appels";
    fs::path tmp = racine / "tmp";
    // These variables are inherited by the programs the tests launch: this one makes
    // tarvik-commande use the WAV double in place of the sound card.
    VariableTemporaire audio_essai{"TARVIK_AUDIO_ESSAI", audio.string()};
    VariableTemporaire whisper{"PELMUN_WHISPER", tarvik::test::programme_faux_whisper()};
    VariableTemporaire modele{"PELMUN_MODELE_DICTEE", std::nullopt};
    VariableTemporaire enregistrement{"FAKE_WHISPER_RECORD", journal.string()};
    VariableTemporaire scenario{"FAKE_WHISPER_SCENARIO", (racine / "scenario.json").string()};
    VariableTemporaire reel{"FAKE_WHISPER_REEL", std::nullopt};
    VariableTemporaire dossier_tmp{"TMPDIR", tmp.string()};

    ParCommande() {
        fs::create_directories(audio);
        fs::create_directories(journal);
        fs::create_directories(tmp);
        racine.ecrire("donnees/modeles/ggml-base.bin", "modele");
        // The usual answer of the recogniser. The surrounding blank line and spaces check the
        // trimming on the way, since the expected result is just Bonjour.
        scenario_de({{{"stdout", "\n Bonjour\n"}}});
    }
    void parole(const std::string& phrase) {
        sortie_de("espeak-ng", {"-v", "fr", "-w", (audio / "entree.wav").string(), phrase});
    }
    // Takes one object per expected run of the recogniser, in order, with its output and, where
    // needed, its status and error text.
    void scenario_de(const json& runs) { racine.ecrire("scenario.json", json{{"runs", runs}}.dump()); }
    // Start, wait `ms`, finish: the last line of the answers.
    std::string dicter(int ms) {
        // Both commands go to a single process, because the recording lives in its memory and
        // would end with it.
        const auto r = lancer(tarvik::test::programme_commande(),
                              {"--racine", racine.chemin().string(), "commencer_dictee", "{}", "--pause",
                               std::to_string(ms), "terminer_dictee", "{}"});
        EXPECT_EQ(r.sortie.substr(0, 5), "null\n") << r.sortie << r.erreurs;
        // std::min keeps substr within the string when the program printed less than the expected
        // first line; substr would throw otherwise. On success the rest is a JSON string with its
        // quotes, on failure the bare sentence.
        std::string fin = r.sortie.substr(std::min<std::size_t>(5, r.sortie.size()));
        if (!fin.empty() && fin.back() == '\n') fin.pop_back();
        return fin;
    }
    std::vector<json> appels() const {
        std::vector<json> v;
        std::ifstream f(journal / "appels.jsonl");
        for (std::string l; std::getline(f, l);) v.push_back(json::parse(l));
        return v;
    }
};

TEST(DicteeParCommande, SpeechTranscribedFromAPrivateFileThenErased) {
    ParCommande p;
    p.parole("Il faut de l'eau potable.");
    EXPECT_EQ(p.dicter(1500), "\"Bonjour\"");
    const auto appels = p.appels();
    ASSERT_EQ(appels.size(), 1u);
    const auto argv = appels[0]["argv"].get<std::vector<std::string>>();
    // The arguments are read by position below, up to index 13, so their number is asserted first.
    // Index 3 is the recording, 11 the value of -ac and 13 the prompt.
    ASSERT_EQ(argv.size(), 14u);
    EXPECT_EQ(argv[13], std::string(invite_dictee));
    EXPECT_EQ(argv[11], "384");
    const std::string nom = fs::path(argv[3]).filename().string();
    EXPECT_EQ(nom.substr(0, 14), "pelmun-dictee-");
    EXPECT_EQ(nom.substr(nom.size() - 4), ".wav");
    // The recording sits in a folder of its own inside TMPDIR, hence the two parent steps.
    EXPECT_EQ(fs::path(argv[3]).parent_path().parent_path(), p.tmp);
    // The modes are the ones the fake noted while it ran, since the file is gone afterwards. 0o600
    // and 0o700 leave the recording and its folder to the owner alone.
    EXPECT_EQ(appels[0]["mode_wav"], "0o600");
    EXPECT_EQ(appels[0]["mode_dossier"], "0o700");
    // What the program was given: 16 kHz mono, about the pause's length.
    const fs::path recu = p.journal / appels[0]["wav"].get<std::string>();
    EXPECT_EQ(sortie_de("soxi", {"-r", recu.string()}), "16000\n");
    const double secondes = std::stod(sortie_de("soxi", {"-D", recu.string()}));
    // The lower bound sits just under the 1.5 s pause, and the upper one leaves time for the
    // commands around it.
    EXPECT_GT(secondes, 1.4);
    EXPECT_LT(secondes, 3.0);
    EXPECT_TRUE(fs::is_empty(p.tmp));
}

TEST(DicteeParCommande, TooShortAndSilent) {
    ParCommande p;
    p.parole("Oui.");
    EXPECT_EQ(p.dicter(250), "Dictée trop courte : parlez au moins une seconde.");
    // 24000 samples at 16 kHz last 1.5 s, so the recording is long enough and fails only because
    // 0.005 is too faint.
    ecrire_wav(p.audio / "entree.wav", std::vector<float>(24000, 0.005f), 16000);
    EXPECT_EQ(p.dicter(1000), "Le micro n'a capté aucun son. Vérifiez qu'il est branché et autorisé.");
    EXPECT_TRUE(p.appels().empty());
}

TEST(DicteeParCommande, RecognitionFailuresAndTheRerun) {
    ParCommande p;
    p.parole("Au secours, au secours, au secours.");
    // Only the last three lines of the error text are kept, joined by spaces, so "a" is dropped.
    // The partial output is not used when the status is not zero.
    p.scenario_de({{{"statut", 1}, {"stderr", "a\nb\nc\nd\n"}, {"stdout", " partiel\n"}}});
    EXPECT_EQ(p.dicter(700), "La transcription a échoué : b c d");
    EXPECT_TRUE(fs::is_empty(p.tmp));
    // Lines made only of a bracketed or parenthesised note are not speech, so a successful run can
    // still end with nothing recognised.
    p.scenario_de({{{"stdout", " [Musique]\n (bruit)\n"}}});
    EXPECT_EQ(p.dicter(700), "Aucune parole reconnue. Parlez plus près du micro.");
    // The fake numbers its runs by its journal: a fresh one for the two runs.
    EXPECT_EQ(p.appels().size(), 2u);
    fs::remove(p.journal / "appels.jsonl");
    // The first answer repeats itself, which triggers a second run with -ac at 0; the text
    // returned is that of the second run.
    p.scenario_de({{{"stdout", " au secours au secours au secours vite\n"}}, {{"stdout", " Au secours, vite !\n"}}});
    EXPECT_EQ(p.dicter(700), "\"Au secours, vite !\"");
    const auto appels = p.appels();
    ASSERT_EQ(appels.size(), 2u);
    EXPECT_EQ(appels[0]["argv"][11], "384");
    EXPECT_EQ(appels[1]["argv"][10], "-ac");
    EXPECT_EQ(appels[1]["argv"][11], "0");
    EXPECT_TRUE(fs::is_empty(p.tmp));
    {
        VariableTemporaire sans{"PELMUN_WHISPER", std::nullopt};
        // With no configured program, the search could still find a whisper-cli elsewhere on the
        // PATH, so it is narrowed to the system folders.
        VariableTemporaire path{"PATH", "/usr/bin:/bin"};
        EXPECT_EQ(p.dicter(700), "whisper-cli est introuvable dans outils/whisper.");
    }
    // Done once the block above has ended and the fake program is configured again, so the missing
    // model is the only cause of failure.
    fs::remove(p.racine / "donnees/modeles/ggml-base.bin");
    EXPECT_EQ(p.dicter(700), "Aucun modèle de dictée dans donnees/modeles.");
    EXPECT_TRUE(fs::is_empty(p.tmp));
}

TEST(DicteeParCommande, ASecondStartTheErasureAndCancel) {
    ParCommande p;
    p.parole("Bonjour.");
    const std::string r = p.racine.chemin().string();
    // Takes the list by value so it can put the root option in front. All the commands of a call
    // run in one process and share its dictation state.
    auto tool = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {"--racine", r});
        return lancer(tarvik::test::programme_commande(), a).sortie;
    };
    // A failed command does not erase the answer before it: the output holds one line per command,
    // in order.
    EXPECT_EQ(tool({"commencer_dictee", "{}", "commencer_dictee", "{}"}), "null\nUne dictée est déjà en cours.\n");
    EXPECT_EQ(tool({"commencer_dictee", "{}", "annuler_dictee", "{}", "commencer_dictee", "{}", "--pause", "800",
                    "terminer_dictee", "{}"}),
              "null\nnull\nnull\n\"Bonjour\"\n");
    // The erasure stops the recording: there is nothing left to finish.
    const std::string effacement = tool({"commencer_dictee", "{}", "effacer_donnees_personnelles",
                                         "{\"confirmation\":\"EFFACER\"}", "terminer_dictee", "{}"});
    EXPECT_EQ(effacement.substr(0, 5), "null\n");
    // Only the beginning and this sentence are compared, which leaves the answer to the erasure
    // free to vary.
    EXPECT_NE(effacement.find("\nAucune dictée en cours.\n"), std::string::npos) << effacement;
}

// PortAudio itself, on a machine whose sound cards ALSA does not see.
TEST(DicteeParCommande, PortAudioWithoutASoundCard) {
    std::ifstream cartes("/proc/asound/cards");
    std::string ligne;
    // The test is skipped only when the file can be read and its first line names a card. A
    // missing file counts as a machine without sound, so the test runs.
    if (cartes && std::getline(cartes, ligne) && ligne.find("no soundcards") == std::string::npos)
        GTEST_SKIP() << "this machine has a sound card: " << ligne;
    DossierTemporaire d;
    // Without the variable the command uses PortAudio itself instead of the WAV double.
    VariableTemporaire sans{"TARVIK_AUDIO_ESSAI", std::nullopt};
    const auto r = lancer(tarvik::test::programme_commande(), {"--racine", d.chemin().string(), "commencer_dictee", "{}"});
    EXPECT_EQ(r.sortie, "Aucun micro détecté.\n");
    EXPECT_EQ(r.statut, 1);
}

fs::path dossier_whisper() {
    if (const char* d = std::getenv("TARVIK_WHISPER_DOSSIER")) return d;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = cache ? fs::path(cache) : fs::path(home ? home : "/nonexistent") / ".cache";
    return base / "tarvik/whisper-cli-1.9.1";
}

// The real program (scripts/whisper-cli builds it) and the tiny model
// (scripts/modele-whisper-essai): recorded by the fake, then run.
TEST(DicteeParCommande, TheRealWhisperCli) {
    const fs::path programme = dossier_whisper() / "bin/whisper-cli";
    if (!fs::exists(programme)) {
        const std::string absent = "no whisper-cli build at " + programme.string() + " (run scripts/whisper-cli)";
        // On the CI machine a missing build is a failure, so the test cannot drop out unnoticed;
        // elsewhere it is skipped.
        if (std::getenv("CI")) FAIL() << absent;
        GTEST_SKIP() << absent;
    }
    ParCommande p;
    // The bench already holds ggml-base.bin, so the expected arguments also check that the small
    // model is preferred to the base one.
    const fs::path modele = p.racine / "donnees/modeles/ggml-small.bin";
    sortie_de(tarvik::test::programme_python(), {tarvik::test::dossier_scripts() + "/modele-whisper-essai", modele.string()});
    VariableTemporaire reel{"FAKE_WHISPER_REEL", programme.string()};
    p.parole("Il faut de l'eau potable, un abri et une couverture de survie.");
    const std::string texte = p.dicter(3000);
    const auto appels = p.appels();
    ASSERT_EQ(appels.size(), 1u);
    const auto argv = appels[0]["argv"].get<std::vector<std::string>>();
    const fs::path recu = p.journal / appels[0]["wav"].get<std::string>();
    // The path of the recording changes from run to run, so it is taken from the call itself. The
    // thread count and the audio context are computed with the program's own functions, the latter
    // from the size of the recording kept by the fake.
    const std::vector<std::string> attendus = {"-m", modele.string(), "-f", argv[3], "-l", "fr", "-nt", "-np",
                                               "-t", std::to_string(parole::fils_whisper()), "-ac",
                                               std::to_string(parole::contexte_audio(fs::file_size(recu))),
                                               "--prompt", std::string(invite_dictee)};
    EXPECT_EQ(argv, attendus);
    // Its own answer on the same recording, cleaned as ours is.
    std::vector<std::string> direct = attendus;
    // The original recording has been erased by now, so the direct run reads the copy kept in the
    // journal.
    direct[3] = recu.string();
    const std::string propre = sortie_de(programme.string(), direct);
    const std::string attendu = parole::filtrer_repetitions(parole::joindre_lignes_whisper(propre));
    // An empty text would make the comparison below meaningless, so the real program must have
    // recognised something.
    ASSERT_FALSE(attendu.empty());
    EXPECT_EQ(texte, json(attendu).dump());
    EXPECT_TRUE(fs::is_empty(p.tmp));
}

// French speech from espeak-ng, dictated and recognised by the real
// whisper-cli with the tiny model converted from the hub's checkpoint.
// espeak-ng's French is hard for Whisper (tiny, base and small all miss
// most of its words, with error rates near 1), so the bound is loose: some
// of the sentence's words must come back, which a recording that lost its
// speech (silence, noise) does not give.
TEST(DicteeParCommande, DuFrancaisDEspeakAuVraiWhisper) {
    const auto& o = tarvik::test::outils_parole();
    ASSERT_TRUE(o) << "scripts/whisper-cli and scripts/modeles-parole must run";
    ParCommande p;
    // The explicit model takes precedence over ggml-base.bin in the bench's folder, which the last
    // check of this test confirms.
    VariableTemporaire modele{"PELMUN_MODELE_DICTEE", o->modele("tiny").string()};
    VariableTemporaire reel{"FAKE_WHISPER_REEL", o->whisper.string()};
    const std::string phrase = "Il faut de l'eau potable, un abri et une couverture de survie.";
    p.parole(phrase);
    const std::string texte = p.dicter(4000);
    ASSERT_FALSE(texte.empty());
    // A failure comes back as a bare sentence without quotes; stopping here shows it instead of an
    // exception from the JSON parser.
    ASSERT_EQ(texte.front(), '"') << texte;
    const std::string dicte = json::parse(texte).get<std::string>();
    const double taux = tarvik::test::taux_erreur_mots(phrase, dicte);
    std::cout << "espeak-ng French dictated, whisper tiny: WER " << taux << " (" << dicte << ")\n";
    EXPECT_GE(tarvik::test::mots_retrouves(phrase, dicte), 2u) << dicte;
    const auto appels = p.appels();
    // The number of runs is left open, because a repetitive transcription leads to a second one;
    // only the first call is examined.
    ASSERT_FALSE(appels.empty());
    EXPECT_EQ(appels[0]["argv"][1], o->modele("tiny").string());
}

}  // namespace
}  // namespace tarvik::app
