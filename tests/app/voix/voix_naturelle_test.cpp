// The natural voice: cutting passages, the clamps, the engine layer over
// the fake library and the real one, playback into the output double and
// the readings with their events.
#include "app/appareil/appareil.h"
#include "app/voix/voix_naturelle.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "app/voix/sortie_voix.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/processus.h"
#include "moteur/saisie_vocale/article_dicte.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/doubles.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/parole_reelle.h"

// sherpa-onnx keeps what its espeak-ng front end allocates for the life of
// the process; the library is not ours to mend.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsherpa-onnx-c-api.so\n"; }

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using tarvik::test::DossierTemporaire;

// A table of texts and the pieces expected of them. A sentence end cuts when a space follows and
// the next sentence opens with a capital, a digit or a quotation mark: "p. 12." is cut, "3 h. il
// part." is not. A colon leaves a short text whole, yet cuts once 120 characters stand before it.
// Spaces around a piece are dropped, blank text gives no piece, and 1000 letters without a space
// stay in one piece, as there is nowhere to cut.
TEST(DecouperPassage, CoupeAuxFinsDePhraseEtAuxLongueurs) {
    const std::string mille(1000, 'a');
    std::string sans_ponctuation;
    for (int i = 0; i < 200; ++i) sans_ponctuation += "mots ";  // 1000 characters
    const std::string deux_points = std::string(120, 'x') + " : suite";
    const struct {
        std::string texte;
        std::vector<std::string> pieces;
    } cas[] = {
        {"Bonjour. Ça va ? Oui.", {"Bonjour.", "Ça va ?", "Oui."}},
        {"Il est 3 h. il part.", {"Il est 3 h. il part."}},
        {"Voir p. 12.", {"Voir p.", "12."}},
        {"Attention : danger", {"Attention : danger"}},
        {deux_points, {std::string(120, 'x') + " :", "suite"}},
        {"Fin… « Début » – tiré\u00a0. \"Cité\"", {"Fin…", "« Début » – tiré\u00a0.", "\"Cité\""}},
        {"   ", {}},
        {"", {}},
        {mille, {mille}},
    };
    for (const auto& c : cas) EXPECT_EQ(decouper_passage(c.texte), c.pieces) << c.texte;

    // Cut at the first space once the piece holds 441 characters: 89 words of 5, trimmed.
    const auto pieces = decouper_passage(sans_ponctuation);
    // The first two pieces take 89 words each, 445 characters less the trailing space. That leaves
    // 200 - 178 = 22 words, 110 characters, trimmed to 109.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 444u);
    EXPECT_EQ(pieces[1].size(), 444u);
    EXPECT_EQ(pieces[2].size(), 109u);
    // Lengths count characters, not bytes: "été " is 4 characters, 6 bytes.
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "été ";
    const auto coupees = decouper_passage(accents);
    // A count in bytes would pass the 441 threshold and cut this text, so a single piece proves
    // that characters are counted.
    ASSERT_EQ(coupees.size(), 1u);  // 400 characters, 700 bytes: no cut
}

// The language is what stands before "-" or "_", so "de-" still gives "de". The match is case
// sensitive: "FR" is not recognised and falls back to "en", as do "zh" and an empty tag.
TEST(VoixNaturelle, LangueVitesseEtVoixBornees) {
    for (const auto& [tag, code] : std::vector<std::pair<std::string, std::string>>{
             {"fr-FR", "fr"}, {"pt_BR", "pt"}, {"FR", "en"}, {"zh", "en"}, {"ja", "ja"}, {"", "en"}, {"de-", "de"}})
        EXPECT_EQ(code_langue(tag), code) << tag;
    // Speeds are held within 0.5 and 2.0 and voices within 0 and 9. A value out of range is
    // brought to the nearest bound, never refused, and one inside the range passes unchanged.
    EXPECT_EQ(borner_vitesse(3), 2.0f);
    EXPECT_EQ(borner_vitesse(0.1), 0.5f);
    EXPECT_EQ(borner_vitesse(1.25), 1.25f);
    EXPECT_EQ(borner_voix(-1), 0);
    EXPECT_EQ(borner_voix(12), 9);
    EXPECT_EQ(borner_voix(4), 4);
}

// One queue and one counter serve the four calls, so the count of frames played adds up across
// formats. The queue is mono: a frame is one queued sample, copied into each channel of the
// output.
TEST(SortieVoix, ConvertitChaqueFormatDansChaqueCanal) {
    FileLecture file;
    std::atomic<std::uint64_t> joues{0};
    // Here n counts output samples over all channels, not frames: n = 5 with two channels asks for
    // two whole frames and half of a third. Assigning q replaces whatever the queue still held.
    const auto remplir = [&](FormatEchantillon f, std::uint16_t canaux, std::vector<float> q, std::size_t n,
                             std::size_t octets) {
        file.echantillons.assign(q.begin(), q.end());
        // The buffer starts as 0xEE bytes, so a sample that the filling forgot to write, silence
        // included, would show up as a wrong value.
        std::vector<unsigned char> b(n * octets, 0xEE);
        remplir_sortie_voix(b.data(), n, f, canaux, file, joues);
        return b;
    };
    auto i16 = remplir(FormatEchantillon::i16, 1, {1.0f, -1.0f, 0.5f, -0.00001f}, 5, 2);
    std::int16_t v16[5];
    std::memcpy(v16, i16.data(), sizeof v16);
    // The 16-bit range is not symmetrical: -1.0 reaches -32768 while 1.0 must stop at 32767, or it
    // would wrap to a negative value. The tiny -0.00001 is about a third of a step and rounds to
    // 0.
    EXPECT_EQ(std::vector<std::int16_t>(v16, v16 + 5), (std::vector<std::int16_t>{32767, -32768, 16384, 0, 0}));
    EXPECT_EQ(joues.load(), 4u);  // the fifth frame was silence

    auto u16 = remplir(FormatEchantillon::u16, 2, {}, 3, 2);  // a last frame of one channel
    std::uint16_t vu[3];
    std::memcpy(vu, u16.data(), sizeof vu);
    // Silence in an unsigned format is the middle of the range, 32768. Zeros here would be a full
    // negative swing, heard as a click.
    EXPECT_EQ(std::vector<std::uint16_t>(vu, vu + 3), (std::vector<std::uint16_t>{32768, 32768, 32768}));

    auto i32 = remplir(FormatEchantillon::i32, 1, {1.0f, -1.0f}, 2, 4);
    std::int32_t v32[2];
    std::memcpy(v32, i32.data(), sizeof v32);
    EXPECT_EQ(v32[0], 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so its negation is not
    // an int literal either.
    EXPECT_EQ(v32[1], -2147483647 - 1);

    auto f32 = remplir(FormatEchantillon::f32, 2, {0.25f, -0.5f}, 5, 4);
    float vf[5];
    std::memcpy(vf, f32.data(), sizeof vf);
    EXPECT_EQ(std::vector<float>(vf, vf + 5), (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f, 0.0f}));
    // The total runs over the four calls: 4 frames, then 0 from the empty queue, then 2, then 2.
    // Frames of silence are not counted, which is what lets the counter stand for a position in
    // the speech.
    EXPECT_EQ(joues.load(), 8u);
}

// When the device already runs at the engine's rate, that rate is kept. Asked for 22050 on a 24000
// device, the output opens at 24000 and the speech has to be resampled.
TEST(SortieVoix, ChoisitLaFrequenceDuMoteurOuCelleDuPeripherique) {
    DossierTemporaire d;
    {
        auto audio = audio_fichiers(d.chemin(), {2, 24000, FormatEchantillon::i16});
        EXPECT_EQ(ouvrir_sortie_voix(*audio, 24000).frequence, 24000u);
        EXPECT_EQ(ouvrir_sortie_voix(*audio, 22050).frequence, 24000u);  // the device's own
    }
    auto i8 = audio_fichiers(d.chemin(), {1, 24000, FormatEchantillon::i8});
    // A sample format that the conversion does not handle is refused when the output is opened, by
    // an exception that names the format. Reaching ADD_FAILURE means that nothing was thrown.
    try {
        ouvrir_sortie_voix(*i8, 24000);
        ADD_FAILURE();
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Format de sortie audio non pris en charge : i8");
    }
}

// Runs the follower thread against a counter moved by hand. When several markers are passed
// between two looks, the last one alone is announced: ranks 3 and 4 never reach the bridge, 5
// does.
TEST(SortieVoix, UnSeulEvenementPourDeuxPassagesDansUnTour) {
    auto file = std::make_shared<FileLecture>();
    auto joues = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto arret = std::make_shared<std::atomic<bool>>(false);
    auto pont = std::make_shared<test::PontEnregistreur>();
    // Pairs of a frame position and the rank of the passage that starts there, in rising order of
    // position.
    file->reperes = {{0, 3}, {100, 4}, {200, 5}, {1000, 6}};
    joues->store(201);  // passages 3, 4 and 5 reached before the first tick
    // std::thread copies the shared pointers, so the follower holds its own share of the queue,
    // the counter, the stop flag and the bridge for as long as it runs.
    std::thread suivi(suivre_lecture_voix, file, joues, 7, arret, pont);
    // The pauses let the follower look at the counter between two values. Without them 201 and
    // 1001 could fall into one look, and rank 6 would replace rank 5 instead of following it.
    std::this_thread::sleep_for(200ms);
    joues->store(1000);  // the marker at 1000 is not passed yet
    std::this_thread::sleep_for(200ms);
    // A marker is passed when the counter is strictly beyond it: at 1000 the frame numbered 1000
    // has not been played yet, at 1001 it has.
    joues->store(1001);
    std::this_thread::sleep_for(200ms);
    arret->store(true);
    // Joined before the events are read, so no late event can arrive after the check.
    suivi.join();
    const std::lock_guard v(pont->mutex_);
    EXPECT_EQ(pont->textes_evenements,
              (std::vector<std::string>{R"({"type":"passage","lecture":7,"rang":5})",
                                        R"({"type":"passage","lecture":7,"rang":6})"}));
}

// The fake library's controls.
struct FausseBibliotheque {
    // A shared object opened twice in one process is a single instance, so what is set through
    // this handle also acts on the library the engine loads through Banc's link. RTLD_LOCAL keeps
    // its symbols out of the global scope, hence the dlsym in each control.
    void* poignee = dlopen(tarvik::test::faux_sherpa_onnx().c_str(), RTLD_NOW | RTLD_LOCAL);
    // lenteur is the time a synthesis takes as a share of the audio it makes. reussies is how many
    // syntheses succeed before the next ones give nothing; the default of -1 sets no such limit.
    void regler(std::int32_t frequence, double lenteur, std::int32_t reussies = -1) {
        reinterpret_cast<void (*)(std::int32_t, double, std::int32_t)>(dlsym(poignee, "faux_sherpa_regler"))(
            frequence, lenteur, reussies);
    }
    // Returns the calls noted since the last read. Tests rely on reading to empty the list: the
    // constructor reads it just to discard what came before, and LesQuatreCommandes polls it for
    // the newest synthesis.
    nlohmann::json appels() {
        return nlohmann::json::parse(reinterpret_cast<const char* (*)()>(dlsym(poignee, "faux_sherpa_appels"))());
    }
    // Sets the length of the sound made: at the usual 0.05, a text of 8 characters lasts 0.4 s.
    void duree(double secondes_par_caractere) {
        reinterpret_cast<void (*)(double)>(dlsym(poignee, "faux_sherpa_duree"))(secondes_par_caractere);
    }
    // The settings and the call list belong to the library, which outlives a test, so they are
    // reset on the way in and the settings again on the way out. Building a second instance
    // therefore also resets what the first had set.
    FausseBibliotheque() {
        regler(24000, 0);
        duree(0.05);
        appels();
    }
    ~FausseBibliotheque() {
        regler(24000, 0);
        duree(0.05);
    }
};

// Samples are interleaved by channel, so frame t of channel c is at t * canaux + c, and the number
// of frames is the size divided by canaux.
struct Wav {
    std::uint16_t canaux = 0;
    std::uint32_t frequence = 0;
    std::vector<float> echantillons;
};

// A float WAV as the output double writes it.
Wav lire_wav(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::string o((std::istreambuf_iterator<char>(f)), {});
    Wav w;
    // The first 12 bytes are the RIFF mark, a size and the WAVE mark; the chunks follow, each with
    // a 4-byte name and a 4-byte size.
    std::size_t i = 12;
    while (i + 8 <= o.size()) {
        const std::string id = o.substr(i, 4);
        std::uint32_t taille = 0;
        std::memcpy(&taille, o.data() + i + 4, 4);
        if (id == "fmt ") {
            // Past the 8 bytes of chunk header come 2 bytes of format tag, then the channel count
            // at 10 and the sample rate at 12.
            std::memcpy(&w.canaux, o.data() + i + 10, 2);
            std::memcpy(&w.frequence, o.data() + i + 12, 4);
        } else if (id == "data") {
            // The announced size is capped by the bytes really present, so a cut file, or a header
            // with too large a size, does not make the copy read past the end. Dividing by 4 drops
            // an incomplete last float.
            w.echantillons.resize(std::min<std::size_t>(taille, o.size() - i - 8) / 4);
            std::memcpy(w.echantillons.data(), o.data() + i + 8, w.echantillons.size() * 4);
        }
        // RIFF chunks are padded to an even length and the padding byte is not counted in the
        // size.
        i += 8 + taille + (taille & 1);
    }
    return w;
}

// The frames (of channel 0) where sound starts after at least `silence` frames of nothing.
std::vector<std::size_t> debuts_de_son(const Wav& w, std::size_t silence) {
    std::vector<std::size_t> debuts;
    // Starting as if a full silence had gone by makes a sound at the very first frame count as a
    // start.
    std::size_t muets = silence;
    for (std::size_t t = 0; t * w.canaux < w.echantillons.size(); ++t) {
        // Silence is exact zero. A wave that touches zero for a frame or two does not count as a
        // new start, because the run of zeros stays shorter than `silence`.
        if (w.echantillons[t * w.canaux] == 0.0f) {
            ++muets;
            continue;
        }
        if (muets >= silence) debuts.push_back(t);
        muets = 0;
    }
    return debuts;
}

// The order matters: the first test compares this list, index by index, with the files the engine
// hands to the library.
const char* const noms_voix[] = {"duration_predictor.int8.onnx", "text_encoder.int8.onnx",
                                 "vector_estimator.int8.onnx",   "vocoder.int8.onnx",
                                 "tts.json",                     "unicode_indexer.bin",
                                 "voice.bin"};

// A data root with the fake library under outils/ and the seven voice files, the output double.
struct Banc {
    // Members are destroyed in reverse order, so the folder goes last, after the audio double and
    // the state that use paths inside it, and the fake library is reset after the state is
    // released.
    DossierTemporaire racine;
    FausseBibliotheque faux;
    std::shared_ptr<EtatVoixNaturelle> etat;
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    std::shared_ptr<Audio> audio;
    // With voix false the library is there but no voice is, which is the state of a device where
    // the voice has not been installed.
    explicit Banc(ConfigurationAudio sortie = {2, 48000, FormatEchantillon::f32}, bool voix = true) {
        fs::create_directories(racine / "outils/sherpa-onnx");
        fs::create_symlink(tarvik::test::faux_sherpa_onnx(), racine / "outils/sherpa-onnx/libsherpa-onnx-c-api.so");
        // One byte per file is enough, since the fake library does not need a real model; it is
        // the presence of the files that counts as an installation.
        if (voix)
            for (const char* n : noms_voix) racine.ecrire(std::string("donnees/modeles/voix-supertonic-3/") + n, "v");
        etat = std::make_shared<EtatVoixNaturelle>(racine.chemin(), racine / "donnees");
        audio = audio_fichiers(racine.chemin(), sortie);
    }
    // Stops the reading and waits for it before any member goes, so that no synthesis is still
    // running when the settings are put back and the folder is removed.
    ~Banc() {
        arreter_lecture_voix(*etat);
        attendre_fin(5s);
    }
    // The library and its runtime, linked one by one as an installation places them.
    void outils_reels(const fs::path& dossier) {
        // The link to the fake library has to go first: create_symlink fails when the name is
        // already taken.
        fs::remove(racine / "outils/sherpa-onnx/libsherpa-onnx-c-api.so");
        for (const char* n : {"libsherpa-onnx-c-api.so", "libonnxruntime.so"})
            fs::create_symlink(dossier / n, racine / "outils/sherpa-onnx" / n);
    }
    // Returns once the reading is launched, and its progress then comes as events on the bridge. A
    // missing voice is the exception: it is thrown here, on the caller's thread, and leaves no
    // event.
    void lire(DemandeLecture d) { lancer_voix_naturelle(etat, audio, pont, std::move(d)); }
    // Ends early when no reading is active and at least one event was recorded. With no event at
    // all it runs to its limit and answers from the counter alone, so a true result does not prove
    // that an event came; tests check the list as well.
    bool attendre_fin(std::chrono::milliseconds delai) {
        const auto limite = std::chrono::steady_clock::now() + delai;
        while (std::chrono::steady_clock::now() < limite) {
            if (etat->lectures_actives.load() == 0 && !enregistres().empty()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return etat->lectures_actives.load() == 0;
    }
    // Copies the events under the bridge's lock, as reading threads may add to them meanwhile, and
    // checks in passing that they all carry the one event name.
    std::vector<nlohmann::json> enregistres() {
        const std::lock_guard v(pont->mutex_);
        std::vector<nlohmann::json> e;
        for (const auto& [nom, charge] : pont->evenements) {
            EXPECT_EQ(nom, "voix-naturelle");
            e.push_back(charge);
        }
        return e;
    }
    // The events as serialised text: comparing these also fixes the order of the keys, which the
    // JSON objects of enregistres do not.
    std::vector<std::string> textes() {
        const std::lock_guard v(pont->mutex_);
        return pont->textes_evenements;
    }
    // Waits until `n` events came, or the reading ended.
    void attendre_evenements(std::size_t n, std::chrono::milliseconds delai) {
        // Gives up silently at the limit, so callers must assert the count before they index into
        // the events.
        const auto limite = std::chrono::steady_clock::now() + delai;
        while (std::chrono::steady_clock::now() < limite && enregistres().size() < n)
            std::this_thread::sleep_for(10ms);
    }
};

// debut is the index in morceaux of the first passage to read. The speed of 1.0, voice 3 and
// French are what the tests later look for in the calls to the library.
DemandeLecture demande(std::int64_t lecture, std::vector<std::string> morceaux, std::uint64_t debut = 0) {
    return {lecture, std::move(morceaux), debut, 1.0, 3, "fr-FR"};
}

// Looks at the last event alone: passages may come before it, and an empty list gives false.
bool fin_seule(Banc& b, std::int64_t lecture) {
    const auto t = b.textes();
    return !t.empty() && t.back() == R"({"type":"fin","lecture":)" + std::to_string(lecture) + "}";
}

TEST(VoixNaturelle, PassagesDansLOrdreJamaisEnAvanceSurLaSortie) {
    Banc b;
    const auto depart = std::chrono::steady_clock::now();
    // The time is taken when the poll sees the event, up to about 10 ms after it came, so a
    // recorded time can be late but never early.
    std::vector<std::pair<std::uint64_t, double>> recus;  // rang, seconds after the command
    b.lire(demande(41, {"Un deux.", "Trois quatre cinq.", "Six."}));
    // Four events are awaited: three passages, then the end, which is not timed.
    for (std::size_t n = 1; n <= 4; ++n) {
        b.attendre_evenements(n, 10s);
        const auto e = b.enregistres();
        ASSERT_GE(e.size(), n);
        if (e[n - 1]["type"] == "passage")
            recus.emplace_back(e[n - 1]["rang"].get<std::uint64_t>(),
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - depart).count());
    }
    ASSERT_TRUE(b.attendre_fin(10s));
    EXPECT_EQ(b.textes(), (std::vector<std::string>{R"({"type":"passage","lecture":41,"rang":0})",
                                                     R"({"type":"passage","lecture":41,"rang":1})",
                                                     R"({"type":"passage","lecture":41,"rang":2})",
                                                     R"({"type":"fin","lecture":41})"}));
    std::this_thread::sleep_for(100ms);  // the output written as its stream ends
    const Wav w = lire_wav(b.racine / "sortie.wav");
    ASSERT_EQ(w.frequence, 48000u);
    ASSERT_EQ(w.canaux, 2u);
    // The speech is mono, so both channels must hold the same samples; this also lets the search
    // for starts look at channel 0 alone.
    for (std::size_t t = 0; t < w.echantillons.size(); t += 2) ASSERT_EQ(w.echantillons[t], w.echantillons[t + 1]);
    // Each passage's sound starts after its 0.35 s pause; its event came
    // no sooner than the output had played that far.
    const auto debuts = debuts_de_son(w, 48000 * 3 / 10);
    ASSERT_EQ(debuts.size(), 3u);
    ASSERT_EQ(recus.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recus[i].first, i);
        // The 480 frames are 10 ms of tolerance. An event sent when its passage was synthesised,
        // rather than when it was heard, would come far ahead of the sound and fail here.
        EXPECT_LE(static_cast<double>(debuts[i]), recus[i].second * 48000 + 480) << i;
    }
    // Text length × 50 ms at 24 kHz, resampled to 48 kHz: 8 characters are 0.4 s.
    EXPECT_NEAR(static_cast<double>(debuts[1] - debuts[0]), 48000 * (0.4 + 0.35), 48000 * 0.02);

    const auto appels = b.faux.appels();
    ASSERT_GE(appels.size(), 4u);
    const auto& creer = appels[0];
    EXPECT_EQ(creer["appel"], "creer");
    ASSERT_EQ(creer["fichiers"].size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(creer["fichiers"][i], (b.racine / "donnees/modeles/voix-supertonic-3" / noms_voix[i]).string());
    // The thread count depends on the machine, so the bounds are checked and not one value.
    EXPECT_GE(creer["num_threads"], 2);
    EXPECT_LE(creer["num_threads"], 4);
    EXPECT_EQ(creer["debug"], 0);
    EXPECT_EQ(creer["vits"], "");
    EXPECT_EQ(creer["max_num_sentences"], 0);
    // The child process's creation does not reach this list; the engine's own does, once.
    EXPECT_EQ(appels[1]["appel"], "generer");
    for (std::size_t i = 1; i < appels.size(); ++i) {
        // 0.2 has no exact binary form, hence a comparison as floats; the speed of 1.0 is exact
        // and can be compared directly.
        EXPECT_FLOAT_EQ(appels[i]["silence_scale"].get<float>(), 0.2f);
        EXPECT_EQ(appels[i]["speed"], 1.0);
        EXPECT_EQ(appels[i]["sid"], 3);
        EXPECT_EQ(appels[i]["num_steps"], 8);
        EXPECT_EQ(appels[i]["extra"], R"({"lang":"fr"})");
        EXPECT_FALSE(appels[i]["reference_audio"]);
        EXPECT_FALSE(appels[i]["reference_text"]);
    }
    EXPECT_EQ(appels[1]["texte"], "Un deux.");
    // One creation and three syntheses: no passage is made twice and none is split, since each is
    // a single sentence.
    EXPECT_EQ(appels.size(), 4u);
}

// One passage of five sentences makes five syntheses. The step count is chosen from how slow the
// earlier ones were, so the first runs at 8, and it falls by two at a time until it rests at 4.
TEST(VoixNaturelle, UnMoteurLentPerdDeuxEtapesJusquaQuatre) {
    Banc b({1, 24000, FormatEchantillon::f32});
    b.faux.regler(24000, 0.8);  // synthesis takes 0.8 × the audio's length
    b.lire(demande(1, {"Un. Deux. Trois. Quatre. Cinq."}));
    ASSERT_TRUE(b.attendre_fin(20s));
    EXPECT_TRUE(fin_seule(b, 1));
    std::vector<int> etapes;
    for (const auto& a : b.faux.appels())
        if (a["appel"] == "generer") etapes.push_back(a["num_steps"]);
    EXPECT_EQ(etapes, (std::vector<int>{8, 6, 4, 4, 4}));
}

TEST(VoixNaturelle, UneSecondeLectureArreteLaPremiereSansEvenement) {
    Banc b;
    // 61 characters make about 3 s of sound, so the first reading is still in its first passage
    // when the second command arrives.
    b.lire(demande(1, {std::string(60, 'a') + ".", "Deux."}));
    b.attendre_evenements(1, 5s);  // the first passage is heard
    b.lire(demande(2, {"Trois."}, 0));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(b.attendre_fin(10s));
    // attendre_fin may be satisfied by the event of reading 1 at a moment when no reading is
    // active, so the end of reading 2 gets up to 2.5 s more.
    for (int i = 0; i < 50 && !fin_seule(b, 2); ++i) std::this_thread::sleep_for(50ms);
    const auto e = b.enregistres();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front(), (nlohmann::json{{"type", "passage"}, {"lecture", 1}, {"rang", 0}}));
    // Nothing after the first event may belong to reading 1: a replaced reading sends neither an
    // end nor an error, so the listener is not told that the new one has finished.
    for (std::size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i]["lecture"], 2) << e[i].dump();
    EXPECT_TRUE(fin_seule(b, 2));
    EXPECT_EQ(b.etat->lectures_actives.load(), 0u);
}

// debut equal to the number of passages leaves nothing to read: the end comes with no passage
// before it. Silencing when nothing plays leaves the state alone and sends no event.
TEST(VoixNaturelle, DebutAuBoutFinitAussitotEtTaireSansLectureNeChangeRien) {
    Banc b;
    arreter_lecture_voix(*b.etat);
    EXPECT_FALSE(b.etat->lecture_en_cours);
    EXPECT_TRUE(b.enregistres().empty());
    b.lire(demande(9, {"Un.", "Deux."}, 2));
    ASSERT_TRUE(b.attendre_fin(5s));
    EXPECT_EQ(b.textes(), (std::vector<std::string>{R"({"type":"fin","lecture":9})"}));
    EXPECT_TRUE(b.etat->moteur);  // kept for the next reading
}

TEST(VoixNaturelle, EchecsDeChargementEtDeSynthese) {
    {
        Banc b({2, 48000, FormatEchantillon::f32}, false);
        // An absent voice is known before the reading starts, so it is thrown to the caller,
        // unlike the load and synthesis failures below, which arrive as events.
        try {
            b.lire(demande(1, {"Un."}));
            ADD_FAILURE();
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), "La voix naturelle n'est pas installée.");
        }
        EXPECT_TRUE(b.enregistres().empty());
    }
    {
        Banc b;
        b.faux.regler(24000, 0, 1);  // the second piece gives nothing
        // The first passage holds two pieces, so the failure falls in the middle of it. The
        // reading ends with the error and no end event follows; a passage event may come first,
        // hence the check on the last event alone.
        b.lire(demande(3, {"Un. Deux.", "Trois."}));
        ASSERT_TRUE(b.attendre_fin(5s));
        const auto t = b.textes();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), R"({"type":"erreur","lecture":3,"message":"La voix naturelle n'a pas pu lire ce passage."})");
        EXPECT_TRUE(b.etat->moteur);  // an engine already loaded stays loaded
    }
    {
        Banc b;
        fs::remove(b.racine / "outils/sherpa-onnx/libsherpa-onnx-c-api.so");
        // libm is a genuine library that loads well but has none of the engine's functions, so the
        // failure comes from looking up a symbol and the message has to name it.
        fs::create_symlink("/lib/x86_64-linux-gnu/libm.so.6", b.racine / "outils/sherpa-onnx/libsherpa-onnx-c-api.so");
        b.lire(demande(4, {"Un."}));
        ASSERT_TRUE(b.attendre_fin(5s));
        const auto e = b.enregistres();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0]["type"], "erreur");
        // rfind with position 0 tests that the message begins with this text; what follows the
        // colon is the detail of the failure.
        EXPECT_EQ(e[0]["message"].get<std::string>().rfind("La voix naturelle refuse de se charger.: ", 0), 0u)
            << e[0].dump();
        EXPECT_NE(e[0]["message"].get<std::string>().find("SherpaOnnxCreateOfflineTts"), std::string::npos);
    }
}

// An engine's answer is not believed past what speech can take: a rate
// above 192 kHz refuses the engine, and more audio than a text can hold
// refuses the passage before anything of it is played.
TEST(VoixNaturelle, UnMoteurQuiEnRajouteEstRefuse) {
    {
        Banc b;
        b.faux.duree(60);  // three minutes for "Un."
        b.lire(demande(5, {"Un."}));
        ASSERT_TRUE(b.attendre_fin(5s));
        const auto t = b.textes();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), R"({"type":"erreur","lecture":5,"message":"La voix naturelle n'a pas pu lire ce passage."})");
    }
    {
        Banc b;
        // 3 characters at 0.5 s give 1.5 s, ten times the usual length: the bound must leave room
        // for a slow voice.
        b.faux.duree(0.5);  // a slow voice, well within the bound
        b.lire(demande(6, {"Un."}));
        ASSERT_TRUE(b.attendre_fin(10s));
        EXPECT_TRUE(fin_seule(b, 6)) << b.textes().back();
    }
    {
        Banc b;
        // The rate is judged when the engine is loaded, so the error is the loading one with the
        // rate added, while too much audio gives the error of the passage.
        b.faux.regler(400'000, 0);
        b.lire(demande(7, {"Un."}));
        ASSERT_TRUE(b.attendre_fin(5s));
        const auto t = b.textes();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(),
                  R"({"type":"erreur","lecture":7,"message":"La voix naturelle refuse de se charger.: fréquence de 400000 Hz"})");
    }
}

// The fake library's creations, written down by pid while it lives.
struct JournalCreations {
    FausseBibliotheque& faux;
    fs::path chemin;
    // The body uses the member chemin, as the parameter has been moved from by then. The member
    // also keeps the path's text alive until the destructor hands over a null pointer to close the
    // journal.
    JournalCreations(FausseBibliotheque& f, fs::path c) : faux(f), chemin(std::move(c)) { regler(chemin.c_str()); }
    ~JournalCreations() { regler(nullptr); }
    void regler(const char* c) {
        reinterpret_cast<void (*)(const char*)>(dlsym(faux.poignee, "faux_sherpa_journal"))(c);
    }
    // Creations by a child (the probe) and by this process, so far.
    std::pair<int, int> operator()() const {
        std::pair<int, int> n{0, 0};
        std::ifstream f(chemin);
        // The journal holds one process id per creation. Ours counts on the right, any other on
        // the left, so {1, 2} reads as one probe in a child and two engines here. A journal not
        // written yet gives {0, 0}.
        for (int pid; f >> pid;) (pid == ::getpid() ? n.second : n.first)++;
        return n;
    }
};

// The probe in a child is made once for the same files: a voice file
// changed in size or in time, or another thread count, is probed again.
TEST(VoixNaturelle, UneSondeReussieNEstRefaiteQueSiLesFichiersChangent) {
    Banc b;
    const JournalCreations creations(b.faux, b.racine / "creations.txt");
    const auto bibliotheque = BibliothequeTts::charger(b.racine / "outils" / bibliotheque_tts);
    const fs::path voix = b.racine / "donnees/modeles/voix-supertonic-3";
    MoteurTts::creer(bibliotheque, fichiers_voix(b.racine / "donnees"), 2);
    // The first creation costs two: the probe in a child, then the engine in this process.
    EXPECT_EQ(creations(), std::make_pair(1, 1));
    MoteurTts::creer(bibliotheque, fichiers_voix(b.racine / "donnees"), 2);
    EXPECT_EQ(creations(), std::make_pair(1, 2)) << "the same files: no second probe";
    // The first change alters the size, from one byte to two; the second leaves the content alone
    // and moves the time by one second.
    const std::function<void()> changements[] = {
        [&] { b.racine.ecrire("donnees/modeles/voix-supertonic-3/voice.bin", "vv"); },
        [&] { fs::last_write_time(voix / "tts.json", fs::last_write_time(voix / "tts.json") + 1s); },
    };
    int sondes = 1, faites = 2;
    for (const auto& changer : changements) {
        changer();
        MoteurTts::creer(bibliotheque, fichiers_voix(b.racine / "donnees"), 2);
        // EXPECT_EQ evaluates its arguments once, so the increments are sound here. After a change
        // both counters move; on the next creation with the same files, only this process's does.
        EXPECT_EQ(creations(), std::make_pair(++sondes, ++faites));
        MoteurTts::creer(bibliotheque, fichiers_voix(b.racine / "donnees"), 2);
        EXPECT_EQ(creations(), std::make_pair(sondes, ++faites));
    }
    MoteurTts::creer(bibliotheque, fichiers_voix(b.racine / "donnees"), 3);
    EXPECT_EQ(creations(), std::make_pair(++sondes, ++faites)) << "another thread count";
}

// A passed probe kept in the device's file spares the next process its
// probe; a changed voice file or library, or a file that holds no such
// probe, is probed again (and kept anew).
TEST(VoixNaturelle, UneSondeGardeeSurLeDisqueVautPourLeProcessusSuivant) {
    Banc b;
    const JournalCreations creations(b.faux, b.racine / "creations.txt");
    const fs::path bibliotheque_chemin = b.racine / "outils" / bibliotheque_tts;
    const auto bibliotheque = BibliothequeTts::charger(bibliotheque_chemin);
    const fs::path sondes = b.racine / "donnees" / nom_fichier_sondes_voix;
    // Each creation as the first of a new process.
    const auto creer = [&] {
        oublier_sondes_du_processus();
        MoteurTts::creer(bibliotheque, fichiers_voix(b.racine / "donnees"), 2, sondes);
    };
    creer();
    EXPECT_EQ(creations(), std::make_pair(1, 1));
    ASSERT_TRUE(fs::exists(sondes));
    creer();
    EXPECT_EQ(creations(), std::make_pair(1, 2)) << "the kept probe is believed";

    // The library is the build's fake, through a link: its time is put back.
    const auto temps_bibliotheque = fs::last_write_time(bibliotheque_chemin);
    // The first two cases make the kept probe stale; the others spoil the file that holds it. None
    // may make the creation fail: the price is one probe more, after which the file is good again.
    const std::pair<const char*, std::function<void()>> changements[] = {
        {"a voice file rewritten", [&] { b.racine.ecrire("donnees/modeles/voix-supertonic-3/voice.bin", "vv"); }},
        {"the library changed", [&] { fs::last_write_time(bibliotheque_chemin, temps_bibliotheque + 1s); }},
        {"an empty file", [&] { b.racine.ecrire("donnees/voix-sondes.json", ""); }},
        {"cut JSON", [&] { b.racine.ecrire("donnees/voix-sondes.json", R"({"sondes":[[2,["/x",1,)"); }},
        {"bytes", [&] { b.racine.ecrire("donnees/voix-sondes.json", std::string("\0\xff\xfe{", 4)); }},
        {"another shape", [&] { b.racine.ecrire("donnees/voix-sondes.json", R"({"sondes":"tout"})"); }},
        {"a foreign probe", [&] { b.racine.ecrire("donnees/voix-sondes.json", R"({"sondes":[[2,["/x",1,2]]]})"); }},
    };
    int faites = 2, sondees = 1;
    // The changes pile up from one case to the next, so the counters run on. The checks are EXPECT
    // and not ASSERT, so a failing case still reaches the line that puts the library's time back.
    for (const auto& [cas, changer] : changements) {
        changer();
        creer();
        EXPECT_EQ(creations(), std::make_pair(++sondees, ++faites)) << cas;
        creer();
        EXPECT_EQ(creations(), std::make_pair(sondees, ++faites)) << cas << ": kept again";
    }
    fs::last_write_time(bibliotheque_chemin, temps_bibliotheque);
}

TEST(VoixNaturelle, LesQuatreCommandes) {
    Banc b({2, 48000, FormatEchantillon::f32}, false);
    test::BancCommandes c;
    c.etats.enregistrer(b.etat);
    c.etats.enregistrer(b.audio);
    // The commands send their events to Banc's bridge, so its waiting functions work for readings
    // started by a command.
    c.pont = b.pont;
    // Values out of range on purpose: speed 3 must reach the engine as 2.0, voice -1 as 0 and
    // "pt_BR" as "pt". debut 1 skips "Un.".
    const nlohmann::json lecture = {{"lecture", 12}, {"morceaux", {"Un.", "Deux."}}, {"debut", 1},
                                    {"vitesse", 3},  {"voix", -1},                   {"langue", "pt_BR"}};
    EXPECT_EQ(c.appeler("voix_naturelle").resultat, nlohmann::json(false));
    EXPECT_EQ(c.appeler("parler_voix_naturelle", lecture).erreur, "La voix naturelle n'est pas installée.");
    for (const char* n : noms_voix) b.racine.ecrire(std::string("donnees/modeles/voix-supertonic-3/") + n, "v");
    // The same state answered false a moment ago: the files are looked for at each call, so a
    // voice installed while the program runs is usable without a restart.
    EXPECT_EQ(c.appeler("voix_naturelle").resultat, nlohmann::json(true));
    EXPECT_EQ(c.appeler("taire_voix_naturelle").resultat, nlohmann::json(nullptr));
    EXPECT_EQ(c.appeler("session_lecture_systeme", {{"active", true}}).resultat, nlohmann::json(nullptr));
    EXPECT_TRUE(b.enregistres().empty());

    EXPECT_EQ(c.appeler("parler_voix_naturelle", lecture).resultat, nlohmann::json(nullptr));
    ASSERT_TRUE(b.attendre_fin(5s));
    // The rank is the index in the full list of passages, so a reading started at 1 announces 1
    // and not 0.
    EXPECT_EQ(b.textes(), (std::vector<std::string>{R"({"type":"passage","lecture":12,"rang":1})",
                                                     R"({"type":"fin","lecture":12})"}));
    const auto appels = b.faux.appels();
    ASSERT_EQ(appels.size(), 2u);
    EXPECT_EQ(appels[1]["texte"], "Deux.");
    EXPECT_EQ(appels[1]["speed"], 2.0);
    EXPECT_EQ(appels[1]["sid"], 0);
    EXPECT_EQ(appels[1]["extra"], R"({"lang":"pt"})");

    // A reading that names no speed or voice takes the device settings'.
    const auto appareil = std::make_shared<EtatAppareil>(b.racine / "donnees/appareil.json", ReglagesAppareil{});
    ReglagesAppareil reglages;
    reglages.vitesse_lecture = 1.25;
    reglages.voix_lecture = 4;
    enregistrer_reglages_appareil(*appareil, reglages);
    // Registered only now: the reading above named both its speed and its voice and ran without
    // any device settings.
    c.etats.enregistrer(appareil);
    struct Cas {
        std::vector<std::string> sans;
        double vitesse;
        std::int32_t voix;
    };
    // Removing one key replaces that value alone. The key that stays still comes from the request
    // and is still clamped, which gives 0 for the voice in the first case and 2.0 for the speed in
    // the second.
    for (const Cas& cas : {Cas{{"vitesse"}, 1.25, 0}, Cas{{"voix"}, 2.0, 4}, Cas{{"vitesse", "voix"}, 1.25, 4}}) {
        nlohmann::json args = lecture;
        for (const auto& cle : cas.sans) args.erase(cle);
        ASSERT_EQ(c.appeler("parler_voix_naturelle", args).resultat, nlohmann::json(nullptr)) << cas.sans[0];
        nlohmann::json genere;
        // Waits up to 5 s for the synthesis to show up in the list. As a read empties the list,
        // what is found belongs to this case and not to the one before.
        for (int i = 0; i < 250 && genere.is_null(); ++i) {
            for (const auto& a : b.faux.appels())
                if (a["appel"] == "generer") genere = a;
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_FALSE(genere.is_null()) << cas.sans.size();
        EXPECT_EQ(genere["speed"], cas.vitesse) << cas.sans.size();
        EXPECT_EQ(genere["sid"], cas.voix) << cas.sans.size();
        // Ends this reading before the next case starts its own.
        arreter_lecture_voix(*b.etat);
    }
}

// The real library, fetched by scripts/sherpa-onnx, and the tiny voice of scripts/voix-minuscule.
struct BibliothequeReelle {
    static std::optional<fs::path> dossier() {
        // A static local, so the script runs once per process and its answer, failure included,
        // serves the later tests.
        static const std::optional<fs::path> d = []() -> std::optional<fs::path> {
            const auto r = tarvik::test::lancer(tarvik::test::dossier_scripts() + "/sherpa-onnx");
            if (r.code != 0) return std::nullopt;
            // The script prints the folder followed by a newline, which would otherwise become
            // part of the path.
            std::string s = r.texte;
            while (!s.empty() && s.back() == '\n') s.pop_back();
            return fs::path(s);
        }();
        return d;
    }
};

TEST(VoixNaturelleReelle, LaVoixMinusculeEcritSesEchantillonsEtSesPassages) {
    const auto bibliotheque = BibliothequeReelle::dossier();
    ASSERT_TRUE(bibliotheque) << "scripts/sherpa-onnx";
    DossierTemporaire modele;
    const auto r = tarvik::test::lancer(tarvik::test::dossier_scripts() + "/voix-minuscule " +
                                        tarvik::test::guillemets(modele.chemin().string()));
    ASSERT_EQ(r.code, 0);
    Banc b({2, 48000, FormatEchantillon::f32});
    b.outils_reels(*bibliotheque);
    const auto chemin = chemin_outil(b.racine.chemin(), bibliotheque_tts);
    ASSERT_TRUE(chemin);
    // The engine is built by hand, because the tiny voice is not where an installation puts one.
    auto moteur = MoteurTts::creer(BibliothequeTts::charger(*chemin),
                                   FichiersVits{modele / "model.onnx", modele / "tokens.txt"}, 2);
    ASSERT_EQ(moteur->frequence(), 16000u);
    // An engine already in the state is used as it is. The one-byte voice files from Banc merely
    // make the voice count as installed; the real library is never asked to load them.
    b.etat->moteur = moteur;
    b.lire(demande(5, {"Bonjour à tous.", "Ça va ?"}));
    ASSERT_TRUE(b.attendre_fin(20s));
    EXPECT_EQ(b.textes(), (std::vector<std::string>{R"({"type":"passage","lecture":5,"rang":0})",
                                                     R"({"type":"passage","lecture":5,"rang":1})",
                                                     R"({"type":"fin","lecture":5})"}));
    std::this_thread::sleep_for(100ms);
    const Wav w = lire_wav(b.racine / "sortie.wav");
    const auto debuts = debuts_de_son(w, 48000 * 3 / 10);
    ASSERT_EQ(debuts.size(), 2u);
    // 15 characters of 40 ms, resampled from 16 to 48 kHz, then the pause.
    EXPECT_NEAR(static_cast<double>(debuts[1] - debuts[0]), 48000 * (0.6 + 0.35), 48000 * 0.02);
}

TEST(VoixNaturelleReelle, SeptFichiersQuiNeSontPasUnModeleDonnentErreur) {
    const auto bibliotheque = BibliothequeReelle::dossier();
    ASSERT_TRUE(bibliotheque) << "scripts/sherpa-onnx";
    Banc b;
    b.outils_reels(*bibliotheque);
    // The files exist, so the reading starts; it is the real library that has to refuse their
    // content.
    for (const char* n : noms_voix) b.racine.ecrire(std::string("donnees/modeles/voix-supertonic-3/") + n, "pas un modèle");
    b.lire(demande(6, {"Un."}));
    ASSERT_TRUE(b.attendre_fin(20s));
    // A single event, the error, with no detail after the message, and the refused engine is not
    // kept in the state.
    EXPECT_EQ(b.textes(), (std::vector<std::string>{
                              R"({"type":"erreur","lecture":6,"message":"La voix naturelle refuse de se charger."})"}));
    EXPECT_FALSE(b.etat->moteur);
}

// The Piper voice scripts/modeles-parole makes, linked where a household's
// speech pack puts it.
void installer_voix_piper(const fs::path& donnees, const fs::path& voix, const fs::path& espeak) {
    const fs::path d = dossier_voix_piper(donnees);
    // The folder has to exist before links can be placed in it.
    fs::create_directories(d);
    fs::create_symlink(voix / "model.onnx", d / "model.onnx");
    fs::create_symlink(voix / "tokens.txt", d / "tokens.txt");
    fs::create_directory_symlink(espeak, d / "espeak-ng-data");
}

TEST(VoixNaturelle, UneVoixPiperQuandLaSupertonicManque) {
    Banc b({2, 48000, FormatEchantillon::f32}, false);
    const fs::path donnees = b.racine / "donnees";
    const fs::path piper = donnees / "modeles/voix-piper";
    b.racine.ecrire("donnees/modeles/voix-piper/model.onnx", "m");
    b.racine.ecrire("donnees/modeles/voix-piper/tokens.txt", "t");
    // Model and tokens alone do not make an installed voice: the phoneme folder is required as
    // well.
    EXPECT_FALSE(voix_installee(donnees));  // no phoneme data yet
    b.racine.ecrire("donnees/modeles/voix-piper/espeak-ng-data/phondata", "p");
    EXPECT_TRUE(voix_installee(donnees));
    b.lire(demande(3, {"Un."}));
    ASSERT_TRUE(b.attendre_fin(5s));
    EXPECT_TRUE(fin_seule(b, 3));
    auto appels = b.faux.appels();
    ASSERT_FALSE(appels.empty());
    // The Piper voice fills the vits fields of the configuration, which stay empty for a
    // Supertonic one; that is how the tests tell which voice was chosen.
    EXPECT_EQ(appels[0]["vits"], (piper / "model.onnx").string());
    EXPECT_EQ(appels[0]["vits_tokens"], (piper / "tokens.txt").string());
    EXPECT_EQ(appels[0]["vits_data_dir"], (piper / "espeak-ng-data").string());

    // A complete Supertonic voice is taken first.
    Banc s;
    // Building s has reset the shared fake library and emptied its call list, so the calls of b
    // had to be read before this point.
    s.racine.ecrire("donnees/modeles/voix-piper/model.onnx", "m");
    s.racine.ecrire("donnees/modeles/voix-piper/tokens.txt", "t");
    s.racine.ecrire("donnees/modeles/voix-piper/espeak-ng-data/phondata", "p");
    s.lire(demande(4, {"Un."}));
    ASSERT_TRUE(s.attendre_fin(5s));
    appels = s.faux.appels();
    ASSERT_FALSE(appels.empty());
    EXPECT_EQ(appels[0]["vits"], "");
    EXPECT_EQ(appels[0]["fichiers"][0], (s.racine / "donnees/modeles/voix-supertonic-3" / noms_voix[0]).string());
}

// A real voice reads a short guide through the output double; whisper-cli,
// alone, writes down what it hears, and each passage's event is checked
// against where its sound begins. The same recording, played into the
// microphone's double, is then dictated: what dictation hands the
// recogniser must still be that speech (the language is forced to French
// there, so the text is read back in English from the file it was given).
TEST(VoixNaturelleReelle, UnGuideLuParUneVoixPiperPuisDicte) {
    const auto& o = tarvik::test::outils_parole();
    ASSERT_TRUE(o) << "scripts/whisper-cli, scripts/modeles-parole and scripts/sherpa-onnx must run";
    Banc b({2, 48000, FormatEchantillon::f32}, false);
    b.outils_reels(o->sherpa);
    installer_voix_piper(b.racine / "donnees", o->voix("en_US-ljspeech-medium"), o->espeak());
    const std::vector<std::string> guide = {"Fill the bath with clean water.", "Keep a radio near the door.",
                                            "Close the fridge and the freezer."};
    const auto depart = std::chrono::steady_clock::now();
    b.lire({8, guide, 0, 1.0, 0, "en-US"});
    std::vector<double> recus;  // seconds after the command, one per passage
    for (std::size_t n = 1; n <= guide.size(); ++n) {
        // The first wait also covers loading a real engine, hence the long limit.
        b.attendre_evenements(n, 60s);
        const auto e = b.enregistres();
        ASSERT_GE(e.size(), n);
        ASSERT_EQ(e[n - 1]["type"], "passage") << e[n - 1].dump();
        recus.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - depart).count());
    }
    ASSERT_TRUE(b.attendre_fin(30s));
    EXPECT_TRUE(fin_seule(b, 8));
    std::this_thread::sleep_for(100ms);
    const fs::path sortie = b.racine / "sortie.wav";
    const Wav w = lire_wav(sortie);
    const auto debuts = debuts_de_son(w, 48000 * 3 / 10);
    ASSERT_EQ(debuts.size(), guide.size());
    for (std::size_t i = 1; i < guide.size(); ++i) {
        // Both times are taken relative to the first passage, which removes the time spent loading
        // the engine and making the first sound.
        const double son = static_cast<double>(debuts[i] - debuts[0]) / 48000;
        EXPECT_NEAR(recus[i] - recus[0], son, 0.25) << "passage " << i;
    }
    std::string texte;
    for (const auto& p : guide) texte += p + " ";
    const fs::path tiny = o->modele("tiny");
    const std::string lu = tarvik::test::transcrire_seul(*o, tiny, sortie, "en");
    const double taux_lu = tarvik::test::taux_erreur_mots(texte, lu);
    std::cout << "reading, heard by whisper tiny: WER " << taux_lu << " (" << lu << ")\n";
    // The guide has 18 words, so the limit lets two wrong words through and stops at three.
    EXPECT_LE(taux_lu, 0.15) << lu;

    // Dictated: the recording as the microphone, the recogniser's stand-in
    // keeping the WAV it was given.
    const fs::path audio = b.racine / "audio", journal = b.racine / "appels";
    fs::create_directories(audio);
    fs::create_directories(journal);
    fs::copy_file(sortie, audio / "entree.wav");
    using tarvik::test::VariableTemporaire;
    // These variables hold for the rest of the test and are inherited by the program launched
    // below; std::nullopt stands for a variable that must not be set.
    VariableTemporaire essai{"TARVIK_AUDIO_ESSAI", audio.string()};
    VariableTemporaire whisper{"PELMUN_WHISPER", tarvik::test::programme_faux_whisper()};
    VariableTemporaire reel{"FAKE_WHISPER_REEL", std::nullopt};
    VariableTemporaire modele{"PELMUN_MODELE_DICTEE", tiny.string()};
    VariableTemporaire enregistrement{"FAKE_WHISPER_RECORD", journal.string()};
    VariableTemporaire scenario{"FAKE_WHISPER_SCENARIO", std::nullopt};
    const double secondes = static_cast<double>(w.echantillons.size() / w.canaux) / 48000;
    const auto r = tarvik::test::lancer(
        tarvik::test::programme_commande() + " --racine " + tarvik::test::guillemets(b.racine.chemin().string()) +
        " commencer_dictee '{}' --pause " + std::to_string(static_cast<int>(secondes * 1000) + 300) +
        " terminer_dictee '{}'");
    EXPECT_EQ(r.texte, "null\n\"Bonjour\"\n");
    const fs::path recu = journal / "wav-1.wav";
    ASSERT_TRUE(fs::exists(recu));
    const std::string dicte = tarvik::test::transcrire_seul(*o, tiny, recu, "en");
    const double taux_dicte = tarvik::test::taux_erreur_mots(texte, dicte);
    std::cout << "the same speech dictated, read back by whisper tiny: WER " << taux_dicte << " (" << dicte << ")\n";
    EXPECT_LE(taux_dicte, 0.15) << dicte;

    // A stock item said by the engine already loaded, heard by whisper tiny,
    // then read by the dictated-item rules: the fields come out of a real
    // transcript, whichever way it writes the numbers. (In English:
    // espeak-ng's French is too poorly heard to carry a quantity.)
    const std::string article = "Six bottles of water of two litres in the cellar.";
    {
        // Without this, attendre_fin could be satisfied by the events of reading 8 before reading
        // 9 has begun.
        const std::lock_guard v(b.pont->mutex_);
        b.pont->evenements.clear();
        b.pont->textes_evenements.clear();
    }
    b.lire({9, {article}, 0, 1.0, 0, "en-US"});
    ASSERT_TRUE(b.attendre_fin(30s));
    ASSERT_TRUE(fin_seule(b, 9));
    std::this_thread::sleep_for(100ms);
    const std::string entendu = tarvik::test::transcrire_seul(*o, tiny, sortie, "en");
    std::cout << "a stock item, heard by whisper tiny: WER " << tarvik::test::taux_erreur_mots(article, entendu)
              << " (" << entendu << ")\n";
    // The rules get the transcript and not the article's text, so they face whatever spelling the
    // recogniser chose, such as figures for numbers.
    const auto a = saisie_vocale::analyser_article_dicte(entendu, {"Cellar"}, "2026-05-01");
    EXPECT_EQ(a.categorie, "eau") << entendu;
    // The quantity counts bottles and the two litres are kept apart as the content of one: neither
    // is multiplied into 12 litres.
    EXPECT_EQ(a.quantite, 6.0) << entendu;
    EXPECT_EQ(a.unite, "bouteille") << entendu;
    EXPECT_EQ(a.litres_par_unite, 2.0) << entendu;
    // The place comes back as written in the list of known places, with its capital, though the
    // sentence says "cellar".
    EXPECT_EQ(a.emplacement, "Cellar") << entendu;
}

}  // namespace
}  // namespace tarvik::app
