// The sound devices' test double: entree.wav of a folder plays as the
// default input at the pace of the clock, in 10 ms blocks, then silence;
// the output writes what it was given to sortie.wav when its stream ends.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/plateforme/audio.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::app {

namespace {

std::uint32_t lire_u32(const Octets& o, std::size_t i) {
    return o[i] | (o[i + 1] << 8) | (o[i + 2] << 16) | (static_cast<std::uint32_t>(o[i + 3]) << 24);
}
std::uint16_t lire_u16(const Octets& o, std::size_t i) { return static_cast<std::uint16_t>(o[i] | (o[i + 1] << 8)); }

struct Wav {
    ConfigurationAudio configuration;
    Octets echantillons;  // interleaved, in the configuration's format
};

// PCM 8/16/24/32 bits and float 32/64, plain or extensible.
Wav lire_wav(const fs::path& chemin) {
    const Octets o = lire_fichier(chemin);
    if (o.size() < 12 || std::memcmp(o.data(), "RIFF", 4) != 0 || std::memcmp(o.data() + 8, "WAVE", 4) != 0)
        throw Erreur(chemin.string() + " n'est pas un fichier WAV");
    Wav wav;
    bool fmt = false;
    for (std::size_t i = 12; i + 8 <= o.size();) {
        const std::uint32_t taille = lire_u32(o, i + 4);
        const std::size_t debut = i + 8;
        const std::size_t fin = std::min<std::size_t>(o.size(), debut + taille);
        if (std::memcmp(o.data() + i, "fmt ", 4) == 0 && fin - debut >= 16) {
            std::uint16_t code = lire_u16(o, debut);
            if (code == 0xFFFE && fin - debut >= 26) code = lire_u16(o, debut + 24);
            const std::uint16_t bits = lire_u16(o, debut + 14);
            wav.configuration.canaux = lire_u16(o, debut + 2);
            wav.configuration.frequence = lire_u32(o, debut + 4);
            using F = FormatEchantillon;
            if (code == 1 && bits == 8) wav.configuration.format = F::u8;
            else if (code == 1 && bits == 16) wav.configuration.format = F::i16;
            else if (code == 1 && bits == 24) wav.configuration.format = F::i24;
            else if (code == 1 && bits == 32) wav.configuration.format = F::i32;
            else if (code == 3 && bits == 32) wav.configuration.format = F::f32;
            else if (code == 3 && bits == 64) wav.configuration.format = F::f64;
            else throw Erreur(chemin.string() + " : format WAV non lu");
            fmt = true;
        } else if (std::memcmp(o.data() + i, "data", 4) == 0 && fmt) {
            wav.echantillons.assign(o.begin() + static_cast<std::ptrdiff_t>(debut),
                                    o.begin() + static_cast<std::ptrdiff_t>(fin));
            const ConfigurationAudio& c = wav.configuration;
            if (c.canaux == 0 || c.canaux > 64 || c.frequence == 0 || c.frequence > 384'000)
                throw Erreur(chemin.string() + " : en-tête WAV invalide");
            return wav;
        }
        i = debut + taille + (taille & 1);
    }
    throw Erreur(chemin.string() + " : pas de données WAV");
}

// Calls `bloc` every 10 ms of the clock until destroyed.
class Cadence {
public:
    explicit Cadence(std::function<void()> bloc) : bloc_(std::move(bloc)) {}
    ~Cadence() { arreter(); }
    void demarrer() {
        fil_ = std::thread([this] {
            auto prochain = std::chrono::steady_clock::now();
            while (!arret_.load()) {
                bloc_();
                prochain += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(prochain);
            }
        });
    }
    void arreter() {
        arret_ = true;
        if (fil_.joinable()) fil_.join();
    }

private:
    std::function<void()> bloc_;
    std::atomic<bool> arret_{false};
    std::thread fil_;
};

class FluxEntreeFichier final : public FluxAudio {
public:
    FluxEntreeFichier(std::shared_ptr<const Wav> wav, ConfigurationAudio c, RappelEntree rappel)
        : wav_(std::move(wav)), cadence_([this] { bloc(); }), rappel_(std::move(rappel)) {
        const std::size_t trames = std::max<std::uint32_t>(c.frequence / 100, 1);
        taille_bloc_ = trames * c.canaux * octets_par_echantillon(c.format);
        silence_.assign(taille_bloc_, c.format == FormatEchantillon::u8 ? 0x80 : 0);
        echantillons_bloc_ = trames * c.canaux;
    }
    ~FluxEntreeFichier() override { cadence_.arreter(); }
    void demarrer() override { cadence_.demarrer(); }

private:
    void bloc() {
        const Octets& o = wav_->echantillons;
        if (position_ + taille_bloc_ <= o.size()) {
            rappel_(o.data() + position_, echantillons_bloc_);
            position_ += taille_bloc_;
            return;
        }
        // The file's last part, padded with silence, then silence.
        Octets b = silence_;
        if (position_ < o.size()) std::memcpy(b.data(), o.data() + position_, o.size() - position_);
        position_ = o.size();
        rappel_(b.data(), echantillons_bloc_);
    }

    std::shared_ptr<const Wav> wav_;
    Cadence cadence_;
    RappelEntree rappel_;
    std::size_t taille_bloc_ = 0, echantillons_bloc_ = 0, position_ = 0;
    Octets silence_;
};

float en_flottant(const std::uint8_t* p, FormatEchantillon f) {
    switch (f) {
        case FormatEchantillon::f32: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case FormatEchantillon::i16: {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v) / 32768.0f;
        }
        case FormatEchantillon::u16: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return (static_cast<float>(v) - 32768.0f) / 32768.0f;
        }
        case FormatEchantillon::i32: {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        default: return 0.0f;
    }
}

// Float WAV (format 3), as sox and soxi read it.
void ecrire_wav_flottant(const fs::path& chemin, const std::vector<float>& e, std::uint16_t canaux,
                         std::uint32_t frequence) {
    Octets o;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        o.push_back(static_cast<std::uint8_t>(v));
        o.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto texte = [&](const char* t) { o.insert(o.end(), t, t + 4); };
    const auto donnees = static_cast<std::uint32_t>(e.size() * 4);
    texte("RIFF");
    u32(donnees + 36);
    texte("WAVE");
    texte("fmt ");
    u32(16);
    u16(3);
    u16(canaux);
    u32(frequence);
    u32(frequence * canaux * 4);
    u16(static_cast<std::uint16_t>(canaux * 4));
    u16(32);
    texte("data");
    u32(donnees);
    const auto* p = reinterpret_cast<const std::uint8_t*>(e.data());
    o.insert(o.end(), p, p + donnees);
    ecrire_fichier_atomique(chemin, o);
}

class FluxSortieFichier final : public FluxAudio {
public:
    FluxSortieFichier(fs::path chemin, ConfigurationAudio c, RappelSortie rappel)
        : chemin_(std::move(chemin)), c_(c), cadence_([this] { bloc(); }), rappel_(std::move(rappel)) {
        echantillons_bloc_ = std::max<std::uint32_t>(c.frequence / 100, 1) * c.canaux;
        tampon_.assign(echantillons_bloc_ * octets_par_echantillon(c.format), 0);
    }
    ~FluxSortieFichier() override {
        cadence_.arreter();
        try {
            ecrire_wav_flottant(chemin_, joues_, c_.canaux, c_.frequence);
        } catch (const std::exception&) {
            // A test that reads the file finds it missing.
        }
    }
    void demarrer() override { cadence_.demarrer(); }

private:
    void bloc() {
        rappel_(tampon_.data(), echantillons_bloc_);
        const std::size_t pas = octets_par_echantillon(c_.format);
        for (std::size_t i = 0; i < echantillons_bloc_; ++i) joues_.push_back(en_flottant(tampon_.data() + i * pas, c_.format));
    }

    fs::path chemin_;
    ConfigurationAudio c_;
    Cadence cadence_;
    RappelSortie rappel_;
    std::size_t echantillons_bloc_ = 0;
    Octets tampon_;
    std::vector<float> joues_;
};

class EntreeFichier final : public PeripheriqueAudio {
public:
    explicit EntreeFichier(std::shared_ptr<const Wav> wav) : wav_(std::move(wav)) {}
    std::string nom() const override { return "Entrée d'essai"; }
    bool offre_entree() const override { return true; }
    bool offre_sortie() const override { return false; }
    ConfigurationAudio configuration_entree() const override { return wav_->configuration; }
    ConfigurationAudio configuration_sortie() const override { throw Erreur("ce périphérique n'a pas de sortie"); }
    std::vector<PlageConfigurations> configurations_sortie() const override {
        throw Erreur("ce périphérique n'a pas de sortie");
    }
    std::unique_ptr<FluxAudio> ouvrir_entree(const ConfigurationAudio& c, RappelEntree donnees,
                                             RappelErreurAudio) override {
        const ConfigurationAudio& f = wav_->configuration;
        if (c.canaux != f.canaux || c.frequence != f.frequence || c.format != f.format)
            throw Erreur("configuration refusée par l'entrée d'essai");
        return std::make_unique<FluxEntreeFichier>(wav_, c, std::move(donnees));
    }
    std::unique_ptr<FluxAudio> ouvrir_sortie(const ConfigurationAudio&, RappelSortie, RappelErreurAudio) override {
        throw Erreur("ce périphérique n'a pas de sortie");
    }

private:
    std::shared_ptr<const Wav> wav_;
};

class SortieFichier final : public PeripheriqueAudio {
public:
    SortieFichier(fs::path chemin, ConfigurationAudio c) : chemin_(std::move(chemin)), c_(c) {}
    std::string nom() const override { return "Sortie d'essai"; }
    bool offre_entree() const override { return false; }
    bool offre_sortie() const override { return true; }
    ConfigurationAudio configuration_entree() const override { throw Erreur("ce périphérique n'a pas d'entrée"); }
    ConfigurationAudio configuration_sortie() const override { return c_; }
    std::vector<PlageConfigurations> configurations_sortie() const override {
        return {{c_.canaux, c_.frequence, c_.frequence, c_.format}};
    }
    std::unique_ptr<FluxAudio> ouvrir_entree(const ConfigurationAudio&, RappelEntree, RappelErreurAudio) override {
        throw Erreur("ce périphérique n'a pas d'entrée");
    }
    std::unique_ptr<FluxAudio> ouvrir_sortie(const ConfigurationAudio& c, RappelSortie donnees,
                                             RappelErreurAudio) override {
        using F = FormatEchantillon;
        if (c.format != F::f32 && c.format != F::i16 && c.format != F::u16 && c.format != F::i32)
            throw Erreur(std::string("format ") + nom_format(c.format) + " refusé par la sortie d'essai");
        return std::make_unique<FluxSortieFichier>(chemin_, c, std::move(donnees));
    }

private:
    fs::path chemin_;
    ConfigurationAudio c_;
};

class AudioFichiers final : public Audio {
public:
    AudioFichiers(fs::path dossier, ConfigurationAudio sortie) : dossier_(std::move(dossier)), sortie_(sortie) {}

    std::shared_ptr<PeripheriqueAudio> entree_par_defaut() override {
        std::error_code ec;
        if (!fs::exists(dossier_ / "entree.wav", ec)) return nullptr;
        // Read at each lookup, so a test may change the file between dictations.
        return std::make_shared<EntreeFichier>(std::make_shared<const Wav>(lire_wav(dossier_ / "entree.wav")));
    }
    std::shared_ptr<PeripheriqueAudio> sortie_par_defaut() override {
        return std::make_shared<SortieFichier>(dossier_ / "sortie.wav", sortie_);
    }
    std::vector<std::shared_ptr<PeripheriqueAudio>> peripheriques() override {
        std::vector<std::shared_ptr<PeripheriqueAudio>> liste;
        if (auto e = entree_par_defaut()) liste.push_back(std::move(e));
        liste.push_back(sortie_par_defaut());
        return liste;
    }

private:
    fs::path dossier_;
    ConfigurationAudio sortie_;
};

}  // namespace

std::shared_ptr<Audio> audio_fichiers(const fs::path& dossier, ConfigurationAudio sortie) {
    return std::make_shared<AudioFichiers>(dossier, sortie);
}

}  // namespace tarvik::app
