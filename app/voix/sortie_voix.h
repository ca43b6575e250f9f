// The natural voice's playback: the default output opened at the engine's
// rate when the device offers it, a queue of mono samples that the reading
// fills and the output drains (silence when it runs dry), the count of
// samples played, and the monitor that tells the interface which passage
// is being heard.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "app/interface/pont.h"
#include "app/plateforme/audio.h"

namespace tarvik::app {

// One reading's queue; one lock guards both lists.
struct FileLecture {
    std::mutex verrou;
    std::deque<float> echantillons;  // at the output's rate, oldest first
    // (samples queued before the passage's first sample, passage index)
    std::deque<std::pair<std::uint64_t, std::uint64_t>> reperes;
};

struct SortieVoix {
    std::shared_ptr<FileLecture> file;
    std::shared_ptr<std::atomic<std::uint64_t>> joues;
    std::uint32_t frequence = 0;  // R_out
    std::unique_ptr<FluxAudio> flux;  // destroyed: the device stops at once
};

// Opens and starts the default output for an engine at `frequence_moteur`
// Hz. Errors: "Aucune sortie audio.", "La sortie audio refuse de s'ouvrir."
// (with the system's cause), "Format de sortie audio non pris en charge :
// <format>", the system's own text when the stream cannot be built, "La
// sortie audio refuse de démarrer." (with the cause).
SortieVoix ouvrir_sortie_voix(Audio& audio, std::uint32_t frequence_moteur);

// The output block handler: `n` interleaved samples of `format` (f32, i16,
// u16, i32), each frame of `canaux` given the next queued sample (a last
// short frame as many as fit), silence once the queue is empty.
void remplir_sortie_voix(void* donnees, std::size_t n, FormatEchantillon format, std::uint16_t canaux,
                         FileLecture& file, std::atomic<std::uint64_t>& joues);

// The passage monitor's body: every 60 ms, drops the markers that playback
// has passed and emits one "passage" event for the latest, until `arret`.
void suivre_lecture_voix(std::shared_ptr<FileLecture> file, std::shared_ptr<std::atomic<std::uint64_t>> joues,
                         std::int64_t lecture, std::shared_ptr<std::atomic<bool>> arret,
                         std::shared_ptr<PontInterface> pont);

}  // namespace tarvik::app
