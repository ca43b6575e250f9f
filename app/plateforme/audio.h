// The sound devices: microphones and radio receivers in, speakers out.
// Dictation, radio listening and the natural voice use this layer alone:
// a device by name or the default one, its default configuration (rate,
// channels, sample format) or, for output, the ranges it supports, and a
// stream that calls back with blocks of interleaved samples on the audio
// system's own thread until the stream object is destroyed.
//
// Two implementations: PortAudio (audio_du_systeme) and a file double for
// tests (audio_fichiers): a WAV played as the default input in real time,
// what an output plays written to a WAV.
//
// Failures of the audio system are thrown as Erreur carrying its own text;
// callers put their sentence in front ("Le micro refuse de s'ouvrir.").
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::app {

namespace fs = std::filesystem;

// The sample formats a device may offer, named as the callers' messages
// name them ("i16", "f32"...). Only i16, u16, i32 and f32 are ever read or
// written by the callers; the others are refused by name.
enum class FormatEchantillon { i8, i16, i24, i32, i64, u8, u16, u24, u32, u64, f32, f64 };
const char* nom_format(FormatEchantillon format);
std::size_t octets_par_echantillon(FormatEchantillon format);  // as the blocks hold them (i24 packed in 3)

struct ConfigurationAudio {
    std::uint16_t canaux = 1;
    std::uint32_t frequence = 0;  // Hz
    FormatEchantillon format = FormatEchantillon::f32;
};

// One line of a device's supported output configurations.
struct PlageConfigurations {
    std::uint16_t canaux = 1;
    std::uint32_t frequence_min = 0, frequence_max = 0;  // Hz, both included
    FormatEchantillon format = FormatEchantillon::f32;
};

// Input: `echantillons` interleaved samples (frames × channels) of the
// stream's format at `donnees`. Output: fill as many. Called on the audio
// system's thread; must not block long.
using RappelEntree = std::function<void(const void* donnees, std::size_t echantillons)>;
using RappelSortie = std::function<void(void* donnees, std::size_t echantillons)>;
// A stream error after the start (the stream goes on). PortAudio's
// callback streams report none: an overflow only loses samples.
using RappelErreurAudio = std::function<void(const std::string& erreur)>;

// A built stream. Nothing flows before demarrer(); destroying it stops the
// device and, once the destructor returns, no callback runs any more.
class FluxAudio {
public:
    virtual ~FluxAudio() = default;
    virtual void demarrer() = 0;  // throws Erreur with the system's text
};

class PeripheriqueAudio {
public:
    virtual ~PeripheriqueAudio() = default;
    virtual std::string nom() const = 0;
    virtual bool offre_entree() const = 0;
    virtual bool offre_sortie() const = 0;
    // Throw Erreur with the system's text when the device cannot tell.
    virtual ConfigurationAudio configuration_entree() const = 0;
    virtual ConfigurationAudio configuration_sortie() const = 0;
    virtual std::vector<PlageConfigurations> configurations_sortie() const = 0;
    // Builds a stream of exactly `configuration`, default buffer size.
    virtual std::unique_ptr<FluxAudio> ouvrir_entree(const ConfigurationAudio& configuration, RappelEntree donnees,
                                                     RappelErreurAudio erreur) = 0;
    virtual std::unique_ptr<FluxAudio> ouvrir_sortie(const ConfigurationAudio& configuration, RappelSortie donnees,
                                                     RappelErreurAudio erreur) = 0;
};

// The shared state of the sound devices.
class Audio {
public:
    virtual ~Audio() = default;
    // The system's default device, nullptr when there is none.
    virtual std::shared_ptr<PeripheriqueAudio> entree_par_defaut() = 0;
    virtual std::shared_ptr<PeripheriqueAudio> sortie_par_defaut() = 0;
    // Every device, in the system's order; throws Erreur when the list cannot be read.
    virtual std::vector<std::shared_ptr<PeripheriqueAudio>> peripheriques() = 0;
};

// PortAudio, initialised on first use and kept for the process's life.
std::shared_ptr<Audio> audio_du_systeme();

// The file double, over `dossier`:
// - "entree.wav" there (any PCM or float WAV) is the one input, named
//   "Entrée d'essai", its configuration the file's; a started input stream
//   delivers the file in 10 ms blocks at the pace of the clock, then
//   silence. Without the file there is no input; a header beyond what a
//   sound card offers (more than 64 channels, a rate above 384 kHz) is
//   refused as invalid, since the 10 ms blocks follow from it.
// - the one output "Sortie d'essai" (48 kHz stereo f32 unless a caller
//   asked the double for another) writes what it plays to "sortie.wav"
//   (float samples) when its stream is destroyed.
std::shared_ptr<Audio> audio_fichiers(const fs::path& dossier,
                                      ConfigurationAudio sortie = {2, 48000, FormatEchantillon::f32});

}  // namespace tarvik::app
