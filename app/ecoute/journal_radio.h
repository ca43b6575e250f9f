// The radio transcription log and its worker. Each transmission cut out by
// the listening capture (ecoute.h) is written as a 16 kHz WAV in a private
// temporary folder, transcribed by whisper-cli with a radio prompt, and
// appended to radio/transcriptions.jsonl through the protected-file
// helpers; a kept recording is written beside it, encrypted from memory
// when the radio folder is protected. The log is read back newest first and
// erased with its recordings, securely.
//
// A log that exists but cannot be read (undecryptable, not UTF-8, the
// folder locked) is never replaced: the new entry waits in memory and is
// written with the next one once the log reads again.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ecoute/file_emissions.h"
#include "app/ecoute/transmission.h"
#include "app/interface/pont.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::string_view invite_radio =
    "Communication radio en français entre membres d'un groupe : ici, à vous, reçu, parlez, terminé, je répète, "
    "position, point de rendez-vous.";

// The base prompt, and "Indicatifs et lieux : <vocabulary>." after it when
// the vocabulary is not blank (trimmed of white space).
std::string invite_ecoute(std::string_view vocabulaire);

// Letters and digits (Unicode) in a UTF-8 text.
std::size_t nombre_alphanumeriques(std::string_view texte);

fs::path chemin_journal_radio(const fs::path& donnees);        // radio/transcriptions.jsonl
fs::path dossier_enregistrements(const fs::path& donnees);     // radio/enregistrements

// The log's entries, newest first, at most `limite`; an absent, unreadable
// or undecryptable log gives none, damaged lines are skipped.
std::vector<Transmission> journal_radio(const fs::path& donnees, std::uint64_t limite);

// Under the log lock: the log, then the recordings folder, each file
// overwritten with zeros before it is unlinked. Missing paths are no error;
// the first failure stops there and is thrown with the system's text.
void effacer_journal_radio(const fs::path& donnees);

// Under the log lock: the entries waiting for `journal` and `nouvelle`
// appended to it, the whole log written back atomically. Returns what was
// written (older waiting entries first). Throws when the log cannot be
// read or written; the entries then wait for the next call. With
// `epoque` given and no longer the current one (see below), nothing is
// written and nothing returned.
std::vector<Transmission> ajouter_au_journal(const fs::path& journal, const std::optional<Transmission>& nouvelle,
                                             std::optional<std::uint64_t> epoque = std::nullopt);

// For the personal-data erasure, once listening is stopped: every worker
// drops what it still holds (queued, being transcribed, waiting for an
// unreadable log) instead of writing it after the erase. Workers started
// later are not affected.
void abandonner_transcriptions();
std::uint64_t epoque_transcriptions();
// How many entries wait for `journal`.
std::size_t entrees_en_attente(const fs::path& journal);

struct ParametresTravail {
    fs::path racine, donnees;
    std::string invite;
    std::string canal;
    bool conserver_audio = false;
};

// The worker's body: until the queue is closed and empty, each item is
// transcribed and logged, then the waiting counter goes down by one and
// "transmission-radio" (each entry written) or "erreur-ecoute" (the
// failure's text) is sent. Waiting entries are retried every second.
void transcrire_emissions(std::shared_ptr<FileEmissions> file, std::shared_ptr<std::atomic<std::uint64_t>> compteur,
                          ParametresTravail parametres, std::shared_ptr<PontInterface> pont);

}  // namespace tarvik::app
