// The sound devices through PortAudio (ALSA, and JACK or OSS where present).
// PortAudio converts to and from 32-bit float itself, so every device is
// offered in f32; its default rate and up to two channels make the default
// configuration.
#include <portaudio.h>

#include <array>
#include <mutex>

#include "app/plateforme/audio.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

const char* nom_format(FormatEchantillon format) {
    switch (format) {
        case FormatEchantillon::i8: return "i8";
        case FormatEchantillon::i16: return "i16";
        case FormatEchantillon::i24: return "i24";
        case FormatEchantillon::i32: return "i32";
        case FormatEchantillon::i64: return "i64";
        case FormatEchantillon::u8: return "u8";
        case FormatEchantillon::u16: return "u16";
        case FormatEchantillon::u24: return "u24";
        case FormatEchantillon::u32: return "u32";
        case FormatEchantillon::u64: return "u64";
        case FormatEchantillon::f32: return "f32";
        case FormatEchantillon::f64: return "f64";
    }
    return "?";
}

std::size_t octets_par_echantillon(FormatEchantillon format) {
    switch (format) {
        case FormatEchantillon::i8:
        case FormatEchantillon::u8: return 1;
        case FormatEchantillon::i16:
        case FormatEchantillon::u16: return 2;
        case FormatEchantillon::i24:
        case FormatEchantillon::u24: return 3;
        case FormatEchantillon::i32:
        case FormatEchantillon::u32:
        case FormatEchantillon::f32: return 4;
        case FormatEchantillon::i64:
        case FormatEchantillon::u64:
        case FormatEchantillon::f64: return 8;
    }
    return 4;
}

namespace {

Erreur erreur_pa(PaError code) { return Erreur(Pa_GetErrorText(code)); }

// Pa_Initialize is not thread-safe and costs a device scan: once, kept.
// A failed start is remembered too, so that every call tells it.
PaError initialiser() {
    static std::once_flag fait;
    static PaError resultat = paNoError;
    std::call_once(fait, [] { resultat = Pa_Initialize(); });
    return resultat;
}

PaSampleFormat format_pa(FormatEchantillon format) {
    switch (format) {
        case FormatEchantillon::f32: return paFloat32;
        case FormatEchantillon::i16: return paInt16;
        case FormatEchantillon::i32: return paInt32;
        case FormatEchantillon::i24: return paInt24;
        case FormatEchantillon::i8: return paInt8;
        case FormatEchantillon::u8: return paUInt8;
        default: throw Erreur(std::string("format ") + nom_format(format) + " inconnu de PortAudio");
    }
}

struct Rappels {
    RappelEntree entree;
    RappelSortie sortie;
    std::uint16_t canaux = 1;
};

int rappel_pa(const void* entree, void* sortie, unsigned long trames, const PaStreamCallbackTimeInfo*,
              PaStreamCallbackFlags, void* donnees) {
    auto* r = static_cast<Rappels*>(donnees);
    const std::size_t n = trames * r->canaux;
    if (r->entree && entree) r->entree(entree, n);
    if (r->sortie && sortie) r->sortie(sortie, n);
    return paContinue;
}

class FluxPa final : public FluxAudio {
public:
    FluxPa(PaStream* flux, std::unique_ptr<Rappels> rappels) : flux_(flux), rappels_(std::move(rappels)) {}
    ~FluxPa() override {
        // Abort, not stop: closing stops the device at once, queued buffers dropped.
        if (demarre_) Pa_AbortStream(flux_);
        Pa_CloseStream(flux_);
    }
    void demarrer() override {
        if (const PaError e = Pa_StartStream(flux_); e != paNoError) throw erreur_pa(e);
        demarre_ = true;
    }

private:
    PaStream* flux_;
    std::unique_ptr<Rappels> rappels_;
    bool demarre_ = false;
};

class PeripheriquePa final : public PeripheriqueAudio {
public:
    explicit PeripheriquePa(PaDeviceIndex index) : index_(index) {}

    std::string nom() const override { return info().name ? info().name : ""; }
    bool offre_entree() const override { return info().maxInputChannels > 0; }
    bool offre_sortie() const override { return info().maxOutputChannels > 0; }

    ConfigurationAudio configuration_entree() const override {
        if (!offre_entree()) throw Erreur("ce périphérique n'a pas d'entrée");
        return configuration(info().maxInputChannels);
    }
    ConfigurationAudio configuration_sortie() const override {
        if (!offre_sortie()) throw Erreur("ce périphérique n'a pas de sortie");
        return configuration(info().maxOutputChannels);
    }

    std::vector<PlageConfigurations> configurations_sortie() const override {
        if (!offre_sortie()) throw Erreur("ce périphérique n'a pas de sortie");
        static constexpr std::array<double, 10> frequences = {8000,  11025, 16000, 22050, 24000,
                                                              32000, 44100, 48000, 88200, 96000};
        const auto canaux = static_cast<std::uint16_t>(std::min(info().maxOutputChannels, 2));
        PaStreamParameters p{index_, canaux, paFloat32, info().defaultLowOutputLatency, nullptr};
        std::vector<PlageConfigurations> plages;
        for (const double f : frequences)
            if (Pa_IsFormatSupported(nullptr, &p, f) == paFormatIsSupported)
                plages.push_back({canaux, static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(f),
                                  FormatEchantillon::f32});
        return plages;
    }

    std::unique_ptr<FluxAudio> ouvrir_entree(const ConfigurationAudio& c, RappelEntree donnees,
                                             RappelErreurAudio) override {
        auto rappels = std::make_unique<Rappels>();
        rappels->entree = std::move(donnees);
        rappels->canaux = c.canaux;
        PaStreamParameters p{index_, c.canaux, format_pa(c.format), info().defaultLowInputLatency, nullptr};
        return ouvrir(&p, nullptr, c.frequence, std::move(rappels));
    }

    std::unique_ptr<FluxAudio> ouvrir_sortie(const ConfigurationAudio& c, RappelSortie donnees,
                                             RappelErreurAudio) override {
        auto rappels = std::make_unique<Rappels>();
        rappels->sortie = std::move(donnees);
        rappels->canaux = c.canaux;
        PaStreamParameters p{index_, c.canaux, format_pa(c.format), info().defaultLowOutputLatency, nullptr};
        return ouvrir(nullptr, &p, c.frequence, std::move(rappels));
    }

private:
    const PaDeviceInfo& info() const {
        const PaDeviceInfo* i = Pa_GetDeviceInfo(index_);
        if (!i) throw Erreur("périphérique audio disparu");
        return *i;
    }

    ConfigurationAudio configuration(int canaux_max) const {
        const double f = info().defaultSampleRate;
        if (!(f > 0)) throw Erreur("fréquence par défaut inconnue");
        return {static_cast<std::uint16_t>(std::clamp(canaux_max, 1, 2)), static_cast<std::uint32_t>(f),
                FormatEchantillon::f32};
    }

    std::unique_ptr<FluxAudio> ouvrir(const PaStreamParameters* entree, const PaStreamParameters* sortie,
                                      std::uint32_t frequence, std::unique_ptr<Rappels> rappels) {
        PaStream* flux = nullptr;
        const PaError e = Pa_OpenStream(&flux, entree, sortie, frequence, 0 /* PortAudio picks the buffer size */, paNoFlag,
                                        rappel_pa, rappels.get());
        if (e != paNoError) throw erreur_pa(e);
        return std::make_unique<FluxPa>(flux, std::move(rappels));
    }

    PaDeviceIndex index_;
};

class AudioPa final : public Audio {
public:
    std::shared_ptr<PeripheriqueAudio> entree_par_defaut() override {
        if (initialiser() != paNoError) return nullptr;
        const PaDeviceIndex i = Pa_GetDefaultInputDevice();
        return i == paNoDevice ? nullptr : std::make_shared<PeripheriquePa>(i);
    }
    std::shared_ptr<PeripheriqueAudio> sortie_par_defaut() override {
        if (initialiser() != paNoError) return nullptr;
        const PaDeviceIndex i = Pa_GetDefaultOutputDevice();
        return i == paNoDevice ? nullptr : std::make_shared<PeripheriquePa>(i);
    }
    std::vector<std::shared_ptr<PeripheriqueAudio>> peripheriques() override {
        if (const PaError e = initialiser(); e != paNoError) throw erreur_pa(e);
        const PaDeviceIndex n = Pa_GetDeviceCount();
        if (n < 0) throw erreur_pa(n);
        std::vector<std::shared_ptr<PeripheriqueAudio>> liste;
        for (PaDeviceIndex i = 0; i < n; ++i) liste.push_back(std::make_shared<PeripheriquePa>(i));
        return liste;
    }
};

}  // namespace

std::shared_ptr<Audio> audio_du_systeme() { return std::make_shared<AudioPa>(); }

}  // namespace tarvik::app
