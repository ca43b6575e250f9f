/*
 * The reading pushes mono samples into a shared queue, and the device's callback takes one per
 * frame, converts it to the device's format and counts it. That count is the playback clock: the
 * monitor compares it with the markers to learn which passage is heard. The queue and its markers
 * share one lock, while the count is atomic and can be read without it. Queue and count are held
 * by shared pointers, because the callback and the monitor run on their own.
 */
#include "app/voix/sortie_voix.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace {

std::int16_t en_i16(float x) {
    // Full scale is 32768, one more than the type holds: 1.0 is clamped to 32767, while -1.0 gives
    // -32768 exactly.
    const float v = std::trunc(x * 32768.0f);
    // Clamping would let NaN through, and converting it to an integer is undefined, so it becomes
    // silence.
    if (std::isnan(v)) return 0;
    return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

std::int32_t en_i32(float x) {
    // Computed in double because a float cannot hold the upper bound 2147483647 exactly.
    const double v = std::trunc(static_cast<double>(x) * 2147483648.0);
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

template <class T>
void ecrire(void* donnees, std::size_t i, T valeur) {
    // The index counts samples, not bytes, and memcpy asks no alignment of the device's buffer.
    std::memcpy(static_cast<unsigned char*>(donnees) + i * sizeof(T), &valeur, sizeof(T));
}

}  // namespace

void remplir_sortie_voix(void* donnees, std::size_t n, FormatEchantillon format, std::uint16_t canaux,
                         FileLecture& file, std::atomic<std::uint64_t>& joues) {
    const std::size_t c = std::max<std::uint16_t>(canaux, 1);
    const std::lock_guard garde(file.verrou);
    std::uint64_t pris = 0;
    // One step is one frame, and its queued sample is copied to every channel. With n = 5 and 2
    // channels, frames start at 0, 2 and 4, and the last one fills a single slot but still uses up
    // a sample.
    for (std::size_t debut = 0; debut < n; debut += c) {
        float x = 0.0f;
        if (!file.echantillons.empty()) {
            x = file.echantillons.front();
            file.echantillons.pop_front();
            // Silence played on an empty queue is not counted, so a slow synthesis does not move
            // the clock ahead of the markers.
            ++pris;
        }
        const std::size_t fin = std::min(n, debut + c);
        for (std::size_t i = debut; i < fin; ++i) switch (format) {
                case FormatEchantillon::f32: ecrire<float>(donnees, i, x); break;
                case FormatEchantillon::i16: ecrire<std::int16_t>(donnees, i, en_i16(x)); break;
                case FormatEchantillon::u16:
                    // Unsigned samples rest at the middle of the range: 0 becomes 32768, -32768
                    // becomes 0 and 32767 becomes 65535.
                    ecrire<std::uint16_t>(donnees, i, static_cast<std::uint16_t>(en_i16(x) + 32768));
                    break;
                case FormatEchantillon::i32: ecrire<std::int32_t>(donnees, i, en_i32(x)); break;
                default: break;  // refused when the stream was built
            }
    }
    joues.fetch_add(pris);
}

SortieVoix ouvrir_sortie_voix(Audio& audio, std::uint32_t frequence_moteur) {
    const auto peripherique = audio.sortie_par_defaut();
    if (!peripherique) throw Erreur("Aucune sortie audio.");
    std::optional<ConfigurationAudio> choisie;
    try {
        // The first range that contains the engine's rate wins, whatever its format or channel
        // count. If none does, the default configuration is used and its rate may differ, so the
        // caller must resample to the frequency returned here.
        for (const PlageConfigurations& p : peripherique->configurations_sortie())
            if (p.frequence_min <= frequence_moteur && frequence_moteur <= p.frequence_max) {
                choisie = ConfigurationAudio{p.canaux, frequence_moteur, p.format};
                break;
            }
    } catch (const Erreur&) {
        // The default configuration below.
    }
    if (!choisie) {
        try {
            choisie = peripherique->configuration_sortie();
        } catch (const Erreur& e) {
            throw e.avec_contexte("La sortie audio refuse de s'ouvrir.");
        }
    }
    const ConfigurationAudio configuration = *choisie;
    using F = FormatEchantillon;
    // Checked before opening, since the block handler writes nothing for other formats.
    if (configuration.format != F::f32 && configuration.format != F::i16 && configuration.format != F::u16 &&
        configuration.format != F::i32)
        throw Erreur(std::string("Format de sortie audio non pris en charge : ") + nom_format(configuration.format));
    SortieVoix sortie;
    sortie.file = std::make_shared<FileLecture>();
    sortie.joues = std::make_shared<std::atomic<std::uint64_t>>(0);
    sortie.frequence = configuration.frequence;
    const std::uint16_t canaux = std::max<std::uint16_t>(configuration.canaux, 1);
    sortie.flux = peripherique->ouvrir_sortie(
        configuration,
        [file = sortie.file, joues = sortie.joues, format = configuration.format, canaux](void* d, std::size_t n) {
            remplir_sortie_voix(d, n, format, canaux, *file, *joues);
        },
        [](const std::string& erreur) { std::cerr << "sortie audio : " << erreur << '\n'; });
    try {
        sortie.flux->demarrer();
    } catch (const Erreur& e) {
        throw e.avec_contexte("La sortie audio refuse de démarrer.");
    }
    return sortie;
}

void suivre_lecture_voix(std::shared_ptr<FileLecture> file, std::shared_ptr<std::atomic<std::uint64_t>> joues,
                         std::int64_t lecture, std::shared_ptr<std::atomic<bool>> arret,
                         std::shared_ptr<PontInterface> pont) {
    // The arguments are held by value because this runs on a detached thread, which may sleep up
    // to 60 ms after the reading has ended.
    while (!arret->load()) {
        const std::uint64_t p = joues->load();
        std::optional<std::uint64_t> rang;
        {
            const std::lock_guard garde(file->verrou);
            // A marker is passed once its first sample has been played, hence the strict
            // comparison. With markers at 0, 48000 and 96000, a count of 48000 reports the first
            // passage, and a jump to 96001 reports only the third.
            while (!file->reperes.empty() && file->reperes.front().first < p) {
                rang = file->reperes.front().second;
                file->reperes.pop_front();
            }
        }
        // Sent after the lock is released, so the interface cannot hold up the audio callback.
        // Without a bridge the markers are still dropped.
        if (rang && pont) {
            nlohmann::ordered_json charge;
            charge["type"] = "passage";
            charge["lecture"] = lecture;
            charge["rang"] = *rang;
            pont->emettre("voix-naturelle", charge);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
}

}  // namespace tarvik::app
