/*
 * Opens a speech synthesis library at run time, builds engines from it for two kinds of voice
 * model and turns text into samples. An engine is first created in a forked child; the same
 * creation is done in this process once that probe passes. A passed probe is remembered under a
 * key, in a set shared by the process and, when a path is given, in a small JSON file that later
 * runs read. The library must be loaded before an engine is made, and an engine keeps its
 * library's function table alive for as long as it lives.
 */
#include "app/voix/moteur_tts.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

// Offsets the library reads (checked against the library itself by the tests).
static_assert(sizeof(sherpa::ModeleVits) == 56);
static_assert(offsetof(sherpa::ConfigurationModele, num_threads) == 56);
// Seven path pointers of 8 bytes follow this offset: 360 + 56 gives the 416 asserted for the whole
// structure.
static_assert(offsetof(sherpa::ConfigurationModele, supertonic) == 360);
static_assert(sizeof(sherpa::ConfigurationModele) == 416);
static_assert(offsetof(sherpa::Configuration, silence_scale) == 440);
static_assert(sizeof(sherpa::ConfigurationGeneration) == 56);
static_assert(offsetof(sherpa::ConfigurationGeneration, extra) == 48);

Erreur refus_chargement(const std::string& cause) { return Erreur(cause).avec_contexte(std::string(texte_refus_moteur)); }

// The symbol is cast to the type of the field it fills, so nothing checks the signature: a field's
// declared type must match the library's function.
template <class F>
void lier(void* bibliotheque, const char* nom, F& pointeur) {
    // Clears any older error, so that the text read after a failed lookup belongs to this one.
    dlerror();
    void* symbole = dlsym(bibliotheque, nom);
    if (!symbole) {
        const char* e = dlerror();
        throw refus_chargement(e ? e : std::string("symbole absent : ") + nom);
    }
    pointeur = reinterpret_cast<F>(symbole);
}

}  // namespace

// Gives one table per path for the life of the process. The lock is held through the whole load,
// so two threads asking for the same path open it once. A failure throws before the table enters
// the map, and the next call tries again. The key is the path as written: two spellings of one
// file make two entries.
std::shared_ptr<const BibliothequeTts> BibliothequeTts::charger(const fs::path& chemin) {
    static std::mutex verrou;
    static std::map<fs::path, std::shared_ptr<const BibliothequeTts>> chargees;
    const std::lock_guard garde(verrou);
    if (const auto i = chargees.find(chemin); i != chargees.end()) return i->second;
    // The runtime beside it first: the library names it by its soname only,
    // and its $ORIGIN is where it was opened from, maybe a link.
    const fs::path runtime = chemin.parent_path() / "libonnxruntime.so";
    std::error_code e;
    // An absent runtime is no error here; opening the library below then decides. RTLD_NOW makes
    // unresolved symbols fail at this point instead of at a first call.
    if (fs::is_regular_file(runtime, e) && !dlopen(runtime.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
        const char* texte = dlerror();
        throw refus_chargement(texte ? texte : runtime.string());
    }
    // Never closed: the runtime beneath may keep threads of its own.
    void* poignee = dlopen(chemin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!poignee) {
        const char* e = dlerror();
        throw refus_chargement(e ? e : chemin.string());
    }
    auto b = std::make_shared<BibliothequeTts>();
    b->chemin = chemin;
    lier(poignee, "SherpaOnnxCreateOfflineTts", b->creer);
    lier(poignee, "SherpaOnnxDestroyOfflineTts", b->detruire);
    lier(poignee, "SherpaOnnxOfflineTtsSampleRate", b->frequence);
    lier(poignee, "SherpaOnnxOfflineTtsGenerateWithConfig", b->generer);
    lier(poignee, "SherpaOnnxDestroyOfflineTtsGeneratedAudio", b->liberer_audio);
    chargees.emplace(chemin, b);
    return b;
}

namespace {

// True when a child process made an engine of `c` and destroyed it.
bool creation_sondee(const BibliothequeTts& b, const sherpa::Configuration& c) {
    // A crash or abort inside the library ends the child alone, and the parent reads it as a
    // refusal.
    const pid_t enfant = fork();
    if (enfant < 0) return false;
    if (enfant == 0) {
        sherpa::Tts* tts = b.creer(&c);
        // Leaves without the exit handlers and without flushing stdio buffers, both of which are
        // copies of the parent's.
        _exit(tts ? 0 : 1);
    }
    // A child stuck on a lock some other thread held at the fork is ended.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    int statut = 0;
    for (;;) {
        const pid_t r = waitpid(enfant, &statut, WNOHANG);
        // A child ended by a signal did not exit, so it counts as a failure like a nonzero status.
        if (r == enfant) return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
        if (r < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() > limite) {
            kill(enfant, SIGKILL);
            // Waits for the killed child so that it does not stay behind as a zombie.
            waitpid(enfant, &statut, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// What a passed probe is remembered by: the thread count and each file's
// path, size and time of change, the library's among them; none when a file
// cannot be read (it is then probed each time).
std::optional<std::string> cle_sonde(std::int32_t fils, const std::vector<fs::path>& fichiers) {
    // The key is JSON text such as [2,["/v/a.onnx",1000,-55]]: the thread count, then one triple
    // per file in the order given. Another order would make another key.
    nlohmann::json cle = nlohmann::json::array({fils});
    for (const fs::path& f : fichiers) {
        std::error_code e;
        const auto taille = fs::file_size(f, e);
        if (e) return std::nullopt;
        const auto quand = fs::last_write_time(f, e);
        if (e) return std::nullopt;
        cle.push_back({f.string(), taille, static_cast<std::int64_t>(quand.time_since_epoch().count())});
    }
    // Bytes of a path that are not UTF-8 are replaced, where a plain dump would throw.
    return cle.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Whether `cle` is shaped as cle_sonde makes keys.
bool forme_de_cle(const nlohmann::json& cle) {
    if (!cle.is_array() || cle.size() < 2 || !cle[0].is_number_integer()) return false;
    for (std::size_t i = 1; i < cle.size(); ++i) {
        const auto& f = cle[i];
        // The size must be unsigned, but the time may be negative: the file clock's epoch can lie
        // after the file's date.
        if (!f.is_array() || f.size() != 3 || !f[0].is_string() || !f[1].is_number_unsigned() ||
            !f[2].is_number_integer())
            return false;
    }
    return true;
}

// A few voices and thread counts at most: the oldest is dropped.
constexpr std::size_t sondes_gardees = 8;

std::vector<std::string> sondes_du_fichier(const fs::path& chemin) {
    try {
        const auto octets = lire_fichier_si_present(chemin, taille_max_reglages);
        if (!octets) return {};
        return lire_sondes_retenues(std::string_view(reinterpret_cast<const char*>(octets->data()), octets->size()));
    } catch (const std::exception&) {
        return {};  // unreadable: probed again
    }
}

// Adds `cle` as the newest; a folder that cannot be written only costs a
// probe in the next process.
void retenir_sonde(const fs::path& chemin, const std::string& cle) {
    auto cles = sondes_du_fichier(chemin);
    // Removing the key before appending it moves a known key to the newest place instead of
    // storing it twice.
    cles.erase(std::remove(cles.begin(), cles.end(), cle), cles.end());
    cles.push_back(cle);
    // With nine keys, end minus eight is the second one, so just the first, the oldest, goes.
    if (cles.size() > sondes_gardees) cles.erase(cles.begin(), cles.end() - sondes_gardees);
    nlohmann::json j = {{"sondes", nlohmann::json::array()}};
    // Parsed outside the try below, so each key must be valid JSON, as the dumps that make them
    // are.
    for (const auto& c : cles) j["sondes"].push_back(nlohmann::json::parse(c));
    try {
        ecrire_fichier_atomique(chemin, octets_de(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)),
                                ModeFichier::par_defaut);
    } catch (const std::exception&) {
    }
}

// Guards the set and also the reading and rewriting of the probe file, which creer_tts does while
// holding it.
std::mutex sondes_verrou;
std::set<std::string> sondes_reussies;

// Looks for the key in the set, then in the file, and probes if neither has it. The probe runs
// without the lock, since it can last minutes; two threads may then probe the same key, and both
// record it as one entry. The character pointers in `c` must stay valid throughout.
std::shared_ptr<sherpa::Tts> creer_tts(const std::shared_ptr<const BibliothequeTts>& b, sherpa::Configuration& c,
                                       std::int32_t fils, const std::vector<fs::path>& fichiers,
                                       const fs::path& sondes) {
    c.model.num_threads = fils;
    c.model.debug = 0;
    // The library too: replaced, it is probed again.
    std::vector<fs::path> tous = fichiers;
    tous.push_back(b->chemin);
    const auto cle = cle_sonde(fils, tous);
    bool connue = false;
    if (cle) {
        const std::lock_guard garde(sondes_verrou);
        connue = sondes_reussies.count(*cle) > 0;
        if (!connue && !sondes.empty()) {
            const auto gardees = sondes_du_fichier(sondes);
            connue = std::find(gardees.begin(), gardees.end(), *cle) != gardees.end();
            // Copied into the set so that the next engine with this key does not read the file.
            if (connue) sondes_reussies.insert(*cle);
        }
    }
    if (!connue) {
        // A failed probe is not recorded, so the next attempt probes again.
        if (!creation_sondee(*b, c)) throw Erreur(std::string(texte_refus_moteur));
        if (cle) {
            const std::lock_guard garde(sondes_verrou);
            sondes_reussies.insert(*cle);
            if (!sondes.empty()) retenir_sonde(sondes, *cle);
        }
    }
    sherpa::Tts* tts = b->creer(&c);
    if (!tts) throw Erreur(std::string(texte_refus_moteur));
    // The deleter holds the library's table, so the destroy function is still there when the last
    // user lets go of the engine.
    return std::shared_ptr<sherpa::Tts>(tts, [b](sherpa::Tts* t) { b->detruire(t); });
}

}  // namespace

std::shared_ptr<MoteurTts> MoteurTts::creer(std::shared_ptr<const BibliothequeTts> bibliotheque,
                                            const FichiersVoix& f, std::int32_t fils, const fs::path& sondes) {
    // The configuration holds bare pointers into these strings, so they must live until creer_tts
    // returns.
    const std::string chemins[] = {f.duration_predictor.string(), f.text_encoder.string(),
                                   f.vector_estimator.string(),   f.vocoder.string(),
                                   f.tts_json.string(),           f.unicode_indexer.string(),
                                   f.voice_style.string()};
    sherpa::Configuration c{};
    // Filled by position: the order of the paths above must follow that of the structure's fields.
    c.model.supertonic = {chemins[0].c_str(), chemins[1].c_str(), chemins[2].c_str(), chemins[3].c_str(),
                          chemins[4].c_str(), chemins[5].c_str(), chemins[6].c_str()};
    auto tts = creer_tts(bibliotheque, c, fils,
                         {f.duration_predictor, f.text_encoder, f.vector_estimator, f.vocoder, f.tts_json,
                          f.unicode_indexer, f.voice_style},
                         sondes);
    return std::shared_ptr<MoteurTts>(new MoteurTts(std::move(bibliotheque), std::move(tts)));
}

std::shared_ptr<MoteurTts> MoteurTts::creer(std::shared_ptr<const BibliothequeTts> bibliotheque,
                                            const FichiersVits& f, std::int32_t fils, const fs::path& sondes) {
    const std::string modele = f.modele.string(), jetons = f.jetons.string(), espeak = f.donnees_espeak.string();
    sherpa::Configuration c{};
    c.model.vits.model = modele.c_str();
    c.model.vits.tokens = jetons.c_str();
    // Without a data folder the pointer stays null from the zeroed configuration, not an empty
    // string.
    if (!espeak.empty()) c.model.vits.data_dir = espeak.c_str();
    // espeak-ng's data (often Debian's package) stands in the key by its
    // phoneme table: an upgrade of it is probed again.
    std::vector<fs::path> fichiers{f.modele, f.jetons};
    // If this file cannot be read there is no key, and the voice is probed at every creation.
    if (!espeak.empty()) fichiers.push_back(f.donnees_espeak / "phondata");
    auto tts = creer_tts(bibliotheque, c, fils, fichiers, sondes);
    return std::shared_ptr<MoteurTts>(new MoteurTts(std::move(bibliotheque), std::move(tts)));
}

std::vector<std::string> lire_sondes_retenues(std::string_view octets) {
    // Malformed text gives a discarded value instead of an exception; it is not an object, so the
    // list comes back empty.
    const auto j = nlohmann::json::parse(octets, nullptr, false);
    if (!j.is_object() || !j.contains("sondes") || !j["sondes"].is_array()) return {};
    std::vector<std::string> cles;
    for (const auto& cle : j["sondes"]) {
        if (!forme_de_cle(cle)) continue;
        // Dumped again in the compact form cle_sonde uses, so that keys compare equal as text
        // whatever the spacing in the file.
        std::string texte = cle.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (std::find(cles.begin(), cles.end(), texte) == cles.end()) cles.push_back(std::move(texte));
    }
    return cles;
}

// Empties the set alone: a key kept in a probe file is found there again at the next creation.
void oublier_sondes_du_processus() {
    const std::lock_guard garde(sondes_verrou);
    sondes_reussies.clear();
}

std::uint32_t MoteurTts::frequence() const {
    const std::int32_t r = bibliotheque_->frequence(tts_.get());
    return r > 0 ? static_cast<std::uint32_t>(r) : 0;
}

// Called by the library during generation: 0 stops it, 1 lets it go on. `argument` is the address
// of the caller's cancellation flag.
std::int32_t continuer_synthese(const float*, std::int32_t, float, void* argument) {
    return static_cast<const std::atomic<bool>*>(argument)->load() ? 0 : 1;
}

// Returns nothing when the library gives no audio or more than the text can justify. The flag is
// not looked at after generation, so a caller that cancels must check it before using the result.
std::optional<AudioSynthetise> MoteurTts::synthetiser(const std::string& texte, const ReglagesSynthese& r,
                                                      const std::atomic<bool>& annulation) const {
    const std::string extra = nlohmann::json{{"lang", r.langue}}.dump();
    sherpa::ConfigurationGeneration g{};
    g.silence_scale = 0.2f;
    g.speed = r.vitesse;
    g.sid = r.voix;
    g.num_steps = r.etapes;
    g.extra = extra.c_str();
    const sherpa::AudioGenere* a = bibliotheque_->generer(tts_.get(), texte.c_str(), &g, &continuer_synthese,
                                                          const_cast<std::atomic<bool>*>(&annulation));
    if (!a) return std::nullopt;
    // The sign is tested first, as a negative count cast to unsigned would look huge. An unknown
    // rate of 0 makes the limit 0, which refuses any samples.
    if (a->n > 0 && static_cast<std::uint64_t>(a->n) > echantillons_max_tts(texte, frequence())) {
        bibliotheque_->liberer_audio(a);
        return std::nullopt;
    }
    AudioSynthetise sortie;
    // Copied out because the samples belong to the library and go with liberer_audio.
    if (a->samples && a->n > 0) sortie.echantillons.assign(a->samples, a->samples + a->n);
    sortie.frequence = a->sample_rate > 0 ? static_cast<std::uint32_t>(a->sample_rate) : 0;
    bibliotheque_->liberer_audio(a);
    return sortie;
}

// Allows half a second per character plus five seconds. Ten characters at 24000 Hz give (10 / 2 +
// 5) * 24000 = 240000 samples, provided the rate is within the cap; empty text still gets five
// seconds.
std::uint64_t echantillons_max_tts(std::string_view texte, std::uint32_t frequence) {
    return (nombre_caracteres(texte) / 2 + 5) * std::min(frequence, frequence_max_tts);
}

std::int32_t fils_moteur_tts() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n <= 0) return 2;
    // One processor gives 2 threads, three give 3, sixteen give 4. The count is part of the probe
    // key, so a change in it leads to a new probe.
    return static_cast<std::int32_t>(std::clamp<long>(n, 2, 4));
}

}  // namespace tarvik::app
